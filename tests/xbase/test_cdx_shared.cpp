// Shared use of an indexed table: two processes writing at once, a reader process seeing another's
// changes, another engine's change signalled only by the file header, and a writer killed in the
// middle of its appends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "cdx_fixture.h"
#include "xbase/cdx_tree.h"

using namespace xb;
using namespace cdxtest;

namespace {

const std::vector<FieldSpec> kFields{{"WHO", 'C', 12, 0}, {"N", 'N', 10, 0}, {"DAY", 'D', 8, 0}};

std::vector<TagSpec> tagsOf() {
    return {{"WHO", "UPPER(WHO)", "", false, false, false},
            {"N", "N", "", false, false, false},
            {"RECENT", "DTOS(DAY)+WHO", "", true, false, false},
            {"LIVING", "WHO", ".NOT.DELETED()", false, false, false}};
}

void createTable(const fs::path& file) {
    std::vector<TagSpec> tags = tagsOf();
    CreateOptions opt;
    opt.tags = &tags;
    DbfTable::create(file, kFields, opt);  // closed again at once
}

// Runs FN in a child process; its exit status is 0 when FN returned normally.
pid_t spawn(const std::function<void()>& fn) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        try {
            fn();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child failed: %s\n", e.what());
            status = 3;
        }
        ::_exit(status);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::vector<std::pair<int, Value>> row(const Table& t, const std::string& who, int n) {
    return {{t.fieldIndex("WHO"), Value::str(who)},
            {t.fieldIndex("N"), Value::number(n)},
            {t.fieldIndex("DAY"), Value::ymd(2000 + n % 20, 1 + n % 12, 1 + n % 28)}};
}

std::string padded(std::string s, size_t n = 12) {
    s.resize(n, ' ');
    return s;
}

// What another engine of the format does when it renames record REC from FROM to TO: the field in
// the table file, the key moved in the leaves of tag WHO, and of the headers only the file
// header's change counter bumped (the tag's header is left as it was).
void renameAsAnotherEngine(const fs::path& dbf, uint32_t rec, const std::string& from, const std::string& to) {
    std::string head = readBytes(dbf).substr(0, 12);
    uint32_t headerLength = uint8_t(head[8]) | uint32_t(uint8_t(head[9])) << 8;
    uint32_t recordLength = uint8_t(head[10]) | uint32_t(uint8_t(head[11])) << 8;
    std::fstream table(dbf, std::ios::in | std::ios::out | std::ios::binary);
    table.seekp(headerLength + (rec - 1) * recordLength + 1);
    table.write(padded(to).data(), 12);
    table.close();

    fs::path cdxFile = fs::path(dbf).replace_extension(".cdx");
    auto f = std::make_shared<cdx::PageFile>(cdxFile, false, false);
    f->lock(true);
    cdx::Tree dir(f, 0);
    dir.load();
    dir.setPad(' ');
    uint32_t header = 0;
    dir.forEach([&](std::string_view name, uint32_t off) {
        if (name.substr(0, 4) == "WHO ") header = off;
        return true;
    });
    uint8_t tagHeader[12];
    f->read(header, tagHeader, sizeof tagHeader);
    cdx::Tree tag(f, header);
    tag.load();
    tag.setPad(' ');
    if (!tag.remove(padded(from), rec)) throw std::runtime_error("no key " + from);
    tag.insert(padded(to), rec);
    uint8_t now[12];
    f->read(header, now, sizeof now);
    if (std::memcmp(now, tagHeader, 4) != 0) throw std::runtime_error("the tag's root moved");
    f->write(header, tagHeader, sizeof tagHeader);
    f->unlock();
}

}  // namespace

