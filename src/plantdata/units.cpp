/*
 * Turns stored sizes into display text or numbers for editing, and shifts months between the
 * hemispheres. Plant sizes are held in millimetres, while cvins and getcsize take hundredths of an
 * inch. A two-letter code picks the form (D decimal, Q quarters) and the unit (M, C, m, F, I),
 * where M is metres and m millimetres. The public variables uomsystem and hemisphere, read through
 * option, decide which system and which months apply.
 */
#include "plantdata/units.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "common/session.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace HM004P01 {

namespace {

// Millimetres per unit, and per quarter of that unit.
constexpr double kInch = 25.4, kQuarterInch = 6.35;
constexpr double kFoot = 304.8, kQuarterFoot = 76.2;

// The subscript is the number of quarters, so entry 0 is empty.
const char* const kQuarterSigns[] = {"", "\u00BC", "\u00BD", "\u00BE"};

// A variable that is missing, an array or not text reads as empty, so callers fall into the branch
// for "anything else" instead of failing.
std::string option(const rt::Session& s, std::string_view name) {
    const rt::Var* v = s.vars.find(name);
    if (!v || v->type != rt::VarType::Scalar || v->scalar.kind != xb::Kind::Text) return {};
    return xb::alltrim(v->scalar.text);
}

// A value that rounds to nothing is 0, never "-0".
double noNegativeZero(double r) { return r == 0 ? 0.0 : r; }

// Without decimals when whole, else with one (the value rounded to one decimal first).
std::string oneDecimal(double v) {
    // Rounding comes before the test for a whole number, so 2.96 becomes 3 and is shown as "3",
    // not "3.0".
    const double r = noNegativeZero(roundHalfAway(v, 1));
    char buf[64];
    if (r == std::trunc(r))
        std::snprintf(buf, sizeof buf, "%.0f", r);
    else
        std::snprintf(buf, sizeof buf, "%.1f", r);
    return buf;
}

struct Quarters {
    double whole = 0;
    int quarters = 0;
};

// Whole units and the nearest quarter of the rest; four quarters make the next whole unit.
Quarters quarters(double size, double unit, double quarter) {
    Quarters q;
    q.whole = std::trunc(size / unit);
    q.quarters = static_cast<int>(roundHalfAway((size - q.whole * unit) / quarter, 0));
    // 100 mm in inches is 3 whole with 23.8 mm left; 23.8 / 6.35 rounds to 4 quarters, so the
    // result is 4 and 0. Without the carry the count would run past the end of kQuarterSigns.
    if (q.quarters >= 4) {
        q.whole += 1;
        q.quarters = 0;
    }
    return q;
}

std::string quarterText(const Quarters& q) {
    std::string out;
    // A whole part of 0 is left out, so 12.7 mm in inches reads "½" and not "0½".
    if (q.whole != 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", q.whole);
        out = buf;
    }
    // A negative size can give a negative count; it is shown without a sign so that the subscript
    // stays in range.
    return out + kQuarterSigns[q.quarters < 0 ? 0 : q.quarters];
}

}  // namespace

double roundHalfAway(double v, int dec) {
    const double scale = std::pow(10.0, dec);
    const double scaled = v * scale;
    // A value such as 1.15 is held as 1.1499999...; the nudge of a few units in the last place of
    // twelve significant digits brings the binary neighbour back to the decimal it stands for.
    const double nudge = std::fabs(scaled) * 1e-12;
    // Negative values are rounded by magnitude and mirrored, so -2.5 gives -3 just as 2.5 gives 3.
    const double r = scaled >= 0 ? std::floor(scaled + nudge + 0.5) : -std::floor(-scaled + nudge + 0.5);
    return r / scale;
}

