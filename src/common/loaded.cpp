// The loaded record of a work screen found again under its lock (the rules are in loaded.h).
#include "common/loaded.h"

#include "common/text.h"
#include "xbase/table.h"

namespace rt {

namespace {

// Under NoCase a record loaded as "Fern" and since changed to "FERN " still matches; under Whole
// the change of case counts as another text.
bool same(Same how, std::string_view now, std::string_view loaded) {
    if (how == Same::NoCase) return xb::upperText(trim(now)) == xb::upperText(trim(loaded));
    return xb::textEqualsWhole(now, loaded);
}

// The table as the notice names it: its alias in small letters ("cultures").
std::string tableName(const xb::WorkArea& area) {
    std::string name = area.alias();
    // Only the bytes A to Z change, whatever the locale; every other byte of the alias stays as it
    // is.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

void show(Session& s, const Refusal& r) {
    s.dialogs().message({r.text, r.title, Icon::Exclamation, Buttons::Ok, 1, 0});
}

}  // namespace

LoadedRecord::LoadedRecord(const xb::WorkArea& area, std::vector<Field> fields)
    : recno_(area.eof() ? 0 : area.recno()), fields_(std::move(fields)) {
    // Keeps texts_ parallel to fields_, so one index serves both. At end of file the number is 0
    // and each text is empty.
    for (const Field& f : fields_) texts_.push_back(recno_ ? area.str(f.name) : std::string());
}

const std::string& LoadedRecord::text(std::string_view field) const {
    // Static, because the caller receives a reference that must outlive this call.
    static const std::string none;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (xb::iequalsAscii(fields_[i].name, field)) return texts_[i];
    return none;
}

bool LoadedRecord::stands(xb::WorkArea& area) const {
    // Tested before the move, so that go is never given 0 or a number past the recounted end of
    // the table.
    if (recno_ == 0 || recno_ > area.table().refreshRecordCount()) return false;
    area.setOrder("");
    area.go(recno_);
    if (area.eof() || area.deleted()) return false;
    // One differing field is enough to fail; with no fields named, the number and the deletion
    // mark alone decide.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (!same(fields_[i].same, area.str(fields_[i].name), texts_[i])) return false;
    return true;
}

Written writeLoaded(Session& s, xb::WorkArea& area, const LoadedRecord& loaded,
                    const std::function<std::optional<Refusal>()>& refuse, const std::function<void()>& write) {
    // Declared outside the block so that it outlives the locks, which end with the block.
    std::optional<Refusal> refusal;
    bool gone = false;
    {
        xb::TableLock table(area.table());
        xb::RecordLock record(area.table(), loaded.recno());
        gone = !loaded.stands(area);
        // An empty function means there is no test to make.
        if (!gone) refusal = refuse ? refuse() : std::nullopt;
        if (!gone && !refusal) {
            // The tests may have moved the area or changed its order, so the record is made
            // current again before the write.
            area.setOrder("");
            area.go(loaded.recno());
            write();
            return Written::Yes;
        }
    }
    if (gone) {
        s.dialogs().waitWindow("Original record NOT FOUND in " + tableName(area), 2000);
        return Written::Gone;
    }
    // Here the refusal surely holds a value: the other two outcomes have returned.
    show(s, *refusal);
    return Written::Refused;
}

// Unlike writeLoaded, this does not reposition the area: the write starts wherever the tests left
// it.
bool writeLocked(Session& s, xb::WorkArea& area, const std::function<std::optional<Refusal>()>& refuse,
                 const std::function<void()>& write) {
    std::optional<Refusal> refusal;
    {
        xb::TableLock table(area.table());
        refusal = refuse ? refuse() : std::nullopt;
        if (!refusal) {
            write();
            return true;
        }
    }
    show(s, *refusal);
    return false;
}

}  // namespace rt
