// The demo database holds data for every plant data service of the pick lists, lookups, suppliers
// and articles: each gives real rows on it, opened as the host opens it.
#include <gtest/gtest.h>

#include "pd_fixture.h"
#include "plantdata/articles.h"
#include "plantdata/demo.h"
#include "plantdata/lookups.h"
#include "plantdata/openfiles.h"
#include "plantdata/picklists.h"
#include "plantdata/pubvars.h"
#include "xbase/workarea.h"

using namespace pdtest;
using xb::Value;

TEST(DemoServices, EveryServiceShowsTheDemoData) {
    HostSession h;
    rt::Session& s = h.s;
    plantdata::makeDemoDatabase(h.data);
    plantdata::openPlantDatabase(s, h.data);
    s.vars.setText("linesep", "\r\r");
    auto rows = [&](const char* name) { return s.vars.array(name).rows; };
    auto cell = [&](const char* name, int r, int c) { return s.vars.array(name).at(r, c); };

    HM004P01::fillplts(s, "Acer");
    EXPECT_GT(rows("plts"), 10);
    EXPECT_EQ(cell("plts", 1, 1).text.rfind("Acer ", 0), 0u);
    const double acer = s.data.area("plants").num("genuscd");
    HM004P01::fillpltsCult(s, acer);
    EXPECT_GT(rows("plts"), 5);
    HM004P01::fillpltsco(s, acer);
    EXPECT_GT(rows("plts"), 5);

    // The main gardener's areas: at least one holds plants with specimens and values.
    HM004P01::fillgr(s);
    const int grRow = static_cast<int>(s.vars.number("maingrx"));
    HM004P01::fillarea(s, grRow);
    s.vars.setText("costorsell", "C");
    bool specimens = false, plain = false, pictures = false;
    for (int a = 1; a <= rows("area"); ++a) {
        HM004P01::fillpics(s, grRow, a);
        if (cell("pics", 1, 4).asNumber() != s.vars.number("initno")) pictures = true;
        HM004P01::fillpltsSP(s, grRow, a);
        if (s.vars.number("npubvar1") > 0 && cell("plts", 2, 3).asNumber() != s.vars.number("initno")) specimens = true;
        HM004P01::fillplts2(s, grRow, a);
        if (cell("plts", 1, 2).asNumber() != s.vars.number("initno")) plain = true;
    }
    EXPECT_TRUE(specimens);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(pictures);

    HM004P01::fillsupp04(s);
    EXPECT_GE(rows("supp"), 3);
    s.data.use(h.data, "supplier");  // the caller opens it
    HM004P01::fillsupp(s);
    EXPECT_GE(rows("supp"), 2);
    EXPECT_NE(cell("supp", 1, 1).text, "No suppliers defined");

    s.vars.setNumber("genuscd", acer);
    EXPECT_NE(HM004P01::getgendata(s).find("CULTIVATION NOTES"), std::string::npos);
    HM004P01::fillspcy(s);
    EXPECT_GT(rows("spcy"), 3);
    s.vars.setNumber("speciescd", cell("spcy", 2, 2).asNumber());
    EXPECT_FALSE(HM004P01::getspecdata(s).empty());

    // The first Acer has articles of its own and of its genus, of more than one source kind.
    HM004P01::fillplts(s, "Acer");
    s.data.area("plants").setOrder("plantno");
    ASSERT_TRUE(s.data.area("plants").seek(cell("plts", 1, 2)));
    const rt::VarArray arts = K6COMMON::fillARTS(s);
    std::string all;
    for (int r = 1; r <= arts.rows; ++r) all += arts.at(r, 1).text + "\n";
    EXPECT_GT(arts.rows, 8) << all;
    EXPECT_NE(all.find(" (Book) Page:- "), std::string::npos) << all;
    EXPECT_NE(all.find(" (Magazine) Issue:-"), std::string::npos) << all;
}
