// Error trapping and the error log (module HMPROCS): the global handler errtrapa, the launcher's
// handler errcatcher and the local handlers that callers install around an operation whose failure
// they expect. Handlers take the Session and the six values of the failure (ErrorInfo).
#pragma once
#include <string>

#include "common/session.h"

namespace HMPROCS {

// The global handler of every program: logs the failure in errfile (before any message), tells
// the user by error number and lets the program go on (125, the two photo-folder cases of 202,
// 1705, 1881, 2029: a character the table's code page lacks) or ends the application through the
// ending sequence.
rt::ErrorOutcome errtrapa(rt::Session& s, const rt::ErrorInfo& e);
// The launcher's handler while a program starts: "Program ... not found" by edition for error 1,
// a report line for others; the program goes on.
rt::ErrorOutcome errcatcher(rt::Session& s, int errnum, const std::string& programFile);
// Sets errtrapped true and a short text in ermesag; no message.
rt::ErrorOutcome errtrapb(rt::Session& s, const rt::ErrorInfo& e);
// Message for a failing menu command, errtrapd true, the detail text in mesage; then abandons
// every running procedure back to the event loop (throws rt::Abandon).
[[noreturn]] void menuertrap(rt::Session& s, const rt::ErrorInfo& e, const std::string& fname);
// errtrapd true; tells that the operation was cancelled and gives that text.
std::string errtrapFileInUse(rt::Session& s, const rt::ErrorInfo& e);
// Around sending e-mail: a cancelled mail is a self-closing notice, others a report.
rt::ErrorOutcome errtrap46(rt::Session& s, const rt::ErrorInfo& e, const std::string& fname);
// Ignores every error silently.
inline void errtrapUNC(int /*errnum*/) {}
// Sets etrapped true.
void etrap(rt::Session& s);
// The test handler: shows what was trapped.
rt::ErrorOutcome errtrapTEST(rt::Session& s, const rt::ErrorInfo& e);

// The short texts of errtrapb and menuertrap by error number; empty when the number has none.
std::string shortErrorText(int errnum);
// The message errtrapa shows for an error it logs, and whether the program then goes on.
struct TrapDecision {
    std::string message;
    bool goOn = false;
};
TrapDecision errtrapaMessage(int errnum);

// Installs errtrapa as the handler of every error that no local handler takes.
void installErrtrapa(rt::Session& s);
// Installs errcatcher for the program file PROGRAMFILE.
void installErrcatcher(rt::Session& s, const std::string& programFile);

// The ending sequence of the application: pudoshutcode false, every window and screen closed,
// pfrms one row "MAINFORM", the system shutdown screen HM000S00 modally, pudoshutcode false
// again, the shutdown hook cleared, the event loop ended and the application quit.
void endApplication(rt::Session& s);

}  // namespace HMPROCS
