// Error trapping: errtrapa's decisions, the error log on disk, the ending sequence, errcatcher by
// edition, the local handlers and the event guard.
#include <QDate>

#include "common/errors.h"
#include "common/guard.h"
#include "common/tables.h"
#include "fixture.h"

namespace {

rt::ErrorInfo info(int number, std::string message = "msg", std::string statement = "stmt") {
    rt::ErrorInfo e;
    e.program = "HM611/8";
    e.number = number;
    e.message = std::move(message);
    e.line = 42;
    e.statement = std::move(statement);
    e.procedure = "HM611S01.cmdAdd.Click";
    return e;
}

class ErrorsTest : public RuntimeTest {
protected:
    // Counts the rows from the file itself through the separate Python reader, so a row that is
    // merely buffered in the session would not be seen.
    size_t logged() { return static_cast<size_t>(readTable(sys / "errfile.dbf").size()); }
};

// logged and goOn are independent: an error can be logged and still let the program go on, as 1705
// does.
struct TrapCase {
    int number;
    const char* callcode;
    bool logged;
    const char* message;  // the beginning of the message shown
    bool goOn;
};

// Runs each number and callcode through errtrapa and checks the message, the log and whether the
// application ended. Error 202 is the one number here whose outcome depends on callcode. The two
// recognised words give their own message without a log row, while blanks, an ordinary code or a
// mere part of a word lead to a logged system error and the end.
TEST_F(ErrorsTest, ErrtrapaDecidesByNumberAndCallcode) {
    const TrapCase cases[] = {
        {125, "", false, "Printer is not ready", true},
        {202, "ALLOWGOBACK", false, "Most recently used photos folder not found\n\nDrive may not be connected", true},
        {202, "BADSTARTFOLDER", false, "The START folder is Invalid.\n\nPlumo Tavra will use another setting", true},
        {202, "          ", true, "SYSTEM ERROR. See Error File for details", false},
        {202, "HM611S0101", true, "SYSTEM ERROR. See Error File for details", false},
        // Contained in "ALLOWGOBACK-BADSTARTFOLDER" but neither of its two words: an ordinary error.
        {202, "GOBACK", true, "SYSTEM ERROR. See Error File for details", false},
        {1705, "", true, "File access is denied\n\nCheck if Plumo Tavra files are in use in another session", true},
        {1881, "", true, "Error in hyperlink\n\nEdit the hyperlink", true},
        // A character the table cannot hold is the user's error: logged, and the program goes on.
        {2029, "", true, "This text cannot be stored in this database\n\nmsg", true},
        // So is a value longer or more precise than its field, which the engine refuses whole.
        {1903, "", true, "This value does not fit its field in this database\n\nmsg", true},
        {39, "", true, "This value does not fit its field in this database\n\nmsg", true},
        {1002, "", true, "Device is not ready\n\nCheck if CD has been inserted", false},
        {1105, "", true, "Error writing record \n\nTo update files on a CD drive", false},
        {111, "", true, "Critical Error:\n\nYou cannot change the files on this media e.g. CD", false},
        {1, "", true, "File does not exist on this Drive or in this Directory\n-OR-\nServer is not ready\n\n", false},
        {13, "", true, "SYSTEM ERROR. See Error File for details", false},
    };
    size_t rows = 0;
    for (const TrapCase& c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.number) + " callcode '" + c.callcode + "'");
        // An ending changes all of this state, so each case sets it afresh. The hook, pudoshutcode
        // and proglog start set or open on purpose: the checks below can then tell that the ending
        // cleared or closed them.
        s.ended = false;
        s.shutdownHook = [] {};
        s.vars.setText("callcode", c.callcode);
        s.vars.setLogical("newerror", false);
        s.vars.setLogical("pudoshutcode", true);
        s.data.use(sys, "proglog");  // an open table of the program
        dialogs->clear();
        // quits adds up over the cases, so each one is judged by the difference.
        int quitsBefore = quits;
        // The clicker has to exist before errtrapa is called, because its timer presses EXIT while
        // the shutdown screen is up inside that call.
        ShutdownClicker clicker;
        rt::ErrorOutcome out = HMPROCS::errtrapa(s, info(c.number));

