// The table catalog and the creation of plant database folders: every table created, reopened and
// read back by the independent reader (fields, types, widths) and checked by xbtool (tags); the
// older structure left out on request; an existing table never overwritten.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <set>

#include "common/systables.h"
#include "pd_fixture.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "xbase/index.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

using namespace pdtest;
using plantdata::Newer;
using plantdata::Structure;

namespace {

// Lets key expressions be compared without regard to blanks and letter case: "str( a, 5)" and
// "STR(A,5)" both become "STR(A,5)". The cast to unsigned char is needed because toupper is
// undefined for negative values.
std::string squeeze(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Every table file of FOLDER as the independent reader sees its fields: name -> [name, type, len, dec].
QJsonObject readStructures(const fs::path& folder) {
    // load=False reads the structure without keeping the records in memory, and
    // ignore_missing_memofile=False makes a table whose memo file is absent fail instead of
    // passing quietly.
    std::string out = python(
        "import dbfread, json, glob, os\n"
        "res = {}\n"
        "for f in sorted(glob.glob(os.path.join(r'''" + folder.string() + "''', '*.dbf'))):\n"
        "    t = dbfread.DBF(f, load=False, ignore_missing_memofile=False)\n"
        "    res[os.path.basename(f)] = [[x.name, x.type, x.length, x.decimal_count] for x in t.fields]\n"
        "print(json.dumps(res))\n");
    QJsonParseError e;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &e);
    // python() appends the error output, so a traceback ends up in this text, breaks the parse and
    // is shown in the failure message. The object returned is then empty, and the caller's count
    // check stops the test.
    EXPECT_EQ(e.error, QJsonParseError::NoError) << out;
    return doc.object();
}

}  // namespace

