// The default folder of system tables: every table made, readable by an independent reader,
// seeded once, and a damaged table reported with a numbered error.
#include "common/folders.h"
#include "common/systables.h"
#include "common/tables.h"
#include "fixture.h"

namespace {

// Builds the default folder in a temporary directory and checks it from outside the program: a
// Python script prints row counts and seed values, and the test searches that text for expected
// lines. Repeated calls then show what happens to a folder that is already full or lacks one
// table. The second test works on the fixture's own session and folder, cutting the program
// register short and expecting an xb::Error.
TEST(SystemTables, DefaultFolderIsMadeOnceWithItsSeeds) {
    // The process id keeps parallel runs apart. Clearing the folder first matters because the
    // count of 22 holds only when no table exists yet.
    const fs::path dir = fs::temp_directory_path() / ("rt-sys-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto made = rt::makeDefaultFolder(dir);
    EXPECT_EQ(made.size(), 22u);
    for (const char* t : {"messages", "captions", "language", "flags", "balloons", "formposn", "mycolors", "errfile",
                          "proglog", "nodefile", "formlist", "wfformlist", "uglinks", "userpref", "syspaths",
                          "tutorial", "parametr", "dblist", "mydisks", "players", "clipbord", "surfbord"})
        EXPECT_TRUE(fs::exists(dir / (std::string(t) + ".dbf"))) << t;

    // Each row is printed on one line, so a string such as HM620 2 6 Plant Family Names checks
    // PROGNAME, FVERSION, OKVERSION and PROGDESC together.
    std::string out = runPython(
        "import dbfread, os, sys\n"
        "d = r'''" + dir.string() + "'''\n"
        "for f in sorted(os.listdir(d)):\n"
        "    if f.endswith('.dbf'):\n"
        "        t = dbfread.DBF(os.path.join(d, f))\n"
        "        print(f, len(list(t)))\n"
        "for r in dbfread.DBF(os.path.join(d, 'proglog.dbf')):\n"
        "    print(r['PROGNAME'], int(r['FVERSION']), int(r['OKVERSION']), r['PROGDESC'])\n"
        "for r in dbfread.DBF(os.path.join(d, 'nodefile.dbf')):\n"
        "    print(repr(r['PADNAME']), repr(r['OTEXT']), repr(r['PROGNAME']))\n"
        "m = {r['CALLCODE']: r['MESAGE'] for r in dbfread.DBF(os.path.join(d, 'messages.dbf'))}\n"
        "print(m['XR421S0134'], m['XR421S0145'], m['HM100S6802'].split(chr(10))[0])\n");
    for (const char* line : {"errfile.dbf 0", "messages.dbf 28", "proglog.dbf 4", "nodefile.dbf 8", "flags.dbf 2",
                             "HM620 2 6 Plant Family Names", "HM611 8 6 Plant Care Classifications",
                             "HM618 2 6 Plant Types", "HM641 3 6 Origins for Specimens", "'' 'Exit' 'EXIT'",
                             "'' 'Origins for Specimens' 'HM641'", "'Help' 'Help' ''",
                             "January December User Guide Options"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

    // A second run makes nothing and keeps what is there; a missing table is made again.
    EXPECT_TRUE(rt::makeDefaultFolder(dir).empty());
    // The result names just the tables made by that call, so one missing file gives a list of one.
    fs::remove(dir / "players.dbf");
    EXPECT_EQ(rt::makeDefaultFolder(dir), (std::vector<std::string>{"players"}));
    fs::remove_all(dir);
}

// GoogleTest does not allow TEST and TEST_F in one suite, hence a suite name of its own.
class SystemTablesTest : public RuntimeTest {};

TEST_F(SystemTablesTest, TruncatedProgramRegisterIsANumberedError) {
    const fs::path f = sys / "proglog.dbf";
    const auto size = fs::file_size(f);
    fs::resize_file(f, size / 3);
    try {
        HMPROCS::getOKF(s, "HM611");
        FAIL() << "no error";
    } catch (const xb::Error& e) {
        EXPECT_TRUE(e.number() == 15 || e.number() == 2091 || e.number() == 114) << e.number() << " " << e.what();
    }
    // The failed open must not leave a half-opened table registered in the session.
    EXPECT_FALSE(s.data.used("proglog"));
}

}  // namespace
