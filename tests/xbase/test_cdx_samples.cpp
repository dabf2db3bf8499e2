// The structural index files of the sample tables (written by another engine): every tag walks in
// the order its expression gives, seeks land where they should, the checker accepts the consistent
// ones and names the others; copies stay exact under writes and readable by the reference reader.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cdx_fixture.h"
#include "xbase/cdx.h"

using namespace xb;
using namespace cdxtest;

namespace {

std::vector<fs::path> indexedSamples(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".DBF") continue;
        std::string bytes = readBytes(e.path());
        if (bytes.size() > 28 && (bytes[28] & 0x01)) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Where a seek of KEY must land in ORDER (tag order): the first entry whose leading bytes are not
// before KEY (ascending) or not after it (descending).
std::optional<KeyEntry> expectedSeek(const std::vector<KeyEntry>& order, std::string_view key, bool descending) {
    for (const auto& e : order) {
        int c = std::string_view(e.key).substr(0, key.size()).compare(key);
        if (descending ? c <= 0 : c >= 0) return e;
    }
    return std::nullopt;
}

}  // namespace

TEST(CdxSamples, EveryTagWalksAndSeeksInTheOrderOfItsExpression) {
    TempDir dir;
    copySamples(dir.path);
    auto tables = indexedSamples(dir.path);
    ASSERT_EQ(tables.size(), 27u);  // 26 consistent, and EXAMPLE
    size_t tagsSeen = 0;
    for (const auto& file : tables) {
        SCOPED_TRACE(file.filename().string());
        auto t = DbfTable::openFile(file);
        ASSERT_TRUE(t->writeBlockReason().empty()) << t->writeBlockReason();
        ASSERT_FALSE(t->tags().empty());
        for (const auto& tag : t->tags()) {
            SCOPED_TRACE(tag->name());
            ++tagsSeen;
            std::vector<KeyEntry> want = expectedOrder(*t, *tag);
            std::vector<KeyEntry> got = walk(*tag);
            bool stale = file.filename() == "EXAMPLE.DBF" && (tag->name() == "ID" || tag->name() == "NOTDELETED");
            if (!stale) {
                EXPECT_EQ(pr(got), pr(want));
                EXPECT_EQ(tag->keyCount(), want.size());
            }
            EXPECT_EQ(pr(walkBack(*tag)), pr(got));
            // Whole keys, leading parts and keys between two stored keys.
            for (const auto& e : got) {
                auto s = tag->seek(e.key);
                ASSERT_TRUE(s);
                EXPECT_EQ(s->key, e.key);
                EXPECT_EQ(pr(s), pr(expectedSeek(got, e.key, tag->info().spec.descending)));
                if (tag->info().keyType == 'C' && e.key.size() > 2) {
                    std::string part = e.key.substr(0, 2);
                    EXPECT_EQ(pr(tag->seek(part)), pr(expectedSeek(got, part, tag->info().spec.descending)));
                }
                std::string after = e.key;
                after.back() = static_cast<char>(after.back() + 1);
                EXPECT_EQ(pr(tag->seek(after)), pr(expectedSeek(got, after, tag->info().spec.descending)));
                auto f = tag->find(e.key, e.recno);
                EXPECT_EQ(pr(f), pr(e));
            }
        }
        std::vector<std::string> problems = t->check();
        if (file.filename() == "EXAMPLE.DBF") {
            // Tag ID holds a stale number for record 4, tag NOTDELETED lacks record 4.
            std::string all = joined(problems);
            EXPECT_NE(all.find("Tag ID: record 4 has the key 157264 but its expression gives 124344"), std::string::npos)
                << all;
            EXPECT_NE(all.find("Tag NOTDELETED: record 4 has no key"), std::string::npos) << all;
            EXPECT_EQ(problems.size(), 3u) << all;
        } else {
            EXPECT_TRUE(problems.empty()) << joined(problems);
        }
        // The reference reader finds the same entries.
        RefResult ref = readReference(t->path().parent_path() / (t->name() + ".CDX"), binaryTags(*t));
        EXPECT_TRUE(ref.problems.empty()) << ref.raw;
        for (const auto& tag : t->tags()) EXPECT_EQ(ref.tags[tag->name()].entries, storedEntries(*tag)) << tag->name();
    }
    EXPECT_GE(tagsSeen, 45u);
}

