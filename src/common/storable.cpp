// Text the table's code page cannot hold: the refusal message, the check before a write and the
// lookup that finds nothing.
#include "common/storable.h"

#include <algorithm>

#include "common/text.h"
#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/value.h"
#include "xbase/workarea.h"

namespace rt {

bool storable(const xb::CodePage& cp, std::string_view utf8) { return unstorableChars(cp, utf8).empty(); }

std::string unstorableMessage(const xb::CodePage& cp, const std::vector<std::string>& chars) {
    // An empty result is the sign for "everything fits" that checkStorable tests.
    if (chars.empty()) return {};
    std::string list;
    for (const std::string& c : chars) list += (list.empty() ? "" : ", ") + c;
    return std::string(chars.size() == 1 ? "The character " : "The characters ") + list +
           " cannot be stored in this database (code page " + std::to_string(cp.number()) + ")";
}

std::string unstorableMessage(const xb::CodePage& cp, std::initializer_list<std::string_view> texts) {
    std::vector<std::string> all;
    for (std::string_view t : texts)
        for (std::string& c : unstorableChars(cp, t))
            if (std::find(all.begin(), all.end(), c) == all.end()) all.push_back(std::move(c));
    return unstorableMessage(cp, all);
}

bool checkStorable(Session& s, const xb::CodePage& cp, std::initializer_list<std::string_view> texts) {
    const std::string why = unstorableMessage(cp, texts);
    if (why.empty()) return true;
    // The last two values are the default button and the timeout; 0 keeps the box open until the
    // user answers.
    s.dialogs().message({why, "Warning", Icon::Exclamation, Buttons::Ok, 1, 0});
    return false;
}

bool checkStorable(Session& s, xb::WorkArea& area, std::initializer_list<std::string_view> texts) {
    return checkStorable(s, area.table().codePage(), texts);
}

namespace {
bool toEnd(xb::WorkArea& area) {
    area.goBottom();
    // goBottom stops on the last record, so one skip passes it; when there is no record to stop
    // on, the area is already at the end. The constant false lets seekText return this call
    // directly.
    if (!area.eof()) area.skip(1);
    return false;
}
}  // namespace

bool seekText(xb::WorkArea& area, std::string_view key) {
    if (!storable(area.table().codePage(), key)) return toEnd(area);
    return area.seek(xb::Value::str(std::string(key)));
}

bool seekText(xb::WorkArea& area, std::string_view key, std::string_view tag) {
    // The order changes before the key is checked, so TAG stays current even when the key cannot
    // be stored.
    area.setOrder(tag);
    return seekText(area, key);
}

}  // namespace rt
