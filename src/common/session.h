// The Session: everything the running application keeps global. Screens and procedures take a
// Session&; nothing else is global.
//  - public variables: a case-insensitive store of typed values (text, number, logical, date,
//    array, object) with declare / release / exists; "not defined" is a state the code tests;
//  - the work areas and engine settings (xb::Workspace);
//  - the screen registry pfrms; the installed error handler; the dialog service.
#pragma once
#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "xbase/error.h"
#include "xbase/value.h"
#include "xbase/workarea.h"

class QDialog;
class QPrinter;

namespace rt {

using xb::Value;

// A public array: rows x cols cells, 1-based like the run time's arrays.
struct VarArray {
    int rows = 0, cols = 1;
    std::vector<Value> cells;
    VarArray() = default;
    VarArray(int r, int c) : rows(r), cols(c), cells(static_cast<size_t>(r * c)) {}
    Value& at(int r, int c = 1) { return cells.at(static_cast<size_t>((r - 1) * cols + (c - 1))); }
    const Value& at(int r, int c = 1) const { return cells.at(static_cast<size_t>((r - 1) * cols + (c - 1))); }
    void resize(int r, int c);  // keeps the cells that stay
};

enum class VarType { Scalar, Array, Object };

struct Var {
    VarType type = VarType::Scalar;
    Value scalar = Value::boolean(false);  // a declared variable starts as false
    std::shared_ptr<VarArray> array;
    std::any object;
};

class PublicVars {
public:
    // Declares NAME (no effect on the value when it exists already).
    void declare(std::string_view name, Value initial = Value::boolean(false));
    // Sets NAME, declaring it when needed (screens assign some variables without declaring them).
    void set(std::string_view name, Value v);
    void setText(std::string_view name, std::string s) { set(name, Value::str(std::move(s))); }
    void setNumber(std::string_view name, double d) { set(name, Value::number(d)); }
    void setLogical(std::string_view name, bool b) { set(name, Value::boolean(b)); }
    bool exists(std::string_view name) const;
    void release(std::string_view name);
    // The value; throws xb::Error(VariableNotFound) "Variable 'NAME' is not found" when not defined.
    const Value& get(std::string_view name) const;
    // Convenience readers; they throw like get().
    std::string text(std::string_view name) const;
    double number(std::string_view name) const;
    bool logical(std::string_view name) const;
    // Readers with a fallback for "not defined".
    std::string textOr(std::string_view name, std::string fallback) const;
    double numberOr(std::string_view name, double fallback) const;
    bool logicalOr(std::string_view name, bool fallback) const;

    VarArray& declareArray(std::string_view name, int rows, int cols = 1);
    VarArray& array(std::string_view name);  // throws when not an array
    void setObject(std::string_view name, std::any obj);
    std::any* object(std::string_view name);  // null when not defined / not an object

