// The demo database: deterministic, sound on every table, consistent across its tables, opened by
// the host's sequence; the mkdemo command.
#include <gtest/gtest.h>

#include <map>

#include "pd_fixture.h"
#include "plantdata/demo.h"
#include "plantdata/openfiles.h"

using namespace pdtest;

namespace {

// Writes demo databases through makeDemoDatabase, ensureDemoDatabase and the mkdemo program, then
// checks them by byte comparison, with xbtool, with a Python reader and by opening them in a host
// session. Tests that can use the default database share the one from demoFolder(), so they must
// leave its files alone; the others write into temporary folders of their own. folderBytes() takes
// a snapshot by file name, which shows both that two runs agree and that a refused run changed
// nothing.
std::map<std::string, std::string> folderBytes(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = readBytes(e.path());
    return out;
}

// One demo database shared by the tests of this file (it takes a few seconds to write).
const fs::path& demoFolder() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every test.
    static TempDir dir;
    static bool made = false;
    if (!made) {
        plantdata::makeDemoDatabase(dir.path);
        // Set only after the writing has returned: if it throws, the next caller tries again
        // instead of using a half-written folder.
        made = true;
    }
    return dir.path;
}

}  // namespace

TEST(Demo, SameSeedSameFilesOtherSeedOtherPlants) {
    TempDir a, b;
    plantdata::DemoOptions opt;
    opt.seed = 7;
    opt.plants = 3500;
    opt.specimens = 4000;
    auto sa = plantdata::makeDemoDatabase(a.path, opt);
    plantdata::makeDemoDatabase(b.path, opt);
    auto fa = folderBytes(a.path), fb = folderBytes(b.path);
    // Equal counts, together with each name of the first folder being found in the second, prove
    // that both hold the same set of files.
    ASSERT_EQ(fa.size(), fb.size());
    for (const auto& [name, bytes] : fa) {
        ASSERT_TRUE(fb.count(name)) << name;
        // Comparing inside EXPECT_TRUE keeps whole binary files out of the failure message. The
        // count check before it matters because fb[name] would insert an empty entry for a missing
        // name.
        EXPECT_TRUE(bytes == fb[name]) << name << " differs";
    }
    // The header date is the stamp, not today.
    const std::string& plants = fa["plants.dbf"];
    // Header bytes 1 to 3 hold year, month and day, the year counted from 1900. The unsigned cast
    // keeps offsets above 127 positive: 2030 is stored as 130, which a signed char would read as
    // -126.
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(plants[1])), opt.stampYear - 1900);
    EXPECT_EQ(static_cast<int>(plants[2]), opt.stampMonth);
    EXPECT_EQ(static_cast<int>(plants[3]), opt.stampDay);
    EXPECT_EQ(sa.specimens, 4000u);
    EXPECT_GE(sa.plants, 3500u);

    TempDir c;
    // Sizes and stamp stay as they were, so a difference in the specimen table can only come from
    // the seed.
    opt.seed = 8;
    plantdata::makeDemoDatabase(c.path, opt);
    EXPECT_TRUE(readBytes(c / "specimen.dbf") != fa["specimen.dbf"]);
}

TEST(Demo, EveryTablePassesCheck) {
    const fs::path& dir = demoFolder();
    size_t tables = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".dbf") continue;
        ++tables;
        RunResult r = xbtoolCheck(e.path());
        EXPECT_EQ(r.status, 0) << e.path().filename() << ": " << r.out << r.err;
    }
    // Without this count an empty folder would pass, as the loop would have nothing to check.
    EXPECT_GE(tables, 70u);
}

