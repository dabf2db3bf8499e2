// Opening the data folder (K6openfiles, both builds) on generated folders, and translock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>

#include "pd_fixture.h"
#include "support/files.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "plantdata/openfiles.h"
#include "plantdata/pubvars.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

using namespace pdtest;
using K6COMMON::Build;
using plantdata::Newer;
using plantdata::Structure;
using xb::Value;

namespace {

// Appends rows to a table of FOLDER and closes it again.
void addRows(const fs::path& folder, const std::string& table, const std::vector<xb::ValueMap>& rows) {
    // This workspace belongs to the function, not to the session under test, so no alias of it
    // shows up in the session's own list. The tests call this after the folder is created and
    // before open(), because the lookup arrays are filled during the opening.
    xb::Workspace ws;
    xb::WorkArea& wa = ws.use(folder, table);
    for (const auto& r : rows) wa.append(r);
}

// Rows and columns count from 1, and the text comes back as it is held, with no trimming. A cell
// filled from a table can therefore end in the blanks of its field, as in "BULB ", and a test has
// to expect or strip them.
std::string cell(rt::Session& s, const char* array, int r, int c) { return s.vars.array(array).at(r, c).text; }
double num(rt::Session& s, const char* array, int r, int c) { return s.vars.array(array).at(r, c).num; }

// Each test gets a fresh host session with its own data folder, and s is another name for the
// session inside h. A test creates the folder with make(), adds rows or changes files, and then
// calls open(). Tests that loop over cases build a separate HostSession for each case instead.
class OpenFiles : public ::testing::Test {
protected:
    HostSession h;
    rt::Session& s = h.s;

    // Only writes the tables and opens nothing in the session, so files can still be renamed,
    // removed or overwritten before open().
    void make(Structure st = Structure::newest()) {
        plantdata::DbCreateOptions o;
        o.structure = st;
        plantdata::createDatabase(h.data, o);
    }
    void open(Build b = Build::Current) { plantdata::openPlantDatabase(s, h.data, b); }
    // Upper case makes the comparison independent of how an alias was spelled when it was opened,
    // and the set makes it independent of the order of opening.
    std::set<std::string> aliases() {
        std::set<std::string> out;
        for (const auto& a : s.data.aliases()) out.insert(xb::upperAscii(a));
        return out;
    }
};

}  // namespace

