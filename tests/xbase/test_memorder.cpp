// In-memory orders: walking in tag order (ascending, descending, unique, FOR), prefix seeks on
// composite keys, equal keys in record order, and keeping the order current through table writes.
// Also the IndexTag base as the index file builds on it: tags it cannot keep exact.
#include <gtest/gtest.h>

#include <cstdio>

#include "xbase/index.h"
#include "xbase/table.h"

using namespace xb;

namespace {

struct OrderFixture : ::testing::Test {
    std::shared_ptr<MemCursor> t;
    int genuscd = 0, speciescd = 0, name = 0;

    void SetUp() override {
        t = MemCursor::create("specs", {{"GENUSCD", 'N', 6, 0}, {"SPECIESCD", 'N', 6, 0}, {"NAME", 'C', 12, 0}});
        genuscd = t->requireField("GENUSCD");
        speciescd = t->requireField("SPECIESCD");
        name = t->requireField("NAME");
        struct Row {
            int g, s;
            const char* n;
        };
        for (Row r : {Row{7, 12, "rosa"}, Row{7, 1, "Rosa"}, Row{42, 3, "Salvia"}, Row{7, 2, "rosa"},
                      Row{100, 1, "Abies"}, Row{8, 1, "Rosa"}})
            add(r.g, r.s, r.n);
    }

    uint32_t add(int g, int s, const char* n) {
        return t->append({{genuscd, Value::number(g)}, {speciescd, Value::number(s)}, {name, Value::str(n)}});
    }

    std::shared_ptr<IndexTag> order(const char* expr, bool descending = false, bool unique = false,
                                    const char* forExpr = "", const char* tagName = "T") {
        TagSpec spec;
        spec.name = tagName;
        spec.expr = expr;
        spec.forExpr = forExpr;
        spec.descending = descending;
        spec.unique = unique;
        return t->addMemoryOrder(spec);
    }

    // Record numbers in tag order, walking forwards from first() or backwards from last().
    static std::vector<uint32_t> walk(IndexTag& tag, bool forwards = true) {
        std::vector<uint32_t> out;
        for (auto e = forwards ? tag.first() : tag.last(); e; e = forwards ? tag.next(*e) : tag.prev(*e)) {
            out.push_back(e->recno);
            if (out.size() > 100) break;
        }
        return out;
    }

    static std::string pad12(std::string s) {
        s.resize(12, ' ');
        return s;
    }

    static std::string str10(int n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%10d", n);
        return buf;
    }
};

using V = std::vector<uint32_t>;

}  // namespace

TEST_F(OrderFixture, WalksInTagOrder) {
    struct Case {
        bool descending, unique;
        const char* forExpr;
        V forwards;
    };
    // Keys by bytes of the code page: "Abies" < "Rosa" < "Salvia" < "rosa" (capitals first).
    const Case cases[] = {
        {false, false, "", {5, 2, 6, 3, 1, 4}},
        {true, false, "", {4, 1, 3, 6, 2, 5}},  // ascending read backwards: equal keys from the highest record
        {false, true, "", {5, 2, 3, 1}},        // unique: the lowest record of each key
        {true, true, "", {1, 3, 2, 5}},
        {false, false, "genuscd = 7", {2, 1, 4}},
        {true, false, "genuscd = 7", {4, 1, 2}},
        {false, true, "genuscd < 10 .AND. name <> 'S'", {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descending ? "descending " : "ascending ") + (c.unique ? "unique " : "") + c.forExpr);
        auto tag = order("name", c.descending, c.unique, c.forExpr);
        EXPECT_EQ(tag->info().keyType, 'C');
        EXPECT_EQ(tag->info().keyLength, 12);
        EXPECT_TRUE(tag->maintainable());
        EXPECT_TRUE(tag->isMemory());
        EXPECT_EQ(walk(*tag), c.forwards);
        EXPECT_EQ(walk(*tag, false), V(c.forwards.rbegin(), c.forwards.rend()));
        EXPECT_EQ(tag->keyCount(), c.forwards.size());
    }
}

