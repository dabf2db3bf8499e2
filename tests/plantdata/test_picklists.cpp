// The plant and picture pick lists over a small real data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "pd_fixture.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "plantdata/lookups.h"
#include "plantdata/picklists.h"
#include "xbase/workarea.h"

using xb::Value;

namespace {

// Builds a fresh plant database for each test and checks the pick lists that the fill functions
// make from it. SetUp creates and opens the tables and declares the session variables those
// functions read; the small helpers then append plants, garden rows and specimens. A fill call
// leaves its list in a session array such as plts or pics, and rows turns that array into text
// lines for comparison. Some calls also report through hasdivs, npubvar1 and npubvar2, so tests
// set these beforehand to see whether a call wrote to them. The last test does without the
// fixture, because it needs a database for each code page.
struct PickLists : ::testing::Test {
    pdtest::HostSession h;
    // Refers into h, so h must stay declared above it: members are initialised in the order of
    // their declaration.
    rt::Session& s = h.s;
    // Fills the number columns of placeholder rows, and the third column of the heading rows in
    // the specimen list.
    const double initno = 999999999;

    void SetUp() override {
        // The table files must exist before the loop below can open them.
        plantdata::createDatabase(h.data);
        for (const char* t : {"plants", "gendata", "specdata", "genstru", "ssptypes", "plantpic", "gardens",
                              "specimen", "batches", "gardpics", "picheads", "photoset"})
            s.data.use(h.data, t);
        s.vars.declare("initno", Value::number(initno));
        s.vars.declare("initchar", Value::str("x"));
        s.vars.setLogical("hasdivs", true);
        s.vars.setNumber("npubvar1", -1);
        s.vars.setNumber("npubvar2", -1);
        // The fill functions are given row numbers in gr and area, not the codes themselves, which
        // stand in column 2. Row 2 of area, for example, means area code 20.
        auto& gr = s.vars.declareArray("gr", 2, 3);
        gr.at(1, 2) = Value::number(1);
        gr.at(2, 2) = Value::number(2);
        auto& ar = s.vars.declareArray("area", 2, 5);
        ar.at(1, 2) = Value::number(10);
        ar.at(2, 2) = Value::number(20);
    }
    // Number of the last plant added. GoogleTest makes a new fixture object for each test, so the
    // first plant of every test is number 1.
    int plantno = 0;
    // Appends a plant and returns its number, which the tests use to link garden rows, specimens
    // and pictures to it. The argument extra becomes the common name.
    int plant(const char* genus, double genuscd, const char* species, const char* cultivar, const char* extra = "",
              const char* colour = "", const char* group = "", const char* collector = "", const char* sspcode = "",
              const char* subspecies = "", double speciescd = 2) {
        s.data.area("plants").append({{"PLANTNO", Value::number(++plantno)}, {"GENUSCD", Value::number(genuscd)},
                                      {"SPECIESCD", Value::number(speciescd)}, {"GENUS", Value::str(genus)},
                                      {"SPECIES", Value::str(species)}, {"CULTIVAR", Value::str(cultivar)},
                                      {"COLOUR", Value::str(colour)}, {"GROUP", Value::str(group)},
                                      {"COLLECTOR", Value::str(collector)}, {"SSPCODE", Value::str(sspcode)},
                                      {"SUBSPECIES", Value::str(subspecies)}, {"COMNAME", Value::str(extra)}});
        return plantno;
    }
    // Puts a plant in a garden area. Unlike the fill functions, this takes the codes stored in the
    // tables, so area 10 here is row 1 of the array.
    void gardens(double gr, double area, double pno) {
        s.data.area("gardens").append({{"GRNO", Value::number(gr)}, {"GNAREACD", Value::number(area)},
                                       {"PLANTNO", Value::number(pno)}, {"QTY", Value::number(1)}});
    }
    // A price is given as an amount for a quantity: cost 10 with costqty 2 means 5 for each one. A
    // batchno of 0 leaves the specimen without a batch.
    void specimen(double pno, double no, double gr, double area, const char* gardref, const char* desc, double qty,
                  double cost, double costqty, double sell, double sellqty, double batchno = 0, const char* batchref = "") {
        s.data.area("specimen").append({{"PLANTNO", Value::number(pno)}, {"SPECIMENNO", Value::number(no)},
                                        {"GRNO", Value::number(gr)}, {"GNAREACD", Value::number(area)},
                                        {"GARDREF", Value::str(gardref)}, {"SPECIMENDE", Value::str(desc)},
                                        {"SMNSQTY", Value::number(qty)}, {"COST", Value::number(cost)},
                                        {"COSTQTY", Value::number(costqty)}, {"SELLPRICE", Value::number(sell)},
                                        {"SELLQTY", Value::number(sellqty)}, {"BATCHNO", Value::number(batchno)},
                                        {"BATCHREF", Value::str(batchref)}});
    }
    // "text|col2|col3" per row.
    std::vector<std::string> rows(const char* array = "plts") {
        std::vector<std::string> out;
        auto& a = s.vars.array(array);
        // Session arrays count rows and columns from 1.
        for (int r = 1; r <= a.rows; ++r) {
            std::string line;
            for (int c = 1; c <= a.cols; ++c) {
                const Value& v = a.at(r, c);
                // Numbers are formatted through numText; a value of another kind contributes its
                // text member.
                line += (c > 1 ? "|" : "") + (v.kind == xb::Kind::Number ? rt::numText(v.num) : v.text);
            }
            out.push_back(line);
        }
        return out;
    }
};

// T1: a garden area with cost and sell values.
TEST_F(PickLists, SpecimensOfAGardenArea) {
    const int a = plant("Acer", 1, "palmatum", "Osakazuki");
    const int b = plant("Betula", 2, "pendula", "");
    s.data.area("batches").append({{"BATCHNO", Value::number(4)}, {"BATCHREF", Value::str("B-2024")}});
    // Betula goes in before Acer, yet the list must start with Acer, so the garden rows' own order
    // does not show through.
    gardens(1, 10, b);
    gardens(1, 10, a);
    gardens(1, 10, 999);  // a plant that does not exist
    // The same plant also stands in area 20 and has a specimen there. Neither may appear in the
    // list for area 10, nor may that specimen's price enter the total.
    gardens(1, 20, a);
    // Its value is 3 * 10 / 2 = 15.00 at cost and 3 * 20 / 1 = 60.00 at selling price. The list
    // shows B-2024, found in batches through number 4, and not the specimen's own reference OWN.
    // The description is cut to 15 characters.
    specimen(a, 1, 1, 10, "GR-7", "By the gate in full sun", 3, 10, 2, 20, 1, 4, "OWN");
    specimen(a, 2, 1, 20, "GR-8", "Elsewhere", 1, 5, 1, 5, 1);
    // A costqty of 0 gives a value of 0.00 instead of a division by zero. At selling price 1 * 2.5
    // / 4 = 0.625 is shown as 0.63, and the total expected is 60.63, not 60.625. With no batch
    // reference of its own, this specimen sorts ahead of the one marked OWN.
    specimen(a, 3, 1, 10, "GR-1", "Pot", 1, 9.99, 0, 2.5, 4);
    struct Case {
        const char* costorsell;
        double total;
        std::vector<std::string> plts;
    } cases[] = {
        {"C", 15,
         {"Acer palmatum 'Osakazuki'|1|999999999",
          "                      SM: GR-1         Pot             Qty= 1 Tot.Cost= 0.00|1|3",
          "   Btch: B-2024       SM: GR-7         By the gate in  Qty= 3 Tot.Cost= 15.00|1|1",
          "Betula pendula|2|999999999", "   No specimens defined|2|999999999"}},
        {"", 60.63,
         {"Acer palmatum 'Osakazuki'|1|999999999",
          "                      SM: GR-1         Pot             Qty= 1 Tot.Sell= 0.63|1|3",
          "   Btch: B-2024       SM: GR-7         By the gate in  Qty= 3 Tot.Sell= 60.00|1|1",
          "Betula pendula|2|999999999", "   No specimens defined|2|999999999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.costorsell);
        // C asks for cost values; the empty text gives selling values.
        s.vars.setText("costorsell", c.costorsell);
        HM004P01::fillpltsSP(s, 1, 1);
        // Specimen rows follow their heading by own batch reference and garden reference.
        EXPECT_EQ(rows(), c.plts);
        EXPECT_NEAR(s.vars.number("npubvar1"), c.total, 1e-9);
        EXPECT_EQ(s.vars.number("npubvar2"), 3);
        EXPECT_FALSE(s.vars.logical("hasdivs"));
    }
    // Row 0: only the placeholder; the results keep their values.
    s.vars.setNumber("npubvar1", 7);
    s.vars.setLogical("hasdivs", true);
    HM004P01::fillpltsSP(s, 1, 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"None|999999999|999999999"}));
    EXPECT_EQ(s.vars.number("npubvar1"), 7);
    EXPECT_TRUE(s.vars.logical("hasdivs"));
    // The placeholder row of fillplts2 has 0 in its third column, where fillpltsSP puts initno.
    HM004P01::fillplts2(s, 0, 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"None|999999999|0"}));
    EXPECT_TRUE(s.vars.logical("hasdivs"));
    // A row beyond its array chooses nothing either: gardener 0's area 0 is not listed.
    gardens(0, 0, a);
    // Together with the garden row above, this gives gardener 0 and area 0 something to list. If a
    // row beyond the array were read as code 0, these rows would turn up in place of the
    // placeholder.
    specimen(a, 4, 0, 0, "GR-0", "Nowhere", 1, 1, 1, 1, 1);
    // Both arrays have two rows, so the first pair goes beyond gr and the second beyond area.
    for (const auto& [g, ar] : {std::pair{3, 1}, std::pair{1, 3}}) {
        HM004P01::fillpltsSP(s, g, ar);
        EXPECT_EQ(rows(), (std::vector<std::string>{"None|999999999|999999999"})) << g << "," << ar;
        EXPECT_EQ(s.vars.number("npubvar1"), 7);
        HM004P01::fillplts2(s, g, ar);
        EXPECT_EQ(rows(), (std::vector<std::string>{"None|999999999|0"})) << g << "," << ar;
        EXPECT_TRUE(s.vars.logical("hasdivs"));
    }

    // The plain garden-area list: no phantom row for the missing plant.
    s.data.area("plantpic").append({{"PICNO", Value::number(1)}, {"PLANTNO", Value::number(b)}});
    // Plant 999 has a garden row but no plants row and is left out. Only Betula has a plantpic
    // row, hence its note about photos.
    HM004P01::fillplts2(s, 1, 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Acer palmatum 'Osakazuki'|1|0", "Betula pendula(Has Photos)|2|0"}));
    EXPECT_FALSE(s.vars.logical("hasdivs"));
}

