// Several processes on one table: appends under the table lock, exclusive opening, record locks,
// and readers (single reads and chunked scans) that see what another process committed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "dbf_fixture.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

using namespace xb;
using namespace dbftest;

namespace {

// A forked process running BODY(read end, write end) and exiting with its result. Fork before the
// parent opens the table: a child shares the parent's open files.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1;  // the parent's ends: write to the child, read from it

    explicit Child(const std::function<int(int, int)>& body) {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            int rc = 99;
            try {
                rc = body(down[0], up[1]);
            } catch (const Error& e) {
                rc = 100 + (e.number() % 100);
            } catch (...) {
            }
            ::_exit(rc);
        }
        ::close(down[0]);
        ::close(up[1]);
        in = down[1];
        out = up[0];
    }
    void send() { (void)!::write(in, "x", 1); }
    bool wait() {
        char c;
        return ::read(out, &c, 1) == 1;
    }
    int join() {
        if (in >= 0) ::close(in);
        int st = 0;
        ::waitpid(pid, &st, 0);
        if (out >= 0) ::close(out);
        in = out = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

void signal(int fd) { (void)!::write(fd, "x", 1); }
void await(int fd) {
    char c;
    (void)!::read(fd, &c, 1);
}

}  // namespace

TEST(DbfLocking, TwoProcessesAppendingGetEveryRecordOnceAndWhole) {
    TempDir dir;
    fs::path file = dir / "SHARED.DBF";
    DbfTable::create(file, {{"WHO", 'N', 1, 0}, {"SEQ", 'N', 5, 0}, {"CHECK", 'C', 24, 0}, {"NOTE", 'M', 10, 0}});
    const int kEach = 5000;
    auto appender = [&](int who) {
        return [&, who](int, int) {
            auto t = DbfTable::openFile(file);
            for (int i = 1; i <= kEach; ++i) {
                std::string check = std::to_string(who) + ":" + std::to_string(i) + ":" + std::to_string(who * 7 + i);
                std::vector<std::pair<int, Value>> v{{0, Value::number(who)}, {1, Value::number(i)}, {2, Value::str(check)}};
                if (i % 50 == 0) v.emplace_back(3, Value::str("memo " + check));
                t->append(v);
            }
            return 0;
        };
    };
    Child a(appender(1)), b(appender(2));
    EXPECT_EQ(a.join(), 0);
    EXPECT_EQ(b.join(), 0);

    auto t = DbfTable::openFile(file);
    ASSERT_EQ(t->recordCount(), 2u * kEach);
    std::set<std::pair<int, int>> seen;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
        int who = static_cast<int>(t->get(r, 0).num), seq = static_cast<int>(t->get(r, 1).num);
        std::string check = std::to_string(who) + ":" + std::to_string(seq) + ":" + std::to_string(who * 7 + seq);
        ASSERT_EQ(t->get(r, 2).text, check + std::string(24 - check.size(), ' ')) << "record " << r;
        if (seq % 50 == 0) {
            ASSERT_EQ(t->get(r, 3).text, "memo " + check) << "record " << r;
        }
        seen.insert({who, seq});
    }
    EXPECT_EQ(seen.size(), 2u * kEach);
    EXPECT_TRUE(t->check().empty());
    EXPECT_EQ(readBytes(file).size(), 32 + 32 * 4 + 1 + 263 + 2u * kEach * t->recordLength() + 1);
}

TEST(DbfLocking, ExclusiveOpenIsRefusedWhileOthersHaveTheTable) {
    TempDir dir;
    fs::path file = dir / "EXCL.DBF";
    DbfTable::create(file, {{"NAME", 'C', 10, 0}});
    {
        Child holder([&](int in, int out) {
            auto t = DbfTable::openFile(file);
            signal(out);
            await(in);
            return 0;
        });
        ASSERT_TRUE(holder.wait());
        OpenOptions ex;
        ex.exclusive = true;
        try {
            DbfTable::openFile(file, ex);
            ADD_FAILURE() << "exclusive open while another process has the table";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), err::FileInUse);
        }
        holder.send();
        EXPECT_EQ(holder.join(), 0);
    }
    OpenOptions ex;
    ex.exclusive = true;
    auto t = DbfTable::openFile(file, ex);
    EXPECT_TRUE(t->exclusive());
    RunResult r = xbtool({"info", file.string()});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.rfind("Error 3:", 0), 0u) << r.err;
    t.reset();
    EXPECT_EQ(xbtool({"info", file.string()}).status, 0);
}

