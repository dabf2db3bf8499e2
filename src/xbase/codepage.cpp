// Code pages: 256-entry tables built once per code page with iconv, the header marks that select
// them, and the conversion of stored bytes to UTF-8 and back.
#include "codepage.h"

#include "fieldtext.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "error.h"
#include "utf8.h"

namespace xb {

namespace {

using detail::appendUtf8;
using detail::nextCodePoint;

// Ties a code page number, the key pageInfo() searches by, to the name handed to iconv_open. A
// name iconv doesn't accept raises no error: the constructor then fills the table with code points
// equal to the byte values.
struct PageInfo {
    int number;
    const char* iconvName;
    uint8_t mark;  // the mark a new table of this code page gets
};

// Single-byte code pages the engine converts. The mark is the one written into new tables.
const PageInfo kPages[] = {
    {437, "CP437", 0x01},          {850, "CP850", 0x02},      {1252, "CP1252", 0x03},
    {10000, "MACINTOSH", 0x04},    {852, "CP852", 0x64},      {866, "CP866", 0x65},
    {865, "CP865", 0x66},          {861, "CP861", 0x67},      {737, "CP737", 0x6A},
    {857, "CP857", 0x6B},          {863, "CP863", 0x6C},      {860, "CP860", 0x24},
    {874, "CP874", 0x7C},          {1255, "CP1255", 0x7D},    {1256, "CP1256", 0x7E},
    {10007, "MAC-CYRILLIC", 0x96}, {10029, "MAC-CENTRALEUROPE", 0x97},
    {1250, "CP1250", 0xC8},        {1251, "CP1251", 0xC9},    {1254, "CP1254", 0xCA},
    {1253, "CP1253", 0xCB},        {1257, "CP1257", 0xCC},
};

// Header marks (byte 29 of a table file) to code page numbers. Marks of multi-byte code pages are
// absent: such tables read as cp1252, which keeps every byte.
const std::pair<uint8_t, int> kMarks[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x08, 865},  {0x09, 437},
    {0x0A, 850},   {0x0B, 437},   {0x0D, 437},   {0x0E, 850},   {0x0F, 437},  {0x10, 850},
    {0x11, 437},   {0x12, 850},   {0x14, 850},   {0x15, 437},   {0x16, 850},  {0x17, 865},
    {0x18, 437},   {0x19, 437},   {0x1A, 850},   {0x1B, 437},   {0x1C, 863},  {0x1D, 850},
    {0x1F, 852},   {0x22, 852},   {0x23, 852},   {0x24, 860},   {0x25, 850},  {0x26, 866},
    {0x37, 850},   {0x40, 852},   {0x50, 874},   {0x57, 1252},  {0x58, 1252}, {0x59, 1252},
    {0x64, 852},   {0x65, 866},   {0x66, 865},   {0x67, 861},   {0x6A, 737},  {0x6B, 857},
    {0x6C, 863},   {0x7C, 874},   {0x7D, 1255},  {0x7E, 1256},  {0x86, 737},  {0x87, 852},
    {0x88, 857},   {0x96, 10007}, {0x97, 10029}, {0xC8, 1250},  {0xC9, 1251}, {0xCA, 1254},
    {0xCB, 1253},  {0xCC, 1257},
};

// Gives null for a number not in kPages; forNumber() turns that into an error, the constructor
// into the one-to-one table.
const PageInfo* pageInfo(int number) {
    for (const auto& p : kPages)
        if (p.number == number) return &p;
    return nullptr;
}

// For messages: the character itself, then its code point in at least four hex digits, as in '€'
// (U+20AC).
std::string describe(char32_t cp) {
    std::string s;
    appendUtf8(s, cp);
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return "'" + s + "' (" + buf + ")";
}

// Created on first use and kept for the life of the process. It is null when the system can't
// supply the locale, and then only ASCII letters get case mappings.
locale_t utf8Locale() {
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

// The order of the steps matters: toUnicode_ is filled, then made free of duplicates, then
// inverted into the sorted fromUnicode_, and only then can the case tables be built, because they
// look bytes up in that inverse.
CodePage::CodePage(int number, uint8_t mark, std::string name)
    : number_(number), mark_(mark), name_(std::move(name)) {
    const PageInfo* info = pageInfo(number);
    std::array<bool, 256> defined{};
    iconv_t cd = info ? iconv_open("UTF-32LE", info->iconvName) : reinterpret_cast<iconv_t>(-1);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            unsigned char out[16];
            char* ip = &in;
            size_t il = 1;
            char* op = reinterpret_cast<char*>(out);
            size_t ol = sizeof out;
            // Returns the converter to its initial state, so that nothing left from the previous
            // byte affects this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && sizeof out - ol >= 4) {
                // The output is little-endian: byte 0x80 of cp1252 arrives as AC 20 00 00 and
                // becomes 0x20AC.
                toUnicode_[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
                defined[b] = true;
            }
        }
        iconv_close(cd);
    } else {
        for (int b = 0; b < 256; ++b) toUnicode_[b] = static_cast<char32_t>(b), defined[b] = true;
    }
    // A byte the code page leaves undefined decodes to the code point of its own value (or, if a
    // defined byte already takes that one, to a private-use code point), so every byte round-trips.
    // The same applies to a second byte that iconv maps to a code point already taken.
    auto taken = [&](char32_t cp, int upto) {
        // Only lower bytes are searched, so of two bytes with the same code point the lower one
        // keeps it.
        for (int k = 0; k < upto; ++k)
            if (defined[k] && toUnicode_[k] == cp) return true;
        return false;
    };
    for (int b = 0; b < 256; ++b) {
        if (defined[b] && taken(toUnicode_[b], b)) defined[b] = false;
    }
    for (int b = 0; b < 256; ++b) {
        if (defined[b]) continue;
        char32_t cp = static_cast<char32_t>(b);
        bool clash = false;
        // Unlike taken(), this looks at all bytes, since a higher one may hold the code point too.
        // If byte 0xA0 is undefined and another byte decodes to U+00A0, 0xA0 gets U+F7A0.
        for (int k = 0; k < 256; ++k)
            if (k != b && defined[k] && toUnicode_[k] == cp) clash = true;
        toUnicode_[b] = clash ? static_cast<char32_t>(0xF700 + b) : cp;
        defined[b] = true;
    }
    // Guards the shortcuts in decodeInto() and encode() that copy ASCII without a lookup.
    asciiSame_ = true;
    for (int b = 0; b < 0x80; ++b)
        if (toUnicode_[b] != static_cast<char32_t>(b)) asciiSame_ = false;
    // Pairs sort by code point first, which the binary searches here, in encode() and in sortKey()
    // rely on.
    for (int b = 0; b < 256; ++b) fromUnicode_[b] = {toUnicode_[b], static_cast<uint8_t>(b)};
    std::sort(fromUnicode_.begin(), fromUnicode_.end());

