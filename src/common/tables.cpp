// Opening tables for one step.
#include "common/tables.h"

#include "common/guard.h"

#include "xbase/table.h"

namespace rt {

std::filesystem::path systemFolder(const Session& s) {
    return s.defaultFolder.empty() ? std::filesystem::current_path() : s.defaultFolder;
}

std::filesystem::path startupFolder() { return std::filesystem::current_path(); }

bool tableExists(const std::filesystem::path& folder, std::string_view name) {
    return !xb::DbfTable::findFile(folder, name, "dbf").empty();
}

// Builds the text without raising anything, so reportIndexDamage and callers with a message of
// their own share the same wording.
std::string indexDamageText(xb::WorkArea& wa) {
    if (!wa.table().indexDamage()) return {};
    return "The index of table " + wa.alias() + " cannot be used: " + wa.table().writeBlockReason();
}

void reportIndexDamage(Session& s, xb::WorkArea& wa) {
    if (const int number = wa.table().indexDamage()) raiseError(s, number, indexDamageText(wa));
}

// The current alias is noted before anything is selected or opened, because close() goes back to
// it. With no work area selected, previous_ stays empty and close() restores no selection.
UseTable::UseTable(Session& s, std::string_view name, std::string_view alias,
                   const std::filesystem::path& folder)
    : s_(s), alias_(alias.empty() ? std::string(name) : std::string(alias)) {
    try {
        previous_ = s_.data.current().alias();
    } catch (const xb::Error&) {
        // no work area selected
    }
    // An area already open under this alias is shared: openedHere_ stays false, so the destructor
    // neither closes it nor changes the selection.
    if (xb::WorkArea* open = s_.data.find(alias_)) {
        area_ = open;
        s_.data.select(alias_);
        return;
    }
    area_ = &s_.data.use(folder.empty() ? systemFolder(s_) : folder, name, alias_);
    openedHere_ = true;
    // C++ runs no destructor for an object whose constructor throws, so a throw from the report
    // needs this explicit close.
    try {
        reportIndexDamage(s_, *area_);
    } catch (...) {
        close();  // the caller never gets the table: it is not left open behind its back
        throw;
    }
}

UseTable::~UseTable() { close(); }

// Clearing area_ makes a second call harmless, as when the destructor follows an explicit close.
// The alias is looked up first because other code may have closed it meanwhile.
void UseTable::close(bool force) {
    if (!area_ || (!openedHere_ && !force)) return;
    if (s_.data.find(alias_)) s_.data.close(alias_);
    area_ = nullptr;
    openedHere_ = false;
    if (!previous_.empty() && s_.data.find(previous_)) s_.data.select(previous_);
}

}  // namespace rt