TEST(DbfLocking, RecordLocksExcludeOtherProcesses) {
    TempDir dir;
    fs::path file = dir / "RLOCK.DBF";
    {
        auto t = DbfTable::create(file, {{"NAME", 'C', 10, 0}});
        for (int i = 0; i < 3; ++i) t->append({});
    }
    Child other([&](int in, int out) {
        auto t = DbfTable::openFile(file);
        if (!t->tryLockRecord(2)) return 1;
        signal(out);
        await(in);
        return 0;
    });
    ASSERT_TRUE(other.wait());
    auto t = DbfTable::openFile(file);
    EXPECT_FALSE(t->tryLockRecord(2));
    EXPECT_TRUE(t->tryLockRecord(3));
    other.send();
    EXPECT_EQ(other.join(), 0);
    EXPECT_TRUE(t->tryLockRecord(2));  // released with the other process
    t->unlockRecord(2);
    t->unlockRecord(3);
}

// A record's lock held for a scope (a check and the write it allows): another process cannot take
// it meanwhile, the writes made inside do not let it go, and it goes with the scope. A record
// another process holds is waited for, then refused with error 3.
TEST(DbfLocking, ARecordLockHeldForAScopeOutlastsTheWritesInIt) {
    TempDir dir;
    fs::path file = dir / "RSCOPE.DBF";
    {
        auto t = DbfTable::create(file, {{"NAME", 'C', 10, 0}});
        for (int i = 0; i < 3; ++i) t->append({});
    }
    // Tries record 2 on each signal; bit N of the result: the Nth try got it. Then holds record 3.
    Child probe([&](int in, int out) {
        auto t = DbfTable::openFile(file);
        int got = 0;
        for (int i = 0; i < 2; ++i) {
            await(in);
            if (t->tryLockRecord(2)) {
                got |= 1 << i;
                t->unlockRecord(2);
            }
            signal(out);
        }
        if (!t->tryLockRecord(3)) return 99;
        signal(out);
        await(in);
        return got;
    });
    auto t = DbfTable::openFile(file);
    {
        RecordLock lock(*t, 2);
        t->put(2, {{0, Value::str("mine")}});
        t->setDeleted(2, true);
        probe.send();
        ASSERT_TRUE(probe.wait());
    }
    probe.send();
    ASSERT_TRUE(probe.wait());
    ASSERT_TRUE(probe.wait());  // the probe holds record 3
    const auto was = lockWait();
    setLockWait(std::chrono::milliseconds(100));
    try {
        RecordLock lock(*t, 3);
        ADD_FAILURE() << "record 3 locked while another process holds it";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::FileInUse);
    }
    setLockWait(was);
    probe.send();
    EXPECT_EQ(probe.join(), 2);
    EXPECT_TRUE(t->isDeleted(2));
    EXPECT_EQ(t->get(2, 0).text, "mine      ");
}

TEST(DbfLocking, ReaderSeesWhatAnotherProcessCommitted) {
    TempDir dir;
    fs::path file = dir / "SEEN.DBF";
    auto t = DbfTable::create(file, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 4, 0}});
    for (int i = 0; i < 500; ++i) t->append({{0, Value::str("r" + std::to_string(i + 1))}});
    // A forward scan reads ahead; a record another process changes meanwhile is read fresh by any
    // later non-sequential read.
    for (uint32_t r = 1; r <= 10; ++r) t->readRecord(r);
    ASSERT_EQ(xbtool({"replace", file.string(), "5", "NAME=changed", "NOTE=memo\r\ntext"}).status, 0);
    ASSERT_EQ(xbtool({"append", file.string(), "NAME=appended"}).status, 0);
    EXPECT_EQ(t->get(5, 0).text, "changed   ");
    EXPECT_EQ(t->get(5, 1).text, "memo\r\ntext");
    EXPECT_EQ(t->recordCount(), 500u);
    EXPECT_EQ(t->refreshRecordCount(), 501u);
    EXPECT_EQ(t->get(501, 0).text, "appended  ");
    // Our own append after theirs takes the next slot.
    EXPECT_EQ(t->append({{0, Value::str("mine")}}), 502u);
    ASSERT_EQ(xbtool({"delete", file.string(), "2"}).status, 0);
    EXPECT_TRUE(t->isDeleted(2));
    ASSERT_EQ(xbtool({"recall", file.string(), "2"}).status, 0);
    EXPECT_FALSE(t->isDeleted(2));
}