// Converts the code's unit to the system in force, then formats both sizes alike and writes the
// unit once. With "DC", sizes 100 and 250 give "10-25cm" in metric and "3.9-9.8in" under "I". An
// unknown unit gives an empty text.
std::string cvsizes(const rt::Session& s, double size1, double size2, std::string_view code) {
    if (size1 == 0 && code.empty()) return {};
    const char form = code.size() > 0 ? code[0] : ' ';
    char unit = code.size() > 1 ? code[1] : ' ';
    std::string suffix;
    std::string (*show)(double, char) = nullptr;
    if (option(s, "uomsystem") == "I") {
        if (unit == 'M') unit = 'F';
        if (unit == 'C' || unit == 'm') unit = 'I';
        if (unit != 'F' && unit != 'I') return {};
        suffix = unit == 'F' ? "ft" : "in";
        show = [](double size, char u) {
            return u == 'F' ? oneDecimal(size / kFoot) : oneDecimal(size / kInch);
        };
        if (form == 'Q')
            show = [](double size, char u) {
                return u == 'F' ? quarterText(quarters(size, kFoot, kQuarterFoot))
                                : quarterText(quarters(size, kInch, kQuarterInch));
            };
    } else {
        // Taken for any uomsystem other than "I", an undefined one included. The form letter is
        // not looked at here, so "QI" is shown as decimal centimetres.
        if (unit == 'F') unit = 'M';
        if (unit == 'I') unit = 'C';
        if (unit == 'M') suffix = "m";
        else if (unit == 'C') suffix = "cm";
        else if (unit == 'm') suffix = "mm";
        else return {};
        show = [](double size, char u) {
            if (u == 'M') return oneDecimal(size / 1000);
            if (u == 'C') return oneDecimal(size / 10);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.0f", noNegativeZero(roundHalfAway(size, 0)));
            return std::string(buf);
        };
    }
    // Compares the stored sizes, not the texts: 99 and 100 mm in inches give "3.9-3.9in".
    if (size1 == size2) return show(size1, unit) + suffix;
    return show(size1, unit) + "-" + show(size2, unit) + suffix;
}

// Maps a code to its counterpart in the system in force. The quarter form does not survive a round
// trip: "QI" becomes "DC" in metric, and "DC" comes back as "DI".
std::string uomsetter(const rt::Session& s, std::string_view code) {
    if (code.empty()) return {};
    const std::string c(code);
    if (option(s, "uomsystem") == "M") {
        if (c == "Dm" || c == "DI" || c == "QI") return "DC";
        if (c == "DF" || c == "QF") return "DM";
        return c;
    }
    if (c == "DM") return "DF";
    if (c == "DC" || c == "Dm") return "DI";
    return c;
}

EditNumbers NumsForEdit(rt::Session& s, double size1, double size2, std::string_view code) {
    EditNumbers e;
    const std::string c(code);
    auto decimal = [&](double unit) {
        e.n1 = roundHalfAway(size1 / unit, 1);
        e.n2 = roundHalfAway(size2 / unit, 1);
        // The millimetres are computed back from the rounded number, so they agree with what is
        // edited: 100 mm as "DI" gives 3.9 and 99.06.
        e.mm1 = unit * e.n1;
        e.mm2 = unit * e.n2;
    };
    auto quartered = [&](double unit, double quarter) {
        const Quarters a = quarters(size1, unit, quarter), b = quarters(size2, unit, quarter);
        e.n1 = a.whole + a.quarters * 0.25;
        e.n2 = b.whole + b.quarters * 0.25;
        // Quarters leave the stored sizes untouched: 100 mm as "QI" gives 4, but mm1 stays 100.
        e.mm1 = size1;
        e.mm2 = size2;
    };
    // If either size is 0, or the code has no branch below, the initial values of EditNumbers are
    // what gets published.
    if (!c.empty() && size1 != 0 && size2 != 0) {
        if (c == "DM") decimal(1000);
        else if (c == "DC") decimal(10);
        else if (c == "DF") decimal(kFoot);
        else if (c == "DI") decimal(kInch);
        else if (c == "QF") quartered(kFoot, kQuarterFoot);
        else if (c == "QI") quartered(kInch, kQuarterInch);
    }
    s.vars.setNumber("npubvar1", e.n1);
    s.vars.setNumber("npubvar2", e.n2);
    s.vars.setNumber("npubvar3", e.mm1);
    s.vars.setNumber("npubvar4", e.mm2);
    return e;
}

