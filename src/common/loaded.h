// The record a work screen loaded, found again at the moment of the write: the one check every work
// screen of the suite makes before it writes to the record it shows, and the lock its duplicate
// tests share with the write.
//
// Another user may delete the record, or give it other texts, while the screen is open; another may
// add the very text this user is adding. So a write to the loaded record goes through writeLoaded:
//   - the table's lock, then the record's lock (the one order of locks), are held until the write
//     is done: nobody deletes or rewrites the record between the check and the write, and nobody
//     appends a record there (a duplicate test made inside stays true for the write);
//   - the record, read from the file as it is now, must still be there, not marked as deleted, and
//     each field that names it must still hold what was loaded (compared as the field says);
//   - when it does not stand, the notice "Original record NOT FOUND in <table>" shows for two
//     seconds and nothing is written; the caller closes its screen (or fills its own list again),
//     so that the list shows what is there now;
//   - a refusal the write meets under the locks (a duplicate another user has added meanwhile) is
//     shown once the locks are released: no lock waits for the user. Questions come before, too.
// An Add has no loaded record: writeLocked gives its duplicate test and its append the table lock.
//
//     loaded_ = rt::LoadedRecord(g, {{"group"}, {"groupname"}});        // when the screen loads
//     const rt::Written w = rt::writeLoaded(s, g, loaded_,
//         [&]() -> std::optional<rt::Refusal> {                           // the tests, under the locks
//             if (HM018P01::findName(s, name) != 0) return rt::Refusal{"This Plant Type already exists"};
//             return std::nullopt;
//         },
//         [&] { g.replace("groupname", xb::Value::str(name)); });         // the write, on the record
//     if (w != rt::Written::Refused) close();
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/session.h"

namespace rt {

// How a field of the record is compared with the text loaded from it.
enum class Same {
    Whole,   // letter for letter, trailing blanks ignored
    NoCase,  // letters without their case, blanks at both ends ignored (a text unique ignoring case)
};

class LoadedRecord {
public:
    struct Field {
        std::string name;
        Same same = Same::Whole;
    };

    // Nothing loaded: it never stands.
    LoadedRecord() = default;
    // The current record of AREA, with the texts FIELDS hold now, as stored.
    LoadedRecord(const xb::WorkArea& area, std::vector<Field> fields);

    uint32_t recno() const { return recno_; }
    // The text FIELD held when it was loaded ("" for a field not named).
    const std::string& text(std::string_view field) const;
    // Whether the record is still there, not marked as deleted, every field holding its loaded
    // text. Reads the record from the file; AREA is left on it (in natural order) when it stands.
    bool stands(xb::WorkArea& area) const;

private:
    uint32_t recno_ = 0;
    std::vector<Field> fields_;
    std::vector<std::string> texts_;
};

// A refusal met under the locks: a warning (OK), shown once they are released.
struct Refusal {
    std::string text;
    std::string title = "Warning";
};

enum class Written {
    Yes,      // the write was made
    Refused,  // a test refused it (its message shown); nothing written, the screen stays
    Gone,     // the loaded record no longer stands (the notice shown); nothing written
};

// Under the table lock of AREA and the lock of the loaded record: when the record stands, runs
// REFUSE (the duplicate tests; it may move AREA), and when that refuses nothing, WRITE with the
// loaded record current in AREA (natural order).
Written writeLoaded(Session& s, xb::WorkArea& area, const LoadedRecord& loaded,
                    const std::function<std::optional<Refusal>()>& refuse, const std::function<void()>& write);
// Under the table lock of AREA: REFUSE, then WRITE when it refused nothing (the duplicate test and
// the append of an Add). False when REFUSE refused (its message shown once the lock is released).
bool writeLocked(Session& s, xb::WorkArea& area, const std::function<std::optional<Refusal>()>& refuse,
                 const std::function<void()>& write);

}  // namespace rt
