// Writing tables: what the engine writes reads back the same through the independent readers,
// writes keep the bytes they do not set, memo blocks are reused only when the new text fits, and
// refused values leave the files untouched, and a full disk refuses a write with error 1105 and
// no torn bytes (on a small file system of the test's own, where the machine lets it make one).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cstring>
#include <random>

#include "dbf_fixture.h"
#include "xbase/index.h"
#include "xbase/table.h"

using namespace xb;
using namespace dbftest;

namespace {

// Mixes CR LF, a lone CR, a lone LF, a tab and trailing blanks, so that a memo path that
// normalises line ends or trims text shows up as a difference.
const std::string kMemo = "line one\r\nline two\rlone CR\tafter a tab\n  indented, trailing blanks   ";

int32_t ymd(int y, int m, int d) { return julianDay(y, m, d); }

// The optional fields come last, which keeps NAME at index 0 and QTY at index 1 in every variant;
// a test below appends by those indexes.
std::vector<FieldSpec> allFields(bool withTime, bool withMemo = true) {
    std::vector<FieldSpec> f{{"NAME", 'C', 20, 0}, {"QTY", 'N', 11, 0}, {"PRICE", 'N', 8, 2},
                             {"OK", 'L', 1, 0},    {"BORN", 'D', 8, 0}};
    if (withMemo) f.push_back({"NOTE", 'M', 10, 0});
    if (withTime) f.push_back({"STAMP", 'T', 8, 0});
    return f;
}

// Changes by field name; names the table lacks are left out.
std::vector<std::pair<int, Value>> changes(const Table& t, const std::vector<std::pair<const char*, Value>>& byName) {
    std::vector<std::pair<int, Value>> out;
    // fieldIndex gives -1 for an absent name, so one list of values serves tables with and without
    // NOTE or STAMP.
    for (const auto& [n, v] : byName)
        if (t.fieldIndex(n) >= 0) out.emplace_back(t.fieldIndex(n), v);
    return out;
}

// A small file system of its own: a tmpfs of BYTES mounted on MOUNT_POINT in the mount namespace
// of a child process, reached through /proc/PID/root while the child lives. ROOT is empty (and
// WHY says why) where this machine does not let a test make one.
struct SmallDisk {
    pid_t pid = -1;
    // Write end of the pipe the child waits on. The child, and with it the mount, lives as long as
    // this stays open.
    int hold = -1;
    fs::path root;
    std::string why;