TEST_F(OrderFixture, NumericKeysFollowTheirValues) {
    add(-5, 1, "neg");    // 7
    add(0, 1, "zero");    // 8
    auto tag = order("genuscd * 1.5");
    EXPECT_EQ(tag->info().keyType, 'N');
    EXPECT_EQ(tag->info().keyLength, 8);
    EXPECT_EQ(walk(*tag), (V{7, 8, 1, 2, 4, 6, 3, 5}));
    auto e = tag->seek(keys::number(10.5));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->recno, 1u);
    EXPECT_DOUBLE_EQ(keys::numberFrom(e->key), 10.5);

    auto desc = order("genuscd", true);
    EXPECT_EQ(walk(*desc), (V{5, 3, 6, 4, 2, 1, 8, 7}));
}

TEST_F(OrderFixture, PrefixSeekOnCompositeNumberKeys) {
    auto asc = order("STR(genuscd,10)+STR(speciescd,10)");
    EXPECT_EQ(asc->info().keyLength, 20);
    EXPECT_EQ(walk(*asc), (V{2, 4, 1, 6, 3, 5}));
    auto desc = order("STR(genuscd,10)+STR(speciescd,10)", true);

    struct Case {
        IndexTag* tag;
        std::string key;
        uint32_t want;  // 0: nothing
    };
    const Case cases[] = {
        {asc.get(), str10(7), 2},                // first species of genus 7
        {asc.get(), str10(7) + str10(2), 4},     // a whole key
        {asc.get(), str10(7) + str10(5), 1},     // not there: the next key
        {asc.get(), str10(9), 3},                // not there: the next genus
        {asc.get(), str10(101), 0},              // past the end
        {asc.get(), "", 2},                      // the empty key finds the first
        {desc.get(), str10(7), 1},               // highest species of genus 7 first
        {desc.get(), str10(7) + str10(2), 4},
        {desc.get(), str10(50), 3},              // not there: the next lower key
        {desc.get(), str10(5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.key + "]" + (c.tag == desc.get() ? " descending" : ""));
        auto e = c.tag->seek(c.key);
        if (c.want == 0) {
            EXPECT_FALSE(e);
        } else {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->recno, c.want);
        }
    }
    // Walking on from a prefix seek visits the rest of the genus in order.
    auto e = asc->seek(str10(7));
    V genus7;
    while (e && e->key.compare(0, 10, str10(7)) == 0) {
        genus7.push_back(e->recno);
        e = asc->next(*e);
    }
    EXPECT_EQ(genus7, (V{2, 4, 1}));
}

TEST_F(OrderFixture, EqualKeysKeepRecordOrderAndDeletedRecordsKeepTheirKeys) {
    for (int i = 0; i < 5; ++i) add(1, 1, "Rosa");  // records 7..11
    t->setDeleted(8, true);
    auto tag = order("UPPER(name)");
    EXPECT_EQ(walk(*tag), (V{5, 1, 2, 4, 6, 7, 8, 9, 10, 11, 3}));
    auto e = tag->seek("ROSA");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->recno, 1u);
    auto unique = order("UPPER(name)", false, true);
    EXPECT_EQ(walk(*unique), (V{5, 1, 3}));
    EXPECT_TRUE(unique->find(pad12("ROSA"), 1));
    EXPECT_FALSE(unique->find(pad12("ROSA"), 2));  // a duplicate the unique tag does not show
}

TEST_F(OrderFixture, TableWritesKeepTheOrderCurrent) {
    auto tag = order("name");
    auto desc = order("name", true, false, "", "D");  // a second order, kept current as well
    uint32_t r7 = add(3, 3, "Quercus");
    uint32_t r8 = add(3, 4, "Abies");
    EXPECT_EQ(walk(*tag), (V{5, r8, r7, 2, 6, 3, 1, 4}));

    t->put(2, {{name, Value::str("Zelkova")}});  // moves from the "Rosa" keys to after "Salvia"
    EXPECT_EQ(walk(*tag), (V{5, r8, r7, 6, 3, 2, 1, 4}));
    EXPECT_EQ(walk(*tag, false), (V{4, 1, 2, 3, 6, r7, r8, 5}));
    EXPECT_EQ(walk(*desc), (V{4, 1, 2, 3, 6, r7, r8, 5}));
    EXPECT_FALSE(tag->find(pad12("Rosa"), 2));
    auto e = tag->find(pad12("Zelkova"), 2);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, pad12("Zelkova"));

    // Direct maintenance: a repeated insert is one entry, removing what is not there changes nothing.
    tag->insert(pad12("Abies"), 5);
    tag->remove(pad12("Abies"), 99);
    tag->remove(pad12("Nothing"), 1);
    EXPECT_EQ(tag->keyCount(), 8u);
    tag->remove(pad12("rosa"), 1);
    tag->insert(pad12("Aaa"), 1);
    EXPECT_EQ(walk(*tag), (V{1, 5, r8, r7, 6, 3, 2, 4}));
}

