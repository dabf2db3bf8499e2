// The suite public variables (setpubvars, relpubvars) and the gardener and garden-area lists
// (fillgr, fillarea).
#include <gtest/gtest.h>

#include <optional>

#include "pd_fixture.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "plantdata/pubvars.h"
#include "xbase/workarea.h"

using namespace pdtest;
using plantdata::Newer;
using plantdata::Structure;
using xb::Value;

namespace {

// Shared fixture: prepare builds one plant row and one configuration row, and the tests call the
// HM004P01 functions on the session, then read the results back from its variable store. The list
// tests skip prepare and declare the few variables they need by hand.
class PubVars : public ::testing::Test {
protected:
    // Must stay declared before s: members are initialised in declaration order, and s is a
    // reference into h.
    HostSession h;
    rt::Session& s = h.s;

    // A folder with one plant and one configuration row, both open and current.
    void prepare(Structure st = Structure::newest()) {
        for (const char* t : {"plants", "grconfig"}) plantdata::createTable(h.data, plantdata::tableDef(t), st);
        s.data.use(h.data, "plants")
            .append({{"PLANTNO", Value::number(12)}, {"GENUS", Value::str("Acer")}, {"COLLECTOR", Value::str("KWJ 101")},
                     {"ODDNAME", Value::str("odd")}, {"HEIGHTTXT", Value::str("tall")}, {"SSPCODE", Value::str("V")},
                     {"AGM", Value::boolean(true)}, {"PLANTNOTES", Value::str("plant memo")}});
        xb::ValueMap cfg = {{"OPMODE", Value::str("A")}, {"UOMSYSTEM", Value::str("M")},
                            {"CONFNOTES", Value::str("config memo")}};
        // The pot columns are filled only when the structure has them. Their values are the
        // reverse of the defaults expected for an older table (logpots false, picdupwarn true), so
        // a test can tell a value copied from the row from a default.
        if (st.has(Newer::ConfigPots)) {
            cfg["LOGPOTS"] = Value::boolean(true);
            cfg["PICDUPWARN"] = Value::boolean(false);
            cfg["PICTAKER"] = Value::str("Margaret");
        }
        s.data.use(h.data, "grconfig").append(cfg);
    }
};

// One expected variable, used twice: afterSet is compared after setpubvars, afterRelease after
// relpubvars.
struct Expect {
    const char* name;
    std::optional<Value> afterSet;  // nullopt: must not exist
    bool afterRelease;              // still there after relpubvars (tables open)
};

void check(rt::Session& s, const std::vector<Expect>& table, bool released) {
    for (const auto& e : table) {
        SCOPED_TRACE(e.name);
        if (released) {
            // After release only existence is compared; the value in afterSet is ignored.
            EXPECT_EQ(s.vars.exists(e.name), e.afterRelease);
        } else if (!e.afterSet) {
            EXPECT_FALSE(s.vars.exists(e.name));
        } else {
            // A missing variable ends check here, before get is called on it. ASSERT returns from
            // this helper only, so the remaining rows are skipped but the calling test carries on.
            ASSERT_TRUE(s.vars.exists(e.name));
            EXPECT_EQ(s.vars.get(e.name), *e.afterSet);
        }
    }
}

}  // namespace

TEST_F(PubVars, LifecycleOfTheSuiteVariables) {
    prepare();
    s.vars.declare("newerror");  // an existing variable is set; statmesage is not declared
    s.vars.setText("linesep", "\r\r");  // the host's: kept through set and release
    HM004P01::setpubvars(s);
    const std::vector<Expect> table = {
        {"callcode", Value::str(std::string(10, ' ')), true},
        {"initno", Value::number(999999999), true},
        {"initchar", Value::str("x"), true},
        {"adding", Value::boolean(false), false},
        {"directedit", Value::boolean(false), true},
        {"grindx", Value::number(1), false},
        {"areaindx", Value::number(1), false},
        {"maingrx", Value::number(1), false},
        {"mainpthsx", Value::number(1), false},
        {"drvletter", Value::str("c"), false},
        {"dbtype", Value::str("PT"), true},
        {"dbversion", Value::number(6), true},
        {"uom", Value::str("F"), false},
        {"res86", Value::boolean(true), true},
        {"batchno", Value::number(0), true},
        {"npubvar4", Value::number(0), false},
        {"ftext", Value::str(""), true},
        {"hybridg", Value::str(""), false},
        {"newerror", Value::boolean(true), true},
        {"statmesage", std::nullopt, false},
        // The plant in hand: its fields copied (memo included), the first six then emptied.
        {"plantno", Value::number(12), false},
        {"genus", Value::str("Acer" + std::string(26, ' ')), false},
        {"sspcode", Value::str("V"), false},
        {"agm", Value::boolean(true), false},
        {"plantnotes", Value::str("plant memo"), false},
        {"collector", Value::str(""), false},
        {"oddname", Value::str(""), false},
        {"heighttxt", Value::str(""), false},
        {"coauflag", Value::str(""), true},
        {"mplantno", Value::number(0), true},
        // The configuration row: memo fields declared but left false.
        {"uomsystem", Value::str("M"), false},
        {"confnotes", Value::boolean(false), false},
        {"logpots", Value::boolean(true), false},
        {"picdupwarn", Value::boolean(false), false},
        {"pictaker", Value::str("Margaret" + std::string(22, ' ')), false},
    };
    check(s, table, false);
    EXPECT_EQ(s.vars.array("fils").cols, 2);
    EXPECT_EQ(s.vars.array("gso").cols, 2);

    s.vars.declare("grx");  // released although setpubvars does not declare it
    HM004P01::relpubvars(s);
    check(s, table, true);
    EXPECT_FALSE(s.vars.exists("grx"));
    EXPECT_TRUE(s.vars.exists("fipath"));
    EXPECT_EQ(s.vars.text("linesep"), "\r\r");
}

