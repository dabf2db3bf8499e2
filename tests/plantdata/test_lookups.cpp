// Genus and species lookups, the edit snapshot, adding a garden area, suppliers and newculture,
// over real table files in a temporary folder.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/text.h"
#include "pd_fixture.h"
#include "plantdata/lookups.h"
#include "plantdata/pubvars.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

using xb::Value;
namespace fs = std::filesystem;

namespace {

// Fixture for the tests below. GoogleTest builds a new one for each test, so variables and tables
// made in one test do not reach the next. The member s refers into h, so h has to be declared
// before it.
struct Lookups : ::testing::Test {
    pdtest::HostSession h;
    rt::Session& s = h.s;
    void SetUp() override {
        // Placeholder number that the lists give where there is no real code: the empty supplier
        // list is expected to hold 999999999 in its second column, and the empty area list is
        // built with it. It has to be declared before those calls.
        s.vars.declare("initno", Value::number(999999999));
        s.vars.declare("initchar", Value::str("x"));
    }
    // Creates the table file in the data folder and then opens it under its own name. It creates
    // on each call, so a test that comes back to a table already on disk has to open it with use
    // instead, as the edit snapshot test does.
    xb::WorkArea& table(const char* name, plantdata::Structure st = plantdata::Structure::newest()) {
        plantdata::createTable(h.data, plantdata::tableDef(name), st);
        return s.data.use(h.data, name);
    }
    // Species names come back from fillspcy at the full field width of 30, so expected names are
    // padded to match.
    static std::string pad(const char* t) { return rt::padr(t, 30); }
    // Turns one column of a host array into text so that a whole list can be compared at once.
    // Rows count from 1. Text is not trimmed, so padding left by the filler shows up in the
    // comparison.
    std::vector<std::string> column(const char* array, int col) {
        std::vector<std::string> out;
        auto& a = s.vars.array(array);
        for (int r = 1; r <= a.rows; ++r) {
            const Value& v = a.at(r, col);
            out.push_back(v.kind == xb::Kind::Number ? rt::numText(v.num) : v.kind == xb::Kind::Logical ? (v.logical ? "T" : "F") : v.text);
        }
        return out;
    }
};

TEST_F(Lookups, GetgendataSections) {
    // The separator is deliberately unlike the "\r\r" after each heading: the expected texts hold
    // it only between two sections, not before the first or after the last.
    const std::string sep = "\r\n----\r\n";
    s.vars.setText("linesep", sep);
    s.supportAddress = "https://support.example";
    // The four notes are given in the order in which their sections appear, and blank ones drop
    // out with their heading. Where withPests is false the table has no PESTDISEAS field, and the
    // pests section then carries the contact message even if the other notes are blank.
    struct Case {
        bool withPests;
        const char *notes, *culture, *propo, *pests;
        std::string text;
    } cases[] = {
        {true, "  Maples ", "", "", "", "GENUS NOTES\r\rMaples"},
        {true, "", "Sun", "Seed", "", "CULTIVATION NOTES\r\rSun" + sep + "PROPAGATION NOTES\r\rSeed"},
        {true, "A", "B", "C", "D",
         "GENUS NOTES\r\rA" + sep + "CULTIVATION NOTES\r\rB" + sep + "PROPAGATION NOTES\r\rC" + sep +
             "PEST & DISEASES NOTES\r\rD"},
        {true, "", "", "", "", ""},
        {false, "", "", "", "", "PEST & DISEASES NOTES\r\rP&D FIELD MISSING: Contact https://support.example"},
        {false, "A", "", "", "",
         "GENUS NOTES\r\rA" + sep + "PEST & DISEASES NOTES\r\rP&D FIELD MISSING: Contact https://support.example"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // Each case gets a folder of its own (g0, g1 and so on), because the structure of gendata
        // differs between cases and one file cannot serve both.
        const fs::path dir = h.data / ("g" + std::to_string(n++));
        fs::create_directories(dir);
        plantdata::Structure st = c.withPests ? plantdata::Structure::newest()
                                              : plantdata::Structure::newest().without(plantdata::Newer::PestNotes);
        plantdata::createTable(dir, plantdata::tableDef("gendata"), st);
        // From the second case on, gendata is still open on the previous folder. It is closed so
        // that the name can be used for the new file.
        if (s.data.used("gendata")) s.data.close("gendata");
        auto& g = s.data.use(dir, "gendata");
        xb::ValueMap row{{"GENUSCD", Value::number(7)}, {"FAMILYCD", Value::str("U  3")},
                         {"GENUSREM", Value::str(c.notes)}, {"CULTURE", Value::str(c.culture)},
                         {"PROPONOTES", Value::str(c.propo)}};
        // The field is put in the row only when the table has it.
        if (c.withPests) row["PESTDISEAS"] = Value::str(c.pests);
        g.append(row);
        s.vars.setNumber("genuscd", 7);
        // Cleared first, so that "U  3" afterwards can only have come from the genus record.
        s.vars.setText("familycd", "");
        EXPECT_EQ(HM004P01::getgendata(s), c.text);
        EXPECT_EQ(s.vars.text("genusdata"), c.text);
        EXPECT_EQ(s.vars.text("familycd"), "U  3");
        s.vars.setNumber("genuscd", 8);  // no such genus: empty, familycd untouched
        s.vars.setText("familycd", "keep");
        EXPECT_EQ(HM004P01::getgendata(s), "");
        EXPECT_EQ(s.vars.text("familycd"), "keep");
    }
}

TEST_F(Lookups, SpeciesListAndKnowledge) {
    auto& sp = table("specdata");
    auto add = [&](double g, double c, const char* name, const char* know) {
        sp.append({{"GENUSCD", Value::number(g)}, {"SPECIESCD", Value::number(c)}, {"SPECIES", Value::str(name)},
                   {"SPKNOWLEDG", Value::str(know)}});
    };
    // The row with a blank species name stands for the genus as a whole. The list shows it as
    // "N/A" in the first place, with its code 1.
    add(3, 1, "", "genus level");
    add(3, 5, "palmatum", "Japanese maple");
    add(3, 2, "campestre", "");
    add(4, 9, "other", "");
    add(3, 7, "Zz", "");
    s.vars.setNumber("genuscd", 3);
    HM004P01::fillspcy(s);
    // Names sort by character value, capitals before small letters, so "Zz" precedes "campestre".
    // Species 9 is left out because it belongs to genus 4.
    EXPECT_EQ(column("spcy", 1), (std::vector<std::string>{"N/A", pad("Zz"), pad("campestre"), pad("palmatum")}));
    EXPECT_EQ(column("spcy", 2), (std::vector<std::string>{"1", "7", "2", "5"}));
    // 7 is the highest species code within genus 3; the 9 of genus 4 does not count.
    EXPECT_EQ(s.vars.number("lspeciescd"), 7);
    // A genus without species still gives the "N/A" row with code 1, so the list is not empty, and
    // lspeciescd falls back to 1.
    s.vars.setNumber("genuscd", 99);
    HM004P01::fillspcy(s);
    EXPECT_EQ(column("spcy", 1), (std::vector<std::string>{"N/A"}));
    EXPECT_EQ(s.vars.number("lspeciescd"), 1);

    s.vars.setNumber("genuscd", 3);
    s.vars.setNumber("speciescd", 5);
    EXPECT_EQ(HM004P01::getspecdata(s), "Japanese maple");
    // Code 6 does not exist in genus 3. Both the result and spknowledg must become blank, or the
    // text of species 5 would stay behind.
    s.vars.setNumber("speciescd", 6);
    EXPECT_EQ(HM004P01::getspecdata(s), "");
    EXPECT_EQ(s.vars.text("spknowledg"), "");
}

TEST_F(Lookups, TestinAndTheEditSnapshot) {
    auto& g = table("gardens");
    g.append({{"GRNO", Value::number(2)}, {"GNAREACD", Value::number(10)}, {"PLANTNO", Value::number(55)},
              {"QTY", Value::number(3)}});
    // testin gets row numbers, not codes: row 1 of gr leads to gardener 2 and row 1 of area to
    // area 10, each through column 2.
    auto& gr = s.vars.declareArray("gr", 1, 3);
    gr.at(1, 2) = Value::number(2);
    auto& ar = s.vars.declareArray("area", 1, 5);
    ar.at(1, 2) = Value::number(10);
    // 77 belongs to no row, so it shows whether testin sets grno: a valid gardener row replaces it
    // with 2, while row 0 further down leaves it alone.
    s.vars.setNumber("grno", 77);
    HM004P01::testin(s, 1, 1, 55);
    EXPECT_TRUE(s.vars.logical("in1"));
    EXPECT_EQ(s.vars.number("qty"), 3);
    EXPECT_EQ(s.vars.number("grno"), 2);
    // Plant 5 is not in the area. The quantity must return to 0 instead of keeping the 3 of plant
    // 55.
    HM004P01::testin(s, 1, 1, 5);
    EXPECT_FALSE(s.vars.logical("in1"));
    EXPECT_EQ(s.vars.number("qty"), 0);
    s.vars.setNumber("grno", 77);
    HM004P01::testin(s, 0, 1, 55);
    EXPECT_FALSE(s.vars.logical("in1"));
    EXPECT_EQ(s.vars.number("grno"), 77);

    // Each edit value gets its own name plus four blanks as text, so the values differ from one
    // another and carry trailing blanks. height1 is then made a number to cover a numeric
    // comparison too.
    for (const auto& n : HM004P01::editValueNames()) s.vars.set(n, Value::str(n + "    "));
    s.vars.setNumber("height1", 300);
    HM004P01::fillmvs(s);
    EXPECT_EQ(s.vars.number("speciesdx"), 21);
    // fillmvs fills mvs; the test itself keeps the copy in mvs1 as the state before editing.
    // valmvs then sets errors when a current value differs from that copy.
    s.vars.declareArray("mvs1", 21) = s.vars.array("mvs");
    HM004P01::valmvs(s);
    EXPECT_FALSE(s.vars.logical("errors"));
    // "genu" is only the beginning of the saved value and "colour    x" extends it, so a
    // comparison that stops at the shorter text would miss them. The height differs by 1.
    struct Change { const char* name; Value v; } changes[] = {
        {"genus", Value::str("genu")}, {"speciescd", Value::str("x")}, {"height1", Value::number(301)},
        {"colour", Value::str("colour    x")},
    };
    for (const auto& c : changes) {
        // The old value is put back after each check, so that one change at a time is what sets
        // errors.
        const Value was = s.vars.get(c.name);
        s.vars.set(c.name, c.v);
        HM004P01::valmvs(s);
        EXPECT_TRUE(s.vars.logical("errors")) << c.name;
        s.vars.set(c.name, was);
    }
    s.vars.setText("genus", "genus");  // trailing blanks only: no change
    HM004P01::valmvs(s);
    EXPECT_FALSE(s.vars.logical("errors"));
}

// The plant tables the suite makes have no fields fragrant, cutflower and dwarf, so a screen that
// takes the edit values from the record has no such variables: those flags are then not set. A
// variable of the same name still counts; any other missing value is the caller's error 12.
TEST_F(Lookups, EditSnapshotFlagsThePlantTableLacks) {
    const std::set<std::string> lacking = {"fragrant", "cutflower", "dwarf"};
    // The cases rest on these fields being absent. If the table definition gains one of them, the
    // test stops here and not with a puzzling flag later.
    for (const char* f : {"fragrant", "cutflower", "dwarf"}) ASSERT_EQ(plantdata::tableDef("plants").field(f), nullptr);
    const auto& names = HM004P01::editValueNames();
    struct Case {
        const char* what;
        bool plantsOpen;
        const char* flagVariable;  // declared true; null for none
        const char* released;      // another value taken away; null for none
        std::string flags;         // fragrant, cutflower, dwarf as stored in mvs; "" for error 12
    } cases[] = {
        {"plants open", true, nullptr, nullptr, "FFF"},
        {"plants not open", false, nullptr, nullptr, "FFF"},
        {"a variable of the name", true, "dwarf", nullptr, "FFT"},
        {"another value missing", true, nullptr, "colour", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The session lives through all the cases. The first creates plants, the second closes it,
        // the third finds the file on disk and only reopens it, and the fourth finds it still
        // open.
        if (c.plantsOpen && !s.data.used("plants")) {
            if (xb::DbfTable::findFile(h.data, "plants", "dbf").empty())
                table("plants");
            else
                s.data.use(h.data, "plants");
        }
        if (!c.plantsOpen && s.data.used("plants")) s.data.close("plants");
        // Resets what the case before left behind: the ordinary values are set again and the three
        // flags released. Otherwise the dwarf variable of the third case would still exist in the
        // fourth.
        for (const auto& n : names)
            if (!lacking.count(n)) s.vars.set(n, Value::str(n));
        for (const auto& n : lacking)
            if (s.vars.exists(n)) s.vars.release(n);
        if (c.flagVariable) s.vars.set(c.flagVariable, Value::boolean(true));
        if (c.released) s.vars.release(c.released);
        if (c.flags.empty()) {
            try {
                HM004P01::fillmvs(s);
                ADD_FAILURE() << "no error";
            } catch (const xb::Error& e) {
                EXPECT_EQ(e.number(), 12);
            }
            continue;
        }
        HM004P01::fillmvs(s);
        std::string flags;
        // Elements 7, 8 and 16 of mvs hold fragrant, cutflower and dwarf, in the order of the
        // expected string: with only dwarf declared the result is "FFT".
        for (int i : {7, 8, 16}) flags += s.vars.array("mvs").at(i).asBool() ? "T" : "F";
        EXPECT_EQ(flags, c.flags);
        // Flags without a variable must compare equal to their own snapshot, while a real change,
        // here of genus, must still be noticed.
        s.vars.declareArray("mvs1", 21) = s.vars.array("mvs");
        HM004P01::valmvs(s);
        EXPECT_FALSE(s.vars.logical("errors"));
        s.vars.setText("genus", "another");
        HM004P01::valmvs(s);
        EXPECT_TRUE(s.vars.logical("errors"));
    }
}

TEST_F(Lookups, AddandsetseqRenumbers) {
    // The new area takes the place of the chosen one and the sequence is renumbered from 1 without
    // gaps. With 1, 5, 10, 20 and the third chosen, the first two become 1 and 2, the new area
    // gets 3, and the others 4 and 5. With the last one or none chosen, the new area goes to the
    // end.
    struct Case {
        const char* what;
        std::vector<int> seqs;  // existing areas 1..n with these seq values, in area order
        int chosen;             // areaindx
        std::vector<int> after;
        int added;
    } cases[] = {
        {"1-2-3-4, third chosen", {1, 2, 3, 4}, 3, {1, 2, 4, 5}, 3},
        {"1-5-10-20, third chosen", {1, 5, 10, 20}, 3, {1, 2, 4, 5}, 3},
        {"last chosen", {1, 2, 3, 4}, 4, {1, 2, 3, 4}, 5},
        {"none chosen", {1, 2, 3}, 0, {1, 2, 3}, 4},
        {"no areas", {}, 0, {}, 1},
        {"duplicate numbers", {1, 2, 2, 3}, 3, {1, 2, 4, 5}, 3},
        {"an area at 999 already", {1, 2, 999}, 2, {1, 3, 4}, 2},
        {"first chosen", {4, 8}, 1, {2, 3}, 1},
    };
    auto& gn = table("gnareas");
    int grno = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one gnareas table. A gardener number of its own keeps each case's areas
        // apart from the rows added before.
        ++grno;
        std::vector<uint32_t> recs;
        // The array has at least one row even without areas; that row then holds the placeholder
        // initno as its area code.
        rt::VarArray area(std::max<size_t>(1, c.seqs.size()), 5);
        if (c.seqs.empty()) area.at(1, 2) = s.vars.get("initno");
        for (size_t i = 0; i < c.seqs.size(); ++i) {
            gn.append({{"GRNO", Value::number(grno)}, {"GNAREACD", Value::number(static_cast<double>(i + 1))},
                       {"SEQ", Value::number(c.seqs[i])}});
            // Record numbers are kept because the call moves the table's position; the checks
            // afterwards go straight to these rows in the order they were added.
            recs.push_back(gn.recno());
            area.at(static_cast<int>(i) + 1, 2) = Value::number(static_cast<double>(i + 1));
            area.at(static_cast<int>(i) + 1, 3) = Value::number(c.seqs[i]);
        }
        s.vars.declareArray("area", area.rows, 5) = area;
        s.vars.setNumber("areaindx", c.chosen);
        s.vars.setNumber("grno", grno);
        s.vars.setNumber("gnareacd", 50);
        s.vars.setText("areadesc", "New bed");
        EXPECT_EQ(HM004P01::addandsetseq(s, false, "notes"), c.added);
        // Relies on addandsetseq leaving the table on the row it added. It has to be read before
        // the loop below moves away.
        const uint32_t added = gn.recno();
        for (size_t i = 0; i < recs.size(); ++i) {
            gn.go(recs[i]);
            EXPECT_EQ(gn.num("seq"), c.after[i]) << "area " << i + 1;
        }
        gn.go(added);
        EXPECT_EQ(gn.num("seq"), c.added);
        EXPECT_EQ(xb::rtrim(gn.str("areadesc")), "New bed");
        EXPECT_EQ(gn.str("areanotes"), "notes");
    }
    EXPECT_EQ(h.dialogs->messages.size(), 0u);
    // A description the code page lacks: refused, nothing written.
    const uint32_t count = gn.recordCount();
    s.vars.setText("areadesc", "Łąka");
    EXPECT_THROW(HM004P01::addandsetseq(s, false, ""), xb::Error);
    EXPECT_EQ(gn.recordCount(), count);
    EXPECT_EQ(pdtest::xbtoolCheck(h.data / "gnareas.dbf").status, 0);
}

TEST_F(Lookups, SupplierLists) {
    auto& g = table("gardener");
    HM004P01::fillsupp04(s);
    // Without gardeners the list still has one row: a blank name with the placeholder number.
    EXPECT_EQ(column("supp", 1), (std::vector<std::string>{""}));
    EXPECT_EQ(column("supp", 2), (std::vector<std::string>{"999999999"}));
    auto person = [&](double no, const char* first, const char* sur, const char* prof, const char* web) {
        g.append({{"GRNO", Value::number(no)}, {"FIRSTNAME", Value::str(first)}, {"SURNAME", Value::str(sur)},
                  {"PROFILECD", Value::str(prof)}, {"WEBADDR", Value::str(web)}, {"SYSITEM", Value::boolean(no == 3)}});
    };
    person(1, "Zeno", "", "P", "https://zeno.example");
    person(2, "Anna", "Gardener", "G", "");
    person(3, "Bea", "", "B", "");
    HM004P01::fillsupp04(s);
    // Profiles B and P are listed and G is not, so Anna is missing. Column 3 is the SYSITEM flag,
    // set for number 3 only, and column 4 tells whether there is a web address.
    EXPECT_EQ(column("supp", 1), (std::vector<std::string>{"Bea", "Zeno"}));
    EXPECT_EQ(column("supp", 2), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(column("supp", 3), (std::vector<std::string>{"T", "F"}));
    EXPECT_EQ(column("supp", 4), (std::vector<std::string>{"F", "T"}));

    auto& t = table("supplier");
    HM004P01::fillsupp(s);
    EXPECT_EQ(column("supp", 1), (std::vector<std::string>{"No suppliers defined"}));
    t.append({{"SUPPNO", Value::number(4)}, {"SUPPNAME", Value::str("Tree Nursery ")}, {"TOWN", Value::str("Ely")},
              {"COUNTRY", Value::str("UK")}, {"SUPPCD", Value::str("TN")}, {"WEBSITE", Value::str("")}});
    t.append({{"SUPPNO", Value::number(2)}, {"SUPPNAME", Value::str("alpine seeds")}, {"TOWN", Value::str("Chur")},
              {"COUNTRY", Value::str("CH")}, {"SUPPCD", Value::str("AS")}, {"WEBSITE", Value::str("https://a.example")}});
    HM004P01::fillsupp(s);
    // The row added second comes first, as both its name without regard to case and its lower
    // number would have it. The blank after "Tree Nursery" is trimmed before the comma.
    EXPECT_EQ(column("supp", 1), (std::vector<std::string>{"alpine seeds, Chur, CH", "Tree Nursery, Ely, UK"}));
    EXPECT_EQ(column("supp", 2), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(column("supp", 3), (std::vector<std::string>{"AS  ", "TN  "}));
    EXPECT_EQ(column("supp", 4), (std::vector<std::string>{"T", "F"}));
}

TEST_F(Lookups, NewcultureKeepsTheClassificationRules) {
    plantdata::createTable(h.data, plantdata::tableDef("cultures"));
    // The file cultures is opened under the alias pcultures, the name by which newculture has to
    // find it.
    auto& pc = s.data.use(h.data, "cultures", "pcultures");
    EXPECT_THROW(HM004P01::newculture(s, "Pruning"), xb::Error);  // no procesinfo: nothing written
    EXPECT_EQ(pc.recordCount(), 0u);
    xb::DbfTable::create(h.data / "procesinfo.dbf", {{"procesmsg", 'C', 80, 0}, {"gorb", 'C', 1, 0}}, {});
    auto& log = s.data.use(h.data, "procesinfo");

    // Takes the codes A to Z, so the next free code is the small letter a.
    for (char c = 'A'; c <= 'Z'; ++c)
        pc.append({{"CULTURECD", Value::str(std::string(1, c))}, {"CULTUREDE", Value::str(std::string("Task ") + c)}});
    EXPECT_TRUE(HM004P01::newculture(s, "  Pruning  "));
    EXPECT_EQ(pc.str("culturecd"), "a");
    EXPECT_EQ(xb::rtrim(pc.str("culturede")), "Pruning");
    EXPECT_EQ(xb::rtrim(pc.str("culturedea")), "Pruning");
    EXPECT_EQ(log.recordCount(), 1u);
    log.go(1);
    EXPECT_EQ(xb::rtrim(log.str("procesmsg")), "New CULTURES record created => Pruning");
    EXPECT_EQ(log.str("gorb"), "G");
    EXPECT_FALSE(HM004P01::newculture(s, "PRUNING"));  // the description exists ignoring case
    EXPECT_FALSE(HM004P01::newculture(s, "task b"));
    // Uses up the remaining 25 codes, b to z. With the 26 capitals and the a of Pruning that makes
    // 52, each a single character in which case matters.
    for (char c = 'b'; c <= 'z'; ++c) EXPECT_TRUE(HM004P01::newculture(s, std::string("Small ") + c));
    // Comparing the bytes of the file also catches a changed header, which a record count would
    // not show.
    const auto before = pdtest::readBytes(h.data / "cultures.dbf");
    EXPECT_FALSE(HM004P01::newculture(s, "One too many"));  // all 52 taken
    EXPECT_EQ(pdtest::readBytes(h.data / "cultures.dbf"), before);
    // One line for Pruning and 25 for the small letters; the refused calls left none.
    EXPECT_EQ(log.recordCount(), 26u);
}

}  // namespace