// Links are checked by key. A family code is UCODE followed by FAMNO right-aligned in three
// places, so "AB" and 7 give "AB  7". Plant numbers must be distinct with the highest equal to the
// row count; for positive numbers that means 1 to n without gaps, so 1, 2, 4 would fail (three
// rows, highest 4).
TEST(Demo, ContentIsLargeAndConsistentAcrossTables) {
    // Read back by the independent reader: sizes, notes and the links between the tables.
    std::string out = python(
        "import dbfread, os\n"
        "d = r'''" + demoFolder().string() + "'''\n"
        "t = lambda n: list(dbfread.DBF(os.path.join(d, n + '.dbf')))\n"
        "fam = t('families'); gen = t('gendata'); sd = t('specdata'); pl = t('plants'); sm = t('specimen')\n"
        "codes = {f['UCODE'] + '%3d' % f['FAMNO'] for f in fam}\n"
        "genus = {g['GENUSCD']: g['GENUS'] for g in gen}\n"
        "species = {(s['GENUSCD'], s['SPECIESCD']) for s in sd}\n"
        "plantnos = {p['PLANTNO'] for p in pl}\n"
        "areas = {(a['GRNO'], a['GNAREACD']) for a in t('gnareas')}\n"
        "origins = {o['ORIGINCD'] for o in t('origins')}\n"
        "types = {g['GROUP'] for g in t('plantgrp')}\n"
        "cultures = {c['CULTURECD'] for c in t('cultures')}\n"
        "print('families', len(fam), 'genera', len(gen), 'plants', len(pl), 'specimens', len(sm))\n"
        "print('family notes missing', sum(1 for f in fam if not f['FAMNOTES'].strip()))\n"
        "print('genus notes missing', sum(1 for g in gen if not g['GENUSREM'].strip()))\n"
        "print('genus without family', sum(1 for g in gen if g['FAMILYCD'] not in codes))\n"
        "print('plant genus wrong', sum(1 for p in pl if genus.get(p['GENUSCD']) != p['GENUS']))\n"
        "print('plant species missing', sum(1 for p in pl if (p['GENUSCD'], p['SPECIESCD']) not in species))\n"
        "print('plant type missing', sum(1 for p in pl if p['GROUP'] not in types))\n"
        "print('plant numbers', len(plantnos) == len(pl) and max(plantnos) == len(pl))\n"
        "print('specimen plant missing', sum(1 for s in sm if s['PLANTNO'] not in plantnos))\n"
        "print('specimen area missing', sum(1 for s in sm if (s['GRNO'], s['GNAREACD']) not in areas))\n"
        "print('specimen origin missing', sum(1 for s in sm if s['ORIGINCD'] not in origins))\n"
        "print('event culture missing', sum(1 for e in t('spevents') if e['CULTURECD'] not in cultures))\n"
        "print('gardeners', len(t('gardener')), 'main', sum(1 for g in t('grconfig') if g['MAIN']))\n");
    int families = 0, genera = 0, plants = 0, specimens = 0;
    // A script that fails yields a traceback instead of the counts, because python() returns error
    // output too; fewer than four numbers are then read and the text is shown.
    ASSERT_EQ(std::sscanf(out.c_str(), "families %d genera %d plants %d specimens %d", &families, &genera, &plants,
                          &specimens),
              4)
        << out;
    EXPECT_GE(families, 60);
    EXPECT_GE(genera, 400);
    EXPECT_GE(plants, 3000);
    EXPECT_GE(specimens, plants);
    // Counts print without leading zeros, so "missing 0" does not match a line ending in "missing
    // 10".
    for (const char* line :
         {"family notes missing 0", "genus notes missing 0", "genus without family 0", "plant genus wrong 0",
          "plant species missing 0", "plant type missing 0", "plant numbers True", "specimen plant missing 0",
          "specimen area missing 0", "specimen origin missing 0", "event culture missing 0", "main 1"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(Demo, OpenedByTheHostSequence) {
    HostSession h;
    plantdata::openPlantDatabase(h.s, demoFolder());
    EXPECT_TRUE(h.dialogs->messages.empty());
    EXPECT_TRUE(h.s.vars.logical("newfiles"));
    EXPECT_TRUE(h.s.vars.logical("hassspindx"));
    EXPECT_EQ(xb::rtrim(h.s.vars.text("opmode")), "STANDARD");
    auto& gr = h.s.vars.array("gr");
    EXPECT_GE(gr.rows, 3);
    // grindx is a row number in gr. rfind with position 0 looks only at the start of the text, so
    // this tests a prefix and ignores what follows the name.
    EXPECT_EQ(gr.at(static_cast<int>(h.s.vars.number("grindx")), 1).text.rfind("Margaret Hollis", 0), 0u);
    EXPECT_GT(h.s.vars.array("area").rows, 10);
    EXPECT_GT(h.s.vars.array("ssp").rows, 1);
    EXPECT_GT(h.s.vars.array("grps").rows, 10);
    EXPECT_EQ(h.s.vars.array("ftyp").at(static_cast<int>(h.s.vars.number("mainftypx"))).text, "JPG");
}

TEST(Demo, OlderStructureDemoIsReportedOnOpening) {
    TempDir dir;
    plantdata::DemoOptions opt;
    opt.structure = plantdata::Structure::oldest();
    plantdata::makeDemoDatabase(dir.path, opt);
    HostSession h;
    plantdata::openPlantDatabase(h.s, dir.path);
    // Exactly one box: the old structure is reported once, and opening still carries on to fill
    // the variables read below.
    EXPECT_EQ(h.dialogs->messages.size(), 1u);
    EXPECT_FALSE(h.s.vars.logical("hybgfield"));
    EXPECT_EQ(h.s.vars.array("ssp").at(1, 1).text, "N/F");
}

TEST(Demo, MkdemoWritesOnceAndRefusesAnExistingDatabase) {
    TempDir dir;
    const std::string mkdemo = std::string(BIN_DIR) + "/mkdemo";
    const fs::path target = dir / "db";
    // The target folder does not exist yet, so mkdemo has to create it as well.
    RunResult r = run({mkdemo, target.string(), "--seed", "3", "--plants", "3100", "--specimens", "50"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("50 specimens"), std::string::npos) << r.out;
    auto before = folderBytes(target);
    RunResult again = run({mkdemo, target.string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("Error 1705"), std::string::npos) << again.err;
    // An equal snapshot shows that the refusal came before any file was touched.
    EXPECT_TRUE(folderBytes(target) == before);
    // Status 2 stands for a wrong command line, here a missing folder or a count that is not a
    // number; status 1 above is a run that was refused.
    EXPECT_EQ(run({mkdemo}).status, 2);
    EXPECT_EQ(run({mkdemo, (dir / "x").string(), "--plants", "many"}).status, 2);
}

// --codepage: every table of the folder is marked and written in that code page; the cultivar
// cp1250 cannot hold is left out, the others stay; a code page the tables do not know writes nothing.
TEST(Demo, MkdemoWritesTheCodePageGiven) {
    TempDir dir;
    const std::string mkdemo = std::string(BIN_DIR) + "/mkdemo";
    const fs::path target = dir / "cp1250";
    RunResult r = run({mkdemo, target.string(), "--specimens", "20", "--codepage", "1250"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Byte 29 of a table header is its code page mark; collecting the marks in a set gives one
    // element only if all tables agree. The cultivar is searched by the parts around one letter,
    // so a name written with a substitute for that letter would also be found and fail the test.
    const std::string out = python(
        "import dbfread, glob\n"
        "marks = set(open(p, 'rb').read(32)[29] for p in glob.glob(r'" + target.string() + "/*.dbf'))\n"
        "print(sorted(marks))\n"
        "names = [r['CULTIVAR'].rstrip() for r in dbfread.DBF(r'" + (target / "plants.dbf").string() +
        "', encoding='cp1250')]\n"
        "print('Cherry Caramel' in names, any('Br' in n and 'l\\u00e9e' in n for n in names))\n");
    EXPECT_EQ(out, "[200]\nTrue False\n");  // 0xC8: code page 1250
    for (const char* t : {"plants", "families", "gendata"})
        EXPECT_EQ(xbtoolCheck(target / (std::string(t) + ".dbf")).status, 0) << t;
    RunResult unknown = run({mkdemo, (dir / "none").string(), "--codepage", "9999"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_FALSE(fs::exists(dir / "none" / "plants.dbf"));
}

TEST(Demo, EnsureWritesOnlyIntoAFolderWithoutTables) {
    TempDir dir;
    plantdata::DemoOptions opt;
    opt.specimens = 10;
    EXPECT_TRUE(plantdata::ensureDemoDatabase(dir / "db", opt));
    const auto before = folderBytes(dir / "db");
    // False means nothing was written; the snapshot confirms it.
    EXPECT_FALSE(plantdata::ensureDemoDatabase(dir / "db", opt));
    EXPECT_TRUE(folderBytes(dir / "db") == before);
    // Some tables but no plants: left as they are, nothing added.
    fs::remove(dir / "db" / "plants.dbf");
    // Taken after the removal, so it describes the partial folder. Any remaining table is enough
    // to hold back the writing, not just plants.dbf.
    const auto partial = folderBytes(dir / "db");
    EXPECT_FALSE(plantdata::ensureDemoDatabase(dir / "db", opt));
    EXPECT_TRUE(folderBytes(dir / "db") == partial);
    EXPECT_FALSE(fs::exists(dir / "db" / "plants.dbf"));
}
