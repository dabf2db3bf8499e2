// Window layout per user (module K6COMMON resizform) and the shutdown handler MYshutdown (one
// variant in K6COMMON, one in HMPROCS; the host hooks one of them).
#pragma once
#include <string>

#include <QWidget>

#include "common/session.h"

namespace K6COMMON {

// The run time's resource file: a table and its memo file in the programs folder progspath, where
// the browse windows keep their layouts (name without extension).
inline constexpr const char* kResourceFile = "plantres";

// MODE "I" restores the screen's position and size for the user from formposn (when useResize is
// on), "C" (any other mode) stores them. A name beginning "HM100S30" uses the row "HM100S30".
void resizform(rt::Session& s, QWidget* form, const std::string& name, const std::string& mode);

// The shutdown hook: only when pudoshutcode is true; stores the main window's position and size as
// MENUSIZE when pucanusefiles is true, deletes the run time's resource file, and quits.
void MYshutdown(rt::Session& s);

// Brings a window whose frame would lie out of reach of every screen of the display back onto the
// nearest screen; a window that can still be grabbed somewhere is left where it is.
void keepReachable(QWidget* form);

}  // namespace K6COMMON

namespace HMPROCS {
// The shutdown hook without the resource-file step.
void MYshutdown(rt::Session& s);
}  // namespace HMPROCS
