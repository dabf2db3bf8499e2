// The host application, run as the user runs it: offscreen, on a fresh data folder, with its
// dialogs printed (--log-dialogs) and menu bars chosen by their prompts (--choose).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    // The text runs on into the heading of the next pad, which proves that Exit is the only bar
    // under File.
    const char* menu =
        "PAD PADFile File\n"
        "  1 Exit\n"
        "PAD padedit Edit\n";
    EXPECT_NE(r.out.find(menu), std::string::npos) << r.out;
    for (const char* line : {"PAD PADPrograms Programs\n  1 Plant Family Names - HM620\n"
                             "  2 Plant Care Classifications - HM611\n  3 Plant Types - HM618\n"
                             "  4 Origins for Specimens - HM641\n",
                             "PAD PADHelp Help\n  1 ---\n  2 Menu Version\n", "CHOOSE Exit\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("MESSAGE"), std::string::npos) << r.out;  // a first run shows nothing
    EXPECT_TRUE(fs::is_directory(data / "plants"));
    EXPECT_TRUE(fs::exists(data / "plantsuite.ini"));
    // Rows with a blank PROGNAME are skipped, so what remains are the bars that start something,
    // each with its popup and position.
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

TEST_F(HostTest, WithoutADesktopOneLineSaysWhatIsMissing) {
    HostRun r = plantsuite({"--data", dataArg()}, false);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "plantsuite: the suite needs a graphical desktop (DISPLAY or WAYLAND_DISPLAY is not set)\n");
    // The display is checked before anything is written, so a refused start leaves no folder.
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(HostTest, APartialPlantFolderIsNamedAndNotCompletedWithTheDemo) {
    ASSERT_EQ(plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"}).code, 0);
    // One table is removed and the others stay, which makes the folder partial instead of new.
    fs::remove(data / "plants" / "plants.dbf");
    HostRun r = plantsuite({"--data", dataArg(), "--log-dialogs", "--choose", "Exit"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("MESSAGE [Program Error] File does not exist"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("Error number: 1|"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("already exists"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(data / "plants" / "plants.dbf"));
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