// Each table is checked three ways: its structure through the independent reader, its tags through
// the engine, and the finished files through xbtool.
TEST(Catalog, EveryTableCreatedReopenedAndReadBack) {
    TempDir dir;
    auto made = plantdata::createDatabase(dir.path);
    std::set<std::string> expected;
    // The catalog also describes tables that live elsewhere. Those are not created in this folder,
    // so they are left out here and in the loops below.
    for (const auto& t : plantdata::catalog())
        if (t.place == plantdata::Place::DataFolder) expected.insert(plantdata::tableFileName(t));
    ASSERT_EQ(made.size(), expected.size());

    QJsonObject onDisk = readStructures(dir.path);
    // Equal counts mean that no table was left out and that no unexpected .dbf file was written
    // beside them.
    ASSERT_EQ(static_cast<size_t>(onDisk.size()), expected.size());
    for (const auto& t : plantdata::catalog()) {
        if (t.place != plantdata::Place::DataFolder) continue;
        SCOPED_TRACE(t.name);
        const std::string file = plantdata::tableFileName(t);
        // The independent reader: names, types, widths and decimals as the catalog has them.
        QJsonArray fields = onDisk.value(QString::fromStdString(file)).toArray();
        auto specs = plantdata::fieldSpecs(t);
        ASSERT_EQ(static_cast<size_t>(fields.size()), specs.size());
        // Fields are compared by position, so a changed field order fails as well as a changed
        // name. Names are stored in capitals on disk, whatever case the catalog uses.
        for (size_t i = 0; i < specs.size(); ++i) {
            QJsonArray f = fields.at(static_cast<int>(i)).toArray();
            EXPECT_EQ(f.at(0).toString().toStdString(), xb::upperAscii(specs[i].name));
            EXPECT_EQ(f.at(1).toString().toStdString(), std::string(1, specs[i].type));
            // Only character and numeric widths are compared; a date or a logical field has a
            // width fixed by its type.
            if (specs[i].type == 'C' || specs[i].type == 'N') {
                EXPECT_EQ(f.at(2).toInt(), specs[i].len) << specs[i].name;
                EXPECT_EQ(f.at(3).toInt(), specs[i].dec) << specs[i].name;
            }
        }
        // Reopened by the engine: its tags with the catalog's key expressions.
        auto table = xb::DbfTable::open(dir.path, t.name);
        EXPECT_EQ(table->recordCount(), 0u);
        // The count together with the lookup by name below catches both an extra tag and a missing
        // one.
        EXPECT_EQ(table->tags().size(), t.tags.size());
        for (const auto& g : t.tags) {
            auto tag = table->tag(g.name);
            ASSERT_TRUE(tag) << g.name;
            EXPECT_EQ(squeeze(tag->info().spec.expr), squeeze(g.expr)) << g.name;
            // A tag whose key expression the engine cannot evaluate could not follow later changes
            // to the records; compileError tells why.
            EXPECT_TRUE(tag->maintainable()) << g.name << ": " << tag->compileError();
        }
        // Lets go of the table before xbtool, a separate process, reads the same files.
        table.reset();
        // xbtool: the file and every tag sound.
        RunResult r = xbtoolCheck(dir.path / file);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
}

TEST(Catalog, RowsWrittenThroughEveryTagAreFoundAgain) {
    // One row per table appended through the engine keeps every tag consistent (xbtool check),
    // and a composite key built by str10 finds the stored row.
    TempDir dir;
    plantdata::createDatabase(dir.path);
    xb::Workspace ws;
    for (const auto& t : plantdata::catalog()) {
        if (t.place != plantdata::Place::DataFolder) continue;
        xb::WorkArea& wa = ws.use(dir.path, t.name);
        xb::ValueMap row;
        // Builds one row that fits every table: text is cut to the field's width and to three
        // characters at most, so a one-character code gets "a", and 7 needs a single digit. Field
        // types not listed stay unset.
        for (const auto& f : t.fields) {
            std::string n = xb::upperAscii(f.name);
            switch (f.type) {
            case 'C': row[n] = xb::Value::str(std::string(static_cast<size_t>(std::min(f.len, 3)), 'a')); break;
            case 'N': row[n] = xb::Value::number(7); break;
            case 'L': row[n] = xb::Value::boolean(true); break;
            case 'D': row[n] = xb::Value::ymd(2024, 5, 17); break;
            case 'M': row[n] = xb::Value::str("notes"); break;
            default: break;
            }
        }
        wa.append(row);
    }
    // Changes a key field after the append, so the index has to move an entry it already holds and
    // not just add a new one.
    ws.area("specdata").replace("speciescd", xb::Value::number(12));
    ws.area("specdata").setOrder("gcxsc");
    // The first half of the key is the 7 that the append put into every numeric field, the second
    // half the 12 just stored.
    EXPECT_TRUE(ws.area("specdata").seek(xb::Value::str(plantdata::str10(7) + plantdata::str10(12))));
    // str10 pads on the left to ten characters: nine blanks and "7", then eight blanks and "12".
    // With equal widths the text order of such keys is the order of the numbers.
    EXPECT_EQ(plantdata::str10(7) + plantdata::str10(12), std::string(9, ' ') + "7" + std::string(8, ' ') + "12");
    // Closes every table before xbtool examines the files from its own process.
    ws.closeAll();
    for (const auto& t : plantdata::catalog()) {
        if (t.place != plantdata::Place::DataFolder) continue;
        RunResult r = xbtoolCheck(dir.path / plantdata::tableFileName(t));
        EXPECT_EQ(r.status, 0) << t.name << ": " << r.out << r.err;
    }
}

// The newer items are of three kinds, each checked its own way: whole tables have no file, fields
// have index -1, and a tag lookup gives nothing.
TEST(Catalog, OlderStructureLeavesTheNewerItemsOut) {
    TempDir dir;
    plantdata::DbCreateOptions opt;
    opt.structure = Structure::oldest();
    plantdata::createDatabase(dir.path, opt);
    for (const char* t : {"ssptypes", "potTypes", "potFills", "potPICS"})
        EXPECT_TRUE(xb::DbfTable::findFile(dir.path, t, "dbf").empty()) << t;
    struct Probe {
        const char* table;
        const char* field;
    };
    for (Probe p : {Probe{"gendata", "hybridg"}, {"gendata", "pestdiseas"}, {"specdata", "hybridsp"},
                    {"genstru", "seq"}, {"conds", "seq"}, {"picheads", "strpic"}, {"grconfig", "logpots"},
                    {"grconfig", "strtfolder"}}) {
        auto t = xb::DbfTable::open(dir.path, p.table);
        EXPECT_EQ(t->fieldIndex(p.field), -1) << p.table << "." << p.field;
    }
    auto plants = xb::DbfTable::open(dir.path, "plants");
    EXPECT_FALSE(plants->tag("SUBSPECIES"));
    // An older tag must still be there; otherwise a table without any tags would pass the check
    // above.
    EXPECT_TRUE(plants->tag("name"));

    // One item alone can be left out.
    TempDir one;
    // Replaces the oldest structure in the same options object. Only the hybrid genus field may be
    // absent now, so a neighbouring newer field and a newer table are checked to be present.
    opt.structure = Structure::newest().without(Newer::HybridGenus);
    plantdata::createDatabase(one.path, opt);
    EXPECT_EQ(xb::DbfTable::open(one.path, "gendata")->fieldIndex("hybridg"), -1);
    EXPECT_GE(xb::DbfTable::open(one.path, "specdata")->fieldIndex("hybridsp"), 0);
    EXPECT_FALSE(xb::DbfTable::findFile(one.path, "ssptypes", "dbf").empty());
}

// Puts one filled table into the folder and then asks for the whole database. The call has to fail
// without changing that table or adding any other.
TEST(Catalog, AnExistingTableIsNeverOverwritten) {
    TempDir dir;
    plantdata::createTable(dir.path, plantdata::tableDef("families"));
    {
        // The workspace ends with this block, so the table is closed before the file is renamed
        // and its bytes are read.
        xb::Workspace ws;
        ws.use(dir.path, "families").append({{"FAMILY", xb::Value::str("Rosaceae")}});
    }
    // Another letter case on disk is the same table.
    fs::rename(dir / "families.dbf", dir / "FAMILIES.DBF");
    // The bytes are compared afterwards because a table created anew could have the same name and
    // structure but would have lost the row.
    const std::string before = readBytes(dir / "FAMILIES.DBF");
    try {
        plantdata::createDatabase(dir.path);
        // Reached only when no error was thrown; without it a successful creation would skip the
        // check in the handler.
        FAIL() << "created over an existing table";
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), xb::err::AccessDenied);
    }
    EXPECT_EQ(readBytes(dir / "FAMILIES.DBF"), before);
    // Nothing else was written either.
    size_t files = 0;
    // Counting files shows that the refusal comes before the first write. A creation that stopped
    // only on reaching this table could have left others behind.
    for (const auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u);  // families .dbf, .fpt, .cdx
    EXPECT_THROW(plantdata::tableDef("nosuchtable"), xb::Error);
}

