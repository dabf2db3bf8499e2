#include "common/predicts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/codepage.h"
#include "xbase/index.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace K6COMMON {
namespace {

constexpr size_t kCodeWidth = 10;

fs::path dataFolder(const rt::Session& s) {
    std::string p = s.vars.textOr("fipath", "");
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p.empty() ? fs::current_path() : fs::path(p);
}

// Holds an exclusive lock on a folder while a table of it is tested for and created, so that two
// users never both create it and nobody opens it half made.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

void createPredicts(const fs::path& folder) {
    std::vector<xb::FieldSpec> fields = {
        {"PREDICTCD", 'C', 10, 0}, {"PREDICTDE", 'M', 10, 0}, {"USEPREDICT", 'L', 1, 0}};
    std::vector<xb::TagSpec> tags = {{"PREDICTCD", "PREDICTCD", "", false, false, false}};
    xb::CreateOptions opt;
    opt.tags = &tags;
    xb::DbfTable::create(folder / "predicts.dbf", fields, opt);
}

// A code the field can hold: not longer than the field, every character in the code page.
bool storableCode(xb::WorkArea& t, const std::string& code) {
    return rt::charCount(code) <= kCodeWidth && rt::storable(t.table().codePage(), code);
}

// Positions on the row of CODE (the whole code); false when there is none, and for a code the
// field cannot hold (no stored key can be it).
bool seekCode(xb::WorkArea& t, const std::string& code) {
    if (!storableCode(t, code)) return false;
    t.setOrder("PREDICTCD");
    if (!t.seek(xb::Value::str(rt::padr(code, kCodeWidth)))) return false;
    return xb::textEqualsWhole(t.str("PREDICTCD"), code);
}

void warn(rt::Session& s, const std::string& text) {
    rt::MessageSpec m;
    m.text = text;
    m.title = "Warning";
    m.icon = rt::Icon::Question;
    s.dialogs().message(m);
}

}  // namespace

bool getPredict(rt::Session& s, const std::string& code) {
    const fs::path folder = dataFolder(s);
    std::optional<rt::UseTable> t;
    {
        FolderLock lock(folder);
        if (!rt::tableExists(folder, "predicts")) createPredicts(folder);
        t.emplace(s, "predicts", "predicts", folder);
    }
    bool value = true;
    if (seekCode(t->area(), code)) {
        value = t->area().logical("USEPREDICT");
    } else if (storableCode(t->area(), code)) {
        // A new code: stored switched on, unless another user stored it meanwhile.
        xb::TableLock lock(t->area().table());
        t->area().refresh();
        if (seekCode(t->area(), code)) {
            value = t->area().logical("USEPREDICT");
        } else {
            const char* what = rt::beginsWith(code, "XR201S03") ? "Date and descriptions in XR201S03"
                                                                : "Not coded in XRCOMMON";
            t->area().append({{"PREDICTCD", xb::Value::str(code)},
                              {"PREDICTDE", xb::Value::str(what)},
                              {"USEPREDICT", xb::Value::boolean(true)}});
        }
    }
    s.vars.setLogical("usepredict", value);
    return value;
}

void chgPredict(rt::Session& s, const std::string& code, bool value) {
    const fs::path folder = dataFolder(s);
    std::optional<rt::UseTable> t;
    {
        FolderLock lock(folder);
        if (rt::tableExists(folder, "predicts")) t.emplace(s, "predicts", "predicts", folder);
    }
    // Every message is shown with no lock held and the table closed: a message box waits for the
    // user, and another user's getPredict must not wait with it.
    if (!t) {
        warn(s, "File PREDICTS not found");
        return;
    }
    if (!seekCode(t->area(), code)) {
        t.reset();
        warn(s, "Record not found in PREDICTS");
        return;
    }
    t->area().replace("USEPREDICT", xb::Value::boolean(value));
}

}  // namespace K6COMMON
