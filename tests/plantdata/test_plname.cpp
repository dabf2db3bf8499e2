// The plant display name and sort key over real table files in a temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/session.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "plantdata/plname.h"
#include "xbase/index.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using xb::Value;

namespace {

// Builds plant names and sort keys from real table files and compares them with the expected text.
// A test calls open to create the folder and its lookup rows, options to set the user's choices,
// and plant to append a record; the name functions then read the current plants record, so plant
// has to come last. Names can be made one by one or through PlnameLookups, which keeps what it has
// found for a list, and both ways have to agree. The temporary folder is deleted when its object
// goes.
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id separates test programs that run at once, and the address separates
        // objects that live at the same time in one of them.
        path = fs::temp_directory_path() / ("plname-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempDir() {
        // With an error code remove_all reports a failure here instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A data folder with the five tables a name is made of, laid out by the catalog. NEWER false
// builds an older folder: no hybrid fields and no ssptypes table.
void makeFolder(const fs::path& dir, bool newer, int colourWidth) {
    plantdata::Structure st = plantdata::Structure::newest();
    if (!newer)
        st = st.without(plantdata::Newer::HybridGenus)
                 .without(plantdata::Newer::HybridSpecies)
                 .without(plantdata::Newer::SubspeciesTypes);
    // plants with its colour field at COLOUR WIDTH (a master database may hold wider colours).
    std::vector<xb::FieldSpec> fields = plantdata::fieldSpecs(plantdata::tableDef("plants"), st);
    // The width is changed in the field list before the table is created; this is why plants is
    // built by hand and the other tables by createTable.
    for (auto& f : fields)
        if (xb::iequalsAscii(f.name, "colour")) f.len = colourWidth;
    std::vector<xb::TagSpec> tags = plantdata::tagSpecs(plantdata::tableDef("plants"), st);
    xb::CreateOptions opt;
    // The options hold only a pointer, so tags has to live until create has returned.
    opt.tags = &tags;
    xb::DbfTable::create(dir / "plants.dbf", fields, opt);
    // An older structure has no ssptypes, and present skips it.
    for (const char* t : {"gendata", "specdata", "genstru", "ssptypes"})
        if (plantdata::present(plantdata::tableDef(t), st)) plantdata::createTable(dir, plantdata::tableDef(t), st);
}

class PlnameTest : public ::testing::Test {
protected:
    // Declared before the session, so it is destroyed after it and the folder outlives the session
    // that has its tables open.
    TempDir dir;
    rt::Session s;

    void open(bool newer = true, int colourWidth = 50) {
        makeFolder(dir.path, newer, colourWidth);
        for (const char* t : {"plants", "gendata", "specdata", "genstru", "ssptypes"})
            if (newer || std::string(t) != "ssptypes") s.data.use(dir.path, t);
        // near makes a search that fails stop at the next key instead of the end of the table. The
        // division cases in NameTable depend on this.
        s.data.settings.deletedHidden = true;
        s.data.settings.near = true;
        // Genus 1 "Genus" (no mark), genus 2 "Mix" with mark "x", species 2/5 with mark "x".
        auto& g = s.data.area("gendata");
        g.append({{"GENUSCD", Value::number(1)}, {"GENUS", Value::str("Genus")}});
        // The older tables have no fields for the hybrid marks, so these rows can't be written
        // there.
        if (newer) {
            g.append({{"GENUSCD", Value::number(2)}, {"GENUS", Value::str("Mix")}, {"HYBRIDG", Value::str("x")}});
            s.data.area("specdata").append(
                {{"GENUSCD", Value::number(2)}, {"SPECIESCD", Value::number(5)}, {"HYBRIDSP", Value::str("x")}});
            auto& t = s.data.area("ssptypes");
            auto type = [&](const char* code, const char* word, bool part, bool dot) {
                t.append({{"SSPCODE", Value::str(code)}, {"SSPTYPE", Value::str(word)},
                          {"PARTOFNAME", Value::boolean(part)}, {"ADDADOT", Value::boolean(dot)}});
            };
            // The two flags say whether the word becomes part of the name and whether a dot
            // follows: V gives "var. alba" and S "subsp alba". T and G are not part of the name
            // and get their own treatment.
            type("V", "var", true, true);
            type("S", "subsp", true, false);
            type("T", "trade", false, false);
            type("G", "group", false, false);
        }
        auto& d = s.data.area("genstru");
        // The gaps are deliberate. Division 2 of genus 1 is missing, and the next key is division
        // 4; division 1 of genus 2 is missing, and the next key belongs to genus 3.
        d.append({{"GENUSCD", Value::number(1)}, {"SONCD", Value::number(4)}, {"ABRDESC", Value::str("Div1")}});
        d.append({{"GENUSCD", Value::number(3)}, {"SONCD", Value::number(1)}, {"ABRDESC", Value::str("Other")}});
    }

    // The five options are switched together. The two texts go around the cultivar of a full trade
    // name: " (" and ")" give "TRADEX (Alpha)".
    void options(bool on, const std::string& tb1 = "", const std::string& tb2 = "") {
        for (const char* o : {"pufullname", "showpbr", "showdiv", "showagm", "showsymbol"})
            s.vars.setLogical(o, on);
        s.vars.setText("tradebit1", tb1);
        s.vars.setText("tradebit2", tb2);
    }

    // Appends a plant (genus 1 unless given) and makes it current with plants selected.
    void plant(xb::ValueMap v) {
        // v is a copy, so adding the default leaves the case table unchanged.
        if (!v.count("GENUSCD")) v["GENUSCD"] = Value::number(1);
        auto& p = s.data.area("plants");
        p.append(v);
        // The name functions take the record of the selected area, and the appended row is the
        // current one.
        s.data.select("plants");
    }
};

// optionsOn is what the user wants and sw what the caller allows; parts such as PBR appear only
// when both agree.
struct NameCase {
    const char* what;
    xb::ValueMap plant;
    bool optionsOn;
    std::string tb1, tb2;
    HM004P01::PlnameSwitches sw;
    std::string expected;
};

// Pads to the fixed column width of a sort key. It counts bytes and would also cut longer text.
std::string pad(std::string s, size_t w) { s.resize(w, ' '); return s; }

Value T(const char* s) { return Value::str(s); }
Value B(bool b) { return Value::boolean(b); }
Value N(double d) { return Value::number(d); }

// Has a value for every optional part, so the cases "everything" show by what is missing which
// switch or option governs it.
xb::ValueMap fullPlant() {
    return {{"GENUS", T("Genus")}, {"SPECIES", T("species")}, {"CULTIVAR", T("Cv")}, {"PBR", B(true)},
            {"DIVCD", N(4)},       {"DOUBLEFL", B(true)},     {"FRUIT", B(true)},   {"AGM", B(true)},
            {"AAS", T("G")},       {"COLOUR", T("Red")},      {"GROUP", T("SHRUB")}};
}

}  // namespace

TEST_F(PlnameTest, NameTable) {
    open();
    using SW = HM004P01::PlnameSwitches;
    const SW pick = SW::pickList();
    // Type T: normally the designation alone is shown. The cultivar is added only with the option
    // on and the switch set.
    const xb::ValueMap trade = {{"GENUS", T("Rosa")}, {"SSPCODE", T("T")}, {"SUBSPECIES", T("TRADEX")},
                                {"CULTIVAR", T("Alpha")}};
    // Type G: the group is put in brackets when a cultivar follows, as in "(Purple) 'Bell'", and
    // stands bare without one.
    const xb::ValueMap group = {{"GENUS", T("Genus")}, {"SPECIES", T("species")}, {"SSPCODE", T("G")},
                                {"SUBSPECIES", T("Purple")}, {"CULTIVAR", T("Bell")}};
    xb::ValueMap groupNoCv = group;
    groupNoCv.erase("CULTIVAR");
    // Three stars divide a long from a short form. The long one needs option and switch; otherwise
    // the text after the stars is used. Either replaces the species.
    const xb::ValueMap odd = {{"GENUS", T("Genus")}, {"SPECIES", T("any")}, {"ODDNAME", T("long form***short")}};
    // With the options off but the switches on, colour and group are still shown while PBR,
    // division, symbols and medals disappear: the first two obey the switch alone. A plant without
    // a genus goes by its common name and shows no division, although it has a code.
    const std::vector<NameCase> cases = {
        {"cultivar", {{"GENUS", T("Acer")}, {"SPECIES", T("palmatum")}, {"CULTIVAR", T("Bloodgood")}},
         false, "", "", pick, "Acer palmatum 'Bloodgood'"},
        {"type word with dot",
         {{"GENUS", T("Genus")}, {"SPECIES", T("species")}, {"SSPCODE", T("V")}, {"SUBSPECIES", T("alba")}},
         false, "", "", pick, "Genus species var. alba"},
        {"type word without dot",
         {{"GENUS", T("Genus")}, {"SPECIES", T("species")}, {"SSPCODE", T("S")}, {"SUBSPECIES", T("alba")}},
         false, "", "", pick, "Genus species subsp alba"},
        {"trade designation", trade, false, "", "", pick, "Rosa TRADEX"},
        {"full trade name", trade, true, " (", ")", pick, "Rosa TRADEX (Alpha)"},
        {"full trade name not allowed", trade, true, " (", ")", SW::none(), "Rosa TRADEX"},
        {"group with cultivar", group, false, "", "", pick, "Genus species (Purple) 'Bell'"},
        {"group without cultivar", groupNoCv, false, "", "", pick, "Genus species Purple"},
        {"long odd name", odd, true, "", "", pick, "Genus long form"},
        {"short odd name, option off", odd, false, "", "", pick, "Genus short"},
        {"short odd name, not allowed", odd, true, "", "", {false, false, false, true, true, true, true},
         "Genus short"},
        {"odd name without stars",
         {{"GENUS", T("Genus")}, {"SPECIES", T("x")}, {"CULTIVAR", T("Cv")}, {"ODDNAME", T("whole odd  ")}},
         true, "", "", pick, "Genus whole odd"},
        {"everything", fullPlant(), true, "", "", SW::all(),
         "Genus species 'Cv' PBR <Div1> (d/F) AGM AAS Gold Medal (Red) [SHRUB]"},
        {"everything, switches off", fullPlant(), true, "", "", SW::none(), "Genus species 'Cv'"},
        {"everything, options off", fullPlant(), false, "", "", SW::all(), "Genus species 'Cv' (Red) [SHRUB]"},
        {"common name", {{"GENUS", T("")}, {"COMNAME", T("Lady fern")}, {"PBR", B(true)}, {"DIVCD", N(4)}},
         true, "", "", SW::all(), "Lady fern PBR"},
        {"AGM then AAS", {{"GENUS", T("Genus")}, {"AGM", B(true)}, {"AAS", T("A")}}, true, "", "", pick,
         "Genus AGM AAS"},
        {"hybrid marks",
         {{"GENUSCD", N(2)}, {"SPECIESCD", N(5)}, {"GENUS", T("Mix")}, {"SPECIES", T("hybrida")}}, false, "",
         "", pick, "x Mix x hybrida"},
        {"collector", {{"GENUS", T("Genus")}, {"SPECIES", T("sp.")}, {"COLLECTOR", T("  BSWJ 123 ")}}, false,
         "", "", pick, "Genus sp. BSWJ 123"},
        {"unknown type code", {{"GENUS", T("Genus")}, {"SSPCODE", T("Q")}, {"SUBSPECIES", T("alba")}}, false,
         "", "", pick, "Genus alba"},
        {"all symbols", {{"GENUS", T("G")}, {"DOUBLEFL", B(true)}, {"VARIEGATED", B(true)}, {"MALE", B(true)},
                         {"FEMALE", B(true)}, {"FRUIT", B(true)}},
         true, "", "", pick, "G (d/v/m/f/F)"},
        // The division search stops at the nearest following key: it must be the plant's own row.
        {"division code missing, next key is another division", {{"GENUS", T("Genus")}, {"DIVCD", N(2)}},
         true, "", "", pick, "Genus"},
        {"division code past every key", {{"GENUSCD", N(9)}, {"GENUS", T("Genus")}, {"DIVCD", N(1)}}, true,
         "", "", pick, "Genus"},
        {"division of another genus", {{"GENUSCD", N(2)}, {"GENUS", T("Mix")}, {"DIVCD", N(1)}}, true, "", "",
         pick, "x Mix"},
        {"blank record", {{"GENUSCD", N(0)}}, true, "", "", SW::all(), ""},
    };
    // The cases share one set of tables, each adding a plant, so the searches also start from
    // wherever the case before left them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options(c.optionsOn, c.tb1, c.tb2);
        plant(c.plant);
        EXPECT_EQ(HM004P01::getPlname(s, c.sw), c.expected);
        // The lookups visit other tables and must return to plants, or the caller would go on
        // reading the wrong one.
        EXPECT_TRUE(xb::iequalsAscii(s.data.current().alias(), "plants"));
        // The lookups of a list give the same name and key, the second time from what they kept.
        const std::string key = HM004P01::getPlxname(s);
        HM004P01::PlnameLookups list(s);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(HM004P01::getPlname(s, c.sw, list), c.expected);
            EXPECT_EQ(HM004P01::getPlxname(s, list), key);
        }
    }
}

