// The program register, special folders, good paths and the database version ladder.
#include <QStandardPaths>

#include "common/errors.h"
#include "common/folders.h"
#include "common/guard.h"
#include "common/tables.h"
#include "fixture.h"
#include "xbase/table.h"

namespace {

// The fixture adds nothing of its own: the session s, the scripted dialogs, the quits counter and
// the root and sys folders used below are inherited from RuntimeTest.
class FoldersTest : public RuntimeTest {};

TEST_F(FoldersTest, ProgramRegister) {
    // The same code must give 6 from one lookup and 8 from the other, so a mix-up of the two would
    // show. A code that is not registered gives 0 instead of an error.
    EXPECT_EQ(HMPROCS::getOKF(s, "HM611"), 6);
    EXPECT_EQ(HMPROCS::getFMT(s, "HM611"), 8);
    EXPECT_EQ(HMPROCS::getFMT(s, "HM641"), 3);
    EXPECT_EQ(HMPROCS::getOKF(s, "HM999"), 0);
    EXPECT_EQ(HMPROCS::getOKF(s, "HM6"), 0);  // never a prefix of a code
    EXPECT_FALSE(s.data.used("proglog"));
}

TEST_F(FoldersTest, SpecialFoldersByNameOrNumber) {
    // The expected path is asked of Qt at run time because it differs by machine and user.
    const std::string docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    EXPECT_EQ(HMPROCS::getFOLDER(s, xb::Value::str("personal")), docs);
    // Longer text that merely begins with the folder name is accepted, and case does not matter.
    EXPECT_EQ(HMPROCS::getFOLDER(s, xb::Value::str("PERSONALSTUFF")), docs);
    EXPECT_EQ(HMPROCS::getFOLDER(s, xb::Value::number(5)), docs);
    EXPECT_EQ(HMPROCS::getFOLDER(s, xb::Value::str("Desktop")),
              QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString());
    // An unknown number gives an empty path silently, while an unknown name below gives an empty
    // path and one message. The check for no messages therefore has to stay between the two calls.
    EXPECT_EQ(HMPROCS::getFOLDER(s, xb::Value::number(999)), "");
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_EQ(HMPROCS::getFOLDER(s, xb::Value::str("Favourites")), "");
    ASSERT_EQ(dialogs->texts().size(), 1u);
    EXPECT_EQ(dialogs->texts()[0], "Not programmed for this parametr type");

    // An empty text raises error 11; under errtrapa that is logged and ends the application.
    HMPROCS::installErrtrapa(s);
    ShutdownClicker clicker;
    // Drops the message left by the Favourites call, so that index 0 below is the one raised by
    // the empty text.
    dialogs->clear();
    // The end of the application arrives here as an exception, which lets the test go on to
    // inspect the log and the quit count.
    EXPECT_THROW(HMPROCS::getFOLDER(s, xb::Value::str("")), rt::Ending);
    EXPECT_EQ(dialogs->texts().at(0), "SYSTEM ERROR. See Error File for details");
    QJsonArray log = readTable(sys / "errfile.dbf");
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(field(log, 0, "ERRNUM"), "11");
    EXPECT_EQ(quits, 1);
}

TEST(GoodPath, OnlyTheTwoExactSettings) {
    const std::string here = fs::current_path().string();
    EXPECT_EQ(HMPROCS::getGoodPath(".\\"), here + "/");
    EXPECT_EQ(HMPROCS::getGoodPath("./"), here + "/");
    EXPECT_EQ(HMPROCS::getGoodPath(".\\backup\\"), here + "/backup/");
    // Matching is exact: upper case or a missing final backslash means no match, and the text
    // comes back unchanged, backslashes included.
    EXPECT_EQ(HMPROCS::getGoodPath(".\\BACKUP\\"), ".\\BACKUP\\");
    EXPECT_EQ(HMPROCS::getGoodPath(".\\backup"), ".\\backup");
    EXPECT_EQ(HMPROCS::getGoodPath("/data/guide/"), "/data/guide/");
}

// Describes one database folder to build. Each flag says whether a field, table or variable
// exists, tagname is the value stored in dbflog, and version is the dbversion expected from
// whatVer.
struct VerCase {
    const char* name;
    bool subspecies, v3, ugskip, stpath, sebits;
    const char* tagname;
    bool userfont;
    int version;
};

// Creates one table and at most one record. Field names are turned into field indexes by
// requireField, because append is given index and value pairs.
void makeTable(const fs::path& folder, const std::string& name, std::vector<xb::FieldSpec> fields,
               const std::vector<std::pair<std::string, xb::Value>>& row = {}) {
    auto t = xb::DbfTable::create(folder / (name + ".dbf"), fields);
    if (row.empty()) return;
    std::vector<std::pair<int, xb::Value>> r;
    for (const auto& [f, v] : row) r.emplace_back(t->requireField(f), v);
    t->append(r);
}

TEST_F(FoldersTest, WhatVerLadder) {
    // The first missing rung decides: without SUBSPECIES the result is 0 although everything later
    // is present. With all rungs present the tag name chooses: "5" gives 5, " 6 " is trimmed and
    // gives 6 if USERFONT exists, and anything else here falls back to 4.
    const VerCase cases[] = {
        {"no SUBSPECIES", false, true, true, true, true, "6", true, 0},
        {"no V3DBFNAME", true, false, true, true, true, "6", true, 2},
        {"no UGSKIP", true, true, false, true, true, "6", true, 3},
        {"no stpath", true, true, true, false, true, "6", true, 4},
        {"no SEBITS", true, true, true, true, false, "5", true, 4},
        {"tagname 5", true, true, true, true, true, "5", false, 5},
        {"tagname 6 with USERFONT", true, true, true, true, true, " 6 ", true, 6},
        {"tagname 6 without USERFONT", true, true, true, true, true, "6", false, 4},
        {"tagname 7", true, true, true, true, true, "7", true, 4},
    };
    int n = 0;
    for (const VerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case (db0, db1 and so on) keeps optional tables such as SEBITS from
        // leaking into the next case.
        fs::path db = root / ("db" + std::to_string(n++));
        fs::create_directories(db);
        std::vector<xb::FieldSpec> plants{{"PLANTNO", 'N', 8}};
        if (c.subspecies) plants.push_back({"SUBSPECIES", 'C', 30});
        makeTable(db, "plants", plants);
        std::vector<xb::FieldSpec> dbflog{{"TAGNAME", 'C', 10}};
        if (c.v3) dbflog.push_back({"V3DBFNAMES", 'C', 10});  // a field whose name begins with the probe
        if (c.ugskip) dbflog.push_back({"UGSKIP", 'L'});
        makeTable(db, "dbflog", dbflog, {{"TAGNAME", xb::Value::str(c.tagname)}});
        std::vector<xb::FieldSpec> parametr{{"SYSISSUE", 'C', 4}};
        if (c.userfont) parametr.push_back({"USERFONT", 'C', 40});
        makeTable(db, "parametr", parametr, {{"SYSISSUE", xb::Value::str("VT")}});
        if (c.sebits) makeTable(db, "SEBITS", {{"X", 'C', 1}});
        // Only the existence of the variable counts, so an empty text is enough to pass this rung.
        if (c.stpath)
            s.vars.setText("stpath", "");
        else
            s.vars.release("stpath");
        // Cleared each time, so that finding VT afterwards proves it was read from this case's
        // parametr table.
        s.vars.setText("sysissue", "");
        HMPROCS::whatVer(s, db);
        EXPECT_EQ(s.vars.number("dbversion"), c.version);
        EXPECT_EQ(xb::rtrim(s.vars.text("sysissue")), "VT");
        EXPECT_TRUE(s.data.aliases().empty());
    }
}

TEST_F(FoldersTest, WhatVerOnAFolderWithoutItsTablesFailsAndLeavesNothingOpen) {
    fs::path db = root / "partial";
    fs::create_directories(db);
    // Only dbflog exists here, so whatVer starts on a valid table and then meets a missing one.
    makeTable(db, "dbflog", {{"TAGNAME", 'C', 10}});
    try {
        HMPROCS::whatVer(s, db);
        // Without this, a call that returned normally would skip the check of the error number.
        FAIL() << "no error";
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), 1);
    }
    EXPECT_TRUE(s.data.aliases().empty());
    // The variable keeps 2 after the failure, so code that catches the error must not take a set
    // dbversion as proof of success.
    EXPECT_EQ(s.vars.number("dbversion"), 2);
}

}  // namespace