// An older data folder whose specimen index lacks the tag grxacd: the same list, from an order
// built in memory, and the index file as it was.
TEST_F(PickLists, SpecimensOfAnAreaWithoutTheAreaTag) {
    // The table is closed before its files are removed and created again without the tag; the work
    // area is then opened on the new files.
    s.data.close("specimen");
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) std::filesystem::remove(h.data / (std::string("specimen") + ext));
    plantdata::TableDef older = plantdata::tableDef("specimen");
    std::erase_if(older.tags, [](const plantdata::TagDef& t) { return xb::iequalsAscii(t.name, "grxacd"); });
    plantdata::createTable(h.data, older);
    s.data.use(h.data, "specimen");
    const int a = plant("Acer", 1, "palmatum", "Osakazuki");
    gardens(1, 10, a);
    specimen(a, 1, 1, 10, "GR-7", "By the gate in full sun", 3, 10, 2, 20, 1);
    specimen(a, 2, 1, 20, "GR-8", "Elsewhere", 1, 5, 1, 5, 1);
    specimen(a, 3, 1, 10, "GR-1", "Pot", 1, 9.99, 0, 2.5, 4);
    // Taken after the last append, since adding rows changes the index file too. From here on only
    // the list is built, which must leave these bytes as they are.
    const std::string index = pdtest::readBytes(h.data / "specimen.cdx");
    s.vars.setText("costorsell", "C");
    // The second call shows that the list can be built again after the first one has made and used
    // its own order.
    for (int call = 0; call < 2; ++call) {
        HM004P01::fillpltsSP(s, 1, 1);
        EXPECT_EQ(rows(), (std::vector<std::string>{
                              "Acer palmatum 'Osakazuki'|1|999999999",
                              "                      SM: GR-1         Pot             Qty= 1 Tot.Cost= 0.00|1|3",
                              "                      SM: GR-7         By the gate in  Qty= 3 Tot.Cost= 15.00|1|1"}));
    }
    // Closing first means that anything written at close would also show up in the comparison.
    s.data.close("specimen");
    EXPECT_EQ(pdtest::readBytes(h.data / "specimen.cdx"), index);
    EXPECT_EQ(pdtest::xbtoolCheck(h.data / "specimen.dbf").status, 0);
}