    SmallDisk(const fs::path& mountPoint, size_t bytes) {
        // READY carries the child's report to the parent; KEEP carries nothing and only signals,
        // by being closed, that the child may end.
        int ready[2], keep[2];
        if (::pipe(ready) != 0 || ::pipe(keep) != 0) {
            why = "no pipe";
            return;
        }
        // A failed fork gives -1 and takes the parent's path below: no report arrives, ROOT stays
        // empty, and the destructor has no child to wait for.
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(keep[1]);
            // Sends the failed step with its errno text to the parent. _exit skips exit handlers
            // and the flushing of buffers copied from the test process, which would otherwise run
            // or print twice.
            auto fail = [&](const std::string& step) {
                std::string m = step + ": " + std::strerror(errno);
                (void)!::write(ready[1], m.data(), m.size());
                ::_exit(1);
            };
            // Writes the whole text in one call, because the kernel takes an id map in a single
            // write.
            auto put = [&](const char* file, const std::string& text) {
                int fd = ::open(file, O_WRONLY);
                if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) fail(file);
                ::close(fd);
            };
            if (::unshare(CLONE_NEWNS) != 0) {
                // Without the right to mount: a user namespace of our own gives it.
                const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
                // The ids were read before this call on purpose: inside a new user namespace
                // without a map, getuid and getgid no longer return the real ones.
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) fail("a mount namespace");
                // Without privileges the kernel accepts a gid_map only after setgroups has been
                // denied, so this must come before the group map.
                put("/proc/self/setgroups", "deny");
                // The three numbers are the id inside, the id outside and the length of the range:
                // "1000 1000 1" maps user 1000 to itself and nobody else.
                put("/proc/self/uid_map", uid + " " + uid + " 1");
                put("/proc/self/gid_map", gid + " " + gid + " 1");
            }
            // Mounts may be shared between namespaces; making the whole tree private first keeps
            // the tmpfs from appearing in the rest of the system.
            if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private mounts");
            const std::string size = "size=" + std::to_string(bytes);
            if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, size.c_str()) != 0) fail("a tmpfs");
            (void)!::write(ready[1], "ok", 2);
            ::close(ready[1]);
            // The read returns at end of file, once no write end of KEEP is left open. That is why
            // the child closed its own copy first; with it open the wait would never end.
            char c;
            (void)!::read(keep[0], &c, 1);  // until the test lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(keep[0]);
        hold = keep[1];
        std::string said;
        char buf[256];
        // Reads to end of file, which comes when the child closes its end or dies. The parent had
        // to close its own write end before this, or the loop would block for ever.
        for (ssize_t n; (n = ::read(ready[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
        ::close(ready[0]);
        // relative_path drops the leading slash: joining an absolute path with / would discard the
        // /proc/PID/root part and point at the plain directory instead of the tmpfs.
        if (said == "ok") root = fs::path("/proc/" + std::to_string(pid) + "/root") / mountPoint.relative_path();
        else why = said.empty() ? "the child process failed" : said;
    }
    // The pipe is closed before the wait, since the child only ends after that close; the other
    // order would hang. The wait also keeps a finished child from staying behind as a zombie.
    ~SmallDisk() {
        if (hold >= 0) ::close(hold);
        int st;
        if (pid > 0) ::waitpid(pid, &st, 0);
    }
    // Fills the file system with FILE; true when it is full.
    bool fill(const fs::path& file) const {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        std::string chunk(65536, 'x');
        // Whole chunks go first, then halves down to a single byte (65536, 32768, ... 1), so that
        // no small gap remains for a later write to use.
        for (size_t n = chunk.size(); n > 0; n /= 2)
            while (::write(fd, chunk.data(), n) == static_cast<ssize_t>(n)) {
            }
        // errno is taken before close, which may change it. The last attempt was for one byte, so
        // ENOSPC here means there was no room at all.
        bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
};

}  // namespace

// Each case fills a one-megabyte disk while a table is open, appends until a write is refused, and
// then checks that file contents, record count and sizes are those of the last good append. The
// cases differ in which file is likely to need room first: wide names for the table, long memos,
// or wide index keys.
TEST(DbfWrite, AFullDiskRefusesAWriteWithError1105AndLeavesNoTornBytes) {
    struct Case {
        const char* what;
        bool memo, index;
        int nameWidth;
    };
    const Case cases[] = {
        {"the table file grows", false, false, 200},
        {"the memo file grows", true, false, 10},
        {"the index file grows (written through its mapping)", false, true, 100},
        {"all three grow", true, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The directory must exist before the child is made, since the tmpfs is mounted over it.
        fs::create_directories(dir / "disk");
        SmallDisk disk(dir / "disk", 1 << 20);
        // Skipping leaves the whole test, not only this case, as no other case could get a disk
        // either.
        if (disk.root.empty()) GTEST_SKIP() << "cannot make a small file system here: " << disk.why;
        fs::path file = disk.root / "FULL.DBF";
        std::vector<FieldSpec> fields{{"NAME", 'C', c.nameWidth, 0}, {"QTY", 'N', 6, 0}};
        if (c.memo) fields.push_back({"NOTE", 'M', 4, 0});
        std::vector<TagSpec> tags{{"NAME", "NAME", "", false, false, false}};
        CreateOptions opt;
        if (c.index) opt.tags = &tags;
        // A fixed seed gives the same rows in each run, so a failure can be repeated. Every call
        // of row draws from this one generator, so the order of calls matters too.
        std::mt19937 rng(7);
        auto row = [&](int i) {
            std::string name;  // letters all the way: keys that share little
            for (int k = 0; k < c.nameWidth; ++k) name.push_back(static_cast<char>('a' + rng() % 26));
            std::vector<std::pair<int, Value>> v{{0, Value::str(name)}, {1, Value::number(i)}};
            // Memos are 1500 to 2499 characters long and so take many blocks each; the letter
            // follows the row number, as in 'V' for row 21.
            if (c.memo) v.emplace_back(2, Value::str(std::string(1500 + rng() % 1000, static_cast<char>('A' + i % 26))));
            return v;
        };
        uint32_t appended = 0;
        {
            auto t = DbfTable::create(file, fields, opt);
            // Some records go in before the disk is filled, so that the files are already in use
            // when room runs out.
            for (int i = 1; i <= 20; ++i) t->append(row(i));
            appended = t->recordCount();
            ASSERT_TRUE(disk.fill(disk.root / "FILLER"));
            int number = 0;
            std::string message;
            // Appends may still succeed on the full disk while they fit in space the files already
            // hold, so the loop goes on to the first error. The upper bound only stops a run where
            // no error comes.
            for (int i = 21; i <= 20000 && number == 0; ++i) {
                try {
                    t->append(row(i));
                    ++appended;
                } catch (const Error& e) {
                    number = e.number();
                    message = e.what();
                }
            }
            ASSERT_EQ(number, err::WriteFailure) << message;
            EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
            // Refused again, nothing written: a replace with a longer memo too.
            std::string before = readBytes(file) + "|" + (c.memo ? readBytes(disk.root / "FULL.FPT") : "") + "|" +
                                 (c.index ? readBytes(disk.root / "FULL.CDX") : "");
            EXPECT_THROW(t->append(row(0)), Error);
            // 4000 characters are more than any memo written so far, so this replace needs new
            // blocks and cannot get them.
            if (c.memo) EXPECT_THROW(t->put(1, {{2, Value::str(std::string(4000, 'z'))}}), Error);
            std::string after = readBytes(file) + "|" + (c.memo ? readBytes(disk.root / "FULL.FPT") : "") + "|" +
                                (c.index ? readBytes(disk.root / "FULL.CDX") : "");
            EXPECT_EQ(after, before);
            // The count must match the appends that returned normally: a refused one may not be
            // counted.
            EXPECT_EQ(t->recordCount(), appended);
            EXPECT_EQ(t->check(), std::vector<std::string>{});
        }
        // No torn bytes past the records or past the memo blocks.
        const uint64_t recLen = 1 + c.nameWidth + 6 + (c.memo ? 4 : 0);
        // The size must be exact: header, 32 bytes per field, the fixed area after them, the
        // records and one closing byte. In the first case a record is 1 + 200 + 6 = 207 bytes, so
        // n records give 360 + 207n + 1. A part of a refused record would make the file longer.
        EXPECT_EQ(fs::file_size(file), 32 + 32 * fields.size() + 1 + 263 + appended * recLen + 1);
        if (c.memo) {
            std::string fpt = readBytes(disk.root / "FULL.FPT");
            // The memo file starts with the number of its next free block, high byte first. With
            // blocks of 64 bytes, 00 00 00 10 means block 16 and a file of 1024 bytes.
            uint64_t next = (uint64_t(uint8_t(fpt[0])) << 24) | (uint64_t(uint8_t(fpt[1])) << 16) |
                            (uint64_t(uint8_t(fpt[2])) << 8) | uint8_t(fpt[3]);
            EXPECT_EQ(fpt.size(), next * 64);
        }
        // With room again (the readers' comparison needs some too), every record reads back and the
        // next write goes through.
        fs::remove(disk.root / "FILLER");
        EXPECT_EQ(compareWithReaders({file}, "dbfread"), "");
        auto t = DbfTable::openFile(file);
        // The new record takes the number right after the last good one, which shows that the
        // refused appends used up none.
        EXPECT_EQ(t->append(row(1)), appended + 1);
        EXPECT_EQ(t->check(), std::vector<std::string>{});
    }
}

// Three table versions get the same values, each as far as it has the fields. They are read back
// first through the table itself and then, after the loop has closed them, by the independent
// readers.
TEST(DbfWrite, WrittenTablesReadBackThroughIndependentReaders) {
    struct Kind_ {
        uint8_t version;
        bool time, memo;
    };
    TempDir dir;
    std::vector<fs::path> files;
    for (Kind_ k : {Kind_{0x30, true, true}, Kind_{0xF5, false, true}, Kind_{0x03, false, false}}) {
        SCOPED_TRACE(k.version);
        // The version is a uint8_t but to_string takes it as an integer, so the names are KIND48,
        // KIND245 and KIND3.
        fs::path file = dir / ("KIND" + std::to_string(k.version) + ".DBF");
        CreateOptions opt;
        opt.version = k.version;
        auto t = DbfTable::create(file, allFields(k.time, k.memo), opt);
        EXPECT_EQ(t->version(), k.version);
        auto F = [&](const char* n) { return t->requireField(n); };
        EXPECT_EQ(t->append(changes(*t, {{"NAME", Value::str("Café Ô")},
                                         {"QTY", Value::number(99999999999.0)},
                                         {"PRICE", Value::number(2.68)},
                                         {"OK", Value::boolean(true)},
                                         {"BORN", Value::date(ymd(1961, 5, 23))},
                                         {"NOTE", Value::str(kMemo)},
                                         {"STAMP", Value::datetime(ymd(2024, 2, 29), (13 * 3600 + 45 * 60 + 30) * 1000)}})),
                  1u);
        // An append without changes makes a blank record; its number, date and logical fields must
        // read as null further down, not as zero or false.
        EXPECT_EQ(t->append({}), 2u);
        EXPECT_EQ(t->append(changes(*t, {{"NAME", Value::str("Ôlympe")},
                                         {"QTY", Value::number(-42)},
                                         {"PRICE", Value::number(-0.13)},
                                         {"OK", Value::boolean(false)},
                                         {"NOTE", Value::str("short")}})),
                  3u);
        // Deleting only marks the record: its values are still read and compared afterwards.
        t->setDeleted(3, true);

        // The text is six characters in the code page, and the field returns its full width of 20,
        // hence 14 blanks.
        EXPECT_EQ(t->get(1, F("NAME")), Value::str("Café Ô" + std::string(14, ' ')));
        EXPECT_EQ(t->get(1, F("QTY")), Value::number(99999999999.0));
        EXPECT_EQ(t->get(1, F("PRICE")), Value::number(2.68));
        if (k.memo) {
            EXPECT_EQ(t->get(1, F("NOTE")), Value::str(kMemo));
        }
        EXPECT_EQ(t->get(3, F("PRICE")), Value::number(-0.13));
        EXPECT_TRUE(t->get(2, F("QTY")).isNull());
        EXPECT_TRUE(t->get(2, F("OK")).isNull());
        EXPECT_TRUE(t->get(2, F("BORN")).isNull());
        EXPECT_TRUE(t->isDeleted(3));
        // The cp1252 bytes of the text, as stored.
        EXPECT_EQ(std::string(RecordImage(*t, 1, t->readRecord(1)).raw(F("NAME"))).substr(0, 6), "Caf\xE9 \xD4");
        files.push_back(file);
    }
    EXPECT_EQ(compareWithReaders(files), "");
}

// Follows the memo pointers of two records through a series of replaces, to show that neither a
// record's own old memo blocks nor those of its neighbour are written over.
TEST(DbfWrite, ReplaceKeepsEveryOtherByteAndChangedMemosGoToNewBlocks) {
    TempDir dir;
    fs::path file = dir / "PLANTS.DBF";
    auto t = DbfTable::create(file, allFields(true));
    int name = t->requireField("NAME"), note = t->requireField("NOTE"), qty = t->requireField("QTY");
    t->append({{name, Value::str("Rosa")}, {qty, Value::number(7)}, {note, Value::str(std::string(100, 'A'))}});
    t->append({{name, Value::str("Salvia")}, {note, Value::str(std::string(50, 'B'))}});
    // Takes the block number from the first two bytes of the field, low byte first: 0A 01 is 266.
    // That is enough for block numbers up to 65535, far more than this test uses.
    auto pointer = [&](uint32_t r) {
        RecordImage rec(*t, r, t->readRecord(r));  // RAW points into REC's image
        std::string_view raw = rec.raw(note);
        return static_cast<uint32_t>(static_cast<unsigned char>(raw[0]) | (static_cast<unsigned char>(raw[1]) << 8));
    };
    const uint32_t p1 = pointer(1), p2 = pointer(2);
    ASSERT_GT(p2, p1);

    // A replace of one field leaves the record's other bytes as they were.
    std::string before = t->readRecord(1);
    t->put(1, {{qty, Value::number(8)}});
    std::string after = t->readRecord(1);
    const FieldDef& q = t->fields()[qty];
    // The record is compared in three slices: the bytes before QTY, those after it, and QTY
    // itself, right-aligned in 11 places.
    EXPECT_EQ(after.substr(0, q.offset), before.substr(0, q.offset));
    EXPECT_EQ(after.substr(q.offset + q.len), before.substr(q.offset + q.len));
    EXPECT_EQ(after.substr(q.offset, q.len), "          8");

    // A changed memo never overwrites the blocks the committed record points to (a kill or a
    // failure half-way keeps the record with its old memo): it goes past every block in use.
    const std::string texts[] = {std::string(120, 'C'), std::string(10, 'D'), std::string(121, 'E'), ""};
    // Highest block a memo has started at so far. It carries over from record 1 to record 2, so
    // blocks given up by the first are not expected to be used again for the second.
    uint32_t highest = std::max(p1, p2);
    for (uint32_t recno : {1u, 2u}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(recno) + text.substr(0, 1));
            std::string other = t->get(recno == 1 ? 2 : 1, note).text;
            t->put(recno, {{note, Value::str(text)}});
            if (text.empty()) {
                // An empty memo has no block at all; pointer 0 says so, and HIGHEST stays as it
                // was.
                EXPECT_EQ(pointer(recno), 0u);
            } else {
                EXPECT_GT(pointer(recno), highest);
                highest = pointer(recno);
            }
            EXPECT_EQ(t->get(recno, note).text, text);
            EXPECT_EQ(t->get(recno == 1 ? 2 : 1, note).text, other);  // never overwritten
            if (text.empty()) continue;
            // The same text again is left where it is.
            t->put(recno, {{note, Value::str(text)}});
            // An unchanged text must not cost new blocks, or saving a record repeatedly would make
            // the memo file grow each time.
            EXPECT_EQ(pointer(recno), highest);
        }
    }
    // The memo header's next-free block is the file's end.
    fs::path fpt = dir / "PLANTS.FPT";
    std::string m = readBytes(fpt);
    uint32_t next = (uint32_t(uint8_t(m[0])) << 24) | (uint32_t(uint8_t(m[1])) << 16) | (uint32_t(uint8_t(m[2])) << 8) |
                    uint8_t(m[3]);
    // Were the header lower than the file's end, the next memo would land on blocks in use; were
    // it higher, there would be a gap.
    EXPECT_EQ(uint64_t(next) * 64, m.size());

    // Binary memos come back byte for byte as blobs.
    std::string bytes;
    // All byte values, with zero, line ends and those undefined in the code page, so that any
    // conversion or early end would show.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    t->put(2, {{note, Value::blob(bytes)}});
    EXPECT_EQ(t->get(2, note), Value::blob(bytes));
    EXPECT_EQ(compareWithReaders({file}, "dbfread"), "");
}

// Each bad value is sent with a good change to OK, once through put and once through append, and
// both files must stay byte for byte the same. So all values have to be checked before the first
// byte is written, memo text included.
TEST(DbfWrite, RefusedValuesWriteNothing) {
    struct Case {
        const char* what;
        const char* field;
        Value value;
        int error;
    };
    // QTY has 11 places and the first number has 12 digits. 99999.995 would round to 100000.00,
    // nine characters for a field of eight.
    const Case cases[] = {
        {"number too wide", "QTY", Value::number(123456789012.0), err::NumericOverflow},
        {"rounds up past the width", "PRICE", Value::number(99999.995), err::NumericOverflow},
        {"not a number", "QTY", Value::str("12"), err::TypeMismatch},
        {"text into a date", "BORN", Value::str("2024-01-01"), err::TypeMismatch},
        {"character outside cp1252", "NAME", Value::str("Łódź"), err::CharNotInCodePage},
        {"memo character outside cp1252", "NOTE", Value::str("Ł"), err::CharNotInCodePage},
        {"text longer than its field", "NAME", Value::str(std::string(21, 'x')), err::StringTooLong},
        {"more decimals than the field keeps", "PRICE", Value::number(12.345), err::NumericOverflow},
    };
    TempDir dir;
    fs::path file = dir / "T.DBF", memo = dir / "T.FPT";
    auto t = DbfTable::create(file, allFields(false));
    t->append({{t->requireField("NAME"), Value::str("Rosa")}, {t->requireField("NOTE"), Value::str("n")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so a failure is charged to the value that caused it.
        std::string dbf = readBytes(file), fpt = readBytes(memo);
        // The good change in the same call is not written either.
        std::vector<std::pair<int, Value>> changes{{t->requireField("OK"), Value::boolean(true)},
                                                   {t->requireField(c.field), c.value}};
        try {
            t->put(1, changes);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.error) << e.what();
            if (c.error == err::CharNotInCodePage) {
                EXPECT_NE(std::string(e.what()).find("Ł"), std::string::npos) << e.what();
            }
        }
        try {
            t->append(changes);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.error);
        }
        EXPECT_EQ(readBytes(file), dbf);
        EXPECT_EQ(readBytes(memo), fpt);
    }
    // Still the one good record, after a refused append in every case.
    EXPECT_EQ(t->recordCount(), 1u);
    // The command line refuses them too, naming the field, and a failed write keeps the header's
    // date of the last update as it was.
    t.reset();
    std::string dbf = readBytes(file);
    // Puts a known old date in header bytes 1 to 3. With today's date there, a needless update of
    // the header could not be noticed.
    dbf[1] = 99, dbf[2] = 1, dbf[3] = 2;
    writeBytes(file, dbf);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"append", file.string(), "NAME=" + std::string(40, 'y')},
          std::vector<std::string>{"replace", file.string(), "1", "PRICE=12.345"},
          std::vector<std::string>{"replace", file.string(), "1", "OK=T", "NAME=" + std::string(21, 'z')}}) {
        RunResult r = xbtool(args);
        EXPECT_EQ(r.status, 2) << args[0];
        // rfind with position 0 tests whether the message starts with the text. The last argument
        // is the bad one in each command: too many decimals for PRICE give error 39, too long a
        // NAME gives 1903.
        EXPECT_EQ(r.err.rfind(args.back().find("PRICE") == 0 ? "Error 39: " : "Error 1903: ", 0), 0u) << r.err;
        // The part of the argument before '=' is the field name, which the message has to contain.
        EXPECT_NE(r.err.find(args.back().substr(0, args.back().find('='))), std::string::npos) << r.err;
        EXPECT_EQ(readBytes(file), dbf);
    }
}