        ASSERT_EQ(dialogs->messages().size(), 1u);
        // rfind with position 0 can match only at the start, so this tests for a prefix; the full
        // text is printed on failure.
        EXPECT_EQ(dialogs->messages()[0].text.rfind(c.message, 0), 0u) << dialogs->messages()[0].text;
        EXPECT_EQ(dialogs->messages()[0].icon, rt::Icon::Exclamation);
        EXPECT_EQ(dialogs->messages()[0].title, "Warning");
        // The log is kept from case to case, so the expected count is a running total and an
        // unlogged case must leave it unchanged.
        if (c.logged) ++rows;
        EXPECT_EQ(logged(), rows);
        EXPECT_EQ(out == rt::ErrorOutcome::GoOn, c.goOn);
        EXPECT_EQ(quits - quitsBefore, c.goOn ? 0 : 1);
        EXPECT_EQ(clicker.shown > 0, !c.goOn);
        // newerror only after the logged errors the program goes on from.
        EXPECT_EQ(s.vars.logical("newerror"), c.goOn && c.logged);
        // The tables stay open when the program goes on; the ending closes them.
        EXPECT_EQ(s.data.used("proglog"), c.goOn);
        if (!c.goOn) {
            // The ending cuts the list of open forms down to the main form.
            ASSERT_EQ(s.pfrms.size(), 1u);
            EXPECT_EQ(s.pfrms[0].name, "MAINFORM");
            EXPECT_FALSE(s.vars.logical("pudoshutcode"));
            EXPECT_FALSE(s.shutdownHook);
            EXPECT_TRUE(s.ended);
        }
        // Cases that go on leave proglog open; closing it gives the next case the same start.
        s.data.closeAll();
    }
}

// The log row is on disk before the message shows, with the texts cut to 100 characters.
class ProbeDialogs : public ui::ScriptedDialogs {
public:
    // Runs ahead of the scripted answer; an empty hook is skipped.
    std::function<void()> beforeMessage;
    rt::Answer message(const rt::MessageSpec& spec) override {
        if (beforeMessage) beforeMessage();
        return ui::ScriptedDialogs::message(spec);
    }
};

