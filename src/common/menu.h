// The menu bar built from the menu table nodefile and the choice of a bar (module HMPROCS, the
// launcher doProgramfromMenu in K6COMMON).
#pragma once
#include <filesystem>
#include <string>

#include <QMenu>
#include <QMenuBar>

#include "common/session.h"

namespace HMPROCS {

// Makes sure nodefile is open, creating the small tree-layout fallback table in the start-up
// folder when the file is missing there.
void openNodefile(rt::Session& s);
// Builds the main form's menu bar from nodefile: a pad per pad row, the Edit pad second, a bar per
// program row (with its separator), "Menu Version" under a last pad named Help; writes each bar's
// popname and barno back into its row. Clears the installed error handler. No tag POPxBAR: no
// menu bar is built.
void DoOtherMenu(rt::Session& s);
// The same, into the given menu bar.
void DoOtherMenu(rt::Session& s, QMenuBar* bar);
// Fills the Edit popup with the standard edit functions (they work on the focused text box).
void addEditTab(rt::Session& s, QMenu* popedit);
// Runs a bar: the menu version, EXIT (quits without the shutdown handler), or the program of the
// bar's row.
void choice(rt::Session& s, const std::string& popname, int barno, const std::string& prompt);
// The menu version text and title of a deliverable under an edition.
struct MenuVersion {
    std::string text, title;
};
MenuVersion menuVersion(const std::string& deliverable, const std::string& tavracode);
// Developer's tool: fills the open tree-layout nodefile from the program register of FOLDER.
void mkNodefile(rt::Session& s, const std::filesystem::path& registerFolder);

}  // namespace HMPROCS

namespace K6COMMON {
// The program launcher: asks "Discard changes?" for registered screens with pending changes,
// closes them, resets pfrms to the main form, closes every table, installs errcatcher and runs the
// program module FILENAME (program code + ".so") from progspath. A name that is not a program
// code loads nothing.
void doProgramfromMenu(rt::Session& s, const std::string& fileName);
}  // namespace K6COMMON
