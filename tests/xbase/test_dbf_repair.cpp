// Refused writes change nothing, and reindex repairs what check reports: records past the count,
// a torn end, a count past the file, a memo file's next-free block past its end, a header whose
// lengths disagree with its field descriptors (never cutting a record), a damaged or missing
// index (from its readable definitions or from the caller's), always through a new file renamed
// over the old one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <sstream>

#include "cdx_fixture.h"
#include "xbase/index.h"
#include "xbase/table.h"

using namespace xb;
using namespace dbftest;
using cdxtest::joined;

namespace {

bool mentions(const std::vector<std::string>& problems, const std::string& what) {
    for (const auto& p : problems)
        if (p.find(what) != std::string::npos) return true;
    return false;
}

struct Fixture {
    TempDir dir;
    fs::path dbf, fpt, cdx;
    std::vector<TagSpec> tags{{"CODE", "CODE", "", false, false, true}, {"NAME", "UPPER(NAME)", "", false, false, false}};
    explicit Fixture(int records = 6) {
        dbf = dir / "REPAIR.DBF";
        fpt = dir / "REPAIR.FPT";
        cdx = dir / "REPAIR.CDX";
        CreateOptions opt;
        opt.tags = &tags;
        auto t = DbfTable::create(dbf, {{"CODE", 'C', 6, 0}, {"NAME", 'C', 12, 0}, {"QTY", 'N', 4, 0}, {"NOTE", 'M', 4, 0}},
                                  opt);
        for (int i = 1; i <= records; ++i)
            t->append({{0, Value::str("c" + std::to_string(i))}, {1, Value::str("name " + std::to_string(i))},
                       {2, Value::number(i)}, {3, Value::str("note " + std::to_string(i))}});
    }
    std::string bytes() const { return readBytes(dbf) + "|" + readBytes(fpt) + "|" + readBytes(cdx); }
    std::shared_ptr<DbfTable> open(bool forRepair = false) const {
        OpenOptions o;
        o.forRepair = forRepair;
        return DbfTable::openFile(dbf, o);
    }
    void setCount(uint32_t n) const {
        std::string b = readBytes(dbf);
        for (int i = 0; i < 4; ++i) b[4 + static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i));
        writeBytes(dbf, b);
    }
};

// Gives every tag's root leaf (not the directory's) an impossible key count; false when none.
bool hurtTagRoots(const Fixture& f) {
    std::string b = readBytes(f.cdx);
    uint32_t dirRoot = uint8_t(b[0]) | uint8_t(b[1]) << 8 | uint8_t(b[2]) << 16 | uint32_t(uint8_t(b[3])) << 24;
    bool hurt = false;
    for (uint32_t p = 1024; p + 512 <= b.size(); p += 512)
        if (uint8_t(b[p]) == 3 && p != dirRoot) b[p + 2] = '\xFF', b[p + 3] = '\x7F', hurt = true;
    writeBytes(f.cdx, b);
    return hurt;
}

// The records (live and deleted) the independent reader reads from each table, by file name; a
// table it cannot read to the end counts the records read before its error.
std::map<std::string, long> recordsReadByDbfread(const std::vector<fs::path>& tables) {
    std::vector<std::string> argv{PYTHON3, "-c",
                                  "import sys, dbfread\n"
                                  "for p in sys.argv[1:]:\n"
                                  "    n = 0\n"
                                  "    try:\n"
                                  "        t = dbfread.DBF(p, ignore_missing_memofile=True, raw=True)\n"
                                  "        for kind in (t, t.deleted):\n"
                                  "            for r in kind: n += 1\n"
                                  "    except Exception:\n"
                                  "        pass\n"
                                  "    print(p, n)\n"};
    for (const auto& t : tables) argv.push_back(t.string());
    RunResult r = run(argv);
    std::map<std::string, long> out;
    std::istringstream in(r.out);
    std::string path;
    long n = 0;
    while (in >> path >> n) out[fs::path(path).filename().string()] = n;
    return out;
}

// A table's files (table, memo, index) as bytes.
std::string tableBytes(const fs::path& dbf) {
    std::string all;
    for (const char* ext : {".DBF", ".FPT", ".DBT", ".CDX"}) {
        fs::path p = dbf;
        p.replace_extension(ext);
        all += fs::exists(p) ? readBytes(p) + "|" : std::string("-|");
    }
    return all;
}

}  // namespace