TEST_F(PlnameTest, ListLookupsEndWithTheList) {
    open();
    options(true);
    using SW = HM004P01::PlnameSwitches;
    // Only variables that exist are filled, so collector is created here to be watched.
    s.vars.setText("collector", "before");
    {
        HM004P01::PlnameLookups list(s);
        plant({{"GENUS", T("Genus")}, {"DIVCD", N(4)}, {"COLLECTOR", T("C1")}});
        EXPECT_EQ(HM004P01::getPlname(s, SW::pickList(), list), "Genus C1 <Div1>");
        plant({{"GENUSCD", N(2)}, {"SPECIESCD", N(5)}, {"GENUS", T("Mix")}, {"SPECIES", T("hybrida")},
               {"COLLECTOR", T("C2")}});
        EXPECT_EQ(HM004P01::getPlname(s, SW::pickList(), list), "x Mix x hybrida C2");
        // Moves the tables away from where the searches left them and selects another one, so that
        // the checks below can hold only if finish puts everything back.
        s.data.area("gendata").goTop();
        s.data.area("genstru").goBottom();
        s.data.select("genstru");
        list.finish();
    }
    // Finished, the list leaves what the names made one by one leave: the variables hold the last
    // plant's fields, each lookup table stands where its last search left it, plants is selected.
    EXPECT_EQ(s.vars.text("collector").substr(0, 3), "C2 ");
    EXPECT_TRUE(xb::iequalsAscii(s.data.current().alias(), "plants"));
    EXPECT_EQ(s.data.area("gendata").num("genuscd"), 2);
    EXPECT_EQ(xb::upperAscii(s.data.area("genstru").orderName()), "GCXSONXDE");
    // The second plant has no division code and so needs no division search; the table therefore
    // stands at genus 1, found for the first plant.
    EXPECT_EQ(s.data.area("genstru").num("genuscd"), 1);
    EXPECT_EQ(s.data.area("specdata").num("speciescd"), 5);

    // Another program changes the genus's mark: a list made after it sees the change.
    rt::Session other;
    other.data.use(dir.path, "gendata");
    // seek works on the current order, so it has to be set first.
    other.data.area("gendata").setOrder("genuscd");
    ASSERT_TRUE(other.data.area("gendata").seek(Value::number(2)));
    other.data.area("gendata").replace("HYBRIDG", T("+"));
    // The mark is read again because this is a new list; one made earlier may go on using what it
    // had kept.
    HM004P01::PlnameLookups next(s);
    EXPECT_EQ(HM004P01::getPlname(s, SW::pickList(), next), "+ Mix x hybrida C2");
}

