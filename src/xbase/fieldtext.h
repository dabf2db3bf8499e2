// Fast readers of the usual number and date texts of a record (private to the engine). Each gives
// exactly what the general parser gives for the text it accepts, and false or -1 for any other
// text, which then goes the general way.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace xb::detail {

inline constexpr double kExactPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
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

// The usual number text: leading blanks, an optional '-', then digits with at most one '.' among
// them up to the end, 1 to 15 digits in all. Gives what parseNumberText gives for such text (the
// integer of the digits over a power of ten: exact and correctly rounded); false for any other
// text. DEC is the field's count of decimals.
inline bool parsePlainNumber(std::string_view s, int dec, double& out) {
    const char* const b = s.data();
    const char* p = b;
    const char* const e = p + s.size();
    if constexpr (std::endian::native == std::endian::little) {
        // Leading blanks of the first word counted at once.
        if (e - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            w ^= 0x2020202020202020ULL;
            p += w ? std::countr_zero(w) / 8 : 8;
        }
    }
    while (p < e && *p == ' ') ++p;
    const bool neg = p < e && *p == '-';
    p += neg;
    if constexpr (std::endian::native == std::endian::little) {
        // Up to seven digits with the point where the field's decimals put it: the last eight
        // bytes of the field read as one word, the point taken out.
        const int whole = static_cast<int>(e - p) - (dec > 0 ? dec + 1 : 0);
        if (s.size() >= 8 && dec >= 0 && whole >= 1 && whole + dec <= 7 && (dec == 0 || e[-dec - 1] == '.')) {
            uint64_t w;
            std::memcpy(&w, e - 8, 8);
            if (dec > 0) {
                // Bytes before the point move up one byte over it; the frac digits stay.
                const uint64_t low = (1ULL << (8 * (7 - dec))) - 1;
                w = ((w & low) << 8) | (w & (~0ULL << (8 * (8 - dec))));
            }
            const uint64_t keep = ~0ULL << (8 * (8 - whole - dec));  // the digits: the high bytes
            w = (w & keep) | (0x3030303030303030ULL & ~keep);
            if (allDigits(w)) {
                const uint32_t mant = eightDigits(w);
                double v = static_cast<double>(mant);
                if (dec > 0) v /= kExactPow10[dec];
                out = (neg && mant != 0) ? -v : v;
                return true;
            }
        }
    }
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

// Julian day number of a Gregorian date (proleptic), year from 1.
inline int32_t plainJulianDay(unsigned y, unsigned m, unsigned d) {
    // Days before each month in a year that starts in March (so the leap day comes last).
    static constexpr int kBefore[] = {306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
    const int64_t yy = static_cast<int64_t>(y) + 4800 - (m <= 2 ? 1 : 0);
    return static_cast<int32_t>(d + kBefore[m - 1] + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

// The day number of an eight-digit date text (YYYYMMDD) with a year from 1, a month of 1 to 12
// and a day within the month's usual length; -1 for any other text (29 February too), which
// the general parser then reads.
inline int32_t plainDate(std::string_view bytes) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (bytes.size() != 8) return -1;
    uint64_t w;
    std::memcpy(&w, bytes.data(), 8);
    if (!allDigits(w)) return -1;
    auto at = [&](int k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k]) - '0'); };
    const unsigned y = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
    const unsigned m = at(4) * 10 + at(5);
    const unsigned d = at(6) * 10 + at(7);
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return -1;
    return plainJulianDay(y, m, d);
}

}  // namespace xb::detail