TEST(DbfRepair, ADamagedHeaderIsRepairedWithoutCuttingARecordOrRefusedUnchanged) {
    // Little-endian fields of the header: the count at 4, the header length at 8, the record
    // length at 10.
    struct Case {
        const char* what;
        size_t at;
        int bytes;
        std::function<int64_t(int64_t)> change;  // a negative result: no such damage of this table
    };
    const Case cases[] = {
        {"record length 0xFFFF", 10, 2, [](int64_t) { return 0xFFFF; }},
        {"record length one more", 10, 2, [](int64_t v) { return v + 1; }},
        {"header length one more", 8, 2, [](int64_t v) { return v + 1; }},
        {"count past the file", 4, 4, [](int64_t v) { return v + 7; }},
        {"count short", 4, 4, [](int64_t v) { return v > 0 ? v / 2 : -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        copySamples(dir.path);
        Fixture own;  // a table of this engine's own, with memos and an index
        for (const char* f : {"REPAIR.DBF", "REPAIR.FPT", "REPAIR.CDX"}) fs::copy_file(own.dir / f, dir / f);
        std::vector<fs::path> tables;
        for (const auto& e : fs::directory_iterator(dir.path)) {
            if (e.path().extension() != ".DBF") continue;
            std::string b = readBytes(e.path());
            int64_t v = 0;
            for (int i = 0; i < c.bytes; ++i) v |= int64_t(uint8_t(b[c.at + i])) << (8 * i);
            int64_t changed = c.change(v);
            if (changed < 0) continue;
            for (int i = 0; i < c.bytes; ++i) b[c.at + i] = static_cast<char>(changed >> (8 * i));
            writeBytes(e.path(), b);
            tables.push_back(e.path());
        }
        std::sort(tables.begin(), tables.end());
        ASSERT_GE(tables.size(), 35u);
        std::map<std::string, long> before = recordsReadByDbfread(tables);
        std::vector<fs::path> repaired;
        for (const auto& t : tables) {
            SCOPED_TRACE(t.filename().string());
            std::string damaged = tableBytes(t);
            RunResult r = xbtool({"reindex", t.string()});
            if (r.status != 0) {
                EXPECT_EQ(r.err.rfind("Error ", 0), 0u) << r.err;
                EXPECT_EQ(tableBytes(t), damaged);
                continue;
            }
            repaired.push_back(t);
            RunResult check = xbtool({"check", t.string()});
            EXPECT_EQ(check.status, 0) << check.out << check.err;
        }
        EXPECT_GE(repaired.size(), tables.size() / 2);
        std::map<std::string, long> after = recordsReadByDbfread(repaired);
        for (const auto& t : repaired) {
            const std::string name = t.filename().string();
            EXPECT_GE(after[name], before[name]) << name;
        }
        EXPECT_EQ(after["REPAIR.DBF"], 6);
    }
}

TEST(DbfRepair, ARefusedWriteChangesNoByteOfAnyFile) {
    struct Case {
        const char* what;
        std::function<void(const Fixture&)> hurt;  // may be null
        std::function<void(DbfTable&)> write;
        int error;
    };
    const Case cases[] = {
        {"replace taking a candidate key, with a new memo", nullptr,
         [](DbfTable& t) { t.put(2, {{3, Value::str("changed note")}, {0, Value::str("c1")}}); }, err::UniquenessViolated},
        {"append taking a candidate key, with a memo", nullptr,
         [](DbfTable& t) { t.append({{3, Value::str("a note")}, {0, Value::str("c3")}}); }, err::UniquenessViolated},
        {"append when the count is past the file, with a memo", [](const Fixture& f) { f.setCount(9); },
         [](DbfTable& t) { t.append({{3, Value::str("a note")}, {0, Value::str("c9")}}); }, err::TableCorrupt},
        {"append to a full table, with a memo", [](const Fixture& f) { f.setCount(0xFFFFFFFFu); },
         [](DbfTable& t) { t.append({{3, Value::str("a note")}, {0, Value::str("c9")}}); }, err::WriteFailure},
        {"replace with a number too wide, and a memo", nullptr,
         [](DbfTable& t) { t.put(1, {{3, Value::str("changed")}, {2, Value::number(123456)}}); }, err::NumericOverflow},
        {"replace with a memo the code page lacks", nullptr,
         [](DbfTable& t) { t.put(1, {{3, Value::str("\xC5\x81ukasz")}}); }, err::CharNotInCodePage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        if (c.hurt) c.hurt(f);
        std::string before = f.bytes();
        auto t = f.open();
        try {
            c.write(*t);
            ADD_FAILURE() << "written";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.error) << e.what();
        }
        EXPECT_EQ(f.bytes(), before);
    }
}

TEST(DbfRepair, ReindexRepairsWhatCheckReportsAndEveryReaderAgrees) {
    struct Case {
        const char* what;
        std::function<void(const Fixture&)> hurt;
        const char* reported;
        uint32_t count;  // after the repair
    };
    auto record = [](const Fixture& f, char mark) {
        // A complete record past the count, as a write cut short between the record and the count
        // leaves it (this engine's own mark it deleted until the append completes).
        auto t = f.open();
        std::string img = t->readRecord(3);
        img[0] = mark;
        img.replace(1, 6, "c7    ");  // its candidate key was checked before it was written
        t.reset();
        std::string b = readBytes(f.dbf);
        b.pop_back();  // the end mark
        writeBytes(f.dbf, b + img + "\x1A");
    };
    const Case cases[] = {
        {"a deleted record past the count", [&](const Fixture& f) { record(f, '*'); }, "past its 6 counted", 7},
        {"a live record past the count", [&](const Fixture& f) { record(f, ' '); }, "past its 6 counted", 7},
        {"a torn record at the end",
         [](const Fixture& f) { writeBytes(f.dbf, readBytes(f.dbf) + std::string(9, 'x')); }, "torn record", 6},
        {"a count past the file", [](const Fixture& f) { f.setCount(0xFFFFFFFFu); }, "holds only 6", 6},
        {"the memo file's next free block past its end",
         [](const Fixture& f) {
             std::string m = readBytes(f.fpt);
             m[0] = m[1] = m[2] = '\xFF', m[3] = '\xF5';
             writeBytes(f.fpt, m);
         },
         "next free block", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        c.hurt(f);
        auto t = f.open();
        std::vector<std::string> problems = t->check();
        EXPECT_TRUE(mentions(problems, c.reported)) << joined(problems);
        t->reindex();
        EXPECT_EQ(t->recordCount(), c.count);
        EXPECT_EQ(t->check(), std::vector<std::string>{});
        EXPECT_EQ(compareWithReaders({f.dbf}, "dbfread"), "");
        // Writes go on: a memo lands at the memo file's end.
        uint32_t r = t->append({{0, Value::str("after")}, {3, Value::str("memo after")}});
        EXPECT_EQ(t->get(r, 3).text, "memo after");
        EXPECT_EQ(t->check(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(f.dir / "REPAIR.CDX.new"));
    }
}

TEST(DbfRepair, ADamagedOrMissingIndexIsRebuiltFromItsDefinitionsOrTheCallers) {
    Fixture f;
    // The index file is replaced by a new one, renamed over it when complete.
    struct stat before{}, after{};
    ::stat(f.cdx.c_str(), &before);
    f.open()->reindex();
    ::stat(f.cdx.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);

    // Missing: the table opens for repair only, and reindex needs the definitions.
    fs::remove(f.cdx);
    try {
        f.open();
        ADD_FAILURE() << "opened without its index";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::StructuralIndexMissing);
    }
    {
        auto t = f.open(true);
        EXPECT_TRUE(t->readOnly());
        try {
            t->reindex();
            ADD_FAILURE() << "rebuilt without definitions";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::StructuralIndexMissing);
        }
        t->reindex(f.tags);
        EXPECT_FALSE(t->readOnly());
        EXPECT_EQ(t->check(), std::vector<std::string>{});
        EXPECT_EQ(t->tag("NAME")->seek("NAME 4")->recno, 4u);
    }
    // A directory that no longer reads: the definitions must be given; a damaged tag tree with
    // its header intact rebuilds from the file's own definitions.
    {
        std::string b = readBytes(f.cdx);
        b[12] = 0, b[13] = 0;  // the directory's key length
        writeBytes(f.cdx, b);
        auto t = f.open();
        EXPECT_TRUE(t->readOnly());
        try {
            t->reindex();
            ADD_FAILURE() << "rebuilt from an unreadable directory";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::TableCorrupt);
            EXPECT_NE(std::string(e.what()).find("give"), std::string::npos) << e.what();
        }
        t->reindex(f.tags);
        EXPECT_EQ(t->check(), std::vector<std::string>{});
    }
    {
        ASSERT_TRUE(hurtTagRoots(f));
        auto t = f.open();
        EXPECT_FALSE(t->check().empty());
        t->reindex();
        EXPECT_EQ(t->check(), std::vector<std::string>{});
    }
}

TEST(DbfRepair, AnotherProcessesRebuildIsFollowedByWritersThatHaveTheTableOpen) {
    Fixture f;
    auto t = f.open();
    ASSERT_EQ(xbtool({"reindex", f.dbf.string()}).status, 0);
    // Our keys go into the new file, not the old one that no longer has a name.
    uint32_t r = t->append({{0, Value::str("c99")}, {1, Value::str("zebra")}});
    EXPECT_EQ(t->tag("NAME")->seek("ZEBRA")->recno, r);
    RunResult check = xbtool({"check", f.dbf.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    RunResult seek = xbtool({"seek", f.dbf.string(), "NAME", "ZEBRA"});
    EXPECT_NE(seek.out.find("found: yes"), std::string::npos) << seek.out;
}

TEST(DbfRepair, XbtoolReportsWhatItCannotReadAndRebuildsFromGivenDefinitions) {
    Fixture f;
    ASSERT_TRUE(hurtTagRoots(f));
    // info lists every tag, saying which it cannot walk.
    RunResult info = xbtool({"info", f.dbf.string()});
    EXPECT_EQ(info.status, 1) << info.err;
    EXPECT_NE(info.out.find("CODE       key=CODE"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("NAME       key=UPPER(NAME)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("cannot be walked: Error 2091"), std::string::npos) << info.out;
    // The index gone: info and check say so, reindex needs the definitions.
    fs::remove(f.cdx);
    info = xbtool({"info", f.dbf.string()});
    EXPECT_NE(info.out.find("writes refused: Structural CDX file not found"), std::string::npos) << info.out << info.err;
    RunResult check = xbtool({"check", f.dbf.string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("REPAIR.CDX"), std::string::npos) << check.out << check.err;
    RunResult bare = xbtool({"reindex", f.dbf.string()});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err.rfind("Error 1707", 0), 0u) << bare.err;
    RunResult re = xbtool({"reindex", f.dbf.string(), "--tag", "CODE=CODE,candidate", "--tag", "NAME=UPPER(NAME)"});
    EXPECT_EQ(re.status, 0) << re.err;
    check = xbtool({"check", f.dbf.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "REPAIR.DBF: no problems found (6 records, 2 tags)\n");  // one line on a sound table
    EXPECT_EQ(xbtool({"reindex", f.dbf.string(), "--tag"}).status, 2);  // a usage error
}

TEST(DbfRepair, ADamagedTagDefinitionIsAskedForAloneAndReportedAsIndexDamage) {
    // Tag NAME's header page holds its key expression 512 bytes in.
    struct Case {
        const char* what;
        std::function<void(std::string& cdx, size_t header)> hurt;
    };
    const Case cases[] = {
        {"a damaged tag header", [](std::string& b, size_t h) { b[h + 12] = 0, b[h + 13] = 0; }},
        {"a damaged stored expression", [](std::string& b, size_t h) { b[h + 512 + 9] = 'X'; }},  // UPPER(NAXE)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        std::string b = readBytes(f.cdx);
        size_t expr = b.find("UPPER(NAME)");
        ASSERT_NE(expr, std::string::npos);
        ASSERT_GE(expr, 512u);
        c.hurt(b, expr - 512);
        writeBytes(f.cdx, b);
        const std::string before = f.bytes();
        RunResult put = xbtool({"replace", f.dbf.string(), "1", "QTY=9"});
        EXPECT_EQ(put.status, 2);
        EXPECT_NE(put.err.find("REPAIR.CDX"), std::string::npos) << put.err;
        EXPECT_EQ(put.err.find("Variable"), std::string::npos) << put.err;
        RunResult check = xbtool({"check", f.dbf.string()});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out.find("Variable"), std::string::npos) << check.out;
        // Only the damaged tag's definition is asked for; the other one comes from the file.
        RunResult bare = xbtool({"reindex", f.dbf.string()});
        EXPECT_EQ(bare.status, 2);
        EXPECT_EQ(bare.err.rfind("Error 2091: The definition of tag NAME in REPAIR.CDX", 0), 0u) << bare.err;
        EXPECT_EQ(bare.err.find("CODE"), std::string::npos) << bare.err;
        EXPECT_EQ(f.bytes(), before);
        RunResult re = xbtool({"reindex", f.dbf.string(), "--tag", "NAME=UPPER(NAME)"});
        EXPECT_EQ(re.status, 0) << re.err;
        auto t = f.open();
        EXPECT_EQ(t->check(), std::vector<std::string>{});
        ASSERT_TRUE(t->tag("CODE"));
        EXPECT_TRUE(t->tag("CODE")->info().spec.candidate);
        EXPECT_EQ(t->tag("NAME")->seek("NAME 4")->recno, 4u);
    }
}
