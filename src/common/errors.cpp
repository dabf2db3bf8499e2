// Error trapping and the error log.
#include "common/errors.h"

#include <QApplication>
#include <QDate>
#include <QPointer>
#include <QTime>

#include "common/HM000S00.h"
#include "common/guard.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/table.h"

namespace HMPROCS {

using rt::ErrorInfo;
using rt::ErrorOutcome;
using rt::Session;

namespace {

// The message boxes of all the handlers below go through here, as a box with a single OK button,
// so its answer is not looked at. A timeoutMs of 0 is the default; errtrap46 passes 1000 for the
// one notice that closes by itself.
void warn(Session& s, const std::string& text, rt::Icon icon = rt::Icon::Exclamation,
          const std::string& title = "Warning", int timeoutMs = 0) {
    rt::MessageSpec m;
    m.text = text;
    m.title = title;
    m.icon = icon;
    m.buttons = rt::Buttons::Ok;
    m.timeoutMs = timeoutMs;
    s.dialogs().message(m);
}

// Appends the row of the error to errfile; returns why it could not be written (empty: written).
std::string logError(Session& s, const ErrorInfo& e, const std::string& message, const std::string& statement) {
    // This runs while another error is being handled, so a failure of the log itself must not
    // escape as a second error. It comes back as text, and errtrapa adds it to the message the
    // user sees anyway.
    try {
        rt::UseTable t(s, "errfile");
        const xb::Table& table = t->table();
        // Each text as the log's field can hold it: in its code page, cut to its width.
        auto fit = [&](const char* field, const std::string& text) {
            // The engine refuses a value that is too long or has a character outside the code
            // page, so an unfitted text would cost the whole log row. The code page step comes
            // first, so that the cut to the field's width applies to the text as it will be
            // stored.
            return xb::Value::str(
                rt::cutChars(rt::fitCodePage(table.codePage(), text), table.fields()[table.requireField(field)].len));
        };
        // Read once, so that year, month and day in ERRDATE belong to the same day even when
        // midnight passes in between.
        QDate today = QDate::currentDate();
        t->append({{"PROGRAM", fit("PROGRAM", e.program)},
                   {"ERRNUM", xb::Value::number(e.number)},
                   {"ERMESAGE", fit("ERMESAGE", message)},
                   {"LINENUMB", xb::Value::number(e.line)},
                   {"PROGCODE", fit("PROGCODE", statement)},
                   {"PROGPROC", fit("PROGPROC", e.procedure)},
                   {"ERRDATE", xb::Value::ymd(today.year(), today.month(), today.day())},
                   {"ERRTIME", xb::Value::str(QTime::currentTime().toString("hh:mm:ss").toStdString())}});
        return {};
    } catch (const xb::Error& x) {
        return x.what();
    } catch (const std::exception& x) {
        return x.what();
    }
}

std::string reportLine(const Session& s, int errnum) {
    return "Please report problem and following error number to " + s.supportAddress + "\nError No: " +
           rt::numText(errnum);
}

}  // namespace

// A plain lookup without side effects. The flag in each result steers errtrapa twice: false closes
// the tables before logging and ends the application after the message. A number without a case of
// its own gets false, so a new error that the user can recover from needs its own entry here.
TrapDecision errtrapaMessage(int errnum) {
    switch (errnum) {
        case 1705:
            return {"File access is denied\n\nCheck if Plumo Tavra files are in use in another session", true};
        case 1002:
            return {"Device is not ready\n\nCheck if CD has been inserted in the correct drive", false};
        case 1105:
            return {"Error writing record \n\nTo update files on a CD drive you must use a Rewritable drive", false};
        case 111:
            return {"Critical Error:\n\nYou cannot change the files on this media e.g. CD", false};
        case 1:
            return {"File does not exist on this Drive or in this Directory\n-OR-\nServer is not ready\n\n"
                    "If attempting to read from CD check if correct CD has been inserted",
                    false};
        case 1881:
            return {"Error in hyperlink\n\nEdit the hyperlink", true};
        case 2029:
            // A character typed by the user that the table cannot hold: the user's error, not the
            // program's; the screen stays open with the text (common/storable.h refuses it first).
            return {"This text cannot be stored in this database", true};
        case 1903:
        case 39:
            // A value longer or more precise than its field is refused before anything is written
            // (the engine never cuts or rounds it): like 2029, the user's work stays on the screen.
            return {"This value does not fit its field in this database", true};
        default:
            return {"SYSTEM ERROR. See Error File for details", false};
    }
}

// The printer case and the two picture-folder cases return early: they write no row to errfile,
// close no table and leave newerror alone. Every other error takes the full path of decision, log,
// message and then going on or ending.
ErrorOutcome errtrapa(Session& s, const ErrorInfo& e) {
    if (e.number == rt::err::PrinterNotReady) {
        warn(s, "Printer is not ready");
        return ErrorOutcome::GoOn;
    }
    if (e.number == xb::err::InvalidPath) {
        // A caller outside sets callcode to ALLOWGOBACK or BADSTARTFOLDER around a picture-folder
        // operation; any other call code is an ordinary error.
        const std::string cc = xb::rtrim(s.vars.textOr("callcode", ""));
        const std::string both = "ALLOWGOBACK-BADSTARTFOLDER";
        // The call code is searched for in the joined text, not the other way round, so a longer
        // code such as ALLOWGOBACK2 is not contained and is handled as an ordinary error. The test
        // for empty is needed because find gives position 0 for an empty string.
        const bool contained = !cc.empty() && both.find(cc) != std::string::npos;
        if (contained && rt::beginsWith(cc, "ALLOWGOBACK")) {
            warn(s, "Most recently used photos folder not found\n\nDrive may not be connected\n\n"
                    "Plumo Tavra will now allow you to choose a photo from another folder");
            return ErrorOutcome::GoOn;
        }
        if (contained && rt::beginsWith(cc, "BADSTARTFOLDER")) {
            warn(s, "The START folder is Invalid.\n\nPlumo Tavra will use another setting");
            return ErrorOutcome::GoOn;
        }
    }
    const std::string statement = rt::cutChars(e.statement, 100);
    // The cut copies of statement and message go only to the log, where logError may shorten them
    // further to the field width. The text shown to the user below takes the full e.message.
    const std::string message = rt::cutChars(e.message, 100);
    TrapDecision d = errtrapaMessage(e.number);
    // After the errors the program goes on from, the tables stay open: closing them would only turn
    // the next access into a fatal error.
    if (!d.goOn) s.data.closeAll();
    // The row is on disk before the user sees the message.
    const std::string problem = logError(s, e, message, statement);
    std::string text = d.message;
    // For these numbers the general sentence does not tell which value was refused, so the
    // engine's own message follows it.
    if ((e.number == xb::err::CharNotInCodePage || e.number == xb::err::StringTooLong ||
         e.number == xb::err::NumericOverflow) &&
        !e.message.empty())
        text += "\n\n" + e.message;
    if (!problem.empty()) text += "\n\nThe error could not be written to the error file: " + problem;
    warn(s, text);
    if (d.goOn) {
        // Set only on this path, after the user has closed the message or it has returned, so code
        // that goes on can tell that a logged error took place.
        s.vars.setLogical("newerror", true);
        return ErrorOutcome::GoOn;
    }
    endApplication(s);
    return ErrorOutcome::EndApplication;
}

// The order matters: the ended flag comes first, because closing windows can run handlers of their
// own, and the quit comes last, after the shutdown screen has been shown. The function returns to
// its caller, so errtrapa still has to report EndApplication.
void endApplication(Session& s) {
    // From here nothing of the running application goes on: guarded handlers no longer run and
    // further failures are not reported again.
    s.ended = true;
    s.vars.setLogical("pudoshutcode", false);
    QWidget* main = s.mainForm();
    // The windows are gathered before any is closed, since closing one may destroy others. A
    // QPointer becomes null when its widget is deleted, and the loop below then skips it. The main
    // form is left out and is not closed here.
    std::vector<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible()) open.emplace_back(w);
    for (auto& w : open)
        if (w) w->close();
    // Done after the closing, so that whatever the closing windows did to pfrms is replaced by
    // this single row.
    s.pfrms.assign(1, rt::FormRow{"MAINFORM", false, nullptr});
    {
        // The inner block destroys the shutdown screen before the application is told to quit.
        HM000S00 screen(s);
        s.dialogs().showScreen(screen);
    }
    // Set again because code that ran during the closing or behind the screen may have changed it.
    s.vars.setLogical("pudoshutcode", false);
    s.quitApplication();
}