TEST(Catalog, WidthsTheScreensAndListsRelyOn) {
    // Some columns are listed for two tables because a code in one refers to the other: the plant
    // group is five characters in both plants and plantgrp, and the origin code two digits in both
    // specimen and origins. Such widths have to change together.
    struct W {
        const char* table;
        const char* field;
        char type;
        int len;
    };
    // Widths that other code builds texts and keys from.
    for (W w : {W{"families", "family", 'C', 30}, {"families", "famno", 'N', 3}, {"families", "ucode", 'C', 1},
                {"gendata", "genus", 'C', 30}, {"gendata", "familycd", 'C', 4}, {"plants", "genus", 'C', 30},
                {"plants", "species", 'C', 30}, {"plants", "subspecies", 'C', 30}, {"plants", "cultivar", 'C', 30},
                {"plants", "group", 'C', 5}, {"plantgrp", "group", 'C', 5}, {"plantgrp", "groupname", 'C', 20},
                {"specimen", "gardref", 'C', 12}, {"specimen", "batchref", 'C', 12},
                {"specimen", "specimende", 'C', 40}, {"specimen", "origincd", 'N', 2},
                {"origins", "originCd", 'N', 2}, {"origins", "originDe", 'C', 20}, {"origins", "oCaption", 'C', 25},
                {"cultures", "culturecd", 'C', 1}, {"cultures", "culturede", 'C', 25},
                {"cultures", "culturedea", 'C', 25}, {"clipbord", "artno", 'N', 4}, {"clipbord", "docrecno", 'N', 5}}) {
        const plantdata::ColumnDef* f = plantdata::tableDef(w.table).field(w.field);
        // A missing column gives a null pointer, so the test must stop here before reading its
        // type.
        ASSERT_NE(f, nullptr) << w.table << "." << w.field;
        EXPECT_EQ(f->type, w.type) << w.table << "." << w.field;
        EXPECT_EQ(f->len, w.len) << w.table << "." << w.field;
    }
}

