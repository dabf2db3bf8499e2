// A randomized model test of index maintenance: mixed appends, key-changing replaces, deletes and
// recalls on a table with six tags, compared with keys the test computes itself.
#include <gtest/gtest.h>

#include <random>

#include "cdx_fixture.h"
#include "xbase/cdx.h"

using namespace xb;
using namespace cdxtest;

namespace {

// Runs random writes on a table and on a plain list of records side by side, and compares the two
// at intervals. The list is the truth: the expected keys of each tag are computed from it without
// the engine's expression code, sorted, and held against walks, seeks, key counts and the checker.
// Operations and probes draw from one random generator, so a change to either shifts everything
// that follows. At the end the file is reopened, read by the reference reader and rebuilt, each
// time against the same list.
struct Rec {
    std::string name;
    // NUM in whole hundredths, so the test for NUM > 0 works on an exact integer; 12345 stands for
    // 123.45.
    int64_t cents = 0;
    int32_t day = 0;
    int a = 0, b = 0;
    bool deleted = false;
};

// Positions in kFields, and also in the list that values() returns; the three must keep the same
// order.
enum { fName, fNum, fDay, fA, fB };

const std::vector<FieldSpec> kFields{
    {"NAME", 'C', 20, 0}, {"NUM", 'N', 10, 2}, {"DAY", 'D', 8, 0}, {"A", 'N', 10, 0}, {"B", 'N', 10, 0}};

std::vector<TagSpec> sixTags() {
    // The position of a tag here is the number modelKey switches on, so both must change together.
    std::vector<TagSpec> t(6);
    t[0] = {"TNUM", "NUM", "", false, false, false};
    t[1] = {"TDAY", "DAY", "", false, false, false};
    t[2] = {"TAB", "STR(A,10)+STR(B,10)", "", false, false, false};
    t[3] = {"TUP", "UPPER(NAME)", "", false, false, false};
    t[4] = {"TFOR", "NAME", "NUM > 0 .AND. .NOT.DELETED()", false, false, false};
    t[5] = {"TDESC", "NAME", "", true, false, false};
    return t;
}

std::string padded(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// The key of tag I for a record, as the test computes it; nothing when excluded.
std::optional<std::string> modelKey(int tag, const Rec& r) {
    // Two columns of 10 and the closing zero need 21 bytes. A = -3 and B = 42 give each number
    // right-aligned in its 10 places, as STR does.
    char buf[32];
    switch (tag) {
        case 0: return keys::number(static_cast<double>(r.cents) / 100.0);
        case 1: return keys::date(r.day);
        case 2: std::snprintf(buf, sizeof buf, "%10d%10d", r.a, r.b); return std::string(buf);
        case 3: {
            std::string u = r.name;
            // toupper is undefined for negative values, hence the step through unsigned char.
            for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return padded(u, 20);
        }
        // The filter of TFOR: a deletion, a recall or a change of NUM's sign can add or remove the
        // key while NAME stays the same.
        case 4:
            if (r.cents > 0 && !r.deleted) return padded(r.name, 20);
            return std::nullopt;
        // TDESC has the same key bytes as an ascending tag would; only the sorting in verify turns
        // the order round.
        default: return padded(r.name, 20);
    }
}

std::vector<std::pair<int, Value>> values(const Rec& r) {
    // The same division as in modelKey, so the table and the model start from the same double.
    return {{fName, Value::str(r.name)},
            {fNum, Value::number(static_cast<double>(r.cents) / 100.0)},
            {fDay, Value::date(r.day)},
            {fA, Value::number(r.a)},
            {fB, Value::number(r.b)}};
}

class Model {
public:
    explicit Model(unsigned seed) : rng_(seed) {
        // A pool of 400 names for thousands of records makes equal keys common, which tests the
        // ordering by record number.
        for (int i = 0; i < 400; ++i) {
            std::string n;
            int len = 1 + static_cast<int>(rng_() % 14);
            // The alphabet has 17 characters, with a space and both cases, so that TUP and TDESC
            // sort differently.
            for (int j = 0; j < len; ++j) n += "abcdeABCDE xyzXYZ"[rng_() % 17];
            while (!n.empty() && n.back() == ' ') n.pop_back();
            names_.push_back(n);
        }
    }
    Rec random() {
        Rec r;
        r.name = rng_() % 20 == 0 ? std::string() : names_[rng_() % names_.size()];
        // Gives -100000 to 100000. The cast comes before the subtraction because the generator's
        // unsigned result would wrap below zero.
        r.cents = static_cast<int64_t>(rng_() % 200001) - 100000;
        // Days stop at 28, so each month and year drawn gives a valid date.
        r.day = rng_() % 30 == 0 ? 0 : julianDay(1950 + static_cast<int>(rng_() % 80), 1 + static_cast<int>(rng_() % 12),
                                                  1 + static_cast<int>(rng_() % 28));
        r.a = static_cast<int>(rng_() % 50) - 10;
        r.b = static_cast<int>(rng_() % 100000);
        return r;
    }
    // Returned by reference: a copy would hand out the same numbers again.
    std::mt19937& rng() { return rng_; }

private:
    std::mt19937 rng_;
    std::vector<std::string> names_;
};

void verify(DbfTable& t, const std::vector<Rec>& recs, const std::vector<TagSpec>& specs, std::mt19937& rng,
            const std::string& when) {
    // A failed ASSERT leaves only this function, so a caller that should stop has to ask
    // HasFatalFailure.
    SCOPED_TRACE(when);
    ASSERT_EQ(t.recordCount(), recs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        SCOPED_TRACE(specs[i].name);
        auto tag = t.tag(specs[i].name);
        ASSERT_TRUE(tag);
        std::vector<KeyEntry> want;
        for (size_t r = 0; r < recs.size(); ++r)
            if (auto k = modelKey(static_cast<int>(i), recs[r])) want.push_back({*k, static_cast<uint32_t>(r + 1)});
        want = tagOrder(std::move(want), specs[i].descending, false);
        auto got = walk(*tag);
        ASSERT_EQ(pr(got), pr(want));
        ASSERT_EQ(pr(walkBack(*tag)), pr(want));
        ASSERT_EQ(tag->keyCount(), want.size());
        // An empty tag is skipped, as the remainder by want.size() would divide by zero.
        for (int s = 0; s < 20 && !want.empty(); ++s) {
            const KeyEntry& e = want[rng() % want.size()];
            // A leading part of 1 byte up to the whole key.
            std::string key = e.key.substr(0, 1 + rng() % e.key.size());
            std::optional<KeyEntry> expect;
            for (const auto& w : want) {
                int c = std::string_view(w.key).substr(0, key.size()).compare(key);
                // The first entry in tag order that is not before the key. In the descending order
                // c, b, a, a seek of "b" passes c and stops at b.
                if (specs[i].descending ? c <= 0 : c >= 0) {
                    expect = w;
                    break;
                }
            }
            ASSERT_EQ(pr(tag->seek(key)), pr(expect)) << "seek of " << key.size() << " bytes";
            // Among equal keys, find must return the entry with this very record number, where
            // seek takes the first.
            ASSERT_EQ(pr(tag->find(e.key, e.recno)), pr(e));
        }
    }
    std::vector<std::string> problems = t.check();
    ASSERT_TRUE(problems.empty()) << joined(problems);
}

}  // namespace

TEST(CdxModel, TwentyThousandMixedWritesKeepSixTagsEqualToTheModel) {
    TempDir dir;
    fs::path file = dir / "model.dbf";
    std::vector<TagSpec> specs = sixTags();
    Model m(20240611);
    std::vector<Rec> recs;
    {
        // The block closes the table at its end, so the part after it works from what was stored
        // on disk.
        CreateOptions opt;
        opt.tags = &specs;
        auto t = DbfTable::create(file, kFields, opt);
        ASSERT_EQ(t->tags().size(), 6u);
        for (int op = 1; op <= 20000; ++op) {
            unsigned what = m.rng()() % 100;
            // Out of 100 draws about 35 append, 35 replace, 15 delete and 15 recall. An empty list
            // forces an append, since the other branches pick an existing record.
            if (what < 35 || recs.empty()) {
                Rec r = m.random();
                ASSERT_EQ(t->append(values(r)), recs.size() + 1);
                recs.push_back(r);
            } else if (what < 70) {
                uint32_t n = static_cast<uint32_t>(m.rng()() % recs.size());
                Rec fresh = m.random();
                Rec& r = recs[n];
                std::vector<std::pair<int, Value>> change;
                auto all = values(fresh);
                for (int f = 0; f < 5; ++f) {
                    // Each field changes with a chance of one in three, so some replaces carry no
                    // field at all and must leave the tags as they are.
                    if (m.rng()() % 3 != 0) continue;
                    change.push_back(all[static_cast<size_t>(f)]);
                    switch (f) {
                        case fName: r.name = fresh.name; break;
                        case fNum: r.cents = fresh.cents; break;
                        case fDay: r.day = fresh.day; break;
                        case fA: r.a = fresh.a; break;
                        case fB: r.b = fresh.b; break;
                    }
                }
                // Record numbers start at 1 and list positions at 0.
                t->put(n + 1, change);
            } else {
                uint32_t n = static_cast<uint32_t>(m.rng()() % recs.size());
                // The record may already be in the wanted state; deleting it twice must not
                // disturb TFOR.
                bool del = what < 85;
                t->setDeleted(n + 1, del);
                recs[n].deleted = del;
            }
            if (op % 500 == 0) {
                verify(*t, recs, specs, m.rng(), "after operation " + std::to_string(op));
                if (HasFatalFailure()) return;
            }
        }
    }
    // Reopened, and read by the reference reader.
    auto t = DbfTable::openFile(file);
    ASSERT_EQ(t->tags().size(), 6u);
    verify(*t, recs, specs, m.rng(), "after reopening");
    RefResult ref = readReference(dir / "model.cdx", {"TNUM", "TDAY"});
    EXPECT_EQ(ref.status, 0) << ref.raw.substr(0, 2000);
    EXPECT_TRUE(ref.problems.empty()) << joined(ref.problems).substr(0, 2000);
    for (const auto& spec : specs) EXPECT_EQ(ref.tags[spec.name].entries, storedEntries(*t->tag(spec.name))) << spec.name;
    // A rebuild gives the same tags.
    t->reindex();
    // The list has not changed since the last write, so the rebuilt tags must match the ones kept
    // up write by write.
    verify(*t, recs, specs, m.rng(), "after reindex");
}
