// The lock scheme shared with the format's other engines: a second program taking classic POSIX
// record locks (python's fcntl.lockf) at the format's offsets holds up exactly the writes that
// need those bytes, for a bounded time, and a write that gives up leaves every file as it was.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <thread>

#include "dbf_fixture.h"
#include "xbase/index.h"
#include "xbase/table.h"

using namespace xb;
using namespace dbftest;

namespace {

// A python process holding a classic lock on LEN bytes at OFF of FILE for HOLDMS milliseconds
// (-1: until it is let go).
struct LockHolder {
    pid_t pid = -1;
    int in = -1, out = -1;

    LockHolder(const fs::path& file, uint64_t off, uint64_t len, int holdMs, const char* mode = "exclusive") {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(down[0], 0);
            ::dup2(up[1], 1);
            ::close(down[1]);
            ::close(up[0]);
            std::string script = std::string(TESTS_SRC_DIR) + "/xbase/lock_holder.py";
            std::string o = std::to_string(off), l = std::to_string(len), h = std::to_string(holdMs);
            ::execl(PYTHON3, PYTHON3, script.c_str(), file.c_str(), o.c_str(), l.c_str(), h.c_str(), mode, nullptr);
            ::_exit(127);
        }
        ::close(down[0]);
        ::close(up[1]);
        in = down[1];
        out = up[0];
    }
    // Waits for the holder to report LINE ("locked", "released").
    bool expect(const std::string& line) {
        std::string got;
        char c;
        pollfd p{out, POLLIN, 0};
        while (::poll(&p, 1, 10000) == 1 && ::read(out, &c, 1) == 1) {
            if (c == '\n') return got == line;
            got += c;
        }
        return false;
    }
    void letGo() {
        if (in >= 0) ::close(in);
        in = -1;
    }
    ~LockHolder() {
        letGo();
        int st;
        if (pid > 0) ::waitpid(pid, &st, 0);
        if (out >= 0) ::close(out);
    }
};