// The same Polish word that a 1252 table refuses is accepted here, because the page chosen at
// creation governs both character fields and memos.
TEST(DbfWrite, CodePageOfTheTableDecidesWhatCanBeStored) {
    TempDir dir;
    CreateOptions opt;
    opt.codePage = 852;
    fs::path file = dir / "CP852.DBF";
    auto t = DbfTable::create(file, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 4, 0}}, opt);
    t->append({{0, Value::str("Łódź")}, {1, Value::str("Żółw ĘĄ")}});
    EXPECT_EQ(t->get(1, 0).text, "Łódź      ");
    // The literal is split because a hex escape runs on over every hex digit: "\xA2d" would be
    // read as one number instead of the byte A2 and the letter d.
    EXPECT_EQ(std::string(RecordImage(*t, 1, t->readRecord(1)).raw(0)).substr(0, 4), "\x9D\xA2" "d\xAB");
    std::string head = readBytes(file);
    // Header byte 29 holds the mark of the code page, 0x64 for 852; without it a reader would show
    // the text in the wrong page.
    EXPECT_EQ(static_cast<uint8_t>(head[29]), 0x64);
    EXPECT_EQ(compareWithReaders({file}), "");
}

TEST(DbfWrite, NullFlagsOfNullableFieldsAreReadAndKeptExact) {
    // NAME and AGE nullable (bits 0 and 1 of _NullFlags), CODE not.
    TempDir dir;
    fs::path file = dir / "NULLS.DBF";
    // A record here is the deletion mark, NAME, CODE, AGE and then the flag byte. That byte is
    // added as a single char because a '\x00' inside a literal would end the string. A set bit
    // means null whatever the field's bytes are.
    writeBytes(file, makeDbf(0x30,
                             {{"NAME", 'C', 6, 0, 0x02}, {"CODE", 'C', 2}, {"AGE", 'N', 3, 0, 0x02},
                              {"_NullFlags", '0', 1, 0, 0x05}},
                             {std::string(" Rosa  R1 12") + '\x00', std::string("       R2   ") + '\x03',
                              std::string(" Ilex  R3   ") + '\xF2'}));
    auto t = DbfTable::openFile(file);
    // The flag field is the table's own affair: it is neither counted among the fields nor found
    // by name.
    ASSERT_EQ(t->fields().size(), 3u);
    int name = t->requireField("NAME"), age = t->requireField("AGE");
    EXPECT_EQ(t->fieldIndex("_NULLFLAGS"), -1);
    EXPECT_EQ(t->get(1, name).text, "Rosa  ");
    // Record 2 has flags 03, so both bits are set and both nullable fields are null.
    EXPECT_TRUE(t->get(2, name).isNull());
    EXPECT_TRUE(t->get(2, age).isNull());
    EXPECT_EQ(t->get(3, name).text, "Ilex  ");  // bit 0 clear; bits 4..7 are not ours
    EXPECT_TRUE(t->get(3, age).isNull());

    t->put(3, {{age, Value::number(5)}});  // clears bit 1 only
    // The flag field is the last one, so its byte ends the record. F2 without bit 1 is F0: the
    // high bits, which belong to no field, must be kept.
    EXPECT_EQ(t->readRecord(3).back(), '\xF0');
    EXPECT_EQ(t->get(3, age), Value::number(5));
    t->put(1, {{name, Value::null()}});
    // Storing null sets the field's bit, here 00 to 01, and AGE's bit stays clear.
    EXPECT_EQ(t->readRecord(1).back(), '\x01');
    EXPECT_TRUE(t->get(1, name).isNull());
    EXPECT_EQ(t->get(1, t->requireField("CODE")).text, "R1");
}

