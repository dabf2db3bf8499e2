// Field encoding and decoding, dates and code pages.
#include <gtest/gtest.h>

#include "xbase/table.h"

using namespace xb;

namespace {

// A cursor with one field of the given kind: encodeField/decodeField are the table's own.
std::shared_ptr<MemCursor> one(char type, int len, int dec = 0, int codePage = 1252) {
    return MemCursor::create("v", {{"F", type, len, dec}}, codePage);
}

}  // namespace

// Each case goes through encodeField on a numeric field of the given width and decimals. A value
// that needs more decimals or more places than the field has must raise an error. Tiny binary
// noise is tolerated: 0.1 + 0.2 is not exactly 0.3 as a double, yet it stores as "0.30", while
// 2.675 in two decimals is refused. When space is short the leading zero goes first, so -0.5 in
// (4,2) becomes "-.50".
TEST(DbfValues, NumbersAreRightAlignedOrRefusedNeverRounded) {
    struct Case {
        int len, dec;
        double v;
        const char* stored;  // nullptr: refused with ERROR
        int error = 0;
    };
    // Both reasons share one error number; the two names only tell the reader of the cases which
    // limit was hit.
    const int tooWide = err::NumericOverflow, tooPrecise = err::NumericOverflow;
    const Case cases[] = {
        {5, 0, 12.0, "   12"},        {5, 0, -12.5, nullptr, tooPrecise}, {6, 2, 2.675, nullptr, tooPrecise},
        {6, 2, 2.67, "  2.67"},       {6, 2, -1.005, nullptr, tooPrecise}, {11, 0, 99999999999.0, "99999999999"},
        {12, 0, -99999999999.0, "-99999999999"}, {4, 0, 99999, nullptr, tooWide}, {8, 2, 99999.995, nullptr, tooWide},
        {4, 2, 0.5, "0.50"},          {4, 2, -0.5, "-.50"},            {5, 2, -0.001, nullptr, tooPrecise},
        {3, 0, -999, nullptr, tooWide}, {20, 4, 1234567.891, "        1234567.8910"},
        {10, 3, 1e-7, nullptr, tooPrecise}, {3, 0, 0.49, nullptr, tooPrecise}, {18, 0, 1e17, "100000000000000000"},
        {6, 2, 0.1 + 0.2, "  0.30"},  {5, 1, 12.35, nullptr, tooPrecise},   {8, 2, 19.99 * 3, "   59.97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.len) + "," + std::to_string(c.dec) + " " + std::to_string(c.v));
        auto t = one('N', c.len, c.dec);
        if (!c.stored) {
            try {
                t->encodeField(0, Value::number(c.v));
                ADD_FAILURE() << "not refused";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), c.error) << e.what();
                // The message must name the field, which one() calls F, so that a user can tell
                // which value of a record was refused.
                EXPECT_NE(std::string(e.what()).find("field F"), std::string::npos) << e.what();
            }
            continue;
        }
        EXPECT_EQ(t->encodeField(0, Value::number(c.v)), c.stored);
    }
    // Integer and currency fields keep no more decimals than their own.
    EXPECT_THROW(one('I', 4)->encodeField(0, Value::number(2.5)), Error);
    // Currency is kept as a whole number of ten-thousandths, so a fifth decimal has no place to
    // go.
    EXPECT_THROW(one('Y', 8)->encodeField(0, Value::number(1.00005)), Error);
    // 1.0005 * 10000 = 10005 = 0x2715, stored low byte first as 15 27. The explicit length 8 keeps
    // the zero bytes, which would otherwise end the literal.
    EXPECT_EQ(one('Y', 8)->encodeField(0, Value::number(1.0005)), std::string("\x15\x27\0\0\0\0\0\0", 8));
}

