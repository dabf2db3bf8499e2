// Fast readers of the usual number, date and text bytes of a record (private to the engine). Each
// gives exactly what the general way gives for the bytes it accepts, and false or -1 for any
// other bytes, which then go the general way.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace xb::detail {

constexpr double kExactPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Whether all eight bytes of W are '0'..'9': a high nibble of 3, and a low nibble of 9 at most
// (adding 6 does not carry into the high nibble).
inline bool allDigits(uint64_t w) {
    return (w & 0xF0F0F0F0F0F0F0F0ULL) == 0x3030303030303030ULL &&
           ((w + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) == 0x3030303030303030ULL;
}

// The value of eight digit bytes, the first the most significant (little-endian word).
inline uint32_t eightDigits(uint64_t w) {
    w = ((w & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
    w = ((w & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    return static_cast<uint32_t>(((w & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32);
}

// Text of 8 to 32 bytes without a byte over 0x7F (the usual field widths of ASCII text, which is
// the same in UTF-8) copied into OUT; false, OUT untouched, for any other text.
[[gnu::always_inline]] inline bool shortAsciiInto(std::string_view bytes, std::string& out) {
    const size_t n = bytes.size();
    const char* const p = bytes.data();
    if (n < 8 || n > 32) return false;
    auto word = [p](size_t at) {
        uint64_t w;
        std::memcpy(&w, p + at, 8);
        return w;
    };
    // Tested as (overlapping) words, copied in two moves.
    const bool wide = n >= 16;
    const uint64_t any = wide ? word(0) | word(8) | word(n - 16) | word(n - 8) : word(0) | word(n - 8);
    if (any & 0x8080808080808080ULL) return false;
    out.resize(n);
    char* d = out.data();
    if (wide) {
        std::memcpy(d, p, 16);
        std::memcpy(d + n - 16, p + n - 16, 16);
    } else {
        std::memcpy(d, p, 8);
        std::memcpy(d + n - 8, p + n - 8, 8);
    }
    return true;
}

// The low K bytes of a word set (K from 0 to 8).
constexpr uint64_t kLowBytes[] = {0,
                                  0xFFULL,
                                  0xFFFFULL,
                                  0xFFFFFFULL,
                                  0xFFFFFFFFULL,
                                  0xFFFFFFFFFFULL,
                                  0xFFFFFFFFFFFFULL,
                                  0xFFFFFFFFFFFFFFULL,
                                  ~0ULL};

// parsePlainNumber for any text: byte by byte.
[[gnu::noinline]] inline bool parsePlainNumberText(std::string_view s, double& out) {
    const char* p = s.data();
    const char* const e = p + s.size();
    while (p < e && *p == ' ') ++p;
    const bool neg = p < e && *p == '-';
    p += neg;
    if (e - p > 16) return false;  // more than 15 digits and a point
    const char* start = p;
    int64_t mant = 0;
    unsigned d;
    for (; p < e && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) mant = mant * 10 + d;
    const char* point = nullptr;
    if (p < e && *p == '.') {
        point = p;
        for (++p; p < e && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) mant = mant * 10 + d;
    }
    if (p != e) return false;
    const int frac = point ? static_cast<int>(e - point - 1) : 0;
    const int digits = static_cast<int>(e - start) - (point ? 1 : 0);
    if (digits < 1 || digits > 15) return false;
    double v = static_cast<double>(mant);
    if (frac > 0) v /= kExactPow10[frac];
    out = (neg && mant != 0) ? -v : v;
    return true;
}

// parsePlainNumber for the usual stored form only (false for the rest, which
// parsePlainNumberText reads).
[[gnu::always_inline]] inline bool plainNumberWord(std::string_view s, int dec, double& out) {
    if constexpr (std::endian::native == std::endian::little) {
        // The usual stored form at once: up to eight digits (seven and the point where the
        // field's decimals put it) in the field's last eight bytes, blanks and at most a '-'
        // before them, blanks only before that word.
        const size_t n = s.size();
        const char* const e = s.data() + n;
        if (n >= 8 && n <= 16 && static_cast<unsigned>(dec) <= 6 && (dec == 0 || e[-dec - 1] == '.')) {
            constexpr uint64_t kBlanks = 0x2020202020202020ULL;
            uint64_t w;
            std::memcpy(&w, e - 8, 8);
            // The bytes before the point move up one byte over it, a blank comes in below.
            if (dec > 0) w = ((w & kLowBytes[7 - dec]) << 8) | (w & ~kLowBytes[8 - dec]) | 0x20;
            // A high bit in each byte that is not a digit; the digits run down from the top.
            const uint64_t x = w ^ 0x3030303030303030ULL;
            const uint64_t other = (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
            const int digits = std::countl_zero(other) / 8;
            uint64_t head;  // the bytes before the word (and some of it), blanks only
            std::memcpy(&head, s.data(), 8);
            if (digits > dec && ((head ^ kBlanks) & kLowBytes[n - 8]) == 0) {
                const uint64_t lowMask = kLowBytes[8 - digits];  // the bytes below the digits
                const uint64_t below = w & lowMask;
                const bool neg = below != (kBlanks & lowMask);
                // Below the digits: blanks, or blanks and the '-' just under the digits.
                if (!neg || below == ((kBlanks & lowMask) ^ (uint64_t{'-' ^ ' '} << (8 * (7 - digits))))) {
                    // The bytes below the digits read as zeros (a blank is '0' with bit 4 off).
                    const uint32_t mant = neg ? eightDigits((w & ~lowMask) | (0x3030303030303030ULL & lowMask))
                                              : eightDigits(w | 0x1010101010101010ULL);
                    double v = static_cast<double>(mant);
                    if (dec > 0) v /= kExactPow10[dec];
                    out = (neg && mant != 0) ? -v : v;
                    return true;
                }
            }
        }
    }
    return false;
}

// The usual number text: leading blanks, an optional '-', then digits with at most one '.' among
// them up to the end, 1 to 15 digits in all. Gives what parseNumberText gives for such text (the
// integer of the digits over a power of ten: exact and correctly rounded); false for any other
// text. DEC is the field's count of decimals.
inline bool parsePlainNumber(std::string_view s, int dec, double& out) {
    return plainNumberWord(s, dec, out) || parsePlainNumberText(s, out);
}

// Days before each month in a year that starts in March (so the leap day comes last), and the
// usual length of each month.
constexpr unsigned kBefore[] = {306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Julian day number of a Gregorian date (proleptic), year from 1.
inline int32_t plainJulianDay(unsigned y, unsigned m, unsigned d) {
    const uint32_t yy = y + 4800 - (m <= 2 ? 1 : 0);  // positive: the year is from 1
    return static_cast<int32_t>(d + kBefore[m - 1] + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

// The day number of an eight-digit date text (YYYYMMDD) with a year from 1, a month of 1 to 12
// and a day within the month's usual length; -1 for any other text (29 February too), which
// the general parser then reads.
inline int32_t plainDate(std::string_view bytes) {
    if (bytes.size() != 8) return -1;
    uint64_t w;
    std::memcpy(&w, bytes.data(), 8);
    if (!allDigits(w)) return -1;
    unsigned y, m, d;
    if constexpr (std::endian::native == std::endian::little) {
        // Each pair of digits' value in the low byte of its 16-bit lane (first digit first).
        w = ((w & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
        y = static_cast<unsigned>(w & 0xFF) * 100 + static_cast<unsigned>((w >> 16) & 0xFF);
        m = static_cast<unsigned>((w >> 32) & 0xFF);
        d = static_cast<unsigned>((w >> 48) & 0xFF);
    } else {
        auto at = [&](int k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k]) - '0'); };
        y = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
        m = at(4) * 10 + at(5);
        d = at(6) * 10 + at(7);
    }
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return -1;
    return plainJulianDay(y, m, d);
}

}  // namespace xb::detail
