// Month names from the message texts, and tab-separated text files made in place.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/hostcontract.h"
#include "common/months.h"
#include "common/tabfile.h"
#include "common/tables.h"
#include "common/text.h"
#include "fixture.h"
#include "support/files.h"

namespace {

using testsupport::readBytes;
using testsupport::writeBytes;

// In calendar order and counted from 0, so month 1 is at index 0.
const char* const kEnglish[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};

// Writes the month texts into messages, runs the code that reads them, and looks at the cursor
// wfMonths or at the session's variables. addMonths first deletes the month texts it finds, so a
// test may call it again for another case without getting doubles.
class MonthsTest : public RuntimeTest {
protected:
    // The month texts (in place of the seeded ones), leaving out the months in SKIP; OTHER gives
    // the other-language texts.
    void addMonths(std::vector<int> skip = {}, std::function<std::string(int)> other = {}) {
        rt::UseTable m(s, "messages");
        m->scan([](xb::WorkArea& w) {
            // Returning true afterwards keeps the scan going, so one pass deletes every text whose
            // code begins this way.
            if (rt::beginsWith(w.str("CALLCODE"), "XR421S01")) w.deleteRecord();
            return true;
        });
        for (int month = 1; month <= 12; ++month) {
            if (std::find(skip.begin(), skip.end(), month) != skip.end()) continue;
            // The code ends in 33 plus the month: January is XR421S0134 and December XR421S0145.
            m->append({{"CALLCODE", xb::Value::str("XR421S01" + std::to_string(33 + month))},
                       {"MESAGE", xb::Value::str(std::string(" ") + kEnglish[month - 1] + " ")},
                       {"OMESAGE", xb::Value::str(other ? other(month) : "")}});
        }
    }
    struct Row {
        int no;
        std::string name, date;
    };
    // Reads the cursor from top to end in the order it was left in, which must be by name. Names
    // lose the blanks that fill the field, and dates become text such as "20230131".
    std::vector<Row> rows() {
        std::vector<Row> out;
        xb::WorkArea& w = s.data.area("wfMonths");
        EXPECT_EQ(w.orderName(), "MONTHNAME");
        for (w.goTop(); !w.eof(); w.skip())
            out.push_back({static_cast<int>(w.num("MONTHNO")), xb::rtrim(w.str("MONTHNAME")), xb::dtos(w.date("MEDATE"))});
        return out;
    }
};

// The host's month names and notes separator, which the plant services read.
TEST_F(MonthsTest, TheHostsMonthNamesFollowTheActiveLanguage) {
    // Covers the three states of a text: January has one in the other language, February has an
    // empty one, and March has no record at all.
    addMonths({3}, [](int m) { return m == 1 ? "Enero" : m == 2 ? "" : "Mies " + std::to_string(m); });
    struct Case {
        bool other;
        std::vector<std::string> first3;  // January, February, March
        std::string december;
    } cases[] = {
        {false, {"January", "February", "March"}, "December"},
        {true, {"Enero", "February", "March"}, "Mies 12"},  // an empty or missing text: the English name
    };
    for (const Case& c : cases) {
        // The language is set before the call, because setHostTexts picks the names by it.
        s.vars.setLogical("PA_altlang", c.other);
        rt::setHostTexts(s);
        const rt::VarArray& m = s.vars.array("mths");
        ASSERT_EQ(m.rows * m.cols, 12);
        // The array is read with subscripts from 1, first3 from 0.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.at(i + 1, 1).asText(), c.first3[static_cast<size_t>(i)]) << c.other;
        EXPECT_EQ(m.at(12, 1).asText(), c.december);
        EXPECT_EQ(s.vars.text("linesep"), "\r\r");
    }
}

TEST_F(MonthsTest, TwelveNamesInNameOrderWithTheirLastDays) {
    addMonths();
    K6COMMON::makeMONTHS(s, 2023);
    std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r.front().name, "April");
    EXPECT_EQ(r.back().name, "September");
    // The rows come by name, so they are put into a map by month number to look up the last days.
    std::map<int, std::string> last;
    for (const Row& x : r) last[x.no] = x.date;
    EXPECT_EQ(last[1], "20230131");
    EXPECT_EQ(last[2], "20230228");
    EXPECT_EQ(last[4], "20230430");
    EXPECT_EQ(last[12], "20231231");
    // callcode is left at the last code looked up, 33 + 12 = 45 for December.
    EXPECT_EQ(s.vars.text("callcode"), "XR421S0145");
    EXPECT_FALSE(s.data.used("messages"));
    // In a leap year February ends on the 29th.
    K6COMMON::makeMONTHS(s, 2024);
    for (const Row& x : rows()) {
        if (x.no == 2) { EXPECT_EQ(x.date, "20240229"); }
    }
    // The cursor's other order is by number.
    xb::WorkArea& w = s.data.area("wfMonths");
    // With the order changed the first record is January, where the order by name gives April.
    w.setOrder("MONTHNO");
    w.goTop();
    EXPECT_EQ(w.num("MONTHNO"), 1);
}