TEST(Catalog, AgreesWithTheSystemTables) {
    // Tables that both this catalog and the system tables of the default folder lay out have one
    // layout; every table named as living in the default folder is one of the system tables.
    for (const char* name : {"clipbord", "parametr"}) {
        SCOPED_TRACE(name);
        const rt::SysTable& sys = rt::systemTable(name);
        const plantdata::TableDef& ours = plantdata::tableDef(name);
        // The comparison runs one way: every field and tag of the system table must be in the
        // catalog with the same type, width and key. A column found only in the catalog is not
        // reported.
        for (const auto& f : sys.fields) {
            const plantdata::ColumnDef* c = ours.field(f.name);
            ASSERT_NE(c, nullptr) << f.name;
            EXPECT_EQ(c->type, f.type) << f.name;
            if (f.type == 'C' || f.type == 'N') {
                EXPECT_EQ(c->len, f.len) << f.name;
            }
        }
        for (const auto& t : sys.tags) {
            const plantdata::TagDef* g = ours.tag(t.name);
            ASSERT_NE(g, nullptr) << t.name;
            EXPECT_EQ(squeeze(g->expr), squeeze(t.expr)) << t.name;
        }
    }
    for (const auto& f : plantdata::foreignTables()) {
        // Tables in other places are passed over; for these the name alone is checked, by looking
        // it up among the system tables.
        if (f.place == "default folder") {
            EXPECT_NO_THROW(rt::systemTable(f.name)) << f.name;
        }
    }
}

// Damages the index in two ways and repairs it each time, then checks that the table opens for
// writing, reports no problems and has exactly the tags of the catalog.
TEST(Catalog, RepairRebuildsATablesIndexFromTheCatalogWhenItIsDamagedOrMissing) {
    TempDir dir;
    const plantdata::TableDef& def = plantdata::tableDef("families");
    fs::path file = plantdata::createTable(dir.path, def);
    {
        auto t = xb::DbfTable::openFile(file);
        // The rows give the rebuild real keys to collect; with an empty table, an index that lost
        // its entries would still look right.
        for (int i = 1; i <= 20; ++i)
            t->append({{t->requireField("FAMILY"), xb::Value::str("Family " + std::to_string(i))},
                       {t->requireField("FAMNO"), xb::Value::number(i)}});
    }
    fs::path cdx = xb::DbfTable::findFile(dir.path, def.name, "cdx");
    ASSERT_FALSE(cdx.empty());
    // Kept so that the second kind of damage starts from the index as first written and not from
    // the result of the first repair.
    const std::string pristine = readBytes(cdx);
    for (const char* damage : {"missing", "directory unreadable"}) {
        SCOPED_TRACE(damage);
        if (std::string(damage) == "missing") {
            fs::remove(cdx);
        } else {
            std::string b = pristine;
            // Only these two bytes differ from the good index. The file is still present and has
            // its full length, so the repair has to notice the content.
            b[12] = 0, b[13] = 0;
            writeBytes(cdx, b);
        }
        plantdata::repairTable(dir.path, def);
        auto t = xb::DbfTable::openFile(file);
        EXPECT_FALSE(t->readOnly());
        EXPECT_EQ(t->check(), std::vector<std::string>{});
        std::set<std::string> names, want;
        for (const auto& tag : t->tags()) names.insert(tag->name());
        for (const auto& spec : plantdata::tagSpecs(def)) want.insert(xb::upperAscii(spec.name));
        // Sets are compared, so the order of the tags does not matter, but a missing or an
        // additional one fails.
        EXPECT_EQ(names, want);
    }
}