// T1 edge: a value wider than nine characters is shown whole.
TEST_F(PickLists, LargeNumbersAreNotMistakenOrCut) {
    const int a = plant("Acer", 1, "rubrum", "");
    gardens(2, 20, a);
    // 9999 * 99999.99 = 999899900.01, which is twelve characters wide.
    specimen(a, 1, 2, 20, "R-1", "Tree", 9999, 99999.99, 1, 0, 0);
    s.vars.setText("costorsell", "C");
    HM004P01::fillpltsSP(s, 2, 2);
    auto got = rows();
    // An assertion that stops the test, because got[1] is read next and a shorter list has no such
    // element.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[1].find("Qty= 9999 Tot.Cost= 999899900.01|1|1"), std::string::npos) << got[1];
}

// T2: genera that begin alike, collectors, divisions.
TEST_F(PickLists, PlantsOfAGenusByName) {
    // Aceriphyllum begins with the letters of Acer, so the search text decides whether it is
    // listed: plain "Acer" matches both genera, but padded with blanks it matches Acer alone.
    plant("Aceriphyllum", 2, "rossii", "");
    // Collector B is added before Collector A, and the plants are otherwise alike, so the
    // collector must decide their order in the list.
    plant("Acer", 1, "palmatum", "", "", "red", "SHRUB", "Collector B");
    plant("Acer", 1, "palmatum", "", "", "red", "SHRUB", "Collector A");
    plant("Acer", 1, "campestre", "");
    plant("Betula", 3, "nana", "");
    s.data.area("genstru").append({{"GENUSCD", Value::number(2)}, {"SONCD", Value::number(1)},
                                   {"DIVDESC", Value::str("Section")}});
    // Starts at 5, so the 0 found after the call must have been written by it.
    s.vars.declare("qty", Value::number(5));
    HM004P01::fillplts(s, "Acer");
    EXPECT_EQ(s.vars.number("qty"), 0) << "left holding the last row's quantity";
    EXPECT_EQ(rows(), (std::vector<std::string>{"Acer campestre|4|0", "Acer palmatum Collector A (red) [SHRUB]|3|0",
                                                "Acer palmatum Collector B (red) [SHRUB]|2|0", "Aceriphyllum rossii|1|0"}));
    EXPECT_TRUE(s.vars.logical("hasdivs"));  // Aceriphyllum has divisions, though Acer does not
    // The search ignores case, and the trailing blanks count as part of the name. Aceriphyllum
    // drops out, leaving the three Acer rows, and hasdivs turns false with it.
    HM004P01::fillplts(s, rt::padr("acer", 30));
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_FALSE(s.vars.logical("hasdivs"));
    // Leading blanks are ignored.
    HM004P01::fillplts(s, "  Betula");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Betula nana|5|0"}));
    for (const char* none : {"Zelkova", "Łąka"}) {
        // Set to true before each search because a search that finds nothing must clear it, unlike
        // fillplts2, which leaves it alone when no area is chosen.
        s.vars.setLogical("hasdivs", true);
        HM004P01::fillplts(s, none);
        EXPECT_EQ(rows(), (std::vector<std::string>{"None|999999999|0"})) << none;
        EXPECT_FALSE(s.vars.logical("hasdivs"));
    }
}