TEST_F(MonthsTest, MissingTextsAndTheOtherLanguage) {
    struct Case {
        std::vector<int> skip;
        bool other;
        size_t rows;
        std::string first, callcode;
    };
    auto otherNames = [](int month) {
        if (month == 3) return std::string();
        // Longer than the name field, to show that the cursor holds the first 14 characters.
        if (month == 1) return std::string("Eneroooooooooooooooo");  // 20 characters
        return "Mes " + std::to_string(month);
    };
    // January missing ends the work at once: one row with an empty name, and callcode stays at
    // January's 34. May missing costs just its own row, and the run goes on to 45. An empty name
    // sorts before the others, so March comes first in the last case.
    const Case cases[] = {
        {{1}, false, 1, "", "XR421S0134"},
        {{5}, false, 11, "April", "XR421S0145"},
        {{}, true, 12, "", "XR421S0145"},  // March has no other-language text: an empty name
    };
    for (const Case& c : cases) {
        addMonths(c.skip, otherNames);
        s.vars.setLogical("PA_altlang", c.other);
        K6COMMON::makeMONTHS(s, 2023);
        std::vector<Row> r = rows();
        ASSERT_EQ(r.size(), c.rows);
        EXPECT_EQ(r.front().name, c.first);
        EXPECT_EQ(s.vars.text("callcode"), c.callcode);
        for (const Row& x : r) {
            if (c.other && x.no == 1) { EXPECT_EQ(x.name, otherNames(1).substr(0, 14)); }
        }
    }
}

// A system folder in code page 1250: the other language's month names that cp1252 lacks are built
// (the cursor takes the code page of messages) and sort in that code page's order.
TEST_F(MonthsTest, MonthNamesOfAnotherCodePage) {
    // All three files of the table must go, as the folder maker creates what is not there. Its
    // result names messages alone, so the other tables were left as they were.
    for (const char* ext : {".dbf", ".fpt", ".cdx"}) fs::remove(sys / (std::string("messages") + ext));
    rt::SeedOptions seed;
    seed.codePage = 1250;
    EXPECT_EQ(rt::makeDefaultFolder(sys, seed), std::vector<std::string>{"messages"});
    const char* const polish[] = {"Stycze\u0144", "Luty",     "Marzec",   "Kwiecie\u0144", "Maj",
                                  "Czerwiec",     "Lipiec",   "Sierpie\u0144", "Wrzesie\u0144",
                                  "Pa\u017adziernik", "Listopad", "Grudzie\u0144"};
    // Needs the new table: its code page has to hold the Polish letters before they are stored.
    addMonths({}, [&](int month) { return std::string(polish[month - 1]); });
    s.vars.setLogical("PA_altlang", true);
    K6COMMON::makeMONTHS(s, 2023);
    EXPECT_EQ(s.data.area("wfMonths").table().codePage().number(), 1250);
    std::vector<std::string> names;
    std::map<int, std::string> byNumber;
    for (const Row& x : rows()) {
        names.push_back(x.name);
        byNumber[x.no] = x.name;
    }
    // The letters come back whole, so they survived both the messages table and the cursor.
    EXPECT_EQ(byNumber[1], "Stycze\u0144");
    EXPECT_EQ(byNumber[10], "Pa\u017adziernik");
    // The tag monthname's order.
    EXPECT_EQ(names, (std::vector<std::string>{"Czerwiec", "Grudzie\u0144", "Kwiecie\u0144", "Lipiec", "Listopad",
                                               "Luty", "Maj", "Marzec", "Pa\u017adziernik", "Sierpie\u0144",
                                               "Stycze\u0144", "Wrzesie\u0144"}));
    EXPECT_TRUE(dialogs->texts().empty());
}

TEST_F(MonthsTest, OpenMessagesStaysOpen) {
    addMonths();
    // Opened before the call. makeMONTHS closes messages when it had to open it itself, as the
    // test of the twelve names shows, but must leave a table the caller has in use.
    s.data.use(sys, "messages");
    K6COMMON::makeMONTHS(s, 2023);
    EXPECT_TRUE(s.data.used("messages"));
    EXPECT_EQ(rows().size(), 12u);
}