// Rounds to the nearest quarter by way of whole hundredths: 2.4 has 40 hundredths and gives 2.5.
// The sign is applied separately because the whole part may be 0; -1.9 gives -1 - 1 = -2.
double dectofract(double number) {
    const double whole = std::trunc(number);
    const double h = roundHalfAway(100 * (number - whole), 0);
    const double sign = number < 0 ? -1 : 1;
    const double a = std::fabs(h);
    double frac = 0;
    if (a >= 88) frac = 1;
    else if (a >= 63) frac = 0.75;
    else if (a >= 38) frac = 0.5;
    else if (a >= 13) frac = 0.25;
    return whole + sign * frac;
}

// Exact quarters get a sign and other fractions one or two decimals: 250 gives "2½", 50 gives "½",
// 230 gives "2.3" and 233 gives "2.33".
std::string cvins(double hundredths) {
    const double whole = std::trunc(hundredths / 100);
    const int rest = static_cast<int>(roundHalfAway(hundredths - whole * 100, 0));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", whole);
    if (rest == 0) return buf;
    if (rest == 25 || rest == 50 || rest == 75) {
        const std::string sign = kQuarterSigns[rest / 25];
        return whole == 0 ? sign : std::string(buf) + sign;
    }
    std::snprintf(buf, sizeof buf, rest % 10 == 0 ? "%.1f" : "%.2f",
                  roundHalfAway(hundredths / 100, rest % 10 == 0 ? 1 : 2));
    return buf;
}

std::string getcsize(double size1, double size2) {
    if (size1 <= 0) return {};
    // A second size of 0 means there is no upper end; 250 and 400 give 2½-4 followed by the inch
    // sign.
    if (size2 == 0 || size2 == size1) return cvins(size1) + "\"";
    return cvins(size1) + "-" + cvins(size2) + "\"";
}

std::string cvflsize(double size1, double size2) { return getcsize(size1, size2); }

// Any hemisphere other than "N" shifts by six months, so 3 becomes 9 and 9 becomes 3. The shift is
// its own inverse, so the same call converts in both directions.
int mthscton(const rt::Session& s, int month) {
    if (month < 1 || month > 12)
        throw xb::Error(xb::err::InvalidArgument, "A month is 1 to 12, not " + std::to_string(month));
    if (option(s, "hemisphere") == "N") return month;
    return month + 6 > 12 ? month - 6 : month + 6;
}

std::string mthsntoc(const rt::Session& s, int month) {
    const int m = mthscton(s, month);
    const rt::Var* v = s.vars.find("mths");
    if (!v || v->type != rt::VarType::Array || !v->array)
        throw xb::Error(xb::err::VariableNotFound, "Variable 'MTHS' is not found");
    // mths may be a single column or a single row, and the month goes into whichever subscript
    // varies.
    return v->array->at(v->array->cols == 1 ? m : 1, v->array->cols == 1 ? 1 : m).asText();
}

// Swaps the flowering months of the current wfflowers record by half a year, so January takes
// July's value and July takes January's. A second run on the same record undoes the first.
void mthscvFlMo(rt::Session& s) {
    if (option(s, "hemisphere") == "N") return;
    static const std::array<const char*, 12> kFields = {
        "flowerjan", "flowerfeb", "flowermar", "flowerapr", "flowermay", "flowerjun",
        "flowerjul", "floweraug", "flowersep", "floweroct", "flowernov", "flowerdec"};
    xb::WorkArea& wf = s.data.area("wfflowers");
    if (wf.eof()) return;
    std::array<xb::Value, 12> was;
    // All twelve values are read before any is written, because each field is both a source and a
    // target.
    for (size_t i = 0; i < 12; ++i) was[i] = wf.get(kFields[i]);
    std::vector<std::pair<std::string, xb::Value>> changes;
    for (size_t i = 0; i < 12; ++i) changes.emplace_back(kFields[i], was[(i + 6) % 12]);
    wf.replace(changes);
}

}  // namespace HM004P01
