// The screen registry pfrms (module K6COMMON): one row per open screen in the order of first
// activation, the host's main form in row 1. Screens register on their first activation; when a
// registered screen is activated again every screen registered after it is closed.
#pragma once
#include <string>

#include <QWidget>

#include "common/session.h"

namespace K6COMMON {

// The main form's name by the system issue: "MAINFRM4" when sysissue begins with "VT", else
// "MAINFORM" (the rule of undoformlist).
std::string mainFormName(const rt::Session& s);

// Registers FORM under NAME (a name beginning "MAINFORM" or "MAINFRM4" cuts the registry to that
// one row) and sets the form's formlogged property true; traced when putraceformlogs is on.
void addtoformlist(rt::Session& s, QWidget* form, const std::string& name);
// Closes every screen registered after NAME, asking "Discard changes?" for rows with pending
// changes (any answer but Yes changes nothing and leaves objfname / objpfrmsx for the host).
// Returns false when the user kept the changes.
bool undoformlist(rt::Session& s, const std::string& name);
// The question before a screen with pending changes is released: "Discard changes?" (Yes/No, No
// the default); true when the user answered Yes.
bool askDiscard(rt::Session& s);
// Sets the pending flag of the last row named exactly NAME.
void chgpending(rt::Session& s, const std::string& name, bool flag);
// Opens formlist (created in the start-up folder when missing), shared for "SH", else exclusive.
void openformlist(rt::Session& s, const std::string& mode);
// Deletes the row of NAME from the open formlist; nothing when it is not open.
void closformlist(rt::Session& s, const std::string& name);

}  // namespace K6COMMON