// The memo of record 1 is replaced by a longer one after record 2 has got its own, to show that
// growing one leaves the other alone.
TEST(DbfWrite, CursorsHoldRecordsAndMemosInMemory) {
    auto c = MemCursor::create("tmp", {{"NAME", 'C', 5, 0}, {"NOTE", 'M', 0, 0}, {"N", 'N', 4, 1}});
    c->append({{0, Value::str("abcde")}, {1, Value::str("memo\r\n")}, {2, Value::number(1.3)}});
    c->append({});
    c->put(2, {{1, Value::str("second")}});
    c->put(1, {{1, Value::str("first, longer than before")}});
    EXPECT_EQ(c->get(1, 0).text, "abcde");
    EXPECT_EQ(c->get(1, 1).text, "first, longer than before");
    EXPECT_EQ(c->get(2, 1).text, "second");
    EXPECT_EQ(c->get(1, 2), Value::number(1.3));
    // Only two records exist; a number past the last is an error and not a blank record.
    EXPECT_THROW(c->readRecord(3), Error);
}

// Checks that the index follows appends, replaces and deletions, is found again on opening, and
// that a creation which fails over a bad tag leaves no files.
TEST(DbfWrite, CreatedStructuralIndexIsAnnouncedAndKeptExact) {
    TempDir dir;
    fs::path file = dir / "TAGGED.DBF";
    std::vector<TagSpec> tags(2);
    tags[0].name = "NAME";
    tags[0].expr = "UPPER(NAME)";
    tags[1].name = "QTY";
    tags[1].expr = "QTY";
    tags[1].forExpr = ".NOT.DELETED()";
    CreateOptions opt;
    // The options hold only the address of the tags, so the vector has to live until create has
    // been called.
    opt.tags = &tags;
    {
        auto t = DbfTable::create(file, allFields(false), opt);
        EXPECT_TRUE(t->hasStructuralIndex());
        // The tag is found under a name in lower case.
        ASSERT_NE(t->tag("name"), nullptr);
        // Names run from "plant 19" down to "plant 0", so key order differs from record order, and
        // i % 7 gives QTY repeated keys.
        for (int i = 0; i < 20; ++i)
            t->append({{0, Value::str("plant " + std::to_string(19 - i))}, {1, Value::number(i % 7)}});
        // Record 3 held "plant 17". Its new key "ASTER" sorts before every "PLANT ..." key, so it
        // must become the first entry, as checked after reopening.
        t->put(3, {{0, Value::str("Aster")}});
        t->setDeleted(4, true);
        // The tag's condition leaves out deleted records, so marking record 4 takes its key away:
        // 20 - 1 = 19.
        EXPECT_EQ(t->tag("QTY")->keyCount(), 19u);
        EXPECT_EQ(t->check(), std::vector<std::string>{});
    }
    // Bit 0 of header byte 28 tells a reader that the table has a structural index to open along
    // with it.
    EXPECT_EQ(readBytes(file)[28] & 0x01, 0x01);
    auto again = DbfTable::openFile(file);
    auto first = again->tag("NAME")->first();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->recno, 3u);
    // A table that cannot get its index file is not left behind half made.
    std::vector<TagSpec> bad(1);
    bad[0].name = "BAD";
    bad[0].expr = "NOSUCHFIELD";
    opt.tags = &bad;
    // The expression names a field the table lacks, which makes the index fail; the table and memo
    // files must then be gone as well.
    EXPECT_THROW(DbfTable::create(dir / "HALF.DBF", allFields(false), opt), Error);
    EXPECT_FALSE(fs::exists(dir / "HALF.DBF"));
    EXPECT_FALSE(fs::exists(dir / "HALF.FPT"));
    EXPECT_FALSE(fs::exists(dir / "HALF.CDX"));
}
