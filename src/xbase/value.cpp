// Values: Julian day numbers, the DTOS form, value equality and ASCII case helpers.
#include "value.h"

#include <cstdio>

namespace xb {

namespace {

// Gregorian calendar (proleptic) to Julian day number, by the usual integer formula.
int32_t dayNumber(int year, int month, int day) {
    int64_t a = (14 - month) / 12;
    int64_t y = static_cast<int64_t>(year) + 4800 - a;
    int64_t m = month + 12 * a - 3;
    int64_t j = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return static_cast<int32_t>(j);
}

// The number written by DIGITS (decimal digits only); -1 when another character is among them.
int digitsValue(std::string_view digits) {
    int v = 0;
    for (char c : digits) {
        unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) return -1;
        v = v * 10 + static_cast<int>(digit);
    }
    return v;
}

}  // namespace

int32_t julianDay(int year, int month, int day) { return dayNumber(year, month, day); }

// Julian day number back to the Gregorian calendar, by the usual integer formulas.
void civilDate(int32_t jdn, int& year, int& month, int& day) {
    if (jdn <= 0) {
        year = month = day = 0;
        return;
    }
    int64_t a = static_cast<int64_t>(jdn) + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * d / 4;
    int64_t m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

std::string dtos(int32_t jdn) {
    if (jdn == 0) return std::string(8, ' ');
    int y, m, d;
    civilDate(jdn, y, m, d);
    if (y < 0 || y > 9999) return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return std::string(buf, 8);
}

int32_t parseDtos(std::string_view s) {
    bool blank = true;
    for (char c : s) {
        if (c != ' ' && c != '\0') {
            blank = false;
            break;
        }
    }
    if (blank) return 0;
    if (s.size() != 8) return -1;
    int y = digitsValue(s.substr(0, 4));
    int m = digitsValue(s.substr(4, 2));
    int d = digitsValue(s.substr(6, 2));
    if (y < 0 || m < 0 || d < 0) return -1;
    if (y == 0 && m == 0 && d == 0) return 0;  // "00000000": written by some engines for the empty date
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1) return -1;
    if (d > kDays[m - 1]) {
        // Only 29 February of a leap year is past its month's usual length.
        bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        if (!(m == 2 && d == 29 && leap)) return -1;
    }
    return dayNumber(y, m, d);
}

bool Value::operator==(const Value& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::Null: return true;
        case Kind::Text:
        case Kind::Blob: return text == o.text;
        case Kind::Number: return num == o.num;
        case Kind::Logical: return logical == o.logical;
        case Kind::Date: return jdn == o.jdn;
        case Kind::DateTime: return jdn == o.jdn && ms == o.ms;
    }
    return false;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

bool iequalsAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace xb