// T3: the row formats of the cultivar and common-name lists.
TEST_F(PickLists, CultivarAndCommonNameRows) {
    s.data.area("ssptypes").append({{"SSPCODE", Value::str("T")}, {"SSPTYPE", Value::str("trade")}});
    const int bg = plant("Acer", 1, "palmatum", "Bloodgood", "Japanese maple", "", "TREE");
    plant("Acer", 1, "palmatum", "", "Plain maple");  // no cultivar: not in the cultivar list
    // This plant has a subspecies code and a name with it. The cultivar list shows that name,
    // EMERALD LACE, in place of Seiryu, followed by the type from ssptypes with a capital letter.
    const int tr = plant("Acer", 1, "palmatum", "Seiryu", "Trade maple", "green", "", "", "T", "EMERALD LACE");
    s.data.area("plantpic").append({{"PICNO", Value::number(1)}, {"PLANTNO", Value::number(bg)}});
    HM004P01::fillpltsCult(s, 1);
    auto got = rows();
    ASSERT_EQ(got.size(), 2u);
    // The name takes a column 30 characters wide, so the details after it start at the same place
    // in each row.
    EXPECT_EQ(got[0].substr(0, 31), rt::padr("Bloodgood", 30) + " ");
    EXPECT_NE(got[0].find(" [TREE] (Has Photos)|1|0"), std::string::npos) << got[0];
    EXPECT_EQ(got[1].substr(0, 41), rt::padr("EMERALD LACE", 30) + " (Trade)   ");
    EXPECT_NE(got[1].find(" (green) |" + std::to_string(tr) + "|0"), std::string::npos) << got[1];
    EXPECT_FALSE(s.vars.logical("hasdivs"));

    // The common-name list includes the plant without a cultivar, and puts the group in round
    // brackets where the cultivar list uses square ones.
    HM004P01::fillpltsco(s, 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{rt::padr("Japanese maple", 30) + " (TREE) (Has Photos)|1|0",
                                                rt::padr("Plain maple", 30) + " |2|0",
                                                rt::padr("Trade maple", 30) + " (green) |3|0"}));
    // No plant has genus code 9, so only the placeholder remains.
    HM004P01::fillpltsCult(s, 9);
    EXPECT_EQ(rows(), (std::vector<std::string>{"None|999999999|0"}));
}