TEST(CdxShared, TwoProcessesWritingAtOnceKeepEveryTagExact) {
    TempDir dir;
    fs::path file = dir / "shared.dbf";
    createTable(file);
    const int perChild = 3000;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    auto waitForStart = [&] {
        char c;
        ::close(go[1]);
        if (::read(go[0], &c, 1) != 1) throw std::runtime_error("no start");
    };
    pid_t a = spawn([&] {
        auto t = DbfTable::openFile(file);
        waitForStart();
        for (int i = 0; i < perChild; ++i) {
            t->append(row(*t, "a" + std::to_string(i), i));
            sched_yield();
        }
    });
    pid_t b = spawn([&] {
        auto t = DbfTable::openFile(file);
        waitForStart();
        std::vector<uint32_t> mine;
        for (int i = 0; i < perChild; ++i) {
            sched_yield();
            mine.push_back(t->append(row(*t, "b" + std::to_string(i), 100000 + i)));
            if (i % 3 == 2) {
                // Replaces that move keys in every tag, of records this process wrote.
                uint32_t r = mine[static_cast<size_t>(i) / 2];
                t->put(r, row(*t, "B" + std::to_string(r), 200000 + static_cast<int>(r)));
            }
            if (i % 50 == 49) t->setDeleted(mine[static_cast<size_t>(i) - 10], true);
        }
    });
    ::close(go[0]);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ::close(go[1]);
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);

    auto t = DbfTable::openFile(file);
    ASSERT_EQ(t->recordCount(), static_cast<uint32_t>(2 * perChild));
    std::set<std::string> names;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
        std::string who = t->get(r, t->fieldIndex("WHO")).text;
        names.insert(who.substr(0, who.find_last_not_of(' ') + 1));
    }
    for (int i = 0; i < perChild; ++i) EXPECT_TRUE(names.count("a" + std::to_string(i))) << i;
    // The two wrote at once: their records alternate in the file.
    int switches = 0;
    for (uint32_t r = 2; r <= t->recordCount(); ++r)
        switches += std::toupper(static_cast<unsigned char>(t->get(r, 0).text[0])) !=
                    std::toupper(static_cast<unsigned char>(t->get(r - 1, 0).text[0]));
    EXPECT_GT(switches, 0);
    std::vector<std::string> problems = t->check();
    EXPECT_TRUE(problems.empty()) << joined(problems);
    for (const auto& tag : t->tags()) EXPECT_EQ(pr(walk(*tag)), pr(expectedOrder(*t, *tag))) << tag->name();
}