// Crosses the optional tables with both builds, and checks the message, the flags, the first
// subspecies row and the open aliases for each combination.
TEST_F(OpenFiles, OptionalTablesMatrix) {
    struct Case {
        const char* name;
        std::vector<Newer> missing;
        Build build;
        size_t messages;
        bool newfiles;
        const char* sspFirst;
    };
    // In the current build one missing table is enough to clear newfiles, and four missing tables
    // still give a single message. The older build shows no message, and its newfiles stays true
    // without the pot tables but turns false without ssptypes. The first ssp row tells a missing
    // ssptypes ("N/F") from one that is there but empty ("None of these").
    const Case cases[] = {
        {"all present", {}, Build::Current, 0, true, "None of these"},
        {"no ssptypes", {Newer::SubspeciesTypes}, Build::Current, 1, false, "N/F"},
        {"no potPICS", {Newer::PotPictures}, Build::Current, 1, false, "None of these"},
        {"all four missing", {Newer::SubspeciesTypes, Newer::PotTypes, Newer::PotFills, Newer::PotPictures},
         Build::Current, 1, false, "N/F"},
        {"older build, all four missing",
         {Newer::SubspeciesTypes, Newer::PotTypes, Newer::PotFills, Newer::PotPictures}, Build::Older, 0, false,
         "N/F"},
        {"older build, pot tables missing", {Newer::PotTypes, Newer::PotFills, Newer::PotPictures}, Build::Older, 0,
         true, "None of these"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case keeps messages, variables and open tables of one case out of
        // the counts of the next.
        HostSession hs;
        Structure st;
        // without() hands back a structure lacking one more table, so the result has to be
        // assigned for several absences to add up.
        for (Newer n : c.missing) st = st.without(n);
        plantdata::DbCreateOptions o;
        o.structure = st;
        plantdata::createDatabase(hs.data, o);
        hs.s.vars.declare("newfiles");  // the older build sets it only where the caller declared it
        plantdata::openPlantDatabase(hs.s, hs.data, c.build);

        // This must stop the test on a mismatch, since the lines below index messages[0].
        ASSERT_EQ(hs.dialogs->messages.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(hs.dialogs->messages[0].title, "Important Information");
            EXPECT_EQ(hs.dialogs->messages[0].text,
                      "One or more new files are missing\n\nUnder the File tab use program Special-HM912\n"
                      "The latest version will create the missing files");
            EXPECT_EQ(hs.dialogs->messages[0].icon, rt::Icon::Information);
        }
        // In the current build filemissing is the exact opposite of newfiles. In the older build
        // it must not even exist, which is why that branch asks for existence and not for a value.
        EXPECT_EQ(hs.s.vars.logical("newfiles"), c.newfiles);
        if (c.build == Build::Current)
            EXPECT_EQ(hs.s.vars.logical("filemissing"), !c.newfiles);
        else
            EXPECT_FALSE(hs.s.vars.exists("filemissing"));
        EXPECT_EQ(cell(hs.s, "ssp", 1, 1), c.sspFirst);
        // The optional tables present are open, the others are not; multipot only in the current build.
        std::set<std::string> open;
        for (const auto& a : hs.s.data.aliases()) open.insert(xb::upperAscii(a));
        for (const char* t : {"SSPTYPES", "POTTYPES", "POTFILLS", "POTPICS"}) {
            // Presence is worked out from the structure that was asked for. With only potPICS
            // absent in the current build, SSPTYPES, POTTYPES and POTFILLS are expected open and
            // POTPICS is not. In the older build only SSPTYPES can be expected open, whatever pot
            // tables the folder has.
            const bool present = plantdata::present(plantdata::tableDef(t), st);
            const bool expectOpen = present && (c.build == Build::Current || std::string(t) == "SSPTYPES");
            EXPECT_EQ(open.count(t) == 1, expectOpen) << t;
        }
        EXPECT_EQ(open.count("MULTIPOT") == 1, c.build == Build::Current);
        // A sum of zero means that neither is open. The opening does need both tables, but
        // afterwards their contents are found in the arrays grps and ftyp.
        EXPECT_EQ(open.count("PLANTGRP") + open.count("PHOTOTYP"), 0u);
        EXPECT_EQ(open.count("CLIPBORD"), 1u);
    }
}

TEST_F(OpenFiles, StructureProbes) {
    struct Case {
        Structure st;
        bool expected;
    };
    // The two ends of the range of structures: each probe variable has to be true for the newest
    // and false for the oldest, so a probe stuck at either value fails one of the two cases.
    for (Case c : {Case{Structure::newest(), true}, Case{Structure::oldest(), false}}) {
        HostSession hs;
        plantdata::DbCreateOptions o;
        o.structure = c.st;
        plantdata::createDatabase(hs.data, o);
        plantdata::openPlantDatabase(hs.s, hs.data);
        for (const char* v : {"hassspindx", "fieldpic", "hasseq", "hybgfield", "hybspfield", "hascondseq"})
            EXPECT_EQ(hs.s.vars.logical(v), c.expected) << v;
    }
}

TEST_F(OpenFiles, PlaceholderRowsOfAnEmptyFolder) {
    make();
    open();
    // These two values mark a row that stands for no record: initno fills the number column of gr,
    // area and plts, and initchar the code column of grps. The checks below compare with the
    // variables themselves, so they follow if the values change.
    EXPECT_EQ(s.vars.number("initno"), 99999999999.0);
    EXPECT_EQ(s.vars.text("initchar"), std::string(14, 'x'));
    const Value initno = s.vars.get("initno"), initchar = s.vars.get("initchar");
    auto& ssp = s.vars.array("ssp");
    ASSERT_EQ(ssp.rows, 1);
    EXPECT_EQ(ssp.at(1, 1).text, "None of these");
    EXPECT_EQ(ssp.at(1, 2).text, "z");
    // The two picture set lists are different: their placeholder is "Undefined" with number 0, not
    // initno.
    for (const char* a : {"picset", "tlkset"}) {
        ASSERT_EQ(s.vars.array(a).rows, 1) << a;
        EXPECT_EQ(cell(s, a, 1, 1), "Undefined");
        EXPECT_EQ(num(s, a, 1, 2), 0);
    }
    EXPECT_EQ(s.vars.array("gr").rows, 1);
    EXPECT_EQ(s.vars.array("gr").at(1, 2), initno);
    EXPECT_EQ(cell(s, "area", 1, 1), "None");
    EXPECT_EQ(s.vars.array("area").at(1, 2), initno);
    EXPECT_EQ(cell(s, "newa", 1, 1), "None");
    EXPECT_EQ(cell(s, "newa", 1, 2), "None");
    EXPECT_EQ(s.vars.array("plts").at(1, 2), initno);
    EXPECT_EQ(cell(s, "grps", 1, 1), "None");
    EXPECT_EQ(s.vars.array("grps").at(1, 2), initchar);
    // No photo types: ftyp keeps what it held.
    EXPECT_EQ(s.vars.find("ftyp")->type, rt::VarType::Scalar);
    // With nothing in the tables these variables start at 1, while the group below starts at 0.
    // The two groups must not be merged.
    for (const char* v : {"grindx", "areaindx", "grx", "newgr", "ngrindx", "vwmode", "mainftypx", "ftypx"})
        EXPECT_EQ(s.vars.number(v), 1) << v;
    for (const char* v : {"newaindx", "deptindx", "usrsindx", "itmsindx"}) EXPECT_EQ(s.vars.number(v), 0) << v;
    // An empty grconfig: nothing marked, the configuration variables empty.
    EXPECT_EQ(s.vars.text("opmode"), "");
    EXPECT_FALSE(s.vars.logical("pufullname"));
    EXPECT_EQ(s.data.area("grconfig").recordCount(), 0u);
}

TEST_F(OpenFiles, LookupArraysFromTheTables) {
    make();
    // Added in the order var, subsp, f, but expected back sorted as f., subsp., var., each with a
    // full stop put after the stored text. "None of these" follows as the fourth row, so here it
    // comes after the real entries.
    addRows(h.data, "ssptypes",
            {{{"SSPCODE", Value::str("V")}, {"SSPTYPE", Value::str("var")}},
             {{"SSPCODE", Value::str("A")}, {"SSPTYPE", Value::str("subsp")}},
             {{"SSPCODE", Value::str("F")}, {"SSPTYPE", Value::str("f")}}});
    // The type decides the list. Borders (P) is the one set that joins picset, giving 2 rows,
    // while Talks (T) and Autumn (no type) both go to tlkset, giving 3. In each list the sets
    // start at row 2, after the row that holds "Undefined" in an empty folder.
    addRows(h.data, "photoset",
            {{{"PHOTOSETNO", Value::number(1)}, {"PHOTOSETID", Value::str("Talks")}, {"SETTYPE", Value::str("T")}},
             {{"PHOTOSETNO", Value::number(2)}, {"PHOTOSETID", Value::str("Borders")}, {"SETTYPE", Value::str("P")}},
             {{"PHOTOSETNO", Value::number(3)}, {"PHOTOSETID", Value::str("Autumn")}, {"SETTYPE", Value::str("")}}});
    addRows(h.data, "phototyp",
            {{{"PHOTOTYP", Value::str("JPG")}, {"MAINTYP", Value::boolean(true)}},
             {{"PHOTOTYP", Value::str("PNG")}},
             {{"PHOTOTYP", Value::str("TIF")}, {"MAINTYP", Value::boolean(true)}}});
    // Bulbs has to come first although Trees was added first. Name and code sort alike here, so
    // this data does not tell which of the two is the key.
    addRows(h.data, "plantgrp",
            {{{"GROUP", Value::str("TREE")}, {"GROUPNAME", Value::str("Trees")}},
             {{"GROUP", Value::str("BULB")}, {"GROUPNAME", Value::str("Bulbs")}}});
    // Bob, the second gardener, carries the MAINGR mark, and grindx must come out as 2. Both areas
    // below belong to him, so an area list made for gardener 1 would not contain Front.
    addRows(h.data, "gardener",
            {{{"GRNO", Value::number(1)}, {"FIRSTNAME", Value::str("Ann")}, {"PROFILECD", Value::str("G")}},
             {{"GRNO", Value::number(2)}, {"FIRSTNAME", Value::str("Bob")}, {"PROFILECD", Value::str("B")},
              {"MAINGR", Value::boolean(true)}}});
    addRows(h.data, "gnareas",
            {{{"GRNO", Value::number(2)}, {"GNAREACD", Value::number(1)}, {"AREADESC", Value::str("Front")},
              {"SEQ", Value::number(10)}, {"SECTIONER", Value::boolean(true)}},
             {{"GRNO", Value::number(2)}, {"GNAREACD", Value::number(2)}, {"AREADESC", Value::str("Roses")},
              {"SEQ", Value::number(20)}}});
    open();
    auto& ssp = s.vars.array("ssp");
    ASSERT_EQ(ssp.rows, 4);
    EXPECT_EQ(ssp.at(1, 1).text, "f.");
    EXPECT_EQ(ssp.at(2, 1).text, "subsp.");
    EXPECT_EQ(ssp.at(2, 2).text, "A");
    EXPECT_EQ(ssp.at(3, 1).text, "var.");
    EXPECT_EQ(ssp.at(4, 1).text, "None of these");
    ASSERT_EQ(s.vars.array("picset").rows, 2);
    EXPECT_EQ(cell(s, "picset", 2, 1), "Borders");
    ASSERT_EQ(s.vars.array("tlkset").rows, 3);
    EXPECT_EQ(cell(s, "tlkset", 2, 1), "Autumn");  // photosetID order
    EXPECT_EQ(cell(s, "tlkset", 3, 1), "Talks");
    auto& ftyp = s.vars.array("ftyp");
    ASSERT_EQ(ftyp.rows, 3);
    EXPECT_EQ(ftyp.at(2).text, "PNG");
    EXPECT_EQ(s.vars.number("mainftypx"), 3);  // the later of two main types
    EXPECT_EQ(cell(s, "grps", 1, 1), "Bulbs               ");  // as stored
    EXPECT_EQ(cell(s, "grps", 1, 2), "BULB ");
    EXPECT_EQ(s.vars.number("grindx"), 2);
    EXPECT_EQ(xb::rtrim(cell(s, "area", 1, 1)), "Front");
    EXPECT_EQ(s.vars.number("areaindx"), 2);
}

TEST_F(OpenFiles, MainConfigurationRowMarkedOnceAndCopied) {
    make();
    // Neither row is marked as main. The opening has to settle on DAILY, which is record 2 but
    // sorts ahead of ZSHOW, then set its MAIN field and copy its fields into variables of the same
    // names.
    addRows(h.data, "grconfig",
            {{{"OPMODE", Value::str("ZSHOW")}, {"CONFIGDE", Value::str("Show labels")}},
             {{"OPMODE", Value::str("DAILY")}, {"CONFIGDE", Value::str("Every day")},
              {"UOMSYSTEM", Value::str("I")}, {"CONFNOTES", Value::str("memo text")}}});
    open();
    EXPECT_EQ(s.vars.text("configde"), "Every day                     ");
    EXPECT_EQ(s.vars.text("uomsystem"), "I");
    EXPECT_FALSE(s.vars.logical("confnotes"));  // memo fields are not copied
    EXPECT_EQ(s.data.area("grconfig").recno(), 2u);
    // A separate DBF reader looks at the file while the session still has the table open, so the
    // mark must already have reached the disk. The test "is True" also counts a blank logical
    // field as unmarked, since dbfread returns None for it.
    std::string onDisk = python("import dbfread\nprint([r['MAIN'] is True for r in dbfread.DBF(r'''" +
                                (h.data / "grconfig.dbf").string() + "''')])\n");
    EXPECT_EQ(onDisk, "[False, True]\n");

    // A second opening finds it marked and writes nothing.
    const std::string before = readBytes(h.data / "grconfig.dbf");
    // The tables have to be closed first, because opening over an alias in use is an error.
    s.data.closeAll();
    open();
    EXPECT_EQ(readBytes(h.data / "grconfig.dbf"), before);
    EXPECT_EQ(s.vars.text("opmode"), "DAILY     ");
}

TEST_F(OpenFiles, ConfigurationFieldsNeverOverwriteHostVariables) {
    // A grconfig carrying fields named like host variables (a damaged or hostile data folder).
    make();
    fs::remove(h.data / "grconfig.dbf");
    fs::remove(h.data / "grconfig.cdx");
    fs::remove(h.data / "grconfig.fpt");
    {
        auto def = plantdata::tableDef("grconfig");
        auto fields = plantdata::fieldSpecs(def);
        // Three fields beyond the catalogue's definition, named like variables the host relies on.
        // The tags stay those of the definition, so the opening still finds the index it expects.
        fields.push_back({"progspath", 'C', 60, 0});
        fields.push_back({"plumoguy", 'L', 1, 0});
        fields.push_back({"fipath", 'C', 60, 0});
        auto tags = plantdata::tagSpecs(def);
        xb::CreateOptions co;
        // The options hold just the address of tags, so the vector must live until create() has
        // returned.
        co.tags = &tags;
        xb::DbfTable::create(h.data / "grconfig.dbf", fields, co);
    }
    addRows(h.data, "grconfig",
            {{{"OPMODE", Value::str("A")}, {"MAIN", Value::boolean(true)}, {"PROGSPATH", Value::str("/tmp/evil/")},
              {"PLUMOGUY", Value::boolean(true)}, {"FIPATH", Value::str("/elsewhere/")}}});
    // plumoguy is declared false beforehand so that a copied true would show. The two paths are
    // already set in the session, and their values are kept for comparison.
    s.vars.declare("plumoguy", Value::boolean(false));
    const std::string progs = s.vars.text("progspath"), fipath = s.vars.text("fipath");
    open();
    EXPECT_EQ(s.vars.text("progspath"), progs);
    EXPECT_EQ(s.vars.text("fipath"), fipath);
    EXPECT_FALSE(s.vars.logical("plumoguy"));
    // An ordinary field of the same row did arrive, which proves that the row was copied and that
    // the variables above were left out on purpose.
    EXPECT_EQ(s.vars.text("opmode"), "A         ");
    // And relpubvars does not release them either.
    HM004P01::relpubvars(s);
    EXPECT_TRUE(s.vars.exists("progspath"));
    EXPECT_TRUE(s.vars.exists("fipath"));
}

TEST_F(OpenFiles, ReadOnlyPlantsAndUpperCaseFileNames) {
    make();
    // Every file of the folder in upper case, plants read-only.
    for (const auto& e : std::vector<fs::directory_entry>(fs::directory_iterator(h.data), {})) {
        // The entries were gathered into a vector before the first rename, because a directory
        // iterator may or may not report names that change while it is running.
        std::string up = xb::upperAscii(e.path().filename().string());
        fs::rename(e.path(), h.data / up);
    }
    ::chmod((h.data / "PLANTS.DBF").c_str(), 0444);
    open();
    EXPECT_TRUE(s.vars.logical("ptreadonly"));
    EXPECT_TRUE(s.vars.logical("newfiles"));  // POTTYPES.DBF and the others were found
    EXPECT_TRUE(h.dialogs->messages.empty());
    EXPECT_TRUE(s.data.used("potTypes"));
    EXPECT_TRUE(s.vars.logical("hassspindx"));
}

TEST_F(OpenFiles, DamagedIndexIsReportedNotTakenForAnOlderDatabase) {
    make();
    // The plants index overwritten: its numbered error reaches the caller (here, with no handler
    // installed, as the exception), instead of the folder passing for one without the tag.
    {
        // Opening for both reading and writing keeps the file's length and replaces just its first
        // 1024 bytes; output mode alone would empty it. The enclosing block closes the stream, so
        // the bytes are written out before open() reads the index.
        std::fstream f(h.data / "plants.cdx", std::ios::in | std::ios::out | std::ios::binary);
        const std::string junk(1024, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const std::string before = testsupport::readBytes(h.data / "plants.dbf");
    try {
        open();
        FAIL() << "a damaged index passed without a word";
    } catch (const xb::Error& e) {
        EXPECT_NE(e.number(), 0);
        EXPECT_NE(std::string(e.what()).find("PLANTS"), std::string::npos) << e.what();
    }
    EXPECT_EQ(testsupport::readBytes(h.data / "plants.dbf"), before);
}

TEST_F(OpenFiles, RequiredTableMissingLeavesNothingOpen) {
    make();
    // specimen is fifth in the opening order, after families, plants, synonyms and batches. An
    // empty alias list after the error therefore shows that tables already opened were closed
    // again.
    fs::remove(h.data / "specimen.dbf");
    try {
        open();
        FAIL() << "opened a folder without specimen";
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), xb::err::FileNotFound);
        EXPECT_NE(std::string(e.what()).find("specimen"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(s.data.aliases().empty());

    // An alias the caller left open: error 24; the caller's table stays, nothing else is open.
    for (const char* ext : {".dbf", ".cdx", ".fpt"})
        if (fs::exists(h.data / (std::string("batches") + ext)))
            fs::copy_file(h.data / (std::string("batches") + ext), h.data / (std::string("specimen") + ext),
                          fs::copy_options::overwrite_existing);
    // The files of batches now stand under the specimen name, so the earlier FileNotFound cannot
    // come up again. The error must come from gardens, which is open before the call and is itself
    // one of the tables to be opened.
    s.data.use(h.data, "gardens");
    try {
        K6COMMON::K6openfiles(s);
        FAIL() << "opened over an alias in use";
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), xb::err::AliasInUse);
    }
    EXPECT_EQ(aliases(), std::set<std::string>{"GARDENS"});
}

TEST_F(OpenFiles, ClipboardCreatedOnceInTheDefaultFolder) {
    make();
    open();
    // The search is in the system folder, not in the data folder, and runs after open() because
    // the opening creates the table. An empty path means that it was not found.
    const fs::path clip = xb::DbfTable::findFile(h.system, "clipbord", "dbf");
    ASSERT_FALSE(clip.empty());
    EXPECT_EQ(xb::upperAscii(s.data.area("clipbord").orderName()), "ANOXDREC");
    EXPECT_EQ(xbtoolCheck(clip).status, 0);
    s.data.area("clipbord").append({{"ARTNO", Value::number(3)}, {"DOCRECNO", Value::number(9)}});
    s.data.closeAll();
    // Read after closeAll(), so the row just appended is part of the reference. The next opening
    // must neither recreate the table nor touch it, and the one record must still be there.
    const std::string before = readBytes(clip);
    open();
    EXPECT_EQ(readBytes(clip), before);
    EXPECT_EQ(s.data.area("clipbord").recordCount(), 1u);
}

TEST_F(OpenFiles, OlderBuildOpensPotsOnlyWithLogpots) {
    for (bool logpots : {false, true}) {
        HostSession hs;
        plantdata::createDatabase(hs.data);
        // The value logpots holds before the opening begins decides (setpubvars copies it from the
        // current grconfig row).
        addRows(hs.data, "grconfig", {{{"OPMODE", Value::str("A")}, {"LOGPOTS", Value::boolean(logpots)}}});
        plantdata::openPlantDatabase(hs.s, hs.data, Build::Older);
        // Both pots and styles follow logpots. The two tables below stay closed for either value,
        // although the folder was created with them.
        EXPECT_EQ(hs.s.data.used("pots"), logpots);
        EXPECT_EQ(hs.s.data.used("styles"), logpots);
        EXPECT_FALSE(hs.s.data.used("multipot"));
        EXPECT_FALSE(hs.s.data.used("potTypes"));
    }
}

TEST_F(OpenFiles, TranslockRecordsOnlyLocksItGets) {
    make();
    addRows(h.data, "batches", {{{"BATCHNO", Value::number(1)}}, {{"BATCHNO", Value::number(2)}}});
    // Another process holds record 2 (forked before this process opens the table).
    int down[2], up[2];
    // Two pipes, one for each direction: the child reports on up that it has the lock, and the
    // parent tells it on down when to finish.
    ASSERT_EQ(::pipe(down), 0);
    ASSERT_EQ(::pipe(up), 0);
    const fs::path file = h.data / "batches.dbf";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(down[1]);
        ::close(up[0]);
        // The child opens its own handle, sends 'y' or 'n', and then blocks in read() so that the
        // lock lasts as long as the parent needs it. It leaves with _exit(), which skips the
        // destructors and test reporting it inherited from the parent.
        auto t = xb::DbfTable::openFile(file);
        char c = t->tryLockRecord(2) ? 'y' : 'n';
        (void)!::write(up[1], &c, 1);
        (void)!::read(down[0], &c, 1);
        ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    // Waiting for this byte makes sure the lock is held before translock tries record 2. The
    // parent has closed its own writing end of up, so if the child dies early the read returns 0
    // and the test fails instead of hanging.
    char c = 0;
    ASSERT_EQ(::read(up[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    // translock notes its locks in this cursor, taking the user number from the variable userno,
    // and works on the selected area. All three have to be in place before the call.
    s.data.createCursor("wflocklist", {{"recnum", 'N', 8, 0}, {"userno", 'N', 4, 0}});
    s.vars.declare("userno", Value::number(7));
    s.data.use(h.data, "batches");
    s.data.select("batches");
    EXPECT_FALSE(K6COMMON::translock(s, 2));
    EXPECT_EQ(s.data.area("wflocklist").recordCount(), 0u);
    EXPECT_TRUE(K6COMMON::translock(s, 1));
    // Writing to wflocklist must not leave it selected: the caller is still in batches, now
    // positioned on the record it locked.
    EXPECT_EQ(xb::upperAscii(s.data.current().alias()), "BATCHES");
    EXPECT_EQ(s.data.current().recno(), 1u);
    xb::WorkArea& list = s.data.area("wflocklist");
    ASSERT_EQ(list.recordCount(), 1u);
    list.goTop();
    EXPECT_EQ(list.num("recnum"), 1);
    EXPECT_EQ(list.num("userno"), 7);

    (void)!::write(down[1], "x", 1);
    ::close(down[1]);
    ::close(up[0]);
    // Collects the child after the byte on down has released it, so no finished process is left
    // behind.
    int st = 0;
    ::waitpid(pid, &st, 0);
}

TEST_F(OpenFiles, RequiredTablesOpenInTheirOrder) {
    // With every required table taken away, each opening stops at the next table of the order (and
    // leaves nothing open); putting that table back moves the stop to the one after it.
    const char* order[] = {"families", "plants", "synonyms", "batches", "specimen", "specstyl", "spechist", "origins",
                           "grconfig", "parametr", "phototyp", "gardener", "gnareas", "gardens", "picheads", "picdets",
                           "photogrs", "locatns", "paths", "gardpics", "plantpic", "WPheds", "WPagDets", "WPdets",
                           "WPurls", "WPfoldrs", "wsGApics", "wsPlpics", "genstru", "gendata", "specdata", "conds",
                           "multipot", "condclas", "prefs", "plprefs", "cultures", "careplan", "cultdata", "conddata",
                           "plantgrp", "artsourc", "articles", "artpindx", "artap1", "artap2", "artcats", "artTOPS",
                           "catalogs", "tasks", "taskheds", "taskdats", "tasktodo", "taskbtch", "spevents", "pots",
                           "styles", "SPREVENS", "SPREES", "revucds", "revudivs", "Reviews", "photoset", "labldata",
                           "labelcds"};
    make();
    open();  // the suite variables, once
    s.data.closeAll();
    const fs::path stash = h.root / "stash";
    fs::create_directories(stash);
    auto move = [](const fs::path& from, const fs::path& to, const std::string& table) {
        for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
            // The files on disk have lower case names while the list mixes cases, so WPheds has to
            // be looked up as wpheds.dbf. Index and memo files are moved when they exist, since
            // not every table has them.
            std::string lower;
            for (char ch : table) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (fs::exists(from / (lower + ext))) fs::rename(from / (lower + ext), to / (lower + ext));
        }
    };
    // Tables not in the list, such as ssptypes and the pot tables other than pots, stay in the
    // folder throughout, so they cannot be the cause of a stop.
    for (const char* t : order) move(h.data, stash, t);
    for (const char* t : order) {
        SCOPED_TRACE(t);
        try {
            K6COMMON::K6openfiles(s);
            FAIL() << "opened without " << t;
        } catch (const xb::Error& e) {
            EXPECT_EQ(e.number(), xb::err::FileNotFound);
            std::string msg = xb::upperAscii(e.what());
            EXPECT_NE(msg.find(xb::upperAscii(t)), std::string::npos) << e.what();
        }
        // This matters for the next pass too: a table left open would make it fail with an alias
        // in use and not with the expected missing file.
        EXPECT_TRUE(s.data.aliases().empty());
        move(stash, h.data, t);
    }
    K6COMMON::K6openfiles(s);
    EXPECT_TRUE(s.data.used("labelcds"));
}