TEST(TabText, RunsOfThreeOrMoreSpacesBecomeTabs) {
    struct Case {
        const char* in;
        const char* out;
        int runs;
    };
    // In the first case the runs of 3 and 6 spaces become tabs and the pair stays, so 2 are
    // counted. Blanks at the two ends of the whole text are dropped and not counted. Those beside
    // a line break inside it are not dropped: three of them become a tab, on either side of the
    // break.
    const Case cases[] = {
        {"a   b  c      d", "a\tb  c\td", 2},
        {"  x  ", "x", 0},
        {"", "", 0},
        {"     ", "", 0},
        {"a\t   b\n   c", "a\t\tb\n\tc", 2},
        {"a    b\n", "a\tb\n", 1},
        {"line one   \n   line two", "line one\t\n\tline two", 2},
        {"\xa0\xa0\xa0 x", "\xa0\xa0\xa0 x", 0},  // only the space character is a blank
    };
    for (const Case& c : cases) {
        // Starts at -1, so a count of 0 has to be written by the call.
        int runs = -1;
        EXPECT_EQ(K6COMMON::tabText(c.in, runs), c.out) << c.in;
        EXPECT_EQ(runs, c.runs) << c.in;
    }
}

class TabFileTest : public RuntimeTest {};

TEST_F(TabFileTest, RewritesTheFileAndReportsTheCount) {
    const fs::path f = root / "plants.txt";
    // The two leading blanks are dropped, the runs of 3 and 6 become tabs, and the pair before
    // "tree" stays. That makes the 2 blocks of the message.
    writeBytes(f, "  Acer   Maple  tree      12\n");
    ::chmod(f.c_str(), 0640);
    K6COMMON::mktabFile(s, f.string());
    EXPECT_EQ(readBytes(f), "Acer\tMaple  tree\t12\n");
    struct stat st {};
    ::stat(f.c_str(), &st);
    // The rewritten file must keep the permissions given above, not those of a newly made one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_EQ(dialogs->messages()[0].title, "Information");
    EXPECT_EQ(dialogs->texts()[0], "Tab delimited txt file has been created\nFile is called:\n" + f.string() +
                                       "\n\nMore info:\n2 blocks of white space were removed");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);  // system/ and the file
}

// A file that the user may write in a folder he may not, and a file with a second name: each is
// rewritten where it stands (the same file, every name showing the new text).
TEST_F(TabFileTest, AFileThatCannotBeReplacedIsRewrittenInPlace) {
    const fs::path folder = root / "shared";
    fs::create_directories(folder);
    const fs::path f = folder / "plants.txt", other = root / "plants-link.txt";
    writeBytes(f, "Acer   Maple\nBetula   Birch\n");
    // Two names for one file. Putting a new file in place of one name would leave the old text
    // under the other, which is why the number of the file and its link count are compared later.
    fs::create_hard_link(f, other);
    struct stat before {};
    ::stat(f.c_str(), &before);
    ::chmod(f.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    // Another user (without the administrator's rights) runs it: the folder is not his to write.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, as after setuid the process may no longer do so. Exit code 3
        // keeps a failure here apart from a failed rewrite, which gives 1.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        rt::Session other;
        auto d = std::make_unique<ui::ScriptedDialogs>();
        // Taken before the dialogs are moved into the session, which owns them from then on. The
        // object stays where it is, so the pointer remains good. The child leaves by _exit, so it
        // runs neither the fixture's clean-up nor the tests that follow.
        ui::ScriptedDialogs* said = d.get();
        other.setDialogs(std::move(d));
        K6COMMON::mktabFile(other, f.string());
        ::_exit(said->messages().size() == 1 && said->messages()[0].title == "Information" ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0755);
    // The exit code has a meaning only if the child ended normally, so that is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string want = "Acer\tMaple\nBetula\tBirch\n";
    EXPECT_EQ(readBytes(f), want);
    EXPECT_EQ(readBytes(other), want);
    struct stat after {};
    ::stat(f.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    // One entry: no temporary file was left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // The administrator, who may write the folder, keeps the second name too.
    writeBytes(other, "a   b");
    K6COMMON::mktabFile(s, other.string());
    EXPECT_EQ(readBytes(f), "a\tb");
    EXPECT_EQ(dialogs->messages().back().title, "Information");
}

TEST_F(TabFileTest, AMissingOrReadOnlyFileIsReportedAndLeftAsItWas) {
    K6COMMON::mktabFile(s, (root / "missing.txt").string());
    // The call must not create the file it was asked to convert.
    EXPECT_FALSE(fs::exists(root / "missing.txt"));
    const fs::path f = root / "locked.txt";
    writeBytes(f, "a   b");
    ::chmod(f.c_str(), 0444);
    K6COMMON::mktabFile(s, f.string());
    EXPECT_EQ(readBytes(f), "a   b");
    // The two messages come in the order of the calls: first the file that does not exist, then
    // the read-only one.
    EXPECT_EQ(dialogs->texts(), (std::vector<std::string>{"Unable to make Tabbed file\ntxt File does not exist",
                                                          "Cannot open or create output file"}));
    for (const auto& m : dialogs->messages()) EXPECT_EQ(m.title, "Warning");
    ::chmod(f.c_str(), 0644);
}

}  // namespace
