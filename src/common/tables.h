// Opening tables for one step: a procedure that needs a table opens it unless it is open already
// and closes it again only when it opened it.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "common/session.h"

namespace rt {

// The folder of the system tables: the session's default folder, or the current folder when the
// session names none.
std::filesystem::path systemFolder(const Session& s);
// The start-up folder: the current folder (the host makes it the default folder).
std::filesystem::path startupFolder();
// FOLDER/NAME.dbf exists (the name matched ignoring case).
bool tableExists(const std::filesystem::path& folder, std::string_view name);

// Tells the installed handler, with its numbered error, when the structural index of the table
// of WA could not be opened: the engine then serves the table read-only, and nothing of it may
// pass for a table without that index (an older database). Returns when the handler lets the
// program go on.
void reportIndexDamage(Session& s, xb::WorkArea& wa);
// The text of that failure ("The index of table ... cannot be used: ..."); empty when the index is
// sound (for callers that report it in a message of their own).
std::string indexDamageText(xb::WorkArea& wa);

class UseTable {
public:
    // Opens NAME from FOLDER (default: the system folder) shared under ALIAS (default: NAME)
    // unless ALIAS is open already, in which case that work area is used as it is.
    UseTable(Session& s, std::string_view name, std::string_view alias = {},
             const std::filesystem::path& folder = {});
    ~UseTable();
    UseTable(const UseTable&) = delete;
    UseTable& operator=(const UseTable&) = delete;

    xb::WorkArea& operator*() { return *area_; }
    xb::WorkArea* operator->() { return area_; }
    xb::WorkArea& area() { return *area_; }
    bool openedHere() const { return openedHere_; }
    // Closes the table now when it was opened here (also when it was not: FORCE).
    void close(bool force = false);

private:
    Session& s_;
    std::string alias_;
    std::string previous_;  // the work area selected before
    xb::WorkArea* area_ = nullptr;
    bool openedHere_ = false;
};

}  // namespace rt