TEST(CdxSamples, IndexesThatDoNotMatchTheirTablesAreNamed) {
    TempDir dir;
    copySamples(dir.path);
    // INVENT: keys of other items, key length 10 for a C20 field.
    {
        auto t = DbfTable::openFile(dir / "INVENT.DBF");
        auto cdx = CdxFile::open(dir / "INVENT.CDX", *t, true);
        ASSERT_EQ(cdx->tags().size(), 1u);
        EXPECT_FALSE(cdx->tags()[0]->maintainable());
        std::string all = joined(cdx->check());
        EXPECT_NE(all.find("Index tag ITEM: the key expression gives keys of 20 bytes, the index holds keys of 10"),
                  std::string::npos)
            << all;
        EXPECT_NE(all.find("Tag ITEM: record 1 has the key"), std::string::npos) << all;
    }
    // TEST: its expressions name fields the table lacks.
    {
        auto t = DbfTable::openFile(dir / "TEST.DBF");
        try {
            CdxFile::open(dir / "TEST.CDX", *t, true);
            ADD_FAILURE() << "TEST.CDX was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::IndexMismatch);
            EXPECT_NE(std::string(e.what()).find("which TEST lacks"), std::string::npos) << e.what();
        }
    }
    // Announced in the header, the table opens for reading and refuses writes.
    std::string bytes = readBytes(dir / "TEST.DBF");
    bytes[28] = 0x01;
    writeBytes(dir / "TEST.DBF", bytes);
    auto flagged = DbfTable::openFile(dir / "TEST.DBF");
    EXPECT_NE(flagged->writeBlockReason().find("error 114"), std::string::npos) << flagged->writeBlockReason();
    EXPECT_EQ(flagged->recordCount(), 5u);
    EXPECT_THROW(flagged->append({}), Error);
    EXPECT_EQ(flagged->refreshRecordCount(), 5u);
    EXPECT_FALSE(flagged->check().empty());
}

TEST(CdxSamples, AWrongOrMissingIndexFileGivesANumberedError) {
    TempDir dir;
    copySamples(dir.path);
    // Not a compound index (a single-index file in its place).
    fs::copy_file(dir / "STUDENT2.CDX", dir / "STUDENT.CDX", fs::copy_options::overwrite_existing);
    auto t = DbfTable::openFile(dir / "STUDENT.DBF");
    EXPECT_NE(t->writeBlockReason().find("not a compound index file"), std::string::npos) << t->writeBlockReason();
    EXPECT_EQ(t->recordCount(), 18u);
    try {
        t->append({});
        FAIL() << "append accepted";
    } catch (const Error& e) {
        EXPECT_NE(e.number(), 0);
    }
    EXPECT_EQ(t->refreshRecordCount(), 18u);
    // Missing: the header says there is one.
    fs::remove(dir / "BANK.CDX");
    try {
        DbfTable::openFile(dir / "BANK.DBF");
        FAIL() << "opened without its index";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::StructuralIndexMissing);
    }
}