TEST_F(OrderFixture, BadExpressionsAreRefusedWithTheirNumbers) {
    auto number = [&](const char* expr, const char* forExpr) {
        try {
            order(expr, false, false, forExpr);
        } catch (const Error& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number("nosuch", ""), err::VariableNotFound);
    EXPECT_EQ(number("name", "nosuch = 1"), err::VariableNotFound);
    EXPECT_EQ(number("name", "genuscd"), err::TypeMismatch);  // a FOR clause must be logical
    EXPECT_EQ(number("UPPER(", ""), err::Syntax);
    EXPECT_EQ(number("PADR(name, genuscd)", ""), err::InvalidArgument);  // no fixed key length
    EXPECT_EQ(number("100/(genuscd-7)", ""), err::NumericOverflow);   // a record whose key cannot be computed
}

namespace {

// The base as an index file uses it: info from the file, walking left to the file's own code.
struct FileTag : IndexTag {
    FileTag(const Table& t, TagInfo info) : IndexTag(t, std::move(info), false) {}
    size_t keyCount() override { return 0; }
    std::optional<KeyEntry> first() override { return {}; }
    std::optional<KeyEntry> last() override { return {}; }
    std::optional<KeyEntry> next(const KeyEntry&) override { return {}; }
    std::optional<KeyEntry> prev(const KeyEntry&) override { return {}; }
    std::optional<KeyEntry> seek(std::string_view) override { return {}; }
    std::optional<KeyEntry> find(std::string_view, uint32_t) override { return {}; }
    void insert(std::string_view, uint32_t) override {}
    void remove(std::string_view, uint32_t) override {}
};

TagInfo fileInfo(const char* expr, char type, int length, const char* collation = "MACHINE", const char* forExpr = "") {
    TagInfo i;
    i.spec.name = "FILETAG";
    i.spec.expr = expr;
    i.spec.forExpr = forExpr;
    i.keyType = type;
    i.keyLength = length;
    i.collation = collation;
    return i;
}

}  // namespace

TEST_F(OrderFixture, TagsFromAFileThatCannotBeKeptExact) {
    RecordImage rec(*t, 3, t->readRecord(3));
    struct Case {
        TagInfo info;
        bool maintainable, computable;
        std::string key;  // when computable
    };
    const Case cases[] = {
        {fileInfo("name", 'C', 12), true, true, pad12("Salvia")},
        {fileInfo("name", 'C', 0), true, true, pad12("Salvia")},              // length taken from the expression
        {fileInfo("name", 'C', 4), false, true, "Salv"},                      // the file's length is kept for reading
        {fileInfo("name", 'C', 12, "GENERAL"), false, true, pad12("Salvia")},
        {fileInfo("genuscd", 'C', 8), false, false, ""},                      // another key type
        {fileInfo("nosuch", 'C', 10), false, false, ""},
        {fileInfo("name", 'C', 12, "MACHINE", "nosuch"), false, false, ""},
        {fileInfo("name", 'C', 12, "MACHINE", "genuscd > 50"), true, true, ""},  // excluded by FOR
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.spec.expr + " " + c.info.keyType + std::to_string(c.info.keyLength) + " " + c.info.collation +
                     " " + c.info.spec.forExpr);
        FileTag tag(*t, c.info);
        EXPECT_EQ(tag.maintainable(), c.maintainable);
        EXPECT_EQ(tag.compileError().empty(), c.maintainable);
        EXPECT_FALSE(tag.isMemory());
        if (!c.computable) {
            try {
                tag.keyFor(rec);
                ADD_FAILURE() << "computed a key";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), err::KeyNotComputable);
            }
            continue;
        }
        auto key = tag.keyFor(rec);
        if (c.key.empty()) {
            EXPECT_FALSE(key);
        } else {
            ASSERT_TRUE(key);
            EXPECT_EQ(*key, c.key);
        }
    }
}