    Var* find(std::string_view name);
    const Var* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Var> vars_;  // by upper-case name
};

// One row of the screen registry pfrms. Screens are held weakly: a screen that closed itself is
// skipped.
struct FormRow {
    std::string name;
    bool pending = false;
    QPointer<QWidget> form;
};

// The six values an error handler receives.
struct ErrorInfo {
    std::string program;    // progname at the moment of the error
    int number = 0;
    std::string message;
    int line = 0;
    std::string statement;  // text of the failing statement
    std::string procedure;  // name of the running procedure
};

// What a handler decided: the program goes on (the rest of the event handler is abandoned), or
// the application ends (the handler has run the ending sequence).
enum class ErrorOutcome { GoOn, EndApplication };

class Session;
using ErrorHandler = std::function<ErrorOutcome(Session&, const ErrorInfo&)>;

// Message boxes and the other dialogs, with a Qt implementation and a scripted test double.
enum class Icon { None, Stop, Question, Exclamation, Information };
enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Answer { TimedOut = -1, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageSpec {
    std::string text;   // lines separated by "\n"
    std::string title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int defaultButton = 1;  // 1, 2 or 3
    int timeoutMs = 0;      // closes by itself after this many milliseconds (0: waits)
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual Answer message(const MessageSpec& spec) = 0;
    // A wait window: closes after timeoutMs, or waits for a key when timeoutMs is 0; a negative
    // timeoutMs shows it without waiting (it goes when control is back in the event loop).
    virtual void waitWindow(const std::string& text, int timeoutMs) = 0;
    // File-open dialog; empty when cancelled.
    virtual std::string openFile(const std::string& title, const std::string& filter,
                                 const std::string& buttonCaption) = 0;
    // Folder picker; empty when cancelled.
    virtual std::string pickFolder(const std::string& startFolder, const std::string& prompt) = 0;
    // A shortcut menu of PROMPTS popped at the mouse ("\\-" is a separator and counts as a bar);
    // the chosen bar number (1-based), 0 when nothing was chosen.
    virtual int popupMenu(const std::vector<std::string>& prompts) { return 0; }
    // Opens an address (already checked by the caller) with the desktop's browser or file handler;
    // false when the desktop could not open it.
    virtual bool openAddress(const std::string& address) { return false; }
    // The desktop's printer dialog over PRINTER (it offers printing to a PDF file as well): true when
    // the user chose to print, false when cancelled. Reports print through ui/report.h.
    virtual bool printerDialog(QPrinter& printer) { return true; }
    // A modal screen of the system that asks nothing (the shutdown screen HM000S00): shown until the
    // user closes it; an unattended run prints it instead. The screen's result.
    virtual int showScreen(QDialog& screen);
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    PublicVars vars;
    xb::Workspace data;
    std::vector<FormRow> pfrms;

    // The installed error handler and its name ("errtrapa", "errcatcher", "" when none).
    void installHandler(std::string name, ErrorHandler h);
    void clearHandler();
    const std::string& handlerName() const { return handlerName_; }
    // Hands a failure to the installed handler (without one: rethrown to the caller's guard).
    ErrorOutcome raise(const ErrorInfo& info);

    DialogService& dialogs();
    void setDialogs(std::unique_ptr<DialogService> d);

    // The default folder of the system tables (opened by bare name) and the install folder.
    std::filesystem::path defaultFolder;
    std::filesystem::path installFolder;

    // --- Host hooks ------------------------------------------------------------------------
    // Ends the host's event loop and quits the application (the host sets QApplication::quit;
    // tests record the call). Empty: nothing happens.
    std::function<void()> quit;
    // The host's shutdown hook, run when the main window is asked to close (a MYshutdown variant);
    // empty when none is hooked.
    std::function<void()> shutdownHook;
    // Clears the shutdown hook, ends the event loop and quits (the EXIT bar, the ending sequence).
    void quitApplication();
    // Set by the ending sequence of the error handler: the running application is over, so guarded
    // event handlers no longer run and further errors are not reported again.
    bool ended = false;
    // The nodefile record of each menu bar ("POPNAME#barno"), kept here when nodefile cannot be
    // written (a read-only install) and the bar numbers cannot be stored in it.
    std::map<std::string, uint32_t> menuBarRows;
    // The address of the vendor's support web site (a host setting), named in error reports.
    std::string supportAddress;
    // The base address of the on-line user guide (a host setting, empty until the user gives one),
    // for the user-guide rows that name no address of their own.
    std::string userGuideAddress;
    // Shows a local page in the suite's own document view, for a desktop without a browser for it
    // (set by the host); empty or false: it cannot be shown there.
    std::function<bool(const std::string& fileUrl)> showDocument;
    // Switches the use of the run time's resource file off and closes it (set by whoever keeps it
    // open); run before the resource file is deleted.
    std::function<void()> releaseResourceFile;

    // The host's main form (the public variable objmainform); null when there is none.
    QWidget* mainForm() const;
    void setMainForm(QWidget* form);

    // Program modules loaded by the launcher; they are never unloaded while the application runs.
    struct LoadedProgram {
        std::string path;
        int (*entry)(Session&) = nullptr;
    };
    std::vector<LoadedProgram> programs;

private:
    ErrorHandler handler_;
    std::string handlerName_;
    std::unique_ptr<DialogService> dialogs_;
};

}  // namespace rt