// The file is read from within the message call and the checks use that snapshot, so a row written
// after the message would fail the test.
TEST_F(ErrorsTest, LogRowIsOnDiskBeforeTheMessageAndCutTo100Characters) {
    auto probe = std::make_unique<ProbeDialogs>();
    ProbeDialogs* p = probe.get();
    QJsonArray seen;
    p->beforeMessage = [&] { seen = readTable(sys / "errfile.dbf"); };
    s.setDialogs(std::move(probe));
    dialogs = p;

    // The part before the x's has 27 characters, so the stored statement is those 27 and 73 of the
    // 130 x's.
    std::string statement = "REPLACE descr WITH \"Évora\" " + std::string(130, 'x');  // 157 characters
    // The ñ is the 100th character and must survive whole, while "tail" is dropped. It takes two
    // bytes in UTF-8, so a cut at 100 bytes would split it.
    std::string message = std::string(99, 'm') + "ñ" + "tail";                        // 104 characters
    rt::ErrorInfo e = info(1705, message, statement);
    HMPROCS::errtrapa(s, e);

    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(field(seen, 0, "PROGRAM"), "HM611/8");
    EXPECT_EQ(field(seen, 0, "ERRNUM"), "1705");
    EXPECT_EQ(field(seen, 0, "LINENUMB"), "42");
    EXPECT_EQ(field(seen, 0, "PROGPROC"), "HM611S01.cmdAdd.Click");
    // dbfread decodes cp1252 text; the first 100 characters of each.
    QString stmt = QString::fromStdString(statement).left(100);
    // The expected text is cut as a QString because left(100) there counts É as one character,
    // where a std::string would count its two bytes.
    EXPECT_EQ(QString::fromStdString(field(seen, 0, "PROGCODE")), stmt);
    EXPECT_EQ(QString::fromStdString(field(seen, 0, "ERMESAGE")),
              QString::fromStdString(std::string(99, 'm') + "ñ"));
    EXPECT_EQ(field(seen, 0, "ERRDATE"), QDate::currentDate().toString("yyyy-MM-dd").toStdString());
    EXPECT_TRUE(QString::fromStdString(field(seen, 0, "ERRTIME")).contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")));
}

// Without errfile the handler can't add its row, yet the user must still get the usual message,
// with the reason for the missing log added to it.
TEST_F(ErrorsTest, MissingErrorLogStillTellsTheUserAndSaysWhyNothingWasLogged) {
    fs::remove(sys / "errfile.dbf");
    HMPROCS::errtrapa(s, info(1881));
    ASSERT_EQ(dialogs->texts().size(), 1u);
    EXPECT_EQ(dialogs->texts()[0].rfind("Error in hyperlink", 0), 0u);
    EXPECT_NE(dialogs->texts()[0].find("could not be written to the error file"), std::string::npos);
}

TEST_F(ErrorsTest, EndingShowsTheShutdownScreenWithMesageAndQuitsOnce) {
    s.vars.setText("mesage", "See https://plantsuite.example.org/help for help");
    QWidget other;
    other.setObjectName("HM611S02");
    other.show();
    // The main form has no widget here and the second entry points to other. That widget lives on
    // the stack, so the ending may hide it but must not delete it.
    s.pfrms = {{"MAINFORM", false, nullptr}, {"HM611S01", false, &other}};
    ShutdownClicker clicker;
    EXPECT_EQ(HMPROCS::errtrapa(s, info(13)), rt::ErrorOutcome::EndApplication);
    EXPECT_EQ(clicker.shown, 1);
    // The screen shows the text of mesage. It is read back as plain text, so markup around the
    // link does not appear in it.
    EXPECT_EQ(clicker.text, "See https://plantsuite.example.org/help for help");
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(quits, 1);
    // Once ended, nothing more runs and nothing more is reported.
    bool ran = false;
    EXPECT_FALSE(rt::guard(s, [&] { ran = true; }));
    EXPECT_FALSE(ran);
}

struct CatcherCase {
    const char* edition;  // nullptr: tavracode not defined
    int number;
    const char* text;
};

// For error 1 the text depends on tavracode: "M", "P" and an undefined code share one, "T" has its
// own, and "X" gets the report text. Error 1002 gets a general report text even for the known code
// "T". Each time the outcome is GoOn and nothing is logged.
TEST_F(ErrorsTest, ErrcatcherByEdition) {
    s.supportAddress = "https://support.example.org";
    const std::string report = "Please report problem and following error number to https://support.example.org\nError No: ";
    const std::string mp = "Program HM620.so not found\n\nClick on Plumo Tavra on the Web button\n"
                           "to hyperlink to the Plumo Tavra web site. On the web site,\n"
                           "navigate to Program Updates and download program: HM620.so";
    const std::string t = "Program HM620.so not found\n\nClick on Tuskel Tavra on the Web button\n"
                          "to hyperlink to the Product Support web site. On the web site,\n"
                          "navigate to Program Updates and download program: HM620.so";
    const std::vector<std::pair<CatcherCase, std::string>> cases = {
        {{"M", 1, nullptr}, mp},
        {{"P", 1, nullptr}, mp},
        {{nullptr, 1, nullptr}, mp},
        {{"T", 1, nullptr}, t},
        {{"X", 1, nullptr}, "Unexpected Error. Cannot resolve in HMPROCS Error Catcher for this TavraCode\n\n" + report + "1"},
        {{"T", 1002, nullptr}, "Unexpected Error. Cannot resolve in the HMPROCS Error Catcher\n\n" + report + "1002"},
    };
    for (const auto& [c, expected] : cases) {
        SCOPED_TRACE(std::string(c.edition ? c.edition : "(undefined)") + " " + std::to_string(c.number));
        // Cases share one session, so the undefined edition has to be released; otherwise the "P"
        // of the case before it would still be in force.
        if (c.edition)
            s.vars.setText("tavracode", c.edition);
        else
            s.vars.release("tavracode");
        dialogs->clear();
        EXPECT_EQ(HMPROCS::errcatcher(s, c.number, "HM620.so"), rt::ErrorOutcome::GoOn);
        ASSERT_EQ(dialogs->messages().size(), 1u);
        EXPECT_EQ(dialogs->messages()[0].text, expected);
        EXPECT_EQ(dialogs->messages()[0].icon, rt::Icon::Exclamation);
    }
    EXPECT_EQ(logged(), 0u);
}

TEST_F(ErrorsTest, LocalHandlers) {
    // errtrapb: short text or the number right-aligned in ten characters; no message.
    HMPROCS::errtrapb(s, info(41));
    EXPECT_TRUE(s.vars.logical("errtrapped"));
    EXPECT_EQ(s.vars.text("ermesag"), "Memo file is missing/invalid");
    HMPROCS::errtrapb(s, info(777));
    // The number fills ten places after the separating blank: 777 has seven blanks of padding
    // before it, and 1707 below has six.
    EXPECT_EQ(s.vars.text("ermesag"), "Error Number        777");
    EXPECT_TRUE(dialogs->messages().empty());

    // menuertrap: message, detail in mesage, errtrapd, then abandons the running command.
    EXPECT_THROW(HMPROCS::menuertrap(s, info(1707, "Structural index missing", "USE nodefile"), "nodefile"),
                 rt::Abandon);
    // Abandon is thrown last, so the variables and the message are already in place when the
    // caller sees the exception.
    EXPECT_EQ(s.vars.text("mesage"), "\nStructural CDX file not found\nError Number       1707");
    EXPECT_TRUE(s.vars.logical("errtrapd"));
    EXPECT_EQ(dialogs->texts().back(),
              "Error executing MENU code. Error using nodefile file\n\nUSE nodefile\n\nStructural index missing\n\n"
              "\nStructural CDX file not found\nError Number       1707");

    // errtrapFileInUse: the text is the result.
    EXPECT_EQ(HMPROCS::errtrapFileInUse(s, info(3)), "Operation cancelled. File is in use");
    EXPECT_EQ(HMPROCS::errtrapFileInUse(s, info(1)), "Operation cancelled. File cannot be opened");
    EXPECT_EQ(dialogs->messages().back().icon, rt::Icon::Question);

    // errtrap46: a cancelled mail closes by itself after a second.
    HMPROCS::errtrap46(s, info(1429), "x");
    EXPECT_EQ(dialogs->messages().back().text, "Email was not sent. Cancelled");
    EXPECT_EQ(dialogs->messages().back().title, "Information");
    EXPECT_EQ(dialogs->messages().back().timeoutMs, 1000);
    HMPROCS::errtrap46(s, info(5, "bad"), "x");
    EXPECT_EQ(dialogs->messages().back().text,
              "Error trapped. In error trapping routine\nerror()=          5\nError message= bad\nLine No=         42");

    HMPROCS::etrap(s);
    EXPECT_TRUE(s.vars.logical("etrapped"));
    // None of the handlers called in this test writes to the error file.
    EXPECT_EQ(logged(), 0u);
}

TEST_F(ErrorsTest, GuardHandsTheSixValuesAndAbandonsTheRestOfTheHandler) {
    std::vector<rt::ErrorInfo> got;
    // The recorder answers GoOn, yet guard still returns false for a thrown error: the stack is
    // already unwound, so the rest of the body can't resume.
    s.installHandler("recorder", [&](rt::Session&, const rt::ErrorInfo& e) {
        got.push_back(e);
        return rt::ErrorOutcome::GoOn;
    });
    s.vars.setText("progname", "HM611/8");
    bool rest = false;
    // The failure carries the line it was thrown on. The throw must stay exactly two lines below
    // this one, or the comparison with got[0].line fails.
    const int throwLine = __LINE__ + 2;
    bool ran = rt::guard(s, "HM611S01.cmdAdd.Click", [&] {
        throw rt::Failure(1705, "Access denied", "USE cultures");
        rest = true;
    });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(rest);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].program, "HM611/8");
    EXPECT_EQ(got[0].number, 1705);
    EXPECT_EQ(got[0].message, "Access denied");
    EXPECT_EQ(got[0].line, throwLine);
    EXPECT_EQ(got[0].statement, "USE cultures");
    // For a Failure the procedure comes from the function that threw, here the test's TestBody,
    // and not from the event name given to guard.
    EXPECT_NE(got[0].procedure.find("TestBody"), std::string::npos);

    // An engine error: the statement is the event; progname released by an ended program reads "".
    s.vars.release("progname");
    // An engine error has no statement of its own, so guard fills in the event name. The missing
    // table file arrives as number 1.
    EXPECT_FALSE(rt::guard(s, "HM611S01.Load", [&] { s.data.use(sys, "nosuchtable"); }));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].program, "");
    EXPECT_EQ(got[1].number, 1);
    EXPECT_EQ(got[1].statement, "HM611S01.Load");

    // A raised error that goes on lets the code continue with its next statement.
    bool next = false;
    // raiseError calls the handler without throwing. When the answer is GoOn it returns to the
    // body, so guard reports a complete run, unlike the throw above.
    EXPECT_TRUE(rt::guard(s, [&] {
        rt::raiseError(s, 11, "Invalid function argument value, type, or count.");
        next = true;
    }));
    EXPECT_TRUE(next);

    // A library exception is a numbered error too.
    EXPECT_FALSE(rt::guard(s, [&] { throw std::runtime_error("boom"); }));
    EXPECT_EQ(got.back().number, rt::err::Internal);
    EXPECT_EQ(got.back().message, "boom");
}

