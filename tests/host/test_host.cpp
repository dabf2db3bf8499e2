// The host application, run as the user runs it: offscreen, on a fresh data folder, with its
// dialogs printed (--log-dialogs) and menu bars chosen by their prompts (--choose).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace fs = std::filesystem;

namespace {

// Starts the built program as a child process and judges it by its exit code, its printed output
// and the files it leaves behind. Each test gets its own data folder path, passes it with --data
// and scripts the session with a series of --choose options. Tables written by the program are
// read back through a Python child process. Several tests first do a plain run that ends with
// Exit, then alter one file and start again on the same folder.
struct HostRun {
    // Stays -1 when the run did not finish; a crash gives -2, so neither can be taken for an exit
    // code the tests expect.
    int code = -1;
    std::string out, err;
};

// With desktop false the child inherits none of the three variables that could give Qt a display;
// otherwise the offscreen platform replaces whatever the caller's environment names.
HostRun plantsuite(const QStringList& args, bool desktop = true) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (desktop) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(v);
    }
    p.setProcessEnvironment(env);
    p.start(PLANTSUITE_BIN, args);
    HostRun r;
    // The limit is 60 seconds. The wait also returns false when the program could not be started,
    // so that case ends here too, with the same text.
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed child to end, so that the QProcess is not destroyed while its
        // process is still running.
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    // The exit code has a meaning only after a normal exit.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// Standard error is appended to the output, so a Python traceback shows up in the failure message
// of the test that compares the text.
std::string python(const std::string& script) {
    QProcess p;
    // The script goes to the interpreter as one argument without a shell, so its quotes and line
    // breaks need no escaping.
    p.start(PYTHON3, {"-c", QString::fromStdString(script)});
    p.waitForFinished(60000);
    return (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests apart even when they run at the same time.
        // The folder is only named here, not created: the program has to make it.
        data = fs::temp_directory_path() / ("host-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data);
    }
    void TearDown() override { fs::remove_all(data); }
    QString dataArg() const { return QString::fromStdString(data.string()); }
    fs::path data;
};

TEST_F(HostTest, FreshDataFolderMenuFromTheSeededTablesAndExit) {
    HostRun r = plantsuite({"--data", dataArg(), "--log-dialogs", "--dump-menu", "--choose", "Exit"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const char* menu =
        "PAD PADFile File\n"
        "  1 Exit\n"
        "PAD padedit Edit\n";
    EXPECT_NE(r.out.find(menu), std::string::npos) << r.out;
    for (const char* line : {"PAD PADPrograms Programs\n  1 Plant Family Names - HM620\n"
                             "  2 Plant Care Classifications - HM611\n  3 Plant Types - HM618\n"
                             "  4 Origins for Specimens - HM641\n",
                             "PAD PADHelp Help\n  1 ---\n  2 Menu Version\n  3 Tutorials\n", "CHOOSE Exit\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("MESSAGE"), std::string::npos) << r.out;  // a first run shows nothing
    EXPECT_TRUE(fs::is_directory(data / "plants"));
    EXPECT_TRUE(fs::exists(data / "plantsuite.ini"));
    std::string tables = python(
        "import dbfread, os\n"
        "d = r'''" + (data / "system").string() + "'''\n"
        "print(len([f for f in os.listdir(d) if f.endswith('.dbf')]))\n"
        "for r in dbfread.DBF(os.path.join(d, 'nodefile.dbf')):\n"
        "    if r['PROGNAME'].strip(): print(r['PROGNAME'], r['POPNAME'], int(r['BARNO']))\n"
        "print([int(r['OKVERSION']) for r in dbfread.DBF(os.path.join(d, 'proglog.dbf'))])\n");
    for (const char* line : {"22\n", "EXIT POPFILE 1\n", "HM620 POPPROGRAMS 1\n", "HM641 POPPROGRAMS 4\n",
                             "[6, 6, 6, 6]\n"})
        EXPECT_NE(tables.find(line), std::string::npos) << line << "\n" << tables;
    // The first run wrote the demo database into the plant database folder.
    std::string demo = python(
        "import dbfread, os\n"
        "d = r'''" + (data / "plants").string() + "'''\n"
        "n = lambda t: len(list(dbfread.DBF(os.path.join(d, t + '.dbf'))))\n"
        "print(n('families') >= 60, n('gendata') >= 400, n('plants') >= 3000)\n");
    EXPECT_NE(demo.find("True True True"), std::string::npos) << demo;
}

// (--choose takes a bar's program code as well as its whole prompt.)
TEST_F(HostTest, MissingProgramIsReportedAndTheHostGoesOn) {
    // An existing but empty folder, so the program file is what is missing and not the folder.
    fs::create_directories(data / "noprograms");
    HostRun r = plantsuite({"--data", dataArg(), "--log-dialogs", "--programs",
                        QString::fromStdString((data / "noprograms").string()), "--choose", "hm620", "--choose",
                        "Exit"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("MESSAGE [Warning] Program HM620.so not found"), std::string::npos) << r.out;
    // The second choice is reached only if the warning did not end the session.
    EXPECT_NE(r.out.find("CHOOSE Exit"), std::string::npos) << r.out;
}

TEST_F(HostTest, SecondStartKeepsTheTablesAndTakesSettingsAndOptions) {
    ASSERT_EQ(plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"}).code, 0);
    // The settings file decides the edition; the option wins over it.
    {
        std::ifstream in(data / "plantsuite.ini");
        std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t at = ini.find("edition=M");
        ASSERT_NE(at, std::string::npos) << ini;
        // Nine characters are the length of edition=M; the rest of the file is written back as it
        // was.
        ini.replace(at, 9, "edition=T");
        // The temporary stream is closed at the end of the statement, so the next start reads the
        // complete file.
        std::ofstream(data / "plantsuite.ini") << ini;
    }
    HostRun r = plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Menu Version", "--choose", "Exit"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("MESSAGE [Tuskel Tavra Pro Menu Version]"), std::string::npos) << r.out;
    r = plantsuite({"--data", dataArg(), "--log-dialogs", "--edition", "M", "--choose", "Menu Version", "--choose",
                    "Exit"});
    EXPECT_NE(r.out.find("MESSAGE [Plumo Tavra Pro 6 Menu Version]"), std::string::npos) << r.out;
    std::string rows = python("import dbfread\nprint(len(list(dbfread.DBF(r'''" +
                              (data / "system" / "proglog.dbf").string() + "'''))))\n");
    // An exact match: further starts on the folder must not add the four seed rows again.
    EXPECT_EQ(rows, "4\n");
    // A bad option is refused.
    EXPECT_EQ(plantsuite({"--data", dataArg(), "--edition", "Z"}).code, 2);
}

// --codepage: a first run writes every table in that code page (system, plants, master); a later
// start opens the folder as it is. A code page the tables do not know is refused before anything is made.
TEST_F(HostTest, AFirstRunInTheCodePageGiven) {
    EXPECT_EQ(plantsuite({"--data", dataArg(), "--codepage", "9999"}).code, 2);
    EXPECT_EQ(plantsuite({"--data", dataArg(), "--codepage", "many"}).code, 2);
    EXPECT_FALSE(fs::exists(data / "system"));
    HostRun r = plantsuite({"--data", dataArg(), "--log-dialogs", "--codepage", "1250", "--choose", "Exit"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string marks = python("import glob\n"
                                     "print(sorted(set(open(p, 'rb').read(32)[29] for p in glob.glob(r'''" +
                                     data.string() + "/*/*.dbf'''))))\n");
    EXPECT_EQ(marks, "[200]\n");  // 0xC8: code page 1250, in system/, plants/ and master/
    r = plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
}

TEST_F(HostTest, WithoutADesktopOneLineSaysWhatIsMissing) {
    HostRun r = plantsuite({"--data", dataArg()}, false);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "plantsuite: the suite needs a graphical desktop (DISPLAY or WAYLAND_DISPLAY is not set)\n");
    // The display is checked before anything is written, so a refused start leaves no folder.
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(HostTest, APartialPlantFolderIsNamedAndNotCompletedWithTheDemo) {
    ASSERT_EQ(plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"}).code, 0);
    struct Case {
        std::vector<const char*> removed;
        const char* said;
    } cases[] = {
        {{"plants.dbf"}, "1 table is missing (plants)."},
        {{"plants.dbf", "grconfig.dbf", "GRCONFIG.cdx"}, "2 tables are missing (plants, grconfig)."},
    };
    for (const Case& c : cases) {
        for (const char* f : c.removed) fs::remove(data / "plants" / f);
        HostRun r = plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"});
        EXPECT_EQ(r.code, 1);
        const std::string said = "MESSAGE [Plant database not complete] The plant database in " +
                                 (data / "plants").string() + " is not complete: " + c.said;
        EXPECT_NE(r.out.find(said), std::string::npos) << r.out << r.err;
        EXPECT_NE(r.out.find("move the data folder " + data.string() + " aside"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Program Error"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("SCREEN"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("is not complete"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(data / "plants" / "plants.dbf"));  // never completed with demo tables
    }
}

// Every table of the data folder DATA with its record count (the independent reader's header
// count), one "folder/table count" line each, and what `xbtool check` said of any table that fails.
std::string tableCounts(const fs::path& root) {
    return python(
        "import dbfread, os, subprocess\n"
        "root = r'''" + root.string() + "'''\n"
        "for sub in ('system', 'plants', 'master'):\n"
        "    d = os.path.join(root, sub)\n"
        "    for f in sorted(os.listdir(d), key=str.lower):\n"
        "        if not f.lower().endswith('.dbf'): continue\n"
        "        p = os.path.join(d, f)\n"
        "        print(sub + '/' + f.lower(), dbfread.DBF(p, load=False, ignore_missing_memofile=True).header.numrecords)\n"
        "        c = subprocess.run([r'''" XBTOOL "''', 'check', p], capture_output=True, text=True)\n"
        "        if c.returncode != 0: print('CHECK FAILED', p, c.stdout, c.stderr)\n");
}

// The first run killed at several moments: the data folder is then as it was, or complete; the
// next start removes what the kill left beside it and writes the first run again, whole.
TEST_F(HostTest, AFirstRunKilledAtAnyMomentIsWrittenAgainWhole) {
    const fs::path ref = data / "ref", run = data / "run", stage = data / "run.firstrun";
    ASSERT_EQ(plantsuite({"--data", QString::fromStdString(ref.string()), "--log-dialogs", "--choose", "Exit"}).code, 0);
    const std::string whole = tableCounts(ref);
    ASSERT_NE(whole.find("plants/plants.dbf "), std::string::npos) << whole;
    ASSERT_NE(whole.find("master/plants.dbf 6\n"), std::string::npos) << whole;
    ASSERT_EQ(whole.find("CHECK FAILED"), std::string::npos) << whole;
    ASSERT_FALSE(fs::exists(data / "ref.firstrun"));

    // Milliseconds after the temporary folder appeared; -1: once the data folder is in place.
    for (int delay : {0, 100, 300, 600, 1000, -1}) {
        SCOPED_TRACE(delay);
        fs::remove_all(run);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(PLANTSUITE_BIN, {"--data", QString::fromStdString(run.string()), "--log-dialogs"});
        ASSERT_TRUE(p.waitForStarted());
        const fs::path awaited = delay < 0 ? run / "system" : stage;
        for (int i = 0; i < 6000 && !fs::exists(awaited) && p.state() == QProcess::Running; ++i) ::usleep(5000);
        if (delay > 0) ::usleep(static_cast<useconds_t>(delay) * 1000);
        p.kill();  // SIGKILL
        p.waitForFinished();
        // As it was (nothing of the first run in it), or complete.
        if (fs::exists(run / "system") || fs::exists(run / "plants")) {
            EXPECT_TRUE(fs::exists(run / "system") && fs::exists(run / "plants") && fs::exists(run / "master"));
        }
        HostRun r = plantsuite({"--data", QString::fromStdString(run.string()), "--log-dialogs", "--choose", "Exit"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("MESSAGE"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(stage));
        EXPECT_EQ(tableCounts(run), whole);
    }
}

// A data folder that exists already, holding the user's settings and a leftover of a killed start
// beside it: the first run goes in, the settings stay, the leftover goes.
TEST_F(HostTest, AFirstRunIntoAFolderWithSettingsKeepsThem) {
    const fs::path run = data / "run";
    fs::create_directories(run);
    std::ofstream(run / "plantsuite.ini") << "[host]\nedition=T\n";
    fs::create_directories(data / "run.firstrun" / "plants");
    std::ofstream(data / "run.firstrun" / "plants" / "plants.dbf") << "half";
    HostRun r = plantsuite({"--data", QString::fromStdString(run.string()), "--log-dialogs", "--choose",
                            "Menu Version", "--choose", "Exit"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("MESSAGE [Tuskel Tavra Pro Menu Version]"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(data / "run.firstrun"));
    const std::string counts = tableCounts(run);
    EXPECT_NE(counts.find("master/plants.dbf 6\n"), std::string::npos) << counts;
    EXPECT_EQ(counts.find("CHECK FAILED"), std::string::npos) << counts;
    // The drive map names the folders where they are now, not where the first run wrote them.
    std::ifstream in(run / "system" / "volumes.ini");
    std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(map.find("P: = " + (run / "plants").string() + "\n"), std::string::npos) << map;
    EXPECT_NE(map.find("M: = " + (run / "master").string() + "\n"), std::string::npos) << map;
    EXPECT_EQ(map.find(".firstrun"), std::string::npos) << map;
}

// A first run in another code page: every table of it in that code page, and the seeded texts of the
// other language kept where the code page holds them (the tutorial's last step has an "ñ" that 1250
// lacks: that step has no other-language text, the others keep theirs).
TEST_F(HostTest, AFirstRunInCodePage1250WritesEveryTableInIt) {
    HostRun r = plantsuite({"--data", dataArg(), "--codepage", "1250", "--log-dialogs", "--choose", "Exit"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Program Error"), std::string::npos) << r.out;
    const std::string seen = python(
        "import dbfread, os, collections\n"
        "root = r'''" + data.string() + "'''\n"
        "drivers = collections.Counter()\n"
        "for sub in ('system', 'plants', 'master'):\n"
        "    d = os.path.join(root, sub)\n"
        "    for f in os.listdir(d):\n"
        "        if f.lower().endswith('.dbf'):\n"
        "            drivers[hex(dbfread.DBF(os.path.join(d, f), load=False, ignore_missing_memofile=True).header.language_driver)] += 1\n"
        "print(sorted(drivers))\n"
        "for t in dbfread.DBF(os.path.join(root, 'system', 'tutorial.dbf'), encoding='cp1250'):\n"
        "    print(int(t['STEPNO']), repr((t['OTUTORTEXT'] or '')[:33]))\n");
    EXPECT_EQ(seen, "['0xc8']\n1 'Familias de plantas y sus g\u00e9neros'\n2 'Aqu\u00ed se cambian el nombre y las n'\n3 ''\n");
}

// A new installation's user guide is the local one, found where the suite is installed; the on-line
// address is a setting left empty. A data folder that names a folder which has gone is told where the
// pages are now, once.
TEST_F(HostTest, TheUserGuideIsLocalByDefaultAndFoundWhereTheSuiteIs) {
    ASSERT_EQ(plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"}).code, 0);
    {
        std::ifstream in(data / "plantsuite.ini");
        std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(ini.find("userGuideAddress=\n"), std::string::npos) << ini;
        EXPECT_EQ(ini.find("example.org/userguide"), std::string::npos) << ini;
    }
    const std::string sys = (data / "system").string();
    const std::string rows = python(
        "import dbfread, os\n"
        "d = r'''" + sys + "'''\n"
        "t = lambda n: list(dbfread.DBF(os.path.join(d, n + '.dbf')))\n"
        "print([r['USERGUID'] for r in t('userpref')], [r['UGLOCPATH'] for r in t('syspaths')])\n"
        "print(sorted(set(r['UGREMPATH'] for r in t('uglinks'))))\n");
    EXPECT_EQ(rows, "['L'] ['']\n['']\n");

    QProcess tool;
    tool.start(XBTOOL, {"replace", QString::fromStdString(sys + "/syspaths.dbf"), "1", "UGLOCPATH=/gone/build/userguide/"});
    ASSERT_TRUE(tool.waitForFinished());
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    HostRun r = plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string installed =
        fs::weakly_canonical(fs::path(PLANTSUITE_BIN).parent_path() / ".." / "userguide").string();
    EXPECT_NE(r.out.find("MESSAGE [User Guide] The user guide's pages are no longer in /gone/build/userguide/"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("They are now in " + installed + ","), std::string::npos) << r.out;
    EXPECT_EQ(python("import dbfread\nprint([r['UGLOCPATH'] for r in dbfread.DBF(r'''" + sys + "/syspaths.dbf''')])\n"),
              "['']\n");
    r = plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"});
    EXPECT_EQ(r.out.find("MESSAGE"), std::string::npos) << r.out;
}

TEST_F(HostTest, AFatalErrorInAnUnattendedRunPrintsTheShutdownScreenAndEnds) {
    ASSERT_EQ(plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"}).code, 0);
    // A table header takes at least 32 bytes, so 20 bytes do not even hold its fixed part.
    fs::resize_file(data / "system" / "proglog.dbf", 20);  // the program register, truncated
    // No Exit is chosen: the run has to end by itself, and a hang would show as the timeout
    // checked next.
    HostRun r = plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "HM620"});
    ASSERT_NE(r.err, "timed out");
    EXPECT_NE(r.out.find("MESSAGE [Warning] SYSTEM ERROR. See Error File for details"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SCREEN [System shutdown screen  -  HM000S00]"), std::string::npos) << r.out;
}

}  // namespace
