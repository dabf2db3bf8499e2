// Small text helpers of the runtime: padding and cutting by characters (UTF-8), the STR() form of
// numbers in keys and messages, prefix and containment tests, and fitting a text to a code page.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/codepage.h"

namespace rt {

// Number of characters (code points) of a UTF-8 text.
size_t charCount(std::string_view s);
// The first N characters of S.
std::string cutChars(std::string_view s, size_t n);
// S padded with blanks to N characters (a longer text is kept as it is).
std::string padr(std::string_view s, size_t n);
// S padded with blanks to N characters, or cut to N when longer: a fixed-width key part.
std::string fixWidth(std::string_view s, size_t n);
// The number as STR(n, width) gives it: rounded to a whole number, right-aligned in WIDTH.
std::string strN(double n, int width = 10);
// The number without blanks ("12", "-3", "2.5").
std::string numText(double n);

bool beginsWith(std::string_view s, std::string_view prefix);
bool endsWithNoCase(std::string_view s, std::string_view suffix);
bool beginsWithNoCase(std::string_view s, std::string_view prefix);
std::string upper(std::string_view s);
// S without the blanks at its ends: every Unicode white space counts (tab, line ends, the no-break
// blank U+00A0, the typographic spaces), so an entry that looks like another is the other. The one
// trim rule of typed entries.
std::string trim(std::string_view s);
// Replaces every occurrence of FROM in S by TO (case-sensitive).
std::string replaceAll(std::string s, std::string_view from, std::string_view to);

// The text with every character that the code page cannot hold replaced by '?': what can be
// written into a field of a table in that code page.
std::string fitCodePage(const xb::CodePage& cp, std::string_view utf8);
// The characters of UTF8 that the code page cannot hold, each once, in the order they first
// appear; empty when the whole text can be stored (common/storable.h builds the rule on it).
std::vector<std::string> unstorableChars(const xb::CodePage& cp, std::string_view utf8);

// Sorts ROWS (stable: equal texts keep their order) by the text TEXT_OF(row) gives, in the order
// an index tag over code page CP gives it: the code page's bytes, as the MACHINE collation compares
// them (UPPER: of the upper-cased text, as a tag on UPPER() of it). A list of table text is sorted
// so, never by Unicode order, so that it agrees with the tags and cursors over the same table.
template <class Row, class TextOf>
void sortByCodePage(std::vector<Row>& rows, const xb::CodePage& cp, TextOf textOf, bool upper = false) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) keys.emplace_back(cp.sortKey(textOf(rows[i]), upper), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (auto& k : keys) sorted.push_back(std::move(rows[k.second]));
    rows = std::move(sorted);
}

}  // namespace rt
