// Single-byte code pages of table files, selected by the header's code-page mark.
// Text is stored in the table's code page and crosses the API as UTF-8.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xb {

class CodePage {
public:
    // The conversion for a header mark (byte 29); unmarked (0) and unknown marks read as cp1252.
    static const CodePage& forMark(uint8_t mark);
    // By number (437, 850, 852, 866, 1250, 1251, 1252, ...); throws Error(InvalidArgument) if unknown.
    static const CodePage& forNumber(int codepage);

    int number() const { return number_; }
    uint8_t mark() const { return mark_; }  // the mark written into a new table's header
    const std::string& name() const { return name_; }

    // Bytes of this code page to UTF-8. Every byte decodes (bytes the code page leaves undefined
    // decode to the Unicode code point of the same value), so decode/encode round-trips all bytes.
    std::string decode(std::string_view bytes) const;
    // The same text written into OUT (its storage reused; OUT must not hold BYTES).
    void decodeInto(std::string_view bytes, std::string& out) const;
    // UTF-8 to bytes; throws Error(CharNotInCodePage) naming the character when one cannot be held.
    std::string encode(std::string_view utf8) const;
    // Whether bytes 0x00-0x7F are the ASCII characters (text of them decodes to the same bytes).
    bool asciiSame() const { return asciiSame_; }
    // The bytes the MACHINE collation compares, so that a list sorted by it agrees with an index
    // tag over this code page: the text's bytes in this code page (UPPER: upper-cased byte by byte
    // as UPPER() does). Never throws: a character the code page lacks (text from elsewhere) sorts
    // after every character it holds, by its code point (the byte 0xFF becomes FF 00, a missing
    // character FF 01 and its code point in three bytes; invalid UTF-8 counts as U+FFFD).
    std::string sortKey(std::string_view utf8, bool upper = false) const;
    // Upper / lower case of one byte of this code page (what UPPER() and LOWER() do to stored text).
    uint8_t upper(uint8_t c) const { return upper_[c]; }
    uint8_t lower(uint8_t c) const { return lower_[c]; }

    CodePage(int number, uint8_t mark, std::string name);  // built once per code page

private:
    int number_;
    uint8_t mark_;
    std::string name_;
    std::array<char32_t, 256> toUnicode_{};
    std::array<uint8_t, 256> upper_{};
    std::array<uint8_t, 256> lower_{};
    // reverse map, sorted by code point
    std::array<std::pair<char32_t, uint8_t>, 256> fromUnicode_{};
    bool asciiSame_ = false;  // bytes 0x00-0x7F are the ASCII characters (text without others is copied)
};

}  // namespace xb
