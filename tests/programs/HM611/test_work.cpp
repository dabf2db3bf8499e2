// The work screen HM611S02: the free code, the uniqueness and blank rules of Add and Change, the
// delete rules and the leave-box rule of protected descriptions, as tables of cases checked in the
// table files afterwards by the independent reader.
#include "hm611_support.h"

using namespace hm611test;

namespace {

// One classification to be written before a case starts. isProtected is stored as the hm629in
// flag, which is what makes the work screen treat the description as protected.
struct Cult {
    std::string cd, todo;
    bool deleted = false;
    bool isProtected = false;
};

// Writes the classifications in the order given into a new table, so the first one is record 1,
// which later tests rely on when they delete by number. The done text is left to the fixture,
// which makes it from the to-do text: "Water" gives "Water done". Deleted entries are appended
// first and then marked, so they still take up a record.
std::unique_ptr<Env> makeEnv(const std::vector<Cult>& cults) {
    auto e = std::make_unique<Env>();
    for (const auto& c : cults) {
        uint32_t r = e->culture(c.cd, c.todo, {}, false, c.isProtected, false);
        if (c.deleted) e->deleteRecord("cultures", r);
    }
    return e;
}

// One classification for each letter from the first to the last, both included. The letter is part
// of the description, as in "Care A", so no two descriptions are equal.
std::vector<Cult> letters(const char* from, const char* to) {
    std::vector<Cult> v;
    for (char c = *from; c <= *to; ++c) v.push_back({std::string(1, c), std::string("Care ") + c});
    return v;
}

TEST(CultureWork, FreeCodeCases) {
    struct Case {
        const char* what;
        std::vector<Cult> existing;
        std::string expected;  // the code the new classification takes; "" when none is left
    };
    // 26 capitals and 26 small letters fill all 52 codes.
    std::vector<Cult> all = letters("A", "Z"), small = letters("a", "z");
    all.insert(all.end(), small.begin(), small.end());
    // Codes are handed out from A to Z and then from a to z, and the first one without a live
    // classification is taken. With A, C and D live and B deleted the answer is B, not E. Letter
    // case counts: an existing "a" leaves "A" free.
    const std::vector<Case> cases = {
        {"empty table", {}, "A"},
        {"capitals used up", letters("A", "Z"), "a"},
        {"a deleted classification leaves a gap",
         {{"A", "One"}, {"B", "Two", true}, {"C", "Three"}, {"D", "Four"}}, "B"},
        {"a small letter does not take its capital", {{"a", "Small a"}}, "A"},
        {"all 52 used", all, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto e = makeEnv(k.existing);
        bool closed = false;
        e->work("", [&](hm611::HM611S02* sc) {
            type(sc, "culturede", "New care");
            type(sc, "culturedea", "New care done");
            click(sc, "cmdAdd");
            // Noted inside the action, because the screen must not be touched once work() has
            // returned.
            closed = sc->closing();
        });
        // The screen closes in both outcomes, also when no code is left, since further typing
        // could not help.
        EXPECT_TRUE(closed);
        const auto after = e->cultures();
        // The row is expected in full, code first: for the empty table "A|New care|New care
        // done|False".
        const bool added = std::find(after.begin(), after.end(), k.expected + "|New care|New care done|False") != after.end();
        if (k.expected.empty()) {
            EXPECT_EQ(e->texts(), (std::vector<std::string>{"No more codes available\n\nA Max of 52 allowed. All used up"}));
            // Still 52 rows, so nothing was written under a code already taken.
            EXPECT_EQ(after.size(), 52u);
        } else {
            EXPECT_TRUE(added) << testing::PrintToString(after);
            EXPECT_TRUE(e->texts().empty());
            // A new classification is no Specimens one: both flags stored false, not left blank.
            const auto flags = readBack(e->data(), "cultures", {"culturecd", "hm629in", "hm629out"});
            EXPECT_NE(std::find(flags.begin(), flags.end(), k.expected + "|False|False"), flags.end())
                << testing::PrintToString(flags);
        }
    }
}

// Each case starts from the same two classifications, A Water and B Feed, and compares both the
// messages and the whole table, so a refusal that still wrote something would show.
TEST(CultureWork, UniqueAndBlankCases) {
    struct Case {
        const char* what;
        const char* code;  // "" to add, else the classification to change
        QString todo, done;
        std::vector<std::string> messages;
        std::vector<std::string> after;  // cultures read back
    };
    // To-do texts are compared without surrounding blanks, a no-break blank included, and without
    // letter case; " water " and "WATER" both collide with Water. Done texts may be shared: Prune
    // is accepted with the done text of Water. On a change the record's own text is no collision,
    // so A may become "WATER", while B may not become "water". Accepted texts are stored trimmed.
    const std::vector<Case> cases = {
        {"add: blanks around an existing name", "", " water ", "Watered", {"This Culture Description already exists"},
         {"A|Water|Water done|False", "B|Feed|Feed done|False"}},
        {"add: a no-break blank after an existing name", "", "Water\u00A0", "Watered",
         {"This Culture Description already exists"}, {"A|Water|Water done|False", "B|Feed|Feed done|False"}},
        {"add: other letter case", "", "WATER", "x", {"This Culture Description already exists"},
         {"A|Water|Water done|False", "B|Feed|Feed done|False"}},
        {"add: blank to-do", "", "   ", "x", {"To Do Description cannot be blank"},
         {"A|Water|Water done|False", "B|Feed|Feed done|False"}},
        {"add: blank done", "", "Prune", "  ", {"Done Description cannot be blank"},
         {"A|Water|Water done|False", "B|Feed|Feed done|False"}},
        {"add: a shared done text, stored trimmed", "", "  Prune", " Water done", {},
         {"A|Water|Water done|False", "B|Feed|Feed done|False", "C|Prune|Water done|False"}},
        {"change: another's name", "B", " water", "Fed", {"This Profile already exists"},
         {"A|Water|Water done|False", "B|Feed|Feed done|False"}},
        {"change: own letter case only", "A", "WATER ", "Watered", {}, {"A|WATER|Watered|False", "B|Feed|Feed done|False"}},
        {"change: blank done", "A", "Water", "", {"Done Description cannot be blank"},
         {"A|Water|Water done|False", "B|Feed|Feed done|False"}},
        {"change: a new name", "B", "Feed well", "Fed well", {}, {"A|Water|Water done|False", "B|Feed well|Fed well|False"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto e = makeEnv({{"A", "Water"}, {"B", "Feed"}});
        e->work(k.code, [&](hm611::HM611S02* sc) {
            type(sc, "culturede", k.todo);
            type(sc, "culturedea", k.done);
            // An empty code string starts with the terminating zero, which selects Add; with a
            // code the screen is open for a change.
            click(sc, *k.code ? "cmdChange" : "cmdAdd");
        });
        EXPECT_EQ(e->texts(), k.messages);
        EXPECT_EQ(e->cultures(), k.after);
    }
}

TEST(CultureWork, ChangeRefindsByCodeAndLoadedText) {
    // "A" was deleted by someone else and its letter given to a new classification meanwhile.
    auto e = makeEnv({{"A", "Water"}});
    e->work("A", [&](hm611::HM611S02* sc) {
        // Record 1 is the Water that the screen has loaded. The next line appends a second record
        // with the same code, so a search by code alone would find Spray and overwrite it.
        e->deleteRecord("cultures", 1);
        e->culture("A", "Spray");
        type(sc, "culturedea", "Watered well");
        click(sc, "cmdChange");
        EXPECT_TRUE(sc->closing());
    });
    // Spray keeps its own done text; "Watered well" was written nowhere.
    EXPECT_EQ(e->cultures(), (std::vector<std::string>{"A|Spray|Spray done|False"}));
    // back() on an empty list is undefined, so the test stops here if nothing was shown.
    ASSERT_FALSE(e->dialogs->records().empty());
    EXPECT_EQ(e->dialogs->records().back().spec.text, "Original record NOT FOUND in cultures");
}

// Each case starts with Water and Feed and three care plan rows, A, A and B, so that a wrongly
// deleted or wrongly kept care plan row shows next to the classification.
TEST(CultureWork, DeleteCases) {
    struct Case {
        const char* what;
        std::function<void(Env&)> arrange;         // before the screen opens
        std::function<void(Env&)> meanwhile;       // while it is open, before Delete
        QString todo;                              // typed into the to-do box first ("" leaves it)
        std::vector<rt::Answer> answers;
        std::vector<std::string> messages;
        std::vector<std::string> cultures, careplan;
    };
    const auto noop = [](Env&) {};
    const std::string ask = "Do you wish to delete this Profile\n\nAll usage by PLANTS will also be deleted";
    const std::vector<std::string> both = {"A|Water|Water done|False", "B|Feed|Feed done|False"};
    // Use known when the screen opens is refused without a question. A task that appears later is
    // found after the Yes, so the question comes first and the refusal second; use must therefore
    // be looked up again before anything is deleted. A deleted event is no use. The name check
    // ignores letter case and outer blanks, so " WATER " passes and "Water more" does not.
    const std::vector<Case> cases = {
        {"in use by one task head", [](Env& e) { e.row("taskheds", {{"taskno", N(1)}, {"culturecd", S("A")}}); }, noop,
         "", {}, {"CANNOT DELETE\n\nThis Classification is in use"}, both, {"A", "A", "B"}},
        {"careplan rows of this code only are deleted", noop, noop, "", {rt::Answer::Yes}, {ask},
         {"B|Feed|Feed done|False"}, {"B"}},
        {"a task added by another process after the screen opened", noop,
         [](Env& e) { e.row("tasks", {{"taskno", N(7)}, {"culturecd", S("A")}}); }, "", {rt::Answer::Yes},
         {ask, "CANNOT DELETE\n\nThis Classification is in use"},
         both, {"A", "A", "B"}},
        {"a deleted event does not count",
         [](Env& e) { e.deleteRecord("spevents", e.row("spevents", {{"plantno", N(1)}, {"culturecd", S("A")}})); },
         noop, "", {rt::Answer::Yes}, {ask}, {"B|Feed|Feed done|False"}, {"B"}},
        {"tampered name", noop, noop, "Water more", {},
         {"Do not tamper with a name before attempting to delete\nUse Escape button and try again"}, both,
         {"A", "A", "B"}},
        {"letter case and blanks are no tampering", noop, noop, " WATER ", {rt::Answer::Yes}, {ask},
         {"B|Feed|Feed done|False"}, {"B"}},
        {"answer No", noop, noop, "", {rt::Answer::No},
         {ask, "Record was NOT deleted"},
         both, {"A", "A", "B"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto e = makeEnv({{"A", "Water"}, {"B", "Feed"}});
        for (const char* cd : {"A", "A", "B"}) e->row("careplan", {{"plantno", N(1)}, {"culturecd", S(cd)}});
        k.arrange(*e);
        // Answers are queued in order before the screen opens; cases that expect no question queue
        // none.
        for (auto a : k.answers) e->dialogs->answer(a);
        e->work("A", [&](hm611::HM611S02* sc) {
            // Runs with the screen already loaded, so a change made here is not part of what the
            // screen read on opening.
            k.meanwhile(*e);
            if (!k.todo.isEmpty()) type(sc, "culturede", k.todo);
            click(sc, "cmdDelete");
        });
        EXPECT_EQ(e->texts(), k.messages);
        EXPECT_EQ(e->cultures(), k.cultures);
        EXPECT_EQ(e->codes("careplan"), k.careplan);
    }
}

// Looks first at what the screen offers for a protected classification, then at the description
// rule by itself, and last at a change saved through the screen.
TEST(CultureWork, ProtectedClassification) {
    auto e = makeEnv({{"Q", "*Into a container", false, true}, {"A", "Water"}});
    e->work("Q", [&](hm611::HM611S02* sc) {
        EXPECT_FALSE(ctl<QAbstractButton>(sc, "cmdDelete")->isEnabled());
        EXPECT_TRUE(ctl<QCheckBox>(sc, "hm629in")->isVisibleTo(sc));
        EXPECT_TRUE(ctl<QCheckBox>(sc, "hm629in")->isChecked());
        EXPECT_TRUE(ctl<QLabel>(sc, "lblNote2")->isVisibleTo(sc));
    });
    // Leaving a box: the rule as the screen applies it (protected, edited or not).
    struct Case {
        bool isProtected;
        std::string loaded, typed, expected;
    };
    // 25 characters, A to Y, which together with the added star would come to 26.
    const std::string long25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    // An edited protected text gets a star in front unless it has one. "Water more" becomes
    // "*Water more", while text equal to the loaded one apart from outer blanks stays without. The
    // long text loses its last letter, so star and 24 letters make 25. Empty text gets no star; a
    // lone star would no longer count as blank. Unprotected text is just trimmed.
    const std::vector<Case> cases = {
        {true, "Water", "Water more", "*Water more"},
        {true, "*Water", "*Water", "*Water"},          // visited, not edited
        {true, "Water", "  Water  ", "Water"},         // blanks only: not edited
        {true, "Water", long25, "*" + long25.substr(0, 24)},
        {true, "Water", "*X ", "*X"},
        {true, "Water", "", ""},                       // refused as blank by Add and Change
        {false, "Water", "  x ", "x"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(HM011P01::normaliseDescription(k.typed, k.isProtected, k.loaded), k.expected) << k.typed;

    // Change stores what the rule gives; Delete stays refused.
    e->work("Q", [&](hm611::HM611S02* sc) {
        type(sc, "culturede", "Into a pot");
        // Sent by hand, because the rule is applied on leaving the box; the star must be visible
        // before Change is pressed.
        emit ctl<QLineEdit>(sc, "culturede")->editingFinished();
        EXPECT_EQ(boxText(sc, "culturede"), "*Into a pot");
        click(sc, "cmdChange");
    });
    // The done text was not edited. Its star comes from the fixture, which made it from the to-do
    // text.
    EXPECT_EQ(e->cultures(), (std::vector<std::string>{"Q|*Into a pot|*Into a container done|False", "A|Water|Water done|False"}));
}

// Both ways of saving are tried with each text: Add with it as the to-do text, Change with it as
// the done text. The second sample needs a four-byte UTF-8 sequence, so the test is not limited to
// letters that another single-byte code page could hold.
TEST(CultureWork, TextTheCodePageLacksIsRefusedAndNothingWritten) {
    for (const char* bad : {"Łopata", "Water \xF0\x9F\x8C\xB1"}) {
        auto e = makeEnv({{"A", "Water"}});
        const auto before = e->cultures();
        e->work("", [&](hm611::HM611S02* sc) {
            type(sc, "culturede", QString::fromUtf8(bad));
            type(sc, "culturedea", "Done");
            click(sc, "cmdAdd");
            // The screen stays open with the typed text unaltered, so the user can correct it and
            // nothing is stored with substitutes.
            EXPECT_FALSE(sc->closing());
            EXPECT_EQ(boxText(sc, "culturede"), QString::fromUtf8(bad));
        });
        e->work("A", [&](hm611::HM611S02* sc) {
            type(sc, "culturedea", QString::fromUtf8(bad));
            click(sc, "cmdChange");
            EXPECT_FALSE(sc->closing());
        });
        // One refusal from Add and one from Change; both dialogs are still recorded, since the two
        // screens ran in the same Env.
        ASSERT_EQ(e->texts().size(), 2u);
        EXPECT_NE(e->texts()[0].find("cannot be stored in this database (code page 1252)"), std::string::npos)
            << e->texts()[0];
        EXPECT_EQ(e->cultures(), before);
    }
}

// Another user works on cultures while the work screen is open: Change and Delete find the
// classification again by its code and to-do text (letter case and surrounding blanks aside) and
// write only while it stands, under its lock; otherwise the notice and nothing written (no careplan
// row deleted). A classification added at the very moment of the write is a duplicate.
TEST(CultureWork, AnotherUserMeanwhile) {
    // Written means that the button did its work and the screen closed. Gone means that the record
    // was not found again: notice, nothing written, screen closed. Refused means a duplicate:
    // message, nothing written, screen still open.
    enum Outcome { Written, Gone, Refused };
    struct Case {
        const char* what;
        // Each inner list is one command with its arguments, run in order on cultures; "1" is the
        // record number of Water.
        std::vector<std::vector<std::string>> xbtool;  // what the other user did to cultures before the button
        xb::ValueMap locking;  // or the classification they add while this write waits for the lock
        const char* code;      // "" to add
        const char* todo;      // typed (null: left as loaded)
        const char* done;
        const char* button;
        std::vector<rt::Answer> answers;
        Outcome outcome;
        std::string message;  // the refusal
        std::vector<std::string> cultures, careplan;
    };
    const std::string feed = "B|Feed|Feed done|False";
    const std::vector<std::string> kept = {"A", "A", "B"};
    const xb::ValueMap mist{{"culturecd", S("C")}, {"culturede", S("Mist")}, {"culturedea", S("Mist done")},
                            {"PHtrigger", L(false)}};
    // With the text left as loaded, Change writes "Water" back, so another user's "WATER" or "
    // Water" is replaced. After a rename to Spray the code A still exists but the text differs, so
    // the record counts as gone. The appended Spray shows None because its command set no
    // PHtrigger. In the last two cases Mist arrives while the write waits for the lock, so a check
    // for duplicates made before the lock would miss it.
    const std::vector<Case> cases = {
        {"deleted, Change", {{"delete", "1"}}, {}, "A", nullptr, "Watered", "cmdChange", {}, Gone, "", {feed}, kept},
        {"re-cased: the same text", {{"replace", "1", "CULTUREDE=WATER"}}, {}, "A", nullptr, "Watered", "cmdChange", {},
         Written, "", {"A|Water|Watered|False", feed}, kept},
        {"blanks put around it: the same text", {{"replace", "1", "CULTUREDE=  Water"}}, {}, "A", nullptr, "Watered",
         "cmdChange", {}, Written, "", {"A|Water|Watered|False", feed}, kept},
        {"renamed, Change", {{"replace", "1", "CULTUREDE=Spray"}}, {}, "A", nullptr, "Watered", "cmdChange", {}, Gone,
         "", {"A|Spray|Water done|False", feed}, kept},
        {"deleted and its letter given to another", {{"delete", "1"}, {"append", "CULTURECD=A", "CULTUREDE=Spray",
         "CULTUREDEA=Sprayed"}}, {}, "A", nullptr, "Watered", "cmdChange", {}, Gone, "",
         {feed, "A|Spray|Sprayed|None"}, kept},
        {"deleted, Delete", {{"delete", "1"}}, {}, "A", nullptr, nullptr, "cmdDelete", {rt::Answer::Yes}, Gone, "",
         {feed}, kept},
        {"re-cased, Delete", {{"replace", "1", "CULTUREDE=WATER"}}, {}, "A", nullptr, nullptr, "cmdDelete",
         {rt::Answer::Yes}, Written, "", {feed}, {"B"}},
        {"the new text added at the moment of Change", {}, mist, "A", "mist", nullptr, "cmdChange", {}, Refused,
         "This Profile already exists", {"A|Water|Water done|False", feed, "C|Mist|Mist done|False"}, kept},
        {"the same text added at the moment of Add", {}, mist, "", "Mist", "Misted", "cmdAdd", {}, Refused,
         "This Culture Description already exists", {"A|Water|Water done|False", feed, "C|Mist|Mist done|False"}, kept},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto e = makeEnv({{"A", "Water"}, {"B", "Feed"}});
        for (const char* cd : {"A", "A", "B"}) e->row("careplan", {{"plantno", N(1)}, {"culturecd", S(cd)}});
        // Declared outside the action, because the other user is started within it but joined
        // after the screen has closed.
        std::unique_ptr<LockingUser> other;
        if (!k.locking.empty()) other = std::make_unique<LockingUser>(e->data(), "cultures", k.locking);
        for (auto a : k.answers) e->dialogs->answer(a);
        bool closed = false;
        std::unique_ptr<Files> meanwhile;
        e->work(k.code, [&](hm611::HM611S02* sc) {
            for (const auto& args : k.xbtool) otherUser(e->data(), "cultures", args);
            // Taken after the other user's commands and before the button, so that differences
            // found later are not blamed on those commands.
            meanwhile = std::make_unique<Files>(e->data());
            // A null pointer leaves the box as loaded, which is not the same as typing an empty
            // text.
            if (k.todo) type(sc, "culturede", k.todo);
            if (k.done) type(sc, "culturedea", k.done);
            // Started before the click, so that the other user's addition falls into the time in
            // which this write waits for the lock.
            if (other) other->start();
            click(sc, k.button);
            closed = sc->closing();
        });
        if (other) {
            // The other user must have finished without error; otherwise Mist might be missing and
            // the refusal would not have been tested.
            EXPECT_EQ(other->join(), 0);
        }
        EXPECT_EQ(e->cultures(), k.cultures);
        EXPECT_EQ(e->codes("careplan"), k.careplan);
        // Gone and Written both close the screen; a refusal keeps it open so that another text can
        // be typed.
        EXPECT_EQ(closed, k.outcome != Refused);
        expectMeanwhileOutcome(*e->dialogs, "cultures", k.outcome == Gone, meanwhile.get(),
                               k.outcome == Refused ? &k.message : nullptr, false, /*titled=*/false);
        // Both tables must still pass the structural check, whether or not the case wrote to them.
        for (const char* t : {"cultures", "careplan"}) expectChecked(e->data(), t);
    }
}

}  // namespace
