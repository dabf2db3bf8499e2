#include "plantdata/cultures.h"

#include <set>

#include "common/text.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace plantdata {

namespace {

// Every live record of the table, read from the file as it is now (another user may have written).
template <class F>
void eachLive(xb::WorkArea& cultures, F&& each) {
    xb::Table& t = cultures.table();
    const uint32_t n = t.refreshRecordCount();
    for (uint32_t r = 1; r <= n; ++r)
        if (!t.isDeleted(r)) each(t, r);
}

std::string folded(std::string_view text) { return xb::upperText(cultureText(text)); }

}  // namespace

std::string_view cultureCodes() { return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"; }

std::string cultureText(std::string_view description) {
    return rt::cutChars(rt::trim(description), kCultureTextWidth);
}

std::string firstFreeCultureCode(xb::WorkArea& cultures) {
    const int code = cultures.table().requireField("culturecd");
    std::set<char> taken;
    eachLive(cultures, [&](xb::Table& t, uint32_t r) {
        const std::string c = t.get(r, code).asText();
        if (!c.empty()) taken.insert(c[0]);
    });
    for (char c : cultureCodes())
        if (!taken.count(c)) return std::string(1, c);
    return {};
}

bool cultureDescriptionTaken(xb::WorkArea& cultures, std::string_view description,
                             std::string_view exceptCode) {
    const int code = cultures.table().requireField("culturecd");
    const int desc = cultures.table().requireField("culturede");
    const std::string want = folded(description);
    const std::string except = xb::rtrim(exceptCode);
    bool taken = false;
    eachLive(cultures, [&](xb::Table& t, uint32_t r) {
        if (taken) return;
        // The code compares with its letter case: "a" and "A" are two classifications.
        if (!except.empty() && xb::rtrim(t.get(r, code).asText()) == except) return;
        if (folded(t.get(r, desc).asText()) == want) taken = true;
    });
    return taken;
}

NewCulture addCulture(xb::WorkArea& cultures, std::string_view todo, std::string_view done, bool phTrigger) {
    NewCulture nc;
    const std::string todoText = cultureText(todo);
    const std::string doneText = cultureText(done);
    if (todoText.empty()) {
        nc.result = AddCulture::BlankTodo;
        return nc;
    }
    if (doneText.empty()) {
        nc.result = AddCulture::BlankDone;
        return nc;
    }
    // The test of the description and the choice of the code stand under one lock with the append,
    // so a second user can take neither the code nor the description in between.
    xb::TableLock lock(cultures.table());
    if (cultureDescriptionTaken(cultures, todoText)) {
        nc.result = AddCulture::Duplicate;
        return nc;
    }
    const std::string code = firstFreeCultureCode(cultures);
    if (code.empty()) {
        nc.result = AddCulture::NoCode;
        return nc;
    }
    cultures.append({{"CULTURECD", xb::Value::str(code)},
                     {"CULTUREDE", xb::Value::str(todoText)},
                     {"CULTUREDEA", xb::Value::str(doneText)},
                     {"PHTRIGGER", xb::Value::boolean(phTrigger)},
                     {"HM629IN", xb::Value::boolean(false)},
                     {"HM629OUT", xb::Value::boolean(false)}});
    nc.result = AddCulture::Added;
    nc.code = code;
    nc.recno = cultures.recno();
    return nc;
}

}  // namespace plantdata
