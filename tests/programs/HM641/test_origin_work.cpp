// HM641S02: new numbers (highest live number + 1 under the table lock, the 99 cap, two processes at
// once), the checks of Add and Change, and Delete with its cascade to the specimens. The outcome
// record tells what the screen did; everything refused leaves the files as they were.
#include <QCheckBox>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "common/text.h"
#include "hm641_support.h"
#include "programs/HM641/origins.h"

using namespace hm641test;

namespace {

TEST(OriginWork, NewNumbersAreTheHighestLiveNumberPlusOne) {
    struct Case {
        const char* what;
        std::vector<int> numbers;
        std::vector<int> deleted;
        int expected;  // 0: refused
    };
    // Despite its name the vector ends up holding 1 to 99, because 99 is added after the loop. The
    // last case then deletes 99 again, which leaves 98 as the highest live number.
    std::vector<int> upTo98;
    for (int i = 1; i <= 98; ++i) upTo98.push_back(i);
    upTo98.push_back(99);
    // Gaps are not filled: with 1, 2 and 99 in use the add is refused although 3 to 98 are free.
    // Deleted records do not count: with 5 deleted the highest live number is 4, so 5 is given
    // again, and with 99 deleted the result is 98 + 1 = 99, still within the cap.
    const Case cases[] = {
        {"1 to 4", {1, 2, 3, 4}, {}, 5},
        {"empty", {}, {}, 1},
        {"99 in use", {1, 2, 99}, {}, 0},
        {"the deleted highest is given again", {1, 2, 3, 4, 5}, {5}, 5},
        {"99 deleted", upTo98, {99}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Env env;
        for (int n : c.numbers) {
            const uint32_t r = env.origin(n, "Origin " + std::to_string(n));
            if (std::count(c.deleted.begin(), c.deleted.end(), n)) env.deleteRecord("origins", r);
        }
        // Whether the screen is still visible after the click tells a refusal from an accepted
        // add. A refused screen is closed by the handler, as nothing else would close it.
        bool stayedOpen = false;
        env.driver.onShown("HM641S02", [&](ui::Screen* sc, int) {
            type(sc, "originDe", "Seed swap");
            click(sc, "cmdADD");
            stayedOpen = sc->isVisible();
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        // The snapshot is taken after the set-up and with the list already open, so unchanged()
        // judges only what the click on ADDnew does to the files.
        const Files before(env.data());
        click(list, "ADDnew");
        if (c.expected == 0) {
            EXPECT_TRUE(stayedOpen);
            ASSERT_EQ(env.dialogs->messages().size(), 1u);
            EXPECT_EQ(env.dialogs->messages()[0].text, "Cannot add any more Origins (max 99 have already been added)");
            EXPECT_EQ(env.dialogs->messages()[0].icon, rt::Icon::Question);
            EXPECT_EQ(env.outcome(), (std::vector<int>{0, 0, 0}));
            EXPECT_TRUE(before.unchanged());
        } else {
            EXPECT_FALSE(stayedOpen);
            EXPECT_TRUE(env.texts().empty());
            EXPECT_EQ(env.outcome(), (std::vector<int>{1, c.expected, 0}));
            // The new record comes last. Its fields are number, description, date caption, date
            // switch and seed box, so a plain add leaves the caption empty and both switches off.
            EXPECT_EQ(env.origins().back(), std::to_string(c.expected) + "|Seed swap||False|False");
        }
        list->close();
    }
}

TEST(OriginWork, TwoProcessesAddingAtOnceTakeTwoNumbers) {
    uitest::TempDir dir;
    for (const char* t : {"origins"}) plantdata::createTable(dir.path(), plantdata::tableDef(t));
    // Two processes with 25 adds each make 50 origins, which stays below the cap of 99; more than
    // 49 each would end in refusals.
    const int each = 25;
    // Each process builds its own session and opens the table inside this function, after the
    // fork, so the two share no open table and meet only through the files on disk.
    auto addMany = [&](const std::string& who) {
        rt::Session s;
        s.data.settings.deletedHidden = true;
        s.data.use(dir.path(), "origins");
        for (int i = 0; i < each; ++i) hm641::addOrigin(s, who + std::to_string(i), false);
    };
    const pid_t child = ::fork();
    // The child leaves through _exit, so it neither runs on into the assertions nor destroys its
    // copies of the parent's objects, such as the temporary folder. An exception becomes exit
    // status 1, which the parent checks.
    if (child == 0) {
        try {
            addMany("child ");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    // The parent adds its own origins before it waits for the child; waiting first would run the
    // two one after the other and test nothing about the lock.
    addMany("parent ");
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto rows = readBack(dir.path(), "origins", {"origincd", "originde"});
    ASSERT_EQ(rows.size(), 2u * each);
    // The set drops duplicates, so 50 rows with 50 different numbers, the lowest 1 and the highest
    // 50, can only be 1 to 50 without a gap or a repeat.
    std::set<int> numbers;
    for (const auto& r : rows) numbers.insert(std::stoi(r.substr(0, r.find('|'))));
    EXPECT_EQ(numbers.size(), 2u * each);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 2 * each);
    expectChecked(dir.path(), "origins");
}

TEST(OriginWork, ChecksOfAddAndChange) {
    const std::string cannot = "The character \u0141 cannot be stored in this database (code page 1252)";
    struct Case {
        const char* what;
        bool adding;
        QString typed;
        bool toggleSeed;
        std::string message;  // empty: accepted
        const char* title;
    };
    const Case cases[] = {
        {"blank", true, "   ", false, "Origin Description cannot be blank", "Warning"},
        {"the same description", true, "Nursery", false, "This Origin already exists", "Warning:- Cannot Add"},
        {"blanks around it", true, "  Nursery ", false, "This Origin already exists", "Warning:- Cannot Add"},
        {"a no-break blank after it", true, QString::fromUtf8("Nursery\u00A0"), false, "This Origin already exists",
         "Warning:- Cannot Add"},
        {"a case variant is new", true, "nursery", false, "", ""},
        {"a prefix is new", true, "Seed", false, "", ""},
        {"a character the table lacks", true, QString::fromUtf8("\u0141\u00f3d\u017a"), false,
         "The characters \u0141, \u017a cannot be stored in this database (code page 1252)", "Warning"},
        {"blank on Change", false, "", false, "Origin Description cannot be blank", "Warning"},
        {"another's description on Change", false, "Seed packet", false, "This Origin Description already exists",
         "Warning"},
        {"another's description between typographic blanks", false, QString::fromUtf8("\u3000Seed packet\u2003"),
         false, "This Origin Description already exists", "Warning"},
        {"an emoji on Change", false, QString::fromUtf8("Nursery \U0001F339"), false,
         "The character \U0001F339 cannot be stored in this database (code page 1252)", "Warning"},
        {"only the seed box", false, "Nursery", true, "", ""},
        {"a new description", false, "Garden centre", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Env env;
        env.origin(1, "Nursery", false, "Bought on", true);
        env.origin(2, "Seed packet", true);
        bool stayedOpen = false;
        QString kept;
        env.driver.onShown("HM641S02", [&](ui::Screen* sc, int) {
            type(sc, "originDe", c.typed);
            if (c.toggleSeed) ctl<QCheckBox>(sc, "chkSeed")->setChecked(true);
            click(sc, c.adding ? "cmdADD" : "cmdCHANGE");
            stayedOpen = sc->isVisible();
            kept = ctl<QLineEdit>(sc, "originDe")->text();
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        const Files before(env.data());
        if (c.adding) {
            click(list, "ADDnew");
        } else {
            selectRow(list, "ORIGSx", 1);  // Nursery
            click(list, "cmdEDIT");
        }
        EXPECT_FALSE(env.s.data.settings.exact);
        if (!c.message.empty()) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(kept, c.typed);
            ASSERT_EQ(env.dialogs->messages().size(), 1u);
            EXPECT_EQ(env.dialogs->messages()[0].text, c.message);
            EXPECT_EQ(env.dialogs->messages()[0].title, c.title);
            EXPECT_EQ(env.outcome(), (std::vector<int>{0, 0, 0}));
            EXPECT_TRUE(before.unchanged());
            list->close();
            continue;
        }
        EXPECT_FALSE(stayedOpen);
        EXPECT_TRUE(env.texts().empty());
        const auto origins = env.origins();
        if (c.adding) {
            EXPECT_EQ(env.outcome(), (std::vector<int>{1, 3, 0}));
            EXPECT_EQ(origins.back(), "3|" + rt::trim(c.typed.toStdString()) + "||False|False");
        } else {
            EXPECT_EQ(env.outcome(), (std::vector<int>{2, 0, 0}));
            // The number, the date description and the date switch stay as they were.
            EXPECT_EQ(origins.front(), "1|" + c.typed.toStdString() + "|Bought on|True|" + (c.toggleSeed ? "True" : "False"));
        }
        list->close();
    }
}

// Origin 1 with two live specimens and a deleted one, origin 2 with one specimen.
struct Used : Env {
    // Record number of the deleted specimen, kept so that a test can read that record directly
    // later.
    uint32_t deletedSpecimen = 0;
    Used() {
        origin(1, "Nursery");
        origin(2, "Seed packet", true);
        plant(1, "Abies");
        specimen(1, "A1", 1);
        specimen(1, "A2", 1);
        deletedSpecimen = specimen(1, "A3", 1);
        deleteRecord("specimen", deletedSpecimen);
        specimen(1, "B1", 2);
    }
};

TEST(OriginWork, DeleteAsksWithTheCountAndClearsTheSpecimens) {
    const std::string question =
        "There are 2 Specimens using this Origin\n\n"
        "If you delete this record, these Specimens will lose their Origin definitions\n"
        "Origin dates for these Specimens will also be removed\n\n"
        "Are you sure you wish to delete this record ?";
    // Both answers start from a fresh database. No must leave the files untouched; Yes must clear
    // the specimens and remove the origin.
    for (const rt::Answer answer : {rt::Answer::No, rt::Answer::Yes}) {
        Used env;
        env.dialogs->answer(answer);
        bool stayedOpen = false;
        QString count;
        env.driver.onShown("HM641S02", [&](ui::Screen* sc, int) {
            // The count box is hidden at first and appears once Delete has counted. It is read
            // only while the screen is still open, which is the case after No.
            EXPECT_FALSE(ctl<QLineEdit>(sc, "NOP")->isVisible());
            click(sc, "cmdDELETE");
            stayedOpen = sc->isVisible();
            if (stayedOpen) {
                EXPECT_TRUE(ctl<QLineEdit>(sc, "NOP")->isVisible());
                count = ctl<QLineEdit>(sc, "NOP")->text();
                sc->close();
            }
        });
        auto* list = env.openList();
        const Files before(env.data());
        // No row is selected beforehand: the list opens with its first row selected, which is
        // "Nursery", origin 1.
        click(list, "cmdEDIT");
        // The count is 2: A1 and A2 use origin 1, the deleted A3 is left out and B1 belongs to
        // origin 2.
        EXPECT_EQ(env.texts(), std::vector<std::string>{question});
        EXPECT_EQ(env.dialogs->messages()[0].defaultButton, 2);
        if (answer == rt::Answer::No) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(count, "2");
            EXPECT_EQ(env.outcome(), (std::vector<int>{0, 0, 0}));
            EXPECT_TRUE(before.unchanged());
            list->close();
            continue;
        }
        EXPECT_FALSE(stayedOpen);
        EXPECT_EQ(env.outcome(), (std::vector<int>{3, 0, 0}));
        EXPECT_EQ(rows(list, "ORIGSx"), QStringList{"Seed packet"});
        list->close();
        // A1 and A2 lose both the origin number, now 0, and the origin date, now empty. B1 keeps
        // its own.
        EXPECT_EQ(env.specimens(), (std::vector<std::string>{"A1|0|None", "A2|0|None", "B1|2|2024-05-01"}));
        // The deleted specimen is missing from the rows read back above, so it is fetched by
        // record number. It still holds origin 1, as the cascade touches live records only.
        auto t = xb::DbfTable::open(env.data(), "specimen");
        EXPECT_EQ(t->get(env.deletedSpecimen, t->requireField("origincd")).asNumber(), 1);
        EXPECT_EQ(env.origins(), std::vector<std::string>{"2|Seed packet||False|True"});
        for (const char* table : {"specimen", "origins"}) expectChecked(env.data(), table);
    }
}

// An origin that another program stored with blanks before its description: the box left as loaded
// is not a change, so Change keeps the stored text and Delete is not refused.
TEST(OriginWork, ADescriptionLeftAsLoadedIsNotAChange) {
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "Delete" : "Change");
        Env env;
        // Without its leading blank this description equals that of origin 2. Treating the trimmed
        // text as a new description would make Change report a duplicate and Delete complain of an
        // edit.
        env.origin(1, " Nursery");
        env.origin(2, "Nursery");
        bool stayedOpen = true;
        env.driver.onShown("HM641S02", [&](ui::Screen* sc, int) {
            // Ticking the seed box gives Change something to save. For Delete it shows that an
            // altered seed box, unlike an altered description, does not lead to a refusal.
            ctl<QCheckBox>(sc, "chkSeed")->setChecked(true);
            click(sc, deleting ? "cmdDELETE" : "cmdCHANGE");
            stayedOpen = sc->isVisible();
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        // A blank sorts before letters, so " Nursery" is row 1 and "Nursery" row 2.
        selectRow(list, "ORIGSx", 1);
        click(list, "cmdEDIT");
        EXPECT_EQ(env.outcome()[0], deleting ? 3 : 2);
        list->close();
        EXPECT_FALSE(stayedOpen);
        EXPECT_TRUE(env.texts().empty());
        const std::vector<std::string> kept = deleting ? std::vector<std::string>{"2|Nursery||False|False"}
                                                       : std::vector<std::string>{"1| Nursery||False|True", "2|Nursery||False|False"};
        EXPECT_EQ(env.origins(), kept);
        expectChecked(env.data(), "origins");
    }
}

TEST(OriginWork, DeleteRefusesAnEditedDescriptionAndCalculateCounts) {
    Used env;
    QStringList counts;
    // The count is taken before anything is typed. On the first opening the edited description
    // makes Delete refuse and leaves the screen open, so the final Close serves both openings.
    env.driver.onShown("HM641S02", [&](ui::Screen* sc, int n) {
        click(sc, "cmdcalc");
        counts << ctl<QLineEdit>(sc, "NOP")->text();
        if (n == 1) {
            type(sc, "originDe", "Nursery plants");
            click(sc, "cmdDELETE");
        }
        click(sc, "cmdClose");  // writes nothing: the outcome stays 0
    });
    auto* list = env.openList();
    const Files before(env.data());
    selectRow(list, "ORIGSx", 1);
    click(list, "cmdEDIT");
    EXPECT_EQ(env.outcome(), (std::vector<int>{0, 0, 0}));
    selectRow(list, "ORIGSx", 2);
    click(list, "cmdEDIT");
    list->close();
    // Origin 1 has two live specimens and origin 2 has one; Calculate leaves out the deleted A3
    // just as Delete does.
    EXPECT_EQ(counts, (QStringList{"2", "1"}));
    EXPECT_EQ(env.texts(), std::vector<std::string>{"Do NOT change a profile before attempting to delete a record\n\n"
                                                    "You cannot be sure what you are going to delete\n\n"
                                                    "If you wish to delete this record, Press Close button and try again"});
    EXPECT_TRUE(before.unchanged());
}

// Another user works on origins while the work screen is open: Change and Delete write only while
// the origin stands as it was loaded, under its lock; otherwise the notice, nothing written (no
// specimen loses its origin), no outcome and the list filled again. An origin added at the very
// moment of the write is a duplicate.
TEST(OriginWork, AnotherUserMeanwhile) {
    enum Outcome { Written, Gone, Refused };
    struct Case {
        const char* what;
        std::vector<std::string> xbtool;  // what the other user did to origins before the button
        xb::ValueMap locking;             // or the origin they add while this write waits for the lock
        bool adding;
        const char* typed;  // null: left as loaded
        const char* button;
        std::vector<rt::Answer> answers;
        Outcome outcome;
        std::string message;  // the refusal
        std::vector<std::string> origins;
    };
    const std::string seed = "2|Seed packet||False|True";
    const xb::ValueMap market{{"ORIGINCD", N(3)}, {"ORIGINDE", S("Market")}, {"SEEDITEM", L(false)},
                              {"OCAPTION", S("")}, {"SHOWADATE", L(false)}};
    const std::vector<Case> cases = {
        {"deleted, Change", {"delete", "1"}, {}, false, "Garden centre", "cmdCHANGE", {}, Gone, "", {seed}},
        {"deleted, Delete", {"delete", "1"}, {}, false, nullptr, "cmdDELETE", {rt::Answer::Yes}, Gone, "", {seed}},
        {"renamed, Change", {"replace", "1", "ORIGINDE=Garden centre"}, {}, false, "Nursery plants", "cmdCHANGE", {},
         Gone, "", {"1|Garden centre||False|False", seed}},
        {"re-cased: letter case counts in an origin", {"replace", "1", "ORIGINDE=NURSERY"}, {}, false, nullptr,
         "cmdDELETE", {rt::Answer::Yes}, Gone, "", {"1|NURSERY||False|False", seed}},
        {"only the seed switch changed: the origin stands", {"replace", "1", "SEEDITEM=T"}, {}, false, "Nursery plants",
         "cmdCHANGE", {}, Written, "", {"1|Nursery plants||False|False", seed}},
        {"the new description added at the moment of Change", {}, market, false, "Market", "cmdCHANGE", {}, Refused,
         "This Origin Description already exists", {"1|Nursery||False|False", seed, "3|Market||False|False"}},
        {"the same origin added at the moment of Add", {}, market, true, "Market", "cmdADD", {}, Refused,
         "This Origin already exists", {"1|Nursery||False|False", seed, "3|Market||False|False"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Used env;
        const auto specimens = env.specimens();
        std::unique_ptr<LockingUser> other;
        if (!c.locking.empty()) other = std::make_unique<LockingUser>(env.data(), "origins", c.locking);
        for (rt::Answer a : c.answers) env.dialogs->answer(a);
        bool stayedOpen = false;
        std::unique_ptr<Files> meanwhile;
        env.driver.onShown("HM641S02", [&](ui::Screen* sc, int) {
            if (!c.xbtool.empty()) otherUser(env.data(), "origins", c.xbtool);
            meanwhile = std::make_unique<Files>(env.data());
            if (c.typed) type(sc, "originDe", c.typed);
            if (other) other->start();
            click(sc, c.button);
            stayedOpen = sc->isVisible();
            if (stayedOpen) sc->close();
        });
        auto* list = env.openList();
        if (c.adding) {
            click(list, "ADDnew");
        } else {
            selectRow(list, "ORIGSx", 1);  // Nursery
            click(list, "cmdEDIT");
        }
        const QStringList listed = rows(list, "ORIGSx");
        const std::vector<int> outcome = env.outcome();
        list->close();
        if (other) {
            EXPECT_EQ(other->join(), 0);
        }
        EXPECT_EQ(env.origins(), c.origins);
        EXPECT_EQ(env.specimens(), specimens);
        EXPECT_EQ(stayedOpen, c.outcome == Refused);
        EXPECT_EQ(outcome, (std::vector<int>{c.outcome == Written ? 2 : 0, 0, 0}));
        expectMeanwhileOutcome(*env.dialogs, "origins", c.outcome == Gone, meanwhile.get(),
                               c.outcome == Refused ? &c.message : nullptr, c.adding);
        if (c.outcome != Refused) {
            // The list shows the origins as they are now.
            QStringList now;
            for (const std::string& o : c.origins) now << QString::fromStdString(o.substr(2, o.find('|', 2) - 2));
            now.sort();
            EXPECT_EQ(listed, now);
        }
        for (const char* t : {"specimen", "origins"}) expectChecked(env.data(), t);
    }
}

}  // namespace
