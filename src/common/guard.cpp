// The event guard.
#include "common/guard.h"

#include <new>

namespace rt {

// Runs event code and turns what it throws into a report for the session's error handler. guard
// calls the body; Ending and Abandon stop it without a report, while the other exceptions it
// catches become an ErrorInfo that goes through hand, with plainReport as the fallback when
// raising it throws xb::Error. raiseError serves code that is still running: it calls the handler
// at once and may return, so its callers must be ready to go on after the error.
Failure::Failure(int number, const std::string& message, std::string statement,
                 std::source_location where)
    : xb::Error(number, message),
      statement_(std::move(statement)),
      line_(static_cast<int>(where.line())),
      procedure_(procedureName(where)) {}

std::string procedureName(const std::source_location& where) {
    std::string f = where.function_name();
    // "void K6COMMON::foo(rt::Session&)::<lambda()>" -> "K6COMMON::foo"
    size_t paren = f.find('(');
    // The cut at the first parenthesis comes before the search for the last space, because a
    // parameter list can contain spaces of its own.
    if (paren != std::string::npos) f.resize(paren);
    size_t space = f.rfind(' ');
    if (space != std::string::npos) f.erase(0, space + 1);
    while (!f.empty() && (f.front() == '*' || f.front() == '&')) f.erase(0, 1);
    return f;
}

ErrorInfo errorInfo(const Session& s, int number, const std::string& message, std::string statement,
                    const std::source_location& where) {
    ErrorInfo info;
    // progname may have been released by a program that ended: read it safely.
    info.program = s.vars.textOr("progname", "");
    info.number = number;
    info.message = message;
    info.line = static_cast<int>(where.line());
    info.procedure = procedureName(where);
    // The procedure must be set before this line, as it stands in for an empty statement.
    info.statement = statement.empty() ? info.procedure : std::move(statement);
    return info;
}

namespace {

// The run time's own report when no handler is installed.
void plainReport(Session& s, const ErrorInfo& info) {
    MessageSpec m;
    m.text = info.message + "\n\nError number: " + std::to_string(info.number);
    if (!info.procedure.empty()) m.text += "\nProcedure: " + info.procedure;
    m.title = "Program Error";
    m.icon = Icon::Stop;
    try {
        s.dialogs().message(m);
    } catch (const std::logic_error&) {
        // no dialog service: nothing can be shown
    }
}

// Hands INFO to the installed handler; false when the application has ended.
void hand(Session& s, const ErrorInfo& info) {
    if (s.ended) return;
    try {
        s.raise(info);
    } catch (const xb::Error&) {
        plainReport(s, info);  // no handler installed
    }
}

}  // namespace

bool guard(Session& s, std::string_view statement, const std::function<void()>& body,
           std::source_location where) {
    if (s.ended) return false;
    ErrorInfo info;
    try {
        body();
        return true;
    } catch (const Ending&) {
        return false;
    } catch (const Abandon&) {
        // The order of the catch clauses matters: Failure derives from xb::Error and would lose
        // its own line, procedure and statement if the base class were caught first.
        return false;
    } catch (const Failure& f) {
        info = errorInfo(s, f.number(), f.what(), f.statement().empty() ? std::string(statement) : f.statement(),
                         where);
        // The place where the Failure was raised replaces the place of the guard call, which
        // errorInfo has just filled in.
        info.line = f.line();
        info.procedure = f.procedure();
    } catch (const xb::Error& e) {
        info = errorInfo(s, e.number(), e.what(), std::string(statement), where);
    } catch (const std::bad_alloc&) {
        info = errorInfo(s, err::OutOfMemory, "There is not enough memory to complete this operation",
                         std::string(statement), where);
    } catch (const std::exception& e) {
        info = errorInfo(s, err::Internal, e.what(), std::string(statement), where);
    }
    // The handler may throw Ending or Abandon itself; they are stopped here so that they do not
    // travel on into the event loop that called the handler.
    try {
        hand(s, info);
    } catch (const Ending&) {
    } catch (const Abandon&) {
    } catch (const std::exception&) {
        // a failure inside the handler itself: nothing more can be reported
    }
    return false;
}

bool guard(Session& s, const std::function<void()>& body, std::source_location where) {
    return guard(s, std::string_view{}, body, where);
}

void raiseError(Session& s, int number, const std::string& message, std::string statement,
                std::source_location where) {
    // Once the application has ended the handler is not called again; the running code is just
    // unwound to its guard.
    if (s.ended) throw Ending{};
    ErrorInfo info = errorInfo(s, number, message, std::move(statement), where);
    if (s.raise(info) == ErrorOutcome::EndApplication) throw Ending{};
}

}  // namespace rt
