// Damaged index files: every kind of damage gives a numbered error (never a crash or a hang), the
// table stays readable, the checker names the damage, and a rebuild repairs what it can.
#include <gtest/gtest.h>

#include <functional>

#include "cdx_fixture.h"
#include "xbase/cdx_tree.h"

using namespace xb;
using namespace cdxtest;

namespace {

// Builds one sound table with a two-tag index, overwrites chosen bytes of the index and watches
// how the engine reacts. The offsets to hurt are found by walking the sound index, so they hold
// only for unchanged copies of it. The first test puts each damage into a fresh copy, uses the
// table in every way the helper knows, collects the errors, and then expects a rebuild either to
// succeed fully or to fail with a number. The other two tests keep one table open across failing
// writes and a rebuild, to check what a refused write leaves behind.
const std::vector<FieldSpec> kFields{{"WHO", 'C', 20, 0}, {"N", 'N', 10, 0}};

// A table of 3000 records whose tags have interior nodes; returns the folder's table file.
fs::path makeTable(const fs::path& dir) {
    // WHO stands before N on purpose: the half-way test needs a write to change WHO before it
    // meets the damage in N.
    std::vector<TagSpec> tags{{"WHO", "WHO", "", false, false, false}, {"N", "N", "", false, false, false}};
    CreateOptions opt;
    opt.tags = &tags;
    fs::path file = dir / "hurt.dbf";
    auto t = DbfTable::create(file, kFields, opt);
    // 7919 and 3000 share no factor, so each of the 3000 names occurs once, in scattered order: 0,
    // 1919, 838 and so on. N simply counts up from 0.
    for (int i = 0; i < 3000; ++i)
        t->append({{0, Value::str("name " + std::to_string(i * 7919 % 3000))}, {1, Value::number(i)}});
    return file;
}

void setLe32(std::string& b, size_t o, uint32_t v) {
    // Low byte first, as the free list head, the root offset and the sibling links are stored.
    // Child pointers inside interior nodes are high byte first and must not be written with this.
    for (int i = 0; i < 4; ++i) b[o + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The first child pointer of the interior node at OFF (key length KL).
uint32_t be32child(const std::string& b, uint32_t off, int kl) {
    // An interior entry is the key, a 4-byte record number and a 4-byte child offset, after a
    // 12-byte node header. With a key length of 8 the pointer starts at OFF + 24.
    size_t o = off + 12 + static_cast<size_t>(kl) + 4;
    return uint32_t(uint8_t(b[o])) << 24 | uint8_t(b[o + 1]) << 16 | uint8_t(b[o + 2]) << 8 | uint8_t(b[o + 3]);
}

// Where things are: the header of tag N, its root (interior) and its first leaf.
struct Places {
    uint32_t header = 0, root = 0, leaf = 0;
};

Places locate(const fs::path& cdx) {
    auto f = std::make_shared<cdx::PageFile>(cdx, true, false);
    // The tree at offset 0 is the tag directory: its keys are tag names and its values are the
    // offsets of the tag headers.
    cdx::Tree dir(f, 0);
    dir.load();
    Places p;
    dir.forEach([&](std::string_view name, uint32_t off) {
        // Names come padded with spaces, so the space after N keeps a longer name that starts with
        // N from matching.
        if (name.substr(0, 2) == "N ") p.header = off;
        return true;
    });
    cdx::Tree t(f, p.header);
    t.load();
    p.root = t.root();
    std::string bytes = readBytes(cdx);
    // Follows the first child until the leaf bit (2) is set, which ends at the leaf with the
    // lowest keys. The 8 passed below is the length of a numeric key.
    uint32_t at = p.root;
    while (!(uint8_t(bytes[at]) & 2)) at = be32child(bytes, at, 8);
    p.leaf = at;
    return p;
}

// Everything a user can do with the table; each step either works or gives a numbered error.
void exercise(const fs::path& file, std::vector<std::string>& errors) {
    auto note = [&](const Error& e) {
        EXPECT_NE(e.number(), 0);
        errors.push_back(std::to_string(e.number()) + ": " + e.what());
    };
    // Declared outside the try so that the later steps can use it; when opening fails, that single
    // error is the whole result.
    std::shared_ptr<DbfTable> t;
    try {
        t = DbfTable::openFile(file);
    } catch (const Error& e) {
        note(e);
        return;
    }
    // Damage noticed while opening need not throw: the table may open for reading and give its
    // reason for refusing writes here.
    if (!t->writeBlockReason().empty()) errors.push_back("blocked: " + t->writeBlockReason());
    EXPECT_EQ(t->recordCount(), 3000u);
    for (const auto& tag : t->tags()) {
        // Each step has its own try, so a failing forward walk does not hide what the backward
        // walk or the seek does.
        try {
            walk(*tag);
        } catch (const Error& e) {
            note(e);
        }
        try {
            walkBack(*tag);
        } catch (const Error& e) {
            note(e);
        }
        try {
            tag->keyCount();
            // The seek key must be in the tag's own form: an encoded number for N, plain leading
            // text for WHO.
            tag->seek(tag->info().keyType == 'N' ? keys::number(1500) : std::string("name 15"));
        } catch (const Error& e) {
            note(e);
        }
    }
    for (const auto& p : t->check()) errors.push_back("check: " + p);
    try {
        // The first refused append ends the loop, so at most one error comes from here.
        for (int i = 0; i < 300; ++i) t->append({{0, Value::str("more")}, {1, Value::number(5000 + i)}});
    } catch (const Error& e) {
        note(e);
    }
}

}  // namespace

TEST(CdxDamage, EveryKindOfDamageGivesANumberedErrorAndARebuildRepairsTheNodes) {
    TempDir dir;
    fs::path pristine = makeTable(dir.path);
    fs::path pristineCdx = dir / "hurt.cdx";
    Places at = locate(pristineCdx);
    // A tree of a single leaf would have root and leaf at the same place, and the child pointer
    // case would then overwrite leaf data.
    ASSERT_NE(at.root, at.leaf) << "the tag should have interior nodes";

    struct Case {
        const char* name;
        std::function<void(std::string&)> hurt;
        bool repairable;  // the headers survive: reindex rebuilds the nodes
    };
    // The key count is the two bytes at leaf + 2, low byte first, so FF 7F claims 32767 keys in a
    // 512-byte node. The zeroed leaf gets its leaf bit back, so it is still taken for a leaf, but
    // one without keys.
    const std::vector<Case> cases{
        {"file cut short", [](std::string& b) { b.resize(700); }, false},
        {"not a compound index", [](std::string& b) { b[14] = 0x20; }, true},  // its tag definitions still read
        {"tag key length zero", [&](std::string& b) { b[at.header + 12] = 0, b[at.header + 13] = 0; }, false},
        {"root beyond the end", [&](std::string& b) { setLe32(b, at.header, static_cast<uint32_t>(b.size()) + 4096); }, false},
        {"leaf overwritten", [&](std::string& b) { std::fill_n(b.begin() + at.leaf, 512, '\xFF'); }, true},
        {"leaf zeroed", [&](std::string& b) { std::fill_n(b.begin() + at.leaf + 2, 510, '\0'); b[at.leaf] = 2; }, true},
        {"child pointer loops to its parent",
         [&](std::string& b) {
             // This is the place be32child reads for key length 8. The shift runs from 24 down to
             // 0 because the pointer is high byte first; it makes the root its own first child, so
             // a descent without a guard would never reach a leaf.
             size_t o = at.root + 12 + 8 + 4;
             for (int i = 0; i < 4; ++i) b[o + static_cast<size_t>(i)] = static_cast<char>(at.root >> (24 - 8 * i));
         },
         true},
        {"sibling link loops", [&](std::string& b) { setLe32(b, at.leaf + 8, at.leaf); }, true},
        {"key count too large", [&](std::string& b) { b[at.leaf + 2] = '\xFF', b[at.leaf + 3] = '\x7F'; }, true},
        {"free-node list outside the file", [&](std::string& b) { setLe32(b, 4, 0x7FFFFE00); }, true},
        {"free-node list into a live node", [&](std::string& b) { setLe32(b, 4, at.leaf); }, true},
        {"leaf bit counts past their masks (a shift by 64)",
         [&](std::string& b) { b[at.leaf + 20] = 32, b[at.leaf + 21] = 32, b[at.leaf + 22] = 0, b[at.leaf + 23] = 8; },
         true},
        {"expression replaced", [&](std::string& b) { std::copy_n("#@!", 3, b.begin() + at.header + 512); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and a new read of the sound index for each case keep one damage, and the
        // appends made after it, out of the next.
        TempDir work;
        fs::copy_file(pristine, work / "hurt.dbf");
        std::string bytes = readBytes(pristineCdx);
        c.hurt(bytes);
        writeBytes(work / "hurt.cdx", bytes);
        std::vector<std::string> errors;
        exercise(work / "hurt.dbf", errors);
        EXPECT_FALSE(errors.empty()) << "the damage went unnoticed";
        // Opened anew, because exercise has let go of its own handle and may have added records
        // before an error stopped it.
        auto t = DbfTable::openFile(work / "hurt.dbf");
        if (c.repairable) {
            ASSERT_NO_THROW(t->reindex()) << joined(errors);
            std::vector<std::string> problems = t->check();
            EXPECT_TRUE(problems.empty()) << joined(problems);
            // The checker belongs to the engine under test, so the walk is also compared with an
            // order computed from the records.
            for (const auto& tag : t->tags()) EXPECT_EQ(pr(walk(*tag)), pr(expectedOrder(*t, *tag))) << tag->name();
            RefResult ref = readReference(work / "hurt.cdx", {"N"});
            EXPECT_EQ(ref.status, 0) << ref.raw.substr(0, 1000);
        } else {
            try {
                t->reindex();
                // ADD_FAILURE does not throw, so reaching this line is reported and the test goes
                // on to the count below.
                ADD_FAILURE() << "rebuilt an index it cannot read";
            } catch (const Error& e) {
                EXPECT_NE(e.number(), 0);
            }
            // The count also shows that none of the appends tried by exercise got into the table.
            EXPECT_EQ(t->recordCount(), 3000u);  // the records are untouched
        }
    }
}

TEST(CdxDamage, DamageFoundDuringAWriteRefusesLaterWritesUntilARebuild) {
    TempDir dir;
    fs::path file = makeTable(dir.path);
    std::string bytes = readBytes(dir / "hurt.cdx");
    setLe32(bytes, 4, 0x7FFFFE00);  // the next split takes a page from a broken free list
    writeBytes(dir / "hurt.cdx", bytes);
    auto t = DbfTable::openFile(file);
    int refused = 0;
    uint32_t before = t->recordCount();
    // Both keys sort after those already stored, so the appends gather at the end of each tag
    // until a node must split. The limit of 400 ends the loop if no refusal ever comes.
    for (int i = 0; i < 400 && refused < 2; ++i) {
        try {
            t->append({{0, Value::str("zz" + std::to_string(i))}, {1, Value::number(9000 + i)}});
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::TableCorrupt) << e.what();
            ++refused;
        }
    }
    EXPECT_EQ(refused, 2);
    // The second refusal came before anything was written.
    uint32_t written = t->refreshRecordCount() - before;
    t->reindex();
    EXPECT_TRUE(t->check().empty()) << joined(t->check());
    // Neither tag has a filter, so a rebuilt tag holds one key per record, including the appends
    // accepted before the first refusal.
    EXPECT_EQ(t->tag("N")->keyCount(), before + written);
    EXPECT_NO_THROW(t->append({{0, Value::str("after")}, {1, Value::number(1)}}));
}

TEST(CdxDamage, AWriteThatMeetsDamageHalfWayLeavesEveryRecordAsItWas) {
    // Tag N's first leaf is damaged where the key -1 goes; tag WHO (kept first) is sound, so a
    // write reaches the damage after it changed WHO.
    TempDir dir;
    fs::path file = makeTable(dir.path);
    Places at = locate(dir / "hurt.cdx");
    std::string bytes = readBytes(dir / "hurt.cdx");
    bytes[at.leaf + 2] = '\xFF', bytes[at.leaf + 3] = '\x7F';
    writeBytes(dir / "hurt.cdx", bytes);
    std::string stamped = readBytes(file);
    stamped[1] = 99, stamped[2] = 12, stamped[3] = 31;  // updated long ago: a failed write keeps the date
    writeBytes(file, stamped);
    const std::string table = readBytes(file);
    auto t = DbfTable::openFile(file);
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"append", [&] { t->append({{0, Value::str("aaa")}, {1, Value::number(-1)}}); }},
        {"append again (a retry adds nothing)", [&] { t->append({{0, Value::str("aaa")}, {1, Value::number(-1)}}); }},
        {"replace", [&] { t->put(5, {{0, Value::str("aaa")}, {1, Value::number(-1)}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.write();
            ADD_FAILURE() << "reported done";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::TableCorrupt) << e.what();
        }
        EXPECT_EQ(readBytes(file), table);
        EXPECT_EQ(t->refreshRecordCount(), 3000u);
        auto who = t->tag("WHO")->seek("aaa");
        EXPECT_TRUE(!who || who->key.rfind("aaa", 0) != 0) << "tag WHO kept the key of a write that failed";
    }
    // What the first write put into the index file was taken back: every page is as it was but
    // the file header's (the change counter, and the mark of the damage found) ...
    std::string now = readBytes(dir / "hurt.cdx");
    ASSERT_EQ(now.size(), bytes.size());
    EXPECT_TRUE(now.compare(512, std::string::npos, bytes, 512, std::string::npos) == 0);
    EXPECT_EQ(now.substr(0, 8), bytes.substr(0, 8));
    // ... and another process, whose keys would go nowhere near the damage, does not write onto it.
    RunResult other = xbtool({"append", file.string(), "WHO=zzz", "N=99999"});
    EXPECT_NE(other.status, 0) << other.out;
    EXPECT_NE(other.err.find("damaged"), std::string::npos) << other.err;
    EXPECT_EQ(readBytes(file), table);
    EXPECT_EQ(readBytes(dir / "hurt.cdx").substr(512), now.substr(512));
    t->reindex();
    EXPECT_TRUE(t->check().empty()) << joined(t->check());
    EXPECT_EQ(t->append({{0, Value::str("aaa")}, {1, Value::number(-1)}}), 3001u);
    EXPECT_TRUE(t->check().empty()) << joined(t->check());
}