// Only a missing file in edition M, P or T gets the download advice with the program's name. When
// tavracode is not set, M is assumed. All other cases end in the report line with the error
// number.
ErrorOutcome errcatcher(Session& s, int errnum, const std::string& name) {
    const std::string edition = s.vars.textOr("tavracode", "M");
    std::string text;
    if (errnum == xb::err::FileNotFound) {
        if (edition == "M" || edition == "P") {
            text = "Program " + name + " not found\n\nClick on Plumo Tavra on the Web button\n"
                   "to hyperlink to the Plumo Tavra web site. On the web site,\n"
                   "navigate to Program Updates and download program: " + name;
        } else if (edition == "T") {
            text = "Program " + name + " not found\n\nClick on Tuskel Tavra on the Web button\n"
                   "to hyperlink to the Product Support web site. On the web site,\n"
                   "navigate to Program Updates and download program: " + name;
        } else {
            text = "Unexpected Error. Cannot resolve in HMPROCS Error Catcher for this TavraCode\n\n" +
                   reportLine(s, errnum);
        }
    } else {
        text = "Unexpected Error. Cannot resolve in the HMPROCS Error Catcher\n\n" + reportLine(s, errnum);
    }
    warn(s, text);
    return ErrorOutcome::GoOn;
}

// An empty result is a signal to the callers, which supply the number themselves. For 13, errtrapb
// stores just "Alias not found.", while menuertrap shows that text and the number below it.
std::string shortErrorText(int errnum) {
    switch (errnum) {
        case 13: return "Alias not found.";
        case 15: return "Not a table/DBF";
        case 19: return "Index file does not match table";
        case 5: return "Problem with Index. Err No 5";
        case 41: return "Memo file is missing/invalid";
        case 114: return "Index does not match table.";
        case 1707: return "Structural CDX file not found";
        case 26: return "Table is not ordered (cdx is missing)";
        case 1: return "File does not exist";
        case 1002: return "I/O failure. Check if CD is inserted";
        default: return {};
    }
}