TEST_F(PubVars, OlderConfigurationGetsThePotDefaults) {
    prepare(Structure::newest().without(Newer::ConfigPots));
    HM004P01::setpubvars(s);
    EXPECT_FALSE(s.vars.logical("logpots"));
    EXPECT_TRUE(s.vars.logical("picdupwarn"));
    for (const char* n : {"pictaker", "sebit1", "sebit2", "strtfolder"}) EXPECT_EQ(s.vars.text(n), "") << n;
    // The table is open but lacks these fields, and the six variables outlive the release. In the
    // lifecycle test, where the row has LOGPOTS, PICDUPWARN and PICTAKER, those three go.
    HM004P01::relpubvars(s);
    for (const char* n : {"logpots", "picdupwarn", "pictaker", "sebit1", "sebit2", "strtfolder"})
        EXPECT_TRUE(s.vars.exists(n)) << n;
}

TEST_F(PubVars, ClosedTablesKeepTheirFieldVariables) {
    prepare();
    HM004P01::setpubvars(s);
    // Closed only after setpubvars, which needs both tables open. The release then leaves the
    // plant variables in place while those of the still open grconfig go.
    s.data.close("plants");
    HM004P01::relpubvars(s);
    for (const char* n : {"plantno", "genus", "collector", "plantnotes"}) EXPECT_TRUE(s.vars.exists(n)) << n;
    EXPECT_FALSE(s.vars.exists("uomsystem"));  // grconfig was open
}

TEST_F(PubVars, SetpubvarsNeedsBothTables) {
    plantdata::createTable(h.data, plantdata::tableDef("plants"));
    s.data.use(h.data, "plants");
    try {
        HM004P01::setpubvars(s);
        // Reached only when setpubvars does not throw; FAIL then ends the test.
        FAIL();
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), xb::err::AliasNotFound);
    }
    // A successful call declares adding, so its absence shows that the failed call stopped before
    // that point.
    EXPECT_FALSE(s.vars.exists("adding"));
}

TEST_F(PubVars, GardenerList) {
    plantdata::createTable(h.data, plantdata::tableDef("gardener"));
    xb::WorkArea& g = s.data.use(h.data, "gardener");
    // Stored out of name order; the list follows the name tag.
    g.append({{"GRNO", Value::number(30)}, {"FIRSTNAME", Value::str("Carla")}, {"PROFILECD", Value::str("B")},
              {"ADDR3", Value::str("  Kingsmead ")}, {"SYSITEM", Value::boolean(true)}});
    g.append({{"GRNO", Value::number(10)}, {"FIRSTNAME", Value::str("Alice")}, {"SURNAME", Value::str("Moss")},
              {"PROFILECD", Value::str("G")}, {"MAINGR", Value::boolean(true)}, {"ADDR4", Value::str("Westshire")}});
    g.append({{"GRNO", Value::number(20)}, {"FIRSTNAME", Value::str("Bruno")}, {"PROFILECD", Value::str("P")}});
    // setpubvars is not run here, so the test supplies the marker that fillgr puts in the number
    // column of an empty list.
    s.vars.declare("initno", Value::number(99999999999.0));
    s.vars.declare("gr");
    s.vars.declare("maingrx");
    // Bruno, with profile P, is left out, so three records give two rows. Alice has MAINGR set and
    // sorts first, and both the result and maingrx are 1.
    EXPECT_EQ(HM004P01::fillgr(s), 1);
    auto& gr = s.vars.array("gr");
    ASSERT_EQ(gr.rows, 2);
    EXPECT_EQ(gr.at(1, 1).text, "Alice Moss, Westshire");
    EXPECT_EQ(gr.at(1, 2).num, 10);
    // Carla has no surname and a padded ADDR3: the blanks are trimmed and no gap is left before
    // the comma. Alice's place comes from ADDR4 instead.
    EXPECT_EQ(gr.at(2, 1).text, "Carla, Kingsmead");
    EXPECT_EQ(gr.at(2, 2).num, 30);
    EXPECT_TRUE(gr.at(2, 3).asBool());
    EXPECT_EQ(s.vars.number("maingrx"), 1);

    // Nobody qualifies: one row, empty text and the marker.
    g.goTop();
    for (; !g.eof(); g.skip()) g.replace("profilecd", Value::str("P"));
    HM004P01::fillgr(s);
    ASSERT_EQ(s.vars.array("gr").rows, 1);
    EXPECT_EQ(s.vars.array("gr").at(1, 1).text, "");
    EXPECT_EQ(s.vars.array("gr").at(1, 2), s.vars.get("initno"));
}

