// Sizes, units and months: the case tables of each procedure, the halves, the month swap.
#include <gtest/gtest.h>

#include <string>

#include "pd_fixture.h"
#include "plantdata/units.h"
#include "xbase/workarea.h"

using xb::Value;

namespace {

// Writes both variables on every call and returns the same session, so it can stand inside the
// call under test and no case inherits the system or hemisphere of the one before.
rt::Session& withSystem(rt::Session& s, const char* uom, const char* hemi = "N") {
    s.vars.setText("uomsystem", uom);
    s.vars.setText("hemisphere", hemi);
    return s;
}

TEST(Units, Cvsizes) {
    struct Case { double a, b; const char* code; const char* sys; const char* text; } cases[] = {
        {600, 600, "QF", "I", "2ft"},        {450, 900, "QF", "I", "1½-3ft"},
        {150, 150, "QF", "I", "½ft"},        {1000, 1000, "DM", "I", "3.3ft"},
        {305, 305, "DF", "I", "1ft"},        {100, 100, "QI", "I", "4in"},
        {30, 30, "QI", "I", "1¼in"},         {5, 5, "QI", "I", "¼in"},
        {2, 2, "QI", "I", "in"},             {55, 55, "Dm", "I", "2.2in"},
        {1000, 2000, "DM", "M", "1-2m"},     {250, 300, "DC", "M", "25-30cm"},
        {55, 55, "Dm", "M", "55mm"},         {2000, 2000, "QF", "M", "2m"},
        {1000, 1000, "DI", "M", "100cm"},    {0, 0, "DM", "M", "0m"},
        {0, 0, "", "M", ""},                 {300, 300, "DX", "M", ""},
        // halves away from zero, on the decimal value
        {1150, 1150, "DM", "M", "1.2m"},     {1250, 1350, "DM", "", "1.3-1.4m"},
        {5, 5, "DC", "M", "0.5cm"},          {25, 25, "DC", "M", "2.5cm"},
        {2.5, 2.5, "Dm", "M", "3mm"},        {228.6, 228.6, "QF", "I", "¾ft"},
        {266.7, 266.7, "QF", "I", "1ft"},    {3.175, 3.175, "QI", "I", "¼in"},
        // a small negative size rounds to 0, never "-0"
        {-10, -10, "DM", "M", "0m"},         {-0.4, -0.4, "Dm", "M", "0mm"},
        {-10, -10, "DF", "I", "0ft"},        {-1200, -1200, "DM", "M", "-1.2m"},
    };
    rt::Session s;
    for (const auto& c : cases)
        EXPECT_EQ(HM004P01::cvsizes(withSystem(s, c.sys), c.a, c.b, c.code), c.text)
            << c.a << " " << c.b << " " << c.code << " " << c.sys;
}

TEST(Units, Uomsetter) {
    // Feet codes become DM under "M" and the smaller units DC, while "I" turns DM into DF and DC
    // into DI; a code that already fits stays. An empty system counts as imperial here (Dm gives
    // DI), whereas cvsizes prints metres for it.
    struct Case { const char* code; const char* sys; const char* out; } cases[] = {
        {"QF", "M", "DM"}, {"DF", "M", "DM"}, {"Dm", "M", "DC"}, {"DI", "M", "DC"}, {"QI", "M", "DC"},
        {"DM", "M", "DM"}, {"DC", "M", "DC"}, {"DM", "I", "DF"}, {"DC", "I", "DI"}, {"Dm", "", "DI"},
        {"QI", "I", "QI"}, {"QF", "I", "QF"}, {"", "M", ""},
    };
    rt::Session s;
    for (const auto& c : cases) EXPECT_EQ(HM004P01::uomsetter(withSystem(s, c.sys), c.code), c.out) << c.code;
}

TEST(Units, NumsForEdit) {
    // n1 and n2 are the numbers shown for editing, m1 and m2 the millimetres that belong to them
    // after rounding: 1150 shows 1.2 and becomes 1200, and 610 in DF shows 2 and becomes 609.6.
    // The quarter codes keep their millimetres, so 30 in QI shows 1.25 but stays 30. A zero at
    // either end, or the code Dm, zeroes all four.
    struct Case { double a, b; const char* code; double n1, n2, m1, m2; } cases[] = {
        {1000, 2000, "DM", 1, 2, 1000, 2000}, {600, 600, "QF", 2, 2, 600, 600},
        {250, 0, "DC", 0, 0, 0, 0},           {0, 250, "DC", 0, 0, 0, 0},
        {1150, 1150, "DM", 1.2, 1.2, 1200, 1200}, {250, 300, "DC", 25, 30, 250, 300},
        {450, 900, "QF", 1.5, 3, 450, 900},   {30, 100, "QI", 1.25, 4, 30, 100},
        {55, 55, "Dm", 0, 0, 0, 0},           {610, 610, "DF", 2, 2, 609.6, 609.6},
    };
    // The results come back in session variables, so one shared session also proves that the zero
    // cases overwrite the values left by the case before them.
    rt::Session s;
    for (const auto& c : cases) {
        HM004P01::NumsForEdit(s, c.a, c.b, c.code);
        EXPECT_DOUBLE_EQ(s.vars.number("npubvar1"), c.n1) << c.code << c.a;
        EXPECT_DOUBLE_EQ(s.vars.number("npubvar2"), c.n2) << c.code << c.a;
        EXPECT_NEAR(s.vars.number("npubvar3"), c.m1, 1e-9) << c.code << c.a;
        EXPECT_NEAR(s.vars.number("npubvar4"), c.m2, 1e-9) << c.code << c.a;
    }
}

TEST(Units, DectofractAndInches) {
    // Rounds to the nearest quarter with the midpoint going up: 2.125 gives 2.25 while 2.12 falls
    // back to 2.
    struct F { double in, out; } fr[] = {{2.13, 2.25}, {2.12, 2}, {2.38, 2.5}, {2.875, 3}, {2.9, 3},
                                         {2.625, 2.75}, {2.125, 2.25}, {5, 5}};
    for (const auto& c : fr) EXPECT_DOUBLE_EQ(HM004P01::dectofract(c.in), c.out) << c.in;
    // Heights are in hundredths of an inch. A whole quarter prints as a fraction, without a
    // leading zero, and other values stay decimal: 325 gives 3¼, 310 gives 3.1.
    struct I { double h; const char* text; } ins[] = {{300, "3"}, {325, "3¼"}, {25, "¼"}, {50, "½"},
                                                      {310, "3.1"}, {312, "3.12"}, {75, "¾"}, {0, "0"}};
    for (const auto& c : ins) EXPECT_EQ(HM004P01::cvins(c.h), c.text) << c.h;
    // The first size decides: zero or below gives no text even when the second is set, and a zero
    // second size leaves a single value.
    struct G { double a, b; const char* text; } gs[] = {{50, 50, "½\""}, {300, 450, "3-4½\""},
                                                        {300, 0, "3\""}, {0, 300, ""}, {-5, 0, ""}};
    for (const auto& c : gs) {
        EXPECT_EQ(HM004P01::getcsize(c.a, c.b), c.text) << c.a;
        EXPECT_EQ(HM004P01::cvflsize(c.a, c.b), c.text) << c.a;
    }
}

TEST(Months, ShiftByHemisphere) {
    rt::Session s;
    auto& m = s.vars.declareArray("mths", 12, 1);
    const char* names[] = {"January", "February", "March", "April", "May", "June", "July",
                           "August", "September", "October", "November", "December"};
    for (int i = 0; i < 12; ++i) m.at(i + 1) = Value::str(names[i]);
    withSystem(s, "M", "S");
    EXPECT_EQ(HM004P01::mthsntoc(s, 7), "January");
    EXPECT_EQ(HM004P01::mthscton(s, 12), 6);
    EXPECT_EQ(HM004P01::mthscton(s, 6), 12);
    withSystem(s, "M", "");
    EXPECT_EQ(HM004P01::mthsntoc(s, 1), "July");
    withSystem(s, "M", "N");
    EXPECT_EQ(HM004P01::mthsntoc(s, 7), "July");
    EXPECT_EQ(HM004P01::mthscton(s, 3), 3);
    for (const char* hemi : {"N", "S"}) {
        withSystem(s, "M", hemi);
        for (int bad : {0, 13, -1}) {
            EXPECT_THROW(HM004P01::mthscton(s, bad), xb::Error) << hemi << " " << bad;
            EXPECT_THROW(HM004P01::mthsntoc(s, bad), xb::Error) << hemi << " " << bad;
        }
    }
}

TEST(Months, FlowerMonthSwapTwiceIsTheIdentity) {
    pdtest::TempDir dir;
    rt::Session s;
    const char* f[] = {"flowerjan", "flowerfeb", "flowermar", "flowerapr", "flowermay", "flowerjun",
                       "flowerjul", "floweraug", "flowersep", "floweroct", "flowernov", "flowerdec"};
    std::vector<xb::FieldSpec> fields;
    for (const char* n : f) fields.push_back({n, 'N', 3, 0});
    xb::DbfTable::create(dir.path / "wfflowers.dbf", fields, {});
    auto& wf = s.data.use(dir.path, "wfflowers");
    xb::ValueMap row;
    // Each field holds its own month number, so the printed list shows directly which month a
    // value came from.
    for (int i = 0; i < 12; ++i) row[xb::upperAscii(f[i])] = Value::number(i + 1);
    wf.append(row);
    auto values = [&] {
        std::string out;
        for (const char* n : f) out += std::to_string(static_cast<int>(wf.num(n))) + " ";
        return out;
    };
    withSystem(s, "M", "N");
    HM004P01::mthscvFlMo(s);
    EXPECT_EQ(values(), "1 2 3 4 5 6 7 8 9 10 11 12 ");
    withSystem(s, "M", "S");
    HM004P01::mthscvFlMo(s);
    // The two half-years trade places, so flowerjan now holds July's 7; a second run must undo
    // this exactly.
    EXPECT_EQ(values(), "7 8 9 10 11 12 1 2 3 4 5 6 ");
    HM004P01::mthscvFlMo(s);
    EXPECT_EQ(values(), "1 2 3 4 5 6 7 8 9 10 11 12 ");
}

}  // namespace