// The same raiseError under errtrapa must not return, because 11 is treated as a system error and
// ends the application. It unwinds to guard, which returns false, after one log row and one quit.
TEST_F(ErrorsTest, GuardUnderErrtrapaEndsTheApplicationAndUnwindsRaisedErrors) {
    HMPROCS::installErrtrapa(s);
    ShutdownClicker clicker;
    bool next = false;
    EXPECT_FALSE(rt::guard(s, [&] {
        rt::raiseError(s, 11, "Invalid function argument value, type, or count.");
        next = true;  // never reached: the application has ended
    }));
    EXPECT_FALSE(next);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(logged(), 1u);
    EXPECT_EQ(dialogs->texts().at(0), "SYSTEM ERROR. See Error File for details");
}

// With no handler installed guard itself shows the error's text, and the application is not ended:
// quits stays 0.
TEST_F(ErrorsTest, GuardWithoutHandlerReportsAndGoesOn) {
    s.clearHandler();
    EXPECT_FALSE(rt::guard(s, [&] { throw xb::Error(13, "Alias 'X' is not found"); }));
    ASSERT_EQ(dialogs->texts().size(), 1u);
    EXPECT_NE(dialogs->texts()[0].find("Alias 'X' is not found"), std::string::npos);
    EXPECT_EQ(quits, 0);
}

}  // namespace