// Decoding is lenient where encoding is strict: blank, marked or impossible content gives null
// instead of an error, and a comma is read as a decimal point. The binary kinds are little-endian:
// in the 'T' case 8C 85 25 00 is 0x25858C = 2459020, the day, and 10 27 is 10000, the time part.
TEST(DbfValues, StoredBytesDecode) {
    struct Case {
        char type;
        int len;
        std::string bytes;
        Value v;
    };
    const Case cases[] = {
        {'N', 7, "  12.50", Value::number(12.5)},
        {'N', 5, "     ", Value::null()},
        {'N', 6, "0   . ", Value::number(0)},  // malformed: its leading number
        {'N', 5, "*****", Value::null()},     // overflow marks of other engines
        {'N', 4, "  -3", Value::number(-3)},
        {'N', 4, " 1,5", Value::number(1.5)},
        {'N', 4, " abc", Value::null()},
        {'N', 3, "  .", Value::null()},
        {'F', 8, " 1.5e+03", Value::number(1500)},
        {'L', 1, "T", Value::boolean(true)},
        {'L', 1, "y", Value::boolean(true)},
        {'L', 1, "n", Value::boolean(false)},
        {'L', 1, "F", Value::boolean(false)},
        {'L', 1, "?", Value::null()},
        {'L', 1, " ", Value::null()},
        {'D', 8, "20240229", Value::ymd(2024, 2, 29)},
        {'D', 8, "        ", Value::null()},
        {'D', 8, "00000000", Value::null()},
        {'D', 8, "20230229", Value::null()},  // no such day
        {'D', 8, "2024ab01", Value::null()},
        {'C', 4, "ab  ", Value::str("ab  ")},
        {'C', 3, "\xE9\x80\x81", Value::str("é€\xC2\x81")},  // an undefined byte keeps its value
        {'T', 8, std::string("\x8C\x85\x25\x00\x10\x27\x00\x00", 8), Value::datetime(2459020, 10000)},
        {'T', 8, std::string(8, '\0'), Value::null()},
        {'I', 4, std::string("\xFE\xFF\xFF\xFF", 4), Value::number(-2)},
        {'Y', 8, std::string("\x10\x27\x00\x00\x00\x00\x00\x00", 8), Value::number(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " '" + c.bytes + "'");
        auto t = one(c.type, c.len);
        EXPECT_EQ(t->decodeField(0, c.bytes), c.v);
    }
}

TEST(DbfValues, OtherKindsEncode) {
    // The text takes seven bytes in UTF-8 but five in code page 1252, so it just fills the field:
    // width is counted after conversion.
    EXPECT_EQ(one('C', 5)->encodeField(0, Value::str("Éléph")), "\xC9l\xE9ph");  // in code-page bytes
    EXPECT_EQ(one('C', 5)->encodeField(0, Value::str("ab")), "ab   ");
    EXPECT_EQ(one('C', 5)->encodeField(0, Value::str("ab        ")), "ab   ");  // blanks past the width
    EXPECT_THROW(one('C', 5)->encodeField(0, Value::str("Éléphant")), Error);  // never cut
    EXPECT_EQ(one('L', 1)->encodeField(0, Value::boolean(true)), "T");
    EXPECT_EQ(one('L', 1)->encodeField(0, Value::null()), " ");
    EXPECT_EQ(one('D', 8)->encodeField(0, Value::ymd(1999, 12, 31)), "19991231");
    // Day number 0 stands for the empty date and is written as eight blanks.
    EXPECT_EQ(one('D', 8)->encodeField(0, Value::date(0)), "        ");
    EXPECT_EQ(one('T', 8)->encodeField(0, Value::datetime(2459020, 10000)), std::string("\x8C\x85\x25\x00\x10\x27\x00\x00", 8));
    EXPECT_EQ(one('I', 4)->encodeField(0, Value::number(-2)), std::string("\xFE\xFF\xFF\xFF", 4));
    // 3000000000 is past 2147483647, the largest signed 32-bit value, and must be refused rather
    // than wrapped.
    EXPECT_THROW(one('I', 4)->encodeField(0, Value::number(3e9)), Error);
    EXPECT_THROW(one('D', 8)->encodeField(0, Value::number(3)), Error);
}

TEST(DbfValues, DatesAreJulianDays) {
    EXPECT_EQ(julianDay(2000, 1, 1), 2451545);
    EXPECT_EQ(julianDay(1858, 11, 17), 2400001);
    EXPECT_EQ(dtos(julianDay(2024, 2, 29)), "20240229");
    EXPECT_EQ(dtos(0), "        ");
    EXPECT_EQ(parseDtos("19000301"), julianDay(1900, 3, 1));
    // 1900 was not a leap year. An impossible date gives -1, which keeps it apart from the blank
    // date, which gives 0.
    EXPECT_EQ(parseDtos("19000229"), -1);
    EXPECT_EQ(parseDtos("        "), 0);
    // Day numbers must survive the trip to year, month, day and back. 2488070 is 36525 days after
    // 2451545, which makes it 1 January 2100, in a century year without a leap day.
    for (int32_t j : {1721426, 2299161, 2451545, 2488070, 5373484}) {
        int y, m, d;
        civilDate(j, y, m, d);
        EXPECT_EQ(julianDay(y, m, d), j);
    }
}

// For each page the lookup by mark, one known character in both directions and one character the
// page lacks are checked.
TEST(DbfValues, CodePagesConvertEveryByteAndRefuseWhatTheyLack) {
    struct Case {
        int number;
        uint8_t mark;
        unsigned char byte;
        const char* utf8;
        const char* missing;  // a character the page lacks
    };
    const Case cases[] = {
        {437, 0x01, 0x82, "é", "€"},   {850, 0x02, 0x9D, "Ø", "Ł"},  {1252, 0x03, 0x80, "€", "Ł"},
        {852, 0x64, 0x9D, "Ł", "€"},   {866, 0x65, 0x80, "А", "é"},  {865, 0x66, 0x9B, "ø", "Ł"},
        {1250, 0xC8, 0xA3, "Ł", "Ø"},  {1251, 0xC9, 0xC0, "А", "é"}, {1253, 0xCB, 0xC1, "Α", "Ł"},
        {1254, 0xCA, 0xD0, "Ğ", "Ł"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const CodePage& cp = CodePage::forMark(c.mark);
        EXPECT_EQ(cp.number(), c.number);
        EXPECT_EQ(cp.mark(), c.mark);
        EXPECT_EQ(cp.decode(std::string(1, static_cast<char>(c.byte))), c.utf8);
        EXPECT_EQ(cp.encode(c.utf8), std::string(1, static_cast<char>(c.byte)));
        std::string all;
        // All 256 byte values must come back unchanged, undefined ones included, or rewriting a
        // text field could alter bytes nobody edited.
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
        EXPECT_EQ(cp.encode(cp.decode(all)), all);
        try {
            // The lacking character comes after two good ones, so the encoder has to look past the
            // start, and the error must quote that character and not the whole text's beginning.
            cp.encode(std::string("ab") + c.missing);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::CharNotInCodePage);
            EXPECT_NE(std::string(e.what()).find(c.missing), std::string::npos) << e.what();
        }
    }
    // Unknown marks fall back to 1252 so that a table still opens, whereas asking for an unknown
    // page by number is an error.
    EXPECT_EQ(CodePage::forMark(0x57).number(), 1252);
    EXPECT_EQ(CodePage::forMark(0x00).number(), 1252);
    EXPECT_EQ(CodePage::forMark(0xEE).number(), 1252);
    EXPECT_THROW(CodePage::forNumber(12345), Error);
    // 0xC3 opens a two-byte UTF-8 sequence and nothing follows it.
    EXPECT_THROW(CodePage::forNumber(1252).encode("\xC3"), Error);  // not UTF-8
    const CodePage& w = CodePage::forNumber(1252);
    // Case mapping works on single bytes of the page, not on Unicode characters, so the same
    // letter has other values in other pages.
    EXPECT_EQ(w.upper(0xE9), 0xC9);  // é É
    EXPECT_EQ(w.lower(0xC9), 0xE9);
    EXPECT_EQ(w.upper('a'), 'A');
    EXPECT_EQ(w.upper(0xDF), 0xDF);  // ß has no single upper case letter
    EXPECT_EQ(CodePage::forNumber(852).upper(0x88), 0x9D);  // ł Ł
}