double secondsOf(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct WaitSetting {
    std::chrono::milliseconds was = lockWait();
    explicit WaitSetting(std::chrono::milliseconds w) { setLockWait(w); }
    ~WaitSetting() { setLockWait(was); }
};

constexpr uint64_t kIndexed = 0x7FFFFFFE;
constexpr uint64_t kPlain = 0x40000000;

struct Tables {
    TempDir dir;
    fs::path dbf, cdx, fpt;
    std::shared_ptr<DbfTable> t;
    Tables(bool indexed) {
        dbf = dir / "LOCKS.DBF";
        cdx = dir / "LOCKS.CDX";
        fpt = dir / "LOCKS.FPT";
        std::vector<TagSpec> tags{{"NAME", "NAME", "", false, false, false}};
        CreateOptions opt;
        if (indexed) opt.tags = &tags;
        t = DbfTable::create(dbf, {{"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}, {"NOTE", 'M', 4, 0}}, opt);
        for (int i = 1; i <= 8; ++i)
            t->append({{0, Value::str("n" + std::to_string(i))}, {1, Value::number(i)}});
    }
    uint64_t plainRecord(uint32_t n) const {
        return kPlain + 32 + 32 * 3 + 1 + 263 + uint64_t(n - 1) * t->recordLength();
    }
    std::string bytes() const {
        return readBytes(dbf) + "|" + readBytes(fpt) + "|" + (fs::exists(cdx) ? readBytes(cdx) : "");
    }
};

}  // namespace

TEST(DbfLockScheme, EachWriteWaitsForTheBytesAnotherProgramLocksAndOnlyForThose) {
    struct Case {
        const char* what;
        bool indexed;
        char file;  // 'd' table, 'c' index, 'm' memo
        std::function<uint64_t(const Tables&)> offset;
        std::function<void(DbfTable&)> waits;     // needs the locked bytes
        std::function<void(DbfTable&)> goesOn;    // does not (null: none)
        uint64_t length = 1;                      // bytes locked
    };
    const Case cases[] = {
        {"indexed: header lock holds up an append", true, 'd', [](const Tables&) { return kIndexed; },
         [](DbfTable& t) { t.append({{0, Value::str("new")}}); }, [](DbfTable& t) { t.put(3, {{1, Value::number(30)}}); }},
        {"indexed: record 5 holds up its replace, not record 6's", true, 'd', [](const Tables&) { return kIndexed - 5; },
         [](DbfTable& t) { t.put(5, {{1, Value::number(50)}}); }, [](DbfTable& t) { t.put(6, {{1, Value::number(60)}}); }},
        {"indexed: record 5 holds up its deletion", true, 'd', [](const Tables&) { return kIndexed - 5; },
         [](DbfTable& t) { t.setDeleted(5, true); }, [](DbfTable& t) { t.append({{0, Value::str("n9")}}); }},
        {"index file lock holds up a key change, not a replace keeping the keys", true, 'c',
         [](const Tables&) { return kIndexed; }, [](DbfTable& t) { t.put(2, {{0, Value::str("renamed")}}); },
         [](DbfTable& t) { t.put(2, {{1, Value::number(20)}}); }},
        {"indexed: the new record's lock holds up an append", true, 'd', [](const Tables&) { return kIndexed - 9; },
         [](DbfTable& t) { t.append({{0, Value::str("n9")}}); }, [](DbfTable& t) { t.put(3, {{1, Value::number(30)}}); }},
        {"indexed: the whole-file lock holds up an append", true, 'd',
         [](const Tables&) { return kIndexed - 0x07FFFFFF; }, [](DbfTable& t) { t.append({{0, Value::str("n9")}}); },
         nullptr, 0x07FFFFFF},
        {"plain: the whole-file lock holds up an append with a memo", false, 'd', [](const Tables&) { return kPlain + 1; },
         [](DbfTable& t) { t.append({{0, Value::str("n9")}, {2, Value::str("a note")}}); }, nullptr, 0x3FFFFFFD},
        {"indexed: a record lock holds up a rebuild (whole-file lock)", true, 'd',
         [](const Tables&) { return kIndexed - 3; }, [](DbfTable& t) { t.reindex(); }, nullptr},
        {"plain: header lock holds up an append", false, 'd', [](const Tables&) { return kPlain; },
         [](DbfTable& t) { t.append({{0, Value::str("new")}}); }, [](DbfTable& t) { t.put(3, {{1, Value::number(30)}}); }},
        {"plain: record 5 holds up its replace, not record 6's", false, 'd',
         [](const Tables& x) { return x.plainRecord(5); }, [](DbfTable& t) { t.put(5, {{1, Value::number(50)}}); },
         [](DbfTable& t) { t.put(6, {{1, Value::number(60)}}); }},
        {"memo lock holds up a memo write, not a replace without one", false, 'm', [](const Tables&) { return 0; },
         [](DbfTable& t) { t.put(4, {{2, Value::str("a note")}}); }, [](DbfTable& t) { t.put(4, {{1, Value::number(4)}}); }},
        {"indexed: memo lock holds up an append with a memo", true, 'm', [](const Tables&) { return 0; },
         [](DbfTable& t) { t.append({{2, Value::str("a note")}}); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Waited for, then done once the other program lets go.
        {
            Tables x(c.indexed);
            const fs::path& f = c.file == 'd' ? x.dbf : c.file == 'c' ? x.cdx : x.fpt;
            WaitSetting wait(std::chrono::milliseconds(5000));
            LockHolder other(f, c.offset(x), c.length, 600);
            ASSERT_TRUE(other.expect("locked"));
            if (c.goesOn) { EXPECT_LT(secondsOf([&] { c.goesOn(*x.t); }), 0.3); }
            EXPECT_GT(secondsOf([&] { c.waits(*x.t); }), 0.3);
            EXPECT_TRUE(other.expect("released"));
            EXPECT_TRUE(x.t->check().empty());
        }
        // Given up after the bounded wait: error 3, nothing written.
        {
            Tables x(c.indexed);
            const fs::path& f = c.file == 'd' ? x.dbf : c.file == 'c' ? x.cdx : x.fpt;
            WaitSetting wait(std::chrono::milliseconds(200));
            LockHolder other(f, c.offset(x), c.length, -1);
            ASSERT_TRUE(other.expect("locked"));
            std::string before = x.bytes();
            try {
                c.waits(*x.t);
                ADD_FAILURE() << "written while another program held the lock";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), err::FileInUse) << e.what();
            }
            EXPECT_EQ(x.bytes(), before);
            other.letGo();
            EXPECT_TRUE(other.expect("released"));
            c.waits(*x.t);  // and done once it is free
        }
    }
}

TEST(DbfLockScheme, OurLocksHoldUpAnotherProgramsClassicLocks) {
    // The other way round: while this engine holds the header lock (a new number being taken), the
    // other program's lock on the same byte waits.
    Tables x(true);
    TableLock lock(*x.t);
    LockHolder other(x.dbf, kIndexed, 1, 0);
    pollfd p{other.out, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 300), 0) << "the other program got the header lock we hold";
    lock = TableLock();
    EXPECT_TRUE(other.expect("locked"));
    // A record lock of ours (for another program's transaction) is at the record's byte.
    ASSERT_TRUE(x.t->tryLockRecord(4));
    LockHolder second(x.dbf, kIndexed - 4, 1, 0);
    pollfd q{second.out, POLLIN, 0};
    EXPECT_EQ(::poll(&q, 1, 300), 0) << "the other program got the record lock we hold";
    x.t->unlockRecord(4);
    EXPECT_TRUE(second.expect("locked"));
}

TEST(DbfLockScheme, CheckRunsWhileOtherProgramsHoldTheTableAndReadTheIndex) {
    // check takes no table lock (an append never waits for a whole check), and reads the index
    // under its shared lock, which other readers share.
    Tables x(true);
    WaitSetting wait(std::chrono::milliseconds(200));
    LockHolder header(x.dbf, kIndexed, 1, -1);
    LockHolder whole(x.dbf, kIndexed - 0x07FFFFFF, 0x07FFFFFF, -1);
    LockHolder reader(x.cdx, kIndexed, 1, -1, "shared");
    ASSERT_TRUE(header.expect("locked"));
    ASSERT_TRUE(whole.expect("locked"));
    ASSERT_TRUE(reader.expect("locked"));
    EXPECT_EQ(x.t->check(), std::vector<std::string>{});
}

TEST(DbfLockScheme, CheckBesideAnAppendInFlightReportsNoDamage) {
    // Another program appending holds the header lock and has written its record, marked deleted,
    // past the count: check notes the append in progress; once the lock is let go the same record
    // is what a cut-short write left, and check reports it.
    Tables x(true);
    WaitSetting wait(std::chrono::milliseconds(200));
    std::string b = readBytes(x.dbf);
    std::string rec = x.t->readRecord(8);
    rec[0] = '*';
    b.insert(b.size() - 1, rec);
    writeBytes(x.dbf, b);
    {
        LockHolder header(x.dbf, kIndexed, 1, -1);
        ASSERT_TRUE(header.expect("locked"));
        RunResult c = xbtool({"check", x.dbf.string()});
        EXPECT_EQ(c.status, 0) << c.out << c.err;
        EXPECT_NE(c.out.find("note: An append is in progress"), std::string::npos) << c.out;
    }
    RunResult c = xbtool({"check", x.dbf.string()});
    EXPECT_EQ(c.status, 1) << c.out << c.err;
    EXPECT_NE(c.out.find("past its 8 counted"), std::string::npos) << c.out;
}

TEST(DbfLockScheme, AWaitGivenUpNeverFreesALockTakenAfterIt) {
    // A wait is a request queued in the kernel; one given up stays queued until the other program
    // lets go, and is then let go itself. A lock of ours taken meanwhile on those bytes, or on
    // bytes inside them, is held all the same: a third program cannot take it.
    struct Case {
        const char* what;
        uint64_t otherHolds;                          // the other program's byte
        std::function<void(DbfTable&)> givesUp;       // the write that waits for it and gives up
        uint64_t ours;                                // the byte we lock next
        enum When { WhileHeld, AtOnce, OnceReleased } when;  // ... while the other still holds its byte (a
                                                              // try), as it lets go, once it has let go
    };
    const Case cases[] = {
        {"header lock, taken again at once", kIndexed, [](DbfTable& t) { t.append({{0, Value::str("late")}}); },
         kIndexed, Case::AtOnce},
        {"header lock, taken again once the other let go", kIndexed,
         [](DbfTable& t) { t.append({{0, Value::str("late")}}); }, kIndexed, Case::OnceReleased},
        {"a record inside a rebuild's whole-file lock", kIndexed - 3, [](DbfTable& t) { t.reindex(); }, kIndexed - 5,
         Case::WhileHeld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tables x(true);
        WaitSetting wait(std::chrono::milliseconds(200));
        auto lockOurs = [&] {
            if (c.ours == kIndexed) {
                x.t->lock();
                return true;
            }
            return x.t->tryLockRecord(static_cast<uint32_t>(kIndexed - c.ours));
        };
        auto unlockOurs = [&] {
            if (c.ours == kIndexed) x.t->unlock();
            else x.t->unlockRecord(static_cast<uint32_t>(kIndexed - c.ours));
        };
        {
            LockHolder other(x.dbf, c.otherHolds, 1, -1);
            ASSERT_TRUE(other.expect("locked"));
            try {
                c.givesUp(*x.t);
                ADD_FAILURE() << "written while another program held the lock";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), err::FileInUse) << e.what();
            }
            setLockWait(std::chrono::milliseconds(5000));
            bool held = false;
            if (c.when == Case::WhileHeld) held = lockOurs();  // may say busy while the request is queued
            other.letGo();
            if (c.when == Case::AtOnce) held = lockOurs();
            EXPECT_TRUE(other.expect("released"));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the queued request ends meanwhile
            if (!held) ASSERT_TRUE(lockOurs());
            LockHolder third(x.dbf, c.ours, 1, 0);
            pollfd p{third.out, POLLIN, 0};
            EXPECT_EQ(::poll(&p, 1, 400), 0) << "another program got the lock we hold";
            unlockOurs();
            EXPECT_TRUE(third.expect("locked"));
        }
        EXPECT_EQ(x.t->append({{0, Value::str("n9")}}), 9u);
        EXPECT_TRUE(x.t->check().empty());
    }
}