TEST_F(PlnameTest, ColourCutTo40Characters) {
    open();
    options(false);
    // 45 characters; the two-byte character counts once.
    plant({{"GENUS", T("Genus")}, {"COLOUR", Value::str("Rötl" + std::string(41, 'r'))}});
    // The first of the seven flags lets the colour through. The options are off, so nothing else
    // is added.
    std::string name = HM004P01::getPlname(s, true, false, false, false, false, false, false);
    // 4 + 36 = 40 characters remain, followed by three dots. A cut by bytes would lose one r, as ö
    // takes two bytes.
    EXPECT_EQ(name, "Genus (Rötl" + std::string(36, 'r') + "...)");
    // Exactly 40 characters is the limit and stays whole, without dots.
    plant({{"GENUS", T("Genus")}, {"COLOUR", Value::str(std::string(40, 'b'))}});
    EXPECT_EQ(HM004P01::getPlname(s, true, false, false, false, false, false, false),
              "Genus (" + std::string(40, 'b') + ")");
}

TEST_F(PlnameTest, CopiesFieldsIntoExistingVariablesOnly) {
    open();
    options(false);
    // Creates the two variables that may be filled; cultivar is left out for the check below.
    s.vars.setText("colour", "before");
    s.vars.setText("oddname", "before");
    plant({{"GENUS", T("Genus")}, {"COLOUR", T("Blue")}, {"ODDNAME", T("odd")}});
    HM004P01::getPlname(s, HM004P01::PlnameSwitches::pickList());
    // 4 letters and 46 blanks make up the field width of 50.
    EXPECT_EQ(s.vars.text("colour"), "Blue" + std::string(46, ' '));  // as stored
    EXPECT_EQ(s.vars.text("oddname"), "odd");                          // right-trimmed
    EXPECT_FALSE(s.vars.exists("cultivar"));
    // The lookup tables are left in the orders of their lookups.
    EXPECT_EQ(xb::upperAscii(s.data.area("gendata").orderName()), "GENUSCD");
    // The order is set although this plant has no type code.
    EXPECT_EQ(xb::upperAscii(s.data.area("ssptypes").orderName()), "SSPCODE");
}