    locale_t loc = utf8Locale();
    auto byteOf = [&](char32_t cp, int fallback) -> uint8_t {
        // Byte 0 is the smallest second member, so the search lands on the pair of this code point
        // if there is one.
        auto it = std::lower_bound(fromUnicode_.begin(), fromUnicode_.end(), std::make_pair(cp, uint8_t{0}));
        if (it != fromUnicode_.end() && it->first == cp) return it->second;
        return static_cast<uint8_t>(fallback);
    };
    for (int b = 0; b < 256; ++b) {
        char32_t cp = toUnicode_[b];
        char32_t up = cp, low = cp;
        if (cp < 0x80) {
            if (cp >= 'a' && cp <= 'z') up = cp - 32;
            if (cp >= 'A' && cp <= 'Z') low = cp + 32;
        } else if (loc && cp < 0xF700) {
            up = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc));
            low = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
        }
        // A counterpart the code page lacks leaves the byte unchanged: in cp437 á is 0xA0, but Á
        // has no byte, so 0xA0 stays its own upper case.
        upper_[b] = byteOf(up, b);
        lower_[b] = byteOf(low, b);
    }
}

// Each page is built on first request and never removed, so the returned reference stays valid.
// The number is checked before the map is touched, so an unknown one leaves no entry behind.
const CodePage& CodePage::forNumber(int codepage) {
    static std::mutex mu;
    static std::map<int, std::unique_ptr<CodePage>> pages;
    const PageInfo* info = pageInfo(codepage);
    if (!info) throw Error(err::InvalidArgument, "Unknown code page: " + std::to_string(codepage));
    std::lock_guard<std::mutex> g(mu);
    // A new entry starts null. If the constructor throws, it stays null and the next call builds
    // the page again.
    auto& p = pages[codepage];
    if (!p) p = std::make_unique<CodePage>(codepage, info->mark, "cp" + std::to_string(codepage));
    return *p;
}

// Several marks can share a page, so the result's own mark may differ from the argument: 0x57
// gives cp1252, whose mark is 0x03. Marks not listed, 0 included, also give cp1252.
const CodePage& CodePage::forMark(uint8_t mark) {
    for (const auto& [m, number] : kMarks)
        if (m == mark) return forNumber(number);
    return forNumber(1252);
}