// T4: pictures of a garden area.
TEST_F(PickLists, PicturesOfAGardenArea) {
    // Only set 3 exists. Picture 50 names set 9 and picture 60 names none; both must show 30
    // blanks where the set name goes.
    s.data.area("photoset").append({{"PHOTOSETNO", Value::number(3)}, {"PHOTOSETID", Value::str("Spring")}});
    auto pic = [&](double picno, double set, const char* title, const char* file) {
        s.data.area("picheads").append({{"PICNO", Value::number(picno)}, {"PHOTOSETNO", Value::number(set)},
                                        {"PHOTOTITLE", Value::str(title)}, {"PICFNAME", Value::str(file)},
                                        {"OLEFLAG", Value::str("F")}});
    };
    pic(500, 3, "Border", "border.jpg");
    pic(50, 9, "Pond", "pond.jpg");
    s.data.area("picheads").append({{"PICNO", Value::number(60)}, {"PHOTOTITLE", Value::str("Gate")},
                                    {"PICFNAME", Value::str("gate.jpg")}, {"OLEFLAG", Value::str("F")}});  // no set number
    auto gp = [&](double seq, double picno) {
        s.data.area("gardpics").append({{"GRNO", Value::number(1)}, {"GNAREACD", Value::number(10)},
                                        {"SEQ", Value::number(seq)}, {"PICNO", Value::number(picno)}});
    };
    // The rows are added out of sequence. The list must run 1, 2, 3, 10, which is numeric order;
    // as plain text, 10 would come before 2.
    gp(10, 500);
    gp(2, 50);
    // The picture is still listed, with a message for its title, the value of initchar as its file
    // name and L as its flag.
    gp(1, 77);  // no picheads row
    gp(3, 60);
    HM004P01::fillpics(s, 1, 1);
    auto got = rows("pics");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2], "  3 " + std::string(30, ' ') + " " + rt::padr("Gate", 60) + " " + rt::padr("gate.jpg", 60) +
                          "     60|gate.jpg|3|60|F");
    // Removes the row just checked, so the row with sequence 10 moves from index 3 to index 2 for
    // the checks below.
    got.erase(got.begin() + 2);
    EXPECT_EQ(got[0], "  1 Record not found in PICHEADS     77|x|1|77|L");
    EXPECT_EQ(got[1], "  2 " + std::string(30, ' ') + " " + rt::padr("Pond", 60) + " " + rt::padr("pond.jpg", 60) +
                          "     50|pond.jpg|2|50|F");
    EXPECT_EQ(got[2], " 10 " + rt::padr("Spring", 30) + " " + rt::padr("Border", 60) + " " +
                          rt::padr("border.jpg", 60) + "    500|border.jpg|10|500|F");
    // Row 0 and row 3 are tried for each array in turn; the placeholder has initchar in its text
    // columns and initno in its number columns.
    for (auto [g, a] : {std::pair{0, 1}, {1, 0}, {3, 1}, {1, 3}}) {
        HM004P01::fillpics(s, g, a);
        EXPECT_EQ(rows("pics"), (std::vector<std::string>{"None|x|999999999|999999999|x"})) << g << a;
    }
}