TEST_F(PlnameTest, ExactSettingDoesNotChangeTheLookups) {
    open();
    options(true);
    // With exact on, xBase compares strings of different length differently, which could upset a
    // search by a short code such as V.
    xb::ExactOn exact(s.data.settings);
    plant({{"GENUS", T("Genus")}, {"DIVCD", N(4)}, {"SSPCODE", T("V")}, {"SUBSPECIES", T("alba")}});
    EXPECT_EQ(HM004P01::getPlname(s, HM004P01::PlnameSwitches::pickList()), "Genus var. alba <Div1>");
    // The lookups may change the setting while they work but have to leave it as the caller had
    // it.
    EXPECT_TRUE(s.data.settings.exact);
}

TEST_F(PlnameTest, OlderFolderNamesPlantsWithoutTheNewerStructure) {
    open(false);
    options(true, " (", ")");
    plant({{"GENUSCD", N(2)}, {"GENUS", T("Mix")}, {"SPECIES", T("hybrida")}, {"SSPCODE", T("T")},
           {"SUBSPECIES", T("TRADEX")}, {"CULTIVAR", T("Alpha")}});
    // Without ssptypes the code T means nothing: subspecies and cultivar are both shown, and the
    // brackets set in the options are not used. There is no mark before Mix either.
    EXPECT_EQ(HM004P01::getPlname(s, HM004P01::PlnameSwitches::pickList()), "Mix hybrida TRADEX 'Alpha'");
    // Genus, species and subspecies take 30 characters each and the cultivar follows without
    // padding.
    EXPECT_EQ(HM004P01::getPlxname(s), pad("MIX", 30) + pad("HYBRIDA", 30) + pad("TRADEX", 30) + "ALPHA");
}

