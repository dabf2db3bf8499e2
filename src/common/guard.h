// The event guard: every screen event handler and menu bar runs through rt::guard, which hands a
// failure to the installed error handler with the six values it wants (program, number, message,
// line, statement, procedure). The handler either lets the program go on (the rest of that event
// handler is abandoned and the event loop continues) or runs the ending sequence of the
// application.
#pragma once
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

#include "common/session.h"
#include "xbase/error.h"

namespace rt {

namespace err {
// A failure that is not one of the run time's numbered errors (a C++ exception of the library).
inline constexpr int Internal = 9999;
inline constexpr int OutOfMemory = 43;
inline constexpr int PrinterNotReady = 125;
inline constexpr int EmailCancelled = 1429;
inline constexpr int HyperlinkError = 1881;
}  // namespace err

// A numbered failure raised by the runtime's own code, carrying where it happened and, when known,
// the text of the failing statement.
class Failure : public xb::Error {
public:
    Failure(int number, const std::string& message, std::string statement = {},
            std::source_location where = std::source_location::current());
    const std::string& statement() const { return statement_; }
    int line() const { return line_; }
    const std::string& procedure() const { return procedure_; }

private:
    std::string statement_;
    int line_;
    std::string procedure_;
};

// Thrown to unwind the running code once the ending sequence has run (not a std::exception, so
// ordinary catch blocks of std::exception do not stop it).
struct Ending {};
// Thrown by a handler that abandons every running procedure back to the event loop.
struct Abandon {};

// The procedure name of a source location ("K6COMMON::undoformlist").
std::string procedureName(const std::source_location& where);

// Runs BODY as an event handler. Returns true when it ran to its end; false when a failure was
// handed to the handler (or the application has ended). Without an installed handler a failure
// is reported with the run time's plain error message and the program goes on.
bool guard(Session& s, const std::function<void()>& body,
           std::source_location where = std::source_location::current());
// The same, naming the statement (the event: "HM611S01.cmdAdd.Click") for the error report.
bool guard(Session& s, std::string_view statement, const std::function<void()>& body,
           std::source_location where = std::source_location::current());

// Raises a numbered error at this point of running code. When the handler lets the program go on
// this returns and the code goes on with its next statement; when the application ends it throws
// Ending. Without an installed handler it throws the error (to the caller's guard).
void raiseError(Session& s, int number, const std::string& message, std::string statement = {},
                std::source_location where = std::source_location::current());

// The ErrorInfo of a failure caught at WHERE.
ErrorInfo errorInfo(const Session& s, int number, const std::string& message, std::string statement,
                    const std::source_location& where);

}  // namespace rt
