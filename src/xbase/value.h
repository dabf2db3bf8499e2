// Typed values crossing the engine's API. Text is UTF-8 at this level; blobs are raw bytes.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace xb {

enum class Kind : uint8_t { Null, Text, Number, Logical, Date, DateTime, Blob };

// Dates are Julian day numbers; 0 is the empty date.
int32_t julianDay(int year, int month, int day);
void civilDate(int32_t jdn, int& year, int& month, int& day);
// "YYYYMMDD", eight blanks for the empty date (the DTOS() form and the on-disk form).
std::string dtos(int32_t jdn);
// Parses "YYYYMMDD" (blanks: empty date, 0). Returns -1 when the text is not a valid date.
int32_t parseDtos(std::string_view s);

struct Value {
    Kind kind = Kind::Null;
    std::string text;    // Text (UTF-8) or Blob (bytes)
    double num = 0;      // Number
    bool logical = false;
    int32_t jdn = 0;     // Date and DateTime: Julian day, 0 = empty
    int32_t ms = 0;      // DateTime: milliseconds since midnight

    static Value null() { return {}; }
    static Value str(std::string s) { Value v; v.kind = Kind::Text; v.text = std::move(s); return v; }
    static Value number(double d) { Value v; v.kind = Kind::Number; v.num = d; return v; }
    static Value boolean(bool b) { Value v; v.kind = Kind::Logical; v.logical = b; return v; }
    static Value date(int32_t julian) { Value v; v.kind = Kind::Date; v.jdn = julian; return v; }
    static Value ymd(int y, int m, int d) { return date(julianDay(y, m, d)); }
    static Value datetime(int32_t julian, int32_t msOfDay) {
        Value v; v.kind = Kind::DateTime; v.jdn = julian; v.ms = msOfDay; return v;
    }
    static Value blob(std::string bytes) { Value v; v.kind = Kind::Blob; v.text = std::move(bytes); return v; }

    bool isNull() const { return kind == Kind::Null; }
    // Conversions used by callers that know what they read; Null gives the empty value of the kind
    // (an empty numeric field reads as 0, an empty logical as false, an empty text as "").
    const std::string& asText() const { return text; }
    double asNumber() const { return kind == Kind::Number ? num : 0.0; }
    bool asBool() const { return kind == Kind::Logical && logical; }
    int32_t asDate() const { return (kind == Kind::Date || kind == Kind::DateTime) ? jdn : 0; }

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }
};

// Field values of one record by upper-case field name: the "scatter / gather" form.
using ValueMap = std::map<std::string, Value>;

// Upper-cases ASCII letters (field names, aliases, tag names).
std::string upperAscii(std::string_view s);
bool iequalsAscii(std::string_view a, std::string_view b);

}  // namespace xb