TEST_F(PlnameTest, SortKeys) {
    open();
    options(false);
    plant({{"GENUS", T("")}, {"COMNAME", T("Lady fern")}});
    // The common name takes the place of the genus and fills its 30 characters: 9 letters and 21
    // blanks.
    EXPECT_EQ(HM004P01::getPlxname(s), "LADY FERN" + std::string(21, ' '));

    plant({{"GENUS", T("Acer")}, {"SPECIES", T("palmatum")}, {"CULTIVAR", T("'Pink-Lady'  ")}});
    const std::string acer = pad("ACER", 30) + pad("PALMATUM", 30);
    EXPECT_EQ(HM004P01::getPlxname(s), acer + "PINKLADY");
    // Blanks, quotes and hyphens of the cultivar do not count.
    plant({{"GENUS", T("Acer")}, {"SPECIES", T("palmatum")}, {"CULTIVAR", T("Pink Lady")}});
    // Both spellings give PINKLADY, so they sort together.
    EXPECT_EQ(HM004P01::getPlxname(s), acer + "PINKLADY");

    // A trade designation: the full trade name with PBR when the options say so.
    const xb::ValueMap trade = {{"GENUS", T("Rosa")}, {"SSPCODE", T("T")}, {"SUBSPECIES", T("TRADEX")},
                                {"CULTIVAR", T("Alpha")}, {"PBR", B(true)}};
    plant(trade);
    const std::string rosa = pad("ROSA", 30);
    // The missing species takes up no blanks: the designation follows the genus directly.
    EXPECT_EQ(HM004P01::getPlxname(s), rosa + "TRADEX");
    options(true, " (", ")");
    // The blank of " (" is dropped and the letters are in upper case, but the brackets stay.
    EXPECT_EQ(HM004P01::getPlxname(s), rosa + "TRADEX(ALPHA)PBR");
}