ErrorOutcome errtrapb(Session& s, const ErrorInfo& e) {
    s.vars.setLogical("errtrapped", true);
    std::string t = shortErrorText(e.number);
    // The variable gets either the short text or the number, not both: after 1707 the caller reads
    // only "Structural CDX file not found".
    s.vars.setText("ermesag", t.empty() ? "Error Number " + rt::strN(e.number, 10) : t);
    return ErrorOutcome::GoOn;
}

void menuertrap(Session& s, const ErrorInfo& e, const std::string& fname) {
    const std::string statement = rt::cutChars(e.statement, 100);
    const std::string message = rt::cutChars(e.message, 100);
    std::string detail = "\n";
    std::string t = shortErrorText(e.number);
    if (!t.empty()) detail += t;
    detail += "\nError Number " + rt::strN(e.number, 10);
    warn(s, "Error executing MENU code. Error using " + fname + " file\n\n" + statement + "\n\n" + message +
                "\n\n" + detail);
    s.vars.setText("mesage", detail);
    s.vars.setLogical("errtrapd", true);
    // The throw is the only way out of this function, so both variables have to be set before it.
    throw rt::Abandon{};
}

std::string errtrapFileInUse(Session& s, const ErrorInfo& e) {
    s.vars.setLogical("errtrapd", true);
    // Any number other than FileInUse counts as a file that cannot be opened. The caller gets the
    // same text that the user saw.
    std::string text = e.number == xb::err::FileInUse ? "Operation cancelled. File is in use"
                                                      : "Operation cancelled. File cannot be opened";
    warn(s, text, rt::Icon::Question);
    return text;
}

ErrorOutcome errtrap46(Session& s, const ErrorInfo& e, const std::string& /*fname*/) {
    if (e.number == rt::err::EmailCancelled) {
        warn(s, "Email was not sent. Cancelled", rt::Icon::Question, "Information", 1000);
    } else {
        warn(s,
             "Error trapped. In error trapping routine\nerror()= " + rt::strN(e.number, 10) +
                 "\nError message= " + e.message + "\nLine No= " + rt::strN(e.line, 10),
             rt::Icon::Question);
    }
    return ErrorOutcome::GoOn;
}

void etrap(Session& s) { s.vars.setLogical("etrapped", true); }

ErrorOutcome errtrapTEST(Session& s, const ErrorInfo& e) {
    warn(s, "Error trapped\n\n" + e.statement + "\n\n" + e.message + "\n\n" + e.procedure);
    return ErrorOutcome::GoOn;
}

void installErrtrapa(Session& s) { s.installHandler("errtrapa", errtrapa); }

void installErrcatcher(Session& s, const std::string& programFile) {
    // The handler runs long after this call has returned, so the lambda keeps its own copy of the
    // file name instead of the reference. It passes on only the error number, as errcatcher uses
    // nothing else of the failure.
    s.installHandler("errcatcher",
                     [programFile](Session& ss, const ErrorInfo& e) { return errcatcher(ss, e.number, programFile); });
}

}  // namespace HMPROCS