TEST(CdxShared, AReaderProcessSeesAnotherProcesssChanges) {
    TempDir dir;
    fs::path file = dir / "seen.dbf";
    createTable(file);
    auto t = DbfTable::openFile(file);  // this process reads; children write
    for (int i = 0; i < 200; ++i) t->append(row(*t, "x" + std::to_string(i), i));
    auto tag = t->tag("N");
    ASSERT_EQ(tag->keyCount(), 200u);
    ASSERT_TRUE(tag->seek(keys::number(150)));

    // Another process changes keys (splits included) and appends; this one must not keep any node.
    // The child opens its own descriptors (the parent's open file is shared across fork).
    pid_t w = ::fork();
    if (w == 0) {
        ::execl(XBTOOL, XBTOOL, "replace", file.c_str(), "150", "N=-5", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_EQ(waitFor(w), 0);
    tag->refresh();
    auto e = tag->seek(keys::number(-5));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->recno, 150u);
    EXPECT_EQ(pr(tag->first()), pr(e));
    for (int round = 0; round < 3; ++round) {
        pid_t c = ::fork();
        if (c == 0) {
            std::string n = std::to_string(1000 + round);
            ::execl(XBTOOL, XBTOOL, "append", file.c_str(), ("WHO=y" + n).c_str(), ("N=" + n).c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_EQ(waitFor(c), 0);
    }
    t->refreshRecordCount();
    EXPECT_EQ(tag->keyCount(), 203u);
    EXPECT_EQ(pr(walk(*tag)), pr(expectedOrder(*t, *tag)));
    auto who = t->tag("WHO");
    auto y = who->seek("Y1002");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->recno, 203u);
    EXPECT_TRUE(t->check().empty()) << joined(t->check());
}

// Another engine signals its change of the index file only by the file header's counter: this
// process, keeping the table open with the leaf cached, sees the change at its next seek and
// does not write its old copy of the leaf over it.
TEST(CdxShared, ALeafAnotherEngineChangedIsSeenAtTheNextSeekAndNotWrittenOver) {
    TempDir dir;
    fs::path file = dir / "other.dbf";
    std::vector<TagSpec> tags{{"WHO", "WHO", "", false, false, false}};
    CreateOptions opt;
    opt.tags = &tags;
    auto t = DbfTable::create(file, kFields, opt);
    for (int i = 1; i <= 300; ++i) t->append(row(*t, "w" + std::to_string(1000 + i), i));
    auto who = t->tag("WHO");
    ASSERT_EQ(pr(who->seek("w1007")), (Pair{padded("w1007"), 7}));
    const std::string watched = readBytes(dir / "other.cdx").substr(4, 8);

    pid_t c = spawn([&] { renameAsAnotherEngine(file, 7, "w1007", "w1007x"); });
    ASSERT_EQ(waitFor(c), 0);
    ASSERT_NE(readBytes(dir / "other.cdx").substr(4, 8), watched);
    EXPECT_EQ(pr(who->seek("w1007x")), (Pair{padded("w1007x"), 7}));
    EXPECT_EQ(pr(who->seek("w1007")), (Pair{padded("w1007x"), 7}));

    // A write into the same leaf keeps the other engine's change.
    t->append(row(*t, "w1007a", 500));
    EXPECT_EQ(pr(walk(*who)), pr(expectedOrder(*t, *who)));
    EXPECT_TRUE(t->check().empty()) << joined(t->check());
    RefResult ref = readReference(dir / "other.cdx");
    EXPECT_TRUE(ref.problems.empty()) << joined(ref.problems);
    EXPECT_EQ(ref.tags["WHO"].entries, storedEntries(*who));
}

// The other way round: a program that watches only the file header's bytes 4-11 (the free-node
// list and the change counter) sees every write of this engine that changes the index file.
TEST(CdxShared, EveryWriteOfTheIndexChangesTheFileHeaderOtherEnginesWatch) {
    TempDir dir;
    fs::path file = dir / "watched.dbf";
    createTable(file);
    auto t = DbfTable::openFile(file);
    for (int i = 0; i < 50; ++i) t->append(row(*t, "v" + std::to_string(i), i));
    auto watched = [&] {
        RunResult r = run({PYTHON3, "-c", "import sys; f = open(sys.argv[1], 'rb'); f.seek(4); print(f.read(8).hex())",
                           (dir / "watched.cdx").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"append", [&] { t->append(row(*t, "new", 77)); }},
        {"replace of every key", [&] { t->put(3, row(*t, "renamed", 1003)); }},
        {"replace of one key", [&] { t->put(4, {{t->fieldIndex("N"), Value::number(-4)}}); }},
        {"delete (a FOR clause drops the key)", [&] { t->setDeleted(5, true); }},
        {"recall", [&] { t->setDeleted(5, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string before = watched();
        c.write();
        EXPECT_NE(watched(), before);
    }
    EXPECT_TRUE(t->check().empty()) << joined(t->check());
}

TEST(CdxShared, AWriterKilledInTheMiddleLeavesATableThatOpensAndReindexRepairs) {
    TempDir dir;
    fs::path file = dir / "killed.dbf";
    createTable(file);
    uint64_t headerAndSome = 0;
    {
        auto t = DbfTable::openFile(file);
        headerAndSome = fs::file_size(file) + 2000ull * t->recordLength();
    }
    pid_t w = spawn([&] {
        auto t = DbfTable::openFile(file);
        for (int i = 0; i < 10000; ++i) t->append(row(*t, "k" + std::to_string(i), i * 7 % 10000));
    });
    // Killed once it has written a good part of its records.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::file_size(file) < headerAndSome && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(w, SIGKILL);
    EXPECT_EQ(waitFor(w), -1);

    auto t = DbfTable::openFile(file);
    uint32_t kept = t->recordCount();
    EXPECT_GE(kept, 1000u);
    EXPECT_LT(kept, 10000u);
    std::vector<std::string> problems = t->check();
    for (const auto& p : problems)  // the damage, if any, is named: a tag or the record count
        EXPECT_TRUE(p.find("Tag ") == 0 || p.find("record") != std::string::npos || p.find("Index") == 0) << p;
    t->reindex();
    // A record written but not yet counted when it was killed is counted (as the deleted record
    // it is until its append completes): every reader agrees.
    EXPECT_EQ(t->check(), std::vector<std::string>{});
    EXPECT_EQ(compareWithReaders({file}, "dbfread"), "");
    for (const auto& tag : t->tags()) {
        std::vector<KeyEntry> order = walk(*tag);
        EXPECT_EQ(pr(order), pr(expectedOrder(*t, *tag))) << tag->name();
        if (tag->info().spec.forExpr.empty()) {
            EXPECT_EQ(order.size(), t->recordCount()) << tag->name();
        }
    }
}