// Blanks, quotes and hyphens go and the case of the letters stays; the upper case of the sort key
// is added by getPlxname. Ô becomes a small o, while Ö and é are kept.
TEST(Xfrmcuname, Folding) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"'Pink-Lady'  ", "PinkLady"},
        {"  a b-c  ", "abc"},
        {"CÔte", "Cote"},
        {"", ""},
        {"Ôx", "ox"},
        {"Ölé", "Ölé"},
    };
    for (const auto& c : cases) EXPECT_EQ(HM004P01::xfrmcuname(c.in), c.out) << c.in;
}

TEST_F(PlnameTest, OrderCursorLayoutsAndOrder) {
    open();
    HM004P01::mkPLORDERC(s);
    auto& c = s.data.current();
    EXPECT_TRUE(xb::iequalsAscii(c.alias(), "plorder"));
    EXPECT_EQ(xb::upperAscii(c.orderName()), "DISPORDER");
    // The number and widths of the fields are checked because rows are added to this cursor by
    // field name.
    ASSERT_EQ(c.table().fields().size(), 13u);
    EXPECT_EQ(c.table().fields()[0].len, 120);
    c.append({{"PLIXNAME", T("B")}, {"PLANTNO", N(1)}});
    // Two rows with the same name are told apart by ABRCOLLECT: y comes before z, so the order is
    // plant 3, 2 and then B with plant 1.
    c.append({{"PLIXNAME", T("A")}, {"ABRCOLLECT", T("z")}, {"PLANTNO", N(2)}});
    c.append({{"PLIXNAME", T("A")}, {"ABRCOLLECT", T("y")}, {"PLANTNO", N(3)}});
    std::vector<double> order;
    // scan follows the active order, and returning true lets it go on to the last row.
    c.scan([&](xb::WorkArea& w) { order.push_back(w.num("plantno")); return true; });
    EXPECT_EQ(order, (std::vector<double>{3, 2, 1}));

    HM004P01::mkPLORDER(s);  // replaces the cursor
    // Fetched again, because the cursor that c refers to has been replaced.
    auto& m = s.data.current();
    EXPECT_EQ(m.recordCount(), 0u);
    // The name is a memo field here, where the first cursor had 120 characters, so its length is
    // not bound by a field width.
    EXPECT_EQ(m.table().fields()[0].type, 'M');
    EXPECT_EQ(m.table().fields().size(), 8u);
}