TEST_F(PubVars, GardenAreaList) {
    plantdata::createTable(h.data, plantdata::tableDef("gnareas"));
    xb::WorkArea& a = s.data.use(h.data, "gnareas");
    auto area = [&](int grno, int cd, const char* de, int seq, bool sect) {
        a.append({{"GRNO", Value::number(grno)}, {"GNAREACD", Value::number(cd)}, {"AREADESC", Value::str(de)},
                  {"SEQ", Value::number(seq)}, {"SECTIONER", Value::boolean(sect)}});
    };
    area(1, 4, "Pond", 999, false);  // added lately, two with the same seq keep their record order
    area(1, 1, "Back garden", 10, true);
    area(1, 2, "Border", 20, false);
    // This has the lowest SEQ of all, so if gardener 11 slipped into gardener 1's list it would
    // come first and make six rows instead of five.
    area(11, 1, "Other gardener", 5, false);
    area(1, 5, "New bed", 999, false);
    area(1, 3, "Woodland", 30, false);
    s.vars.declare("initno", Value::number(99999999999.0));
    s.vars.declare("initchar", Value::str(std::string(14, 'x')));
    s.vars.declare("area");
    s.vars.declare("npubvar1");
    s.vars.declareArray("gr", 3, 3);
    // Column 2 of gr holds the gardener number. The second argument of fillarea is a row of gr,
    // not that number: row 3 selects gardener 11.
    s.vars.array("gr").at(1, 2) = Value::number(1);
    s.vars.array("gr").at(2, 2) = Value::number(2);  // a gardener without areas
    s.vars.array("gr").at(3, 2) = Value::number(11);

    s.data.settings.exact = true;  // the lookup is a leading-part search all the same
    // Row 1 of the list is a heading and row 2 the first plain area, and the result is 2. The
    // later call for gardener 11, whose only area is plain, gives 1.
    EXPECT_EQ(HM004P01::fillarea(s, 1), 2);
    EXPECT_TRUE(s.data.settings.exact);
    auto& ar = s.vars.array("area");
    ASSERT_EQ(ar.rows, 5);
    const char* order[] = {"Back garden", "Border", "Woodland", "Pond", "New bed"};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(xb::rtrim(ar.at(r, 1).text), order[r - 1]) << r;
        // Column 5 carries the heading an area falls under, and the heading row itself carries its
        // own name.
        EXPECT_EQ(xb::rtrim(ar.at(r, 5).text), "Back garden") << r;
    }
    EXPECT_EQ(ar.at(2, 2).num, 2);
    EXPECT_TRUE(ar.at(1, 4).asBool());
    EXPECT_EQ(s.vars.number("npubvar1"), 2);

    // Before the first heading the heading column holds initchar.
    EXPECT_EQ(HM004P01::fillarea(s, 3), 1);
    EXPECT_EQ(s.vars.array("area").at(1, 5), s.vars.get("initchar"));

    // A gardener without areas and row 0 give the same single placeholder row, with initno in the
    // number column.
    for (int row : {2, 0}) {
        EXPECT_EQ(HM004P01::fillarea(s, row), 1);
        auto& none = s.vars.array("area");
        ASSERT_EQ(none.rows, 1);
        EXPECT_EQ(none.at(1, 1).text, "None");
        EXPECT_EQ(none.at(1, 2), s.vars.get("initno"));
        EXPECT_EQ(none.at(1, 3).num, 0);
        EXPECT_EQ(none.at(1, 5).text, "");
    }
    // A row that gr does not have is refused and changes nothing.
    EXPECT_THROW(HM004P01::fillarea(s, 4), xb::Error);
    // The one row is the placeholder left by the call with row 0.
    EXPECT_EQ(s.vars.array("area").rows, 1);
}