std::string CodePage::decode(std::string_view bytes) const {
    std::string out;
    decodeInto(bytes, out);
    return out;
}

// BYTES must not point into OUT, whose storage may be reallocated before the bytes are copied.
void CodePage::decodeInto(std::string_view bytes, std::string& out) const {
    // Most stored text is ASCII, which is the same in UTF-8: copied as it is.
    const size_t n = bytes.size();
    const char* const p = bytes.data();
    size_t i = 0;
    if (asciiSame_) {
        if (detail::shortAsciiInto(bytes, out)) return;
        constexpr uint64_t kHigh = 0x8080808080808080ULL;
        auto word = [p](size_t at) {
            uint64_t w;
            // memcpy allows the read at any alignment.
            std::memcpy(&w, p + at, 8);
            return w;
        };
        for (; i + 8 <= n; i += 8) {
            if (word(i) & kHigh) break;
        }
        // With n = 13 the loop ends at i = 8, and the word at 5 covers bytes 5 to 12, rereading
        // three. The test i + 8 > n excludes a loop that stopped at a high byte; n >= 8 keeps n -
        // 8 from wrapping.
        if (i < n && n >= 8 && i + 8 > n && !(word(n - 8) & kHigh)) i = n;  // the last bytes, as the last word
        while (i < n && !(static_cast<unsigned char>(p[i]) & 0x80)) ++i;
        if (i == n) {
            out.resize(n);
            if (n) std::memcpy(out.data(), p, n);
            return;
        }
    }
    out.reserve(n + 8);
    // The first i bytes are known to be ASCII; the table lookup starts at the first byte not yet
    // cleared.
    out.assign(p, i);
    for (; i < n; ++i) {
        char32_t cp = toUnicode_[static_cast<unsigned char>(p[i])];
        if (cp < 0x80) out += static_cast<char>(cp);
        else appendUtf8(out, cp);
    }
}

std::string CodePage::encode(std::string_view utf8) const {
    std::string out;
    // Enough for the whole result, as each character takes at least one byte in UTF-8 and exactly
    // one here.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        // ASCII is the same bytes in this code page: copied without a lookup.
        if (asciiSame_ && !(static_cast<unsigned char>(utf8[i]) & 0x80)) {
            size_t j = i + 1;
            while (j < utf8.size() && !(static_cast<unsigned char>(utf8[j]) & 0x80)) ++j;
            out.append(utf8.data() + i, j - i);
            i = j;
            continue;
        }
        char32_t cp;
        // Keeps the character's start for the error message, since i is passed to be advanced.
        size_t at = i;
        if (!nextCodePoint(utf8, i, cp)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "Text is not valid UTF-8 (byte 0x%02X at %zu)",
                          static_cast<unsigned char>(utf8[at]), at);
            throw Error(err::CharNotInCodePage, buf);
        }
        auto it = std::lower_bound(fromUnicode_.begin(), fromUnicode_.end(), std::make_pair(cp, uint8_t{0}));
        if (it == fromUnicode_.end() || it->first != cp)
            throw Error(err::CharNotInCodePage, "Character " + describe(cp) + " cannot be stored in code page " +
                                                    std::to_string(number_));
        out += static_cast<char>(it->second);
    }
    return out;
}

// Builds a key for bytewise comparison: characters of the page sort by their byte, all others
// after them by code point. Unlike encode(), it accepts any text. UPPER folds only characters the
// page holds.
std::string CodePage::sortKey(std::string_view utf8, bool upper) const {
    std::string key;
    key.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        if (!nextCodePoint(utf8, i, cp)) {
            // Invalid UTF-8 counts as U+FFFD, and stepping i keeps the loop moving.
            cp = 0xFFFD;
            ++i;
        }
        auto it = std::lower_bound(fromUnicode_.begin(), fromUnicode_.end(), std::make_pair(cp, uint8_t{0}));
        if (it != fromUnicode_.end() && it->first == cp) {
            const uint8_t b = upper ? upper_[it->second] : it->second;
            key += static_cast<char>(b);
            // 0xFF also introduces characters outside the page, so the byte itself is written as
            // FF 00, which sorts before FF 01 and can't be mistaken for it.
            if (b == 0xFF) key += '\0';
            continue;
        }
        key += '\xFF';
        key += '\x01';
        // High byte first, so that byte order equals code point order; three bytes hold any code
        // point. In cp437, which lacks €, the key is FF 01 00 20 AC.
        key += static_cast<char>((cp >> 16) & 0xFF);
        key += static_cast<char>((cp >> 8) & 0xFF);
        key += static_cast<char>(cp & 0xFF);
    }
    return key;
}

}  // namespace xb