// A scan reads records and memos in large chunks, yet a record another process changes or appends
// beyond the chunk in hand is read as committed: each chunk is read after the header's count is
// looked at again, and memos only after the records pointing to them.
TEST(DbfLocking, AChunkedScanSeesWhatAnotherProcessCommittedBeyondItsChunk) {
    TempDir dir;
    fs::path file = dir / "SCAN.DBF";
    {
        auto t = DbfTable::create(file, {{"NAME", 'C', 200, 0}, {"NOTE", 'M', 4, 0}});
        for (int i = 1; i <= 3000; ++i)  // about 1,300 records of 205 bytes to a chunk
            t->append({{0, Value::str("r" + std::to_string(i))}, {1, Value::str("memo " + std::to_string(i))}});
    }
    Workspace ws;
    WorkArea& wa = ws.use(dir.path, "SCAN");
    std::string name, note;
    uint32_t seen = 0;
    for (wa.goTop(); !wa.eof(); wa.skip(1)) {
        ++seen;
        if (wa.recno() == 100) {
            ASSERT_EQ(xbtool({"replace", file.string(), "2500", "NOTE=changed memo"}).status, 0);
            ASSERT_EQ(xbtool({"append", file.string(), "NAME=appended", "NOTE=late memo"}).status, 0);
        }
        wa.strInto(0, name);
        wa.strInto(1, note);
        std::string want = wa.recno() == 2500   ? "changed memo"
                           : wa.recno() == 3001 ? "late memo"
                                                : "memo " + std::to_string(wa.recno());
        ASSERT_EQ(note, want) << wa.recno();
    }
    EXPECT_EQ(seen, 3001u);
    EXPECT_EQ(name.substr(0, 8), "appended");
}

// A work area that has read a table (a list's fill) and is then positioned shows what another
// process wrote in between at once: go, seek, goTop, goBottom and refresh read the record from
// the file; only a forward scan takes records from its read-ahead, and only within its life.
TEST(DbfLocking, APositioningReadShowsWhatAnotherProcessWroteAfterAFill) {
    struct Case {
        const char* what;
        // Positions the area before the other process writes record R (of N) ...
        std::function<void(WorkArea&, uint32_t)> before;
        // ... and after: the area must then stand on R.
        std::function<void(WorkArea&, uint32_t)> after;
    };
    auto fill = [](WorkArea& wa) {
        std::string name;
        for (wa.goTop(); !wa.eof(); wa.skip(1)) wa.strInto(0, name);
    };
    const Case cases[] = {
        {"go to the record after the one gone to", [](WorkArea& wa, uint32_t r) { wa.go(r > 1 ? r - 1 : r); },
         [](WorkArea& wa, uint32_t r) { wa.go(r); }},
        {"go to a record the fill read", [](WorkArea&, uint32_t) {}, [](WorkArea& wa, uint32_t r) { wa.go(r); }},
        {"seek", [](WorkArea& wa, uint32_t) { wa.setOrder("NAME"); },
         [](WorkArea& wa, uint32_t r) { ASSERT_TRUE(wa.seek(Value::str("n" + std::to_string(1000 + r)))); }},
        {"go to the bottom", [](WorkArea&, uint32_t) {}, [](WorkArea& wa, uint32_t) { wa.goBottom(); }},
        {"refresh", [](WorkArea& wa, uint32_t r) { wa.go(r); }, [](WorkArea& wa, uint32_t) { wa.refresh(); }},
        {"a forward scan after the read-ahead's life",
         [](WorkArea&, uint32_t) {},
         [](WorkArea& wa, uint32_t r) {
             std::this_thread::sleep_for(std::chrono::milliseconds(250));
             for (wa.goTop(); !wa.eof() && wa.recno() < r; wa.skip(1)) {
             }
         }},
    };
    for (uint32_t n : {2u, 3u, 40u, 300u}) {
        TempDir dir;
        fs::path file = dir / "LIST.DBF";
        {
            std::vector<TagSpec> tags{{"NAME", "NAME", "", false, false, false}};
            CreateOptions opt;
            opt.tags = &tags;
            auto t = DbfTable::create(file, {{"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}}, opt);
            for (uint32_t i = 1; i <= n; ++i)
                t->append({{0, Value::str("n" + std::to_string(1000 + i))}, {1, Value::number(i)}});
        }
        for (const Case& c : cases) {
            for (bool deletes : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + (deletes ? ", a deletion" : ", a change") + ", " +
                             std::to_string(n) + " records");
                Workspace ws;
                WorkArea& wa = ws.use(dir.path, "LIST");
                const uint32_t r = n;
                fill(wa);
                c.before(wa, r);
                const std::string rec = std::to_string(r);
                RunResult w = deletes ? xbtool({"delete", file.string(), rec})
                                      : xbtool({"replace", file.string(), rec, "QTY=" + std::to_string(r + 500)});
                ASSERT_EQ(w.status, 0) << w.err;
                c.after(wa, r);
                ASSERT_EQ(wa.recno(), r);
                EXPECT_EQ(wa.deleted(), deletes);
                EXPECT_EQ(wa.num("QTY"), deletes ? r : r + 500);
                ws.closeAll();
                RunResult back = deletes ? xbtool({"recall", file.string(), rec})
                                         : xbtool({"replace", file.string(), rec, "QTY=" + rec});
                ASSERT_EQ(back.status, 0) << back.err;
            }
        }
    }
}