TEST(CdxSamples, WrittenCopiesStayExactAndReadableByTheReferenceReader) {
    TempDir dir;
    copySamples(dir.path);
    for (const char* name : {"EXAMPLE", "INFO", "DBF", "STUDENT", "PERSON2", "SL4", "ENROLL"}) {
        SCOPED_TRACE(name);
        auto t = DbfTable::openFile(dir / (std::string(name) + ".DBF"));
        t->reindex();  // EXAMPLE is stale; the others rebuild to the same entries
        ASSERT_TRUE(t->check().empty()) << joined(t->check());
        const auto& fields = t->fields();
        uint32_t n0 = t->recordCount();
        // Appends copying existing records (duplicate keys), replaces, deletes and recalls.
        for (uint32_t i = 0; i < 30; ++i) {
            std::vector<std::pair<int, Value>> values;
            uint32_t from = n0 ? (i % n0) + 1 : 0;
            for (size_t f = 0; f < fields.size(); ++f) {
                if (fields[f].isMemo()) continue;
                Value v = from ? t->get(from, static_cast<int>(f)) : Value::null();
                if (v.kind == Kind::Text && !v.text.empty() && i % 3 == 0) v.text[0] = static_cast<char>('A' + i % 26);
                if (v.kind == Kind::Number && i % 2) v.num = std::floor(v.num / 2);
                values.emplace_back(static_cast<int>(f), v);
            }
            uint32_t r = t->append(values);
            if (i % 4 == 0) t->setDeleted(r, true);
            if (i % 8 == 0) t->setDeleted(r, false);
            if (n0 && i % 5 == 0) t->put(from, {values.front()});
        }
        EXPECT_TRUE(t->check().empty()) << joined(t->check());
        for (const auto& tag : t->tags()) EXPECT_EQ(pr(walk(*tag)), pr(expectedOrder(*t, *tag))) << tag->name();
        RefResult ref = readReference(dir / (std::string(name) + ".CDX"), binaryTags(*t));
        EXPECT_EQ(ref.status, 0) << ref.raw;
        for (const auto& tag : t->tags()) EXPECT_EQ(ref.tags[tag->name()].entries, storedEntries(*tag)) << tag->name();
    }
}

// Leaves another engine packed full, sharing leading bytes into the previous key's trailing blanks
// (tighter than this engine packs): a key added to one, or one leaving it, splits it as an insert
// would; its neighbours change only their sibling links, and the file stays sound.
TEST(CdxSamples, LeavesAnotherEnginePackedFullTakeNewKeysAndLoseOld) {
    const fs::path fixture = fs::path(FIXTURES_DIR) / "packed-by-another-engine";
    struct Case {
        const char* what;
        std::function<void(DbfTable&)> write;
        const char* seek;
        uint32_t found;
        int leavesRepacked;  // leaves of the file whose keys were written again (-1: not counted)
    };
    const Case cases[] = {
        {"append K0001 B", [](DbfTable& t) { EXPECT_EQ(t.append({{0, Value::str("K0001 B")}}), 601u); }, "K0001 B", 601, 1},
        {"a key moves out of a full leaf", [](DbfTable& t) { t.put(4, {{0, Value::str("K9999")}}); }, "K9999", 4, 2},
        {"keys of many leaves renamed",
         [](DbfTable& t) {
             for (uint32_t r = 2; r <= 300; r += 2) t.put(r, {{0, Value::str("Z" + std::to_string(r))}});
         },
         "Z100", 100, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const char* f : {"S.DBF", "S.cdx"}) {
            fs::copy_file(fixture / f, dir / f);
            fs::permissions(dir / f, fs::perms::owner_read | fs::perms::owner_write);
        }
        auto t = DbfTable::openFile(dir / "S.DBF");
        ASSERT_EQ(t->recordCount(), 600u);
        ASSERT_NO_THROW(c.write(*t));
        auto tag = t->tag("NAME");
        EXPECT_EQ(pr(walk(*tag)), pr(expectedOrder(*t, *tag)));
        auto e = tag->seek(c.seek);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->recno, c.found);
        // The other leaves keep their keys as the other engine packed them (only their sibling
        // links may change).
        if (c.leavesRepacked >= 0) {
            std::string was = readBytes(fixture / "S.cdx"), now = readBytes(dir / "S.cdx");
            int repacked = 0;
            for (size_t off = 1024; off + 512 <= was.size(); off += 512)
                if (was[off] == 2 && was.compare(off + 12, 500, now, off + 12, 500) != 0) ++repacked;
            EXPECT_EQ(repacked, c.leavesRepacked);
        }
        RunResult check = xbtool({"check", (dir / "S.DBF").string()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        RefResult ref = readReference(dir / "S.cdx");
        EXPECT_EQ(ref.status, 0) << joined(ref.problems);
        EXPECT_EQ(ref.tags["NAME"].entries, storedEntries(*tag));
    }
}