// Every list of one table's names sorts as the tags over that table do: by the code page's bytes,
// where Š, Œ, Ž and the typographic quotes lie between the ASCII letters and the accented capitals
// (Unicode order would put É first and the quotes last). The cultivar list, the species list and the
// pictures' list of one set of names, against the walk of the plants' tag gcxcult.
TEST(PickListOrder, ListsOfOneTableSortAsItsTags) {
    struct Case {
        int codePage;
        std::vector<std::string> names;     // as added
        std::vector<std::string> expected;  // in the code page's byte order
    };
    // In page 1252 the bytes are Š 8A, Œ 8C, Ž 8E, the single quote 91, the double quote 93 and É
    // C9. Page 1250 has Ś at 8C and Ł at A3, so Ł sorts after the quotes but before É.
    const Case cases[] = {
        {1252,
         {"\u00c9toile", "\u201cQuote\u201d", "Zebra", "\u017dofie", "\u2018Single\u2019", "\u0152illet", "Ada",
          "\u0160\u00e1rka"},
         {"Ada", "Zebra", "\u0160\u00e1rka", "\u0152illet", "\u017dofie", "\u2018Single\u2019", "\u201cQuote\u201d",
          "\u00c9toile"}},
        {1250,
         {"\u0141\u0105ka", "\u00c9toile", "\u201cQuote\u201d", "Zebra", "\u017dofie", "\u2018Single\u2019",
          "\u015aliwka", "Ada", "\u0160\u00e1rka"},
         {"Ada", "Zebra", "\u0160\u00e1rka", "\u015aliwka", "\u017dofie", "\u2018Single\u2019", "\u201cQuote\u201d",
          "\u0141\u0105ka", "\u00c9toile"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // A new session and folder for each case, because the code page is chosen when the
        // database is created.
        pdtest::HostSession h;
        rt::Session& s = h.s;
        plantdata::DbCreateOptions co;
        co.codePage = c.codePage;
        plantdata::createDatabase(h.data, co);
        for (const char* t : {"plants", "gendata", "specdata", "genstru", "ssptypes", "plantpic", "gardpics",
                              "picheads", "photoset"})
            s.data.use(h.data, t);
        s.vars.declare("initno", Value::number(999999999));
        s.vars.declare("initchar", Value::str("x"));
        auto& gr = s.vars.declareArray("gr", 1, 3);
        gr.at(1, 2) = Value::number(1);
        auto& ar = s.vars.declareArray("area", 1, 5);
        ar.at(1, 2) = Value::number(10);
        double no = 0;
        for (const std::string& name : c.names) {
            ++no;
            // The genus is the same for all plants, so within the tag the cultivar alone settles
            // the order.
            s.data.area("plants").append({{"PLANTNO", Value::number(no)}, {"GENUSCD", Value::number(1)},
                                          {"SPECIESCD", Value::number(no + 1)}, {"GENUS", Value::str("Acer")},
                                          {"CULTIVAR", Value::str(name)}});
            s.data.area("specdata").append({{"GENUSCD", Value::number(1)}, {"SPECIESCD", Value::number(no + 1)},
                                            {"SPECIES", Value::str(name)}});
            // Set number 0 matches nothing, as photoset is empty, so each picture line has a blank
            // set name.
            s.data.area("picheads").append({{"PICNO", Value::number(no)}, {"PHOTOSETNO", Value::number(0)},
                                            {"PHOTOTITLE", Value::str(name)}});
            // Every picture has sequence 1, which leaves the title to decide the order.
            s.data.area("gardpics").append({{"GRNO", Value::number(1)}, {"GNAREACD", Value::number(10)},
                                            {"SEQ", Value::number(1)}, {"PICNO", Value::number(no)}});
        }
        // The names as the tag gcxcult walks them (its key upper-cases them, which these names'
        // first letters do not change).
        std::vector<std::string> tag;
        xb::WorkArea& p = s.data.area("plants");
        p.setOrder("gcxcult");
        // The walk moves to the end of the table and leaves gcxcult as its order, which is the
        // state that the list calls below start from.
        for (p.goTop(); !p.eof(); p.skip()) tag.push_back(xb::rtrim(p.str("cultivar")));
        EXPECT_EQ(tag, c.expected);

        // Cuts one column out of the text of each row. The start is counted in bytes, which works
        // because only ASCII characters come before it; the width is counted in characters, since
        // an accented letter can take more than one byte.
        auto column = [&](const char* array, size_t from, size_t width) {
            std::vector<std::string> out;
            const auto& a = s.vars.array(array);
            for (int r = 1; r <= a.rows; ++r) {
                const std::string text = a.at(r, 1).asText();
                out.push_back(xb::rtrim(from < text.size() ? rt::cutChars(text.substr(from), width) : ""));
            }
            return out;
        };
        HM004P01::fillpltsCult(s, 1);
        EXPECT_EQ(column("plts", 0, 30), c.expected);
        // fillspcy takes its genus from this variable, not from an argument.
        s.vars.setNumber("genuscd", 1);
        HM004P01::fillspcy(s);
        std::vector<std::string> species = column("spcy", 0, 30);
        species.erase(std::remove(species.begin(), species.end(), "N/A"), species.end());  // the first row, sorted in
        EXPECT_EQ(species, c.expected);
        // Pictures: "  1 " and a blank set of 30 characters, then the title.
        HM004P01::fillpics(s, 1, 1);
        // Four characters of sequence number, 30 of set name and one separating blank put the
        // title at offset 35.
        EXPECT_EQ(column("pics", 4 + 31, 60), c.expected);
    }
}

}  // namespace
