// Table files (.dbf): header parsing, record reads and writes, locking, the process-wide registry
// of open tables, creation, and the consistency check.
//
// Reading rules for damaged files:
//  - A header that cannot be a table (too short, unknown version byte, no field terminator, header
//    length past the end of the file or short of the field descriptors) is error 15.
//  - Field descriptors that disagree with the record (zero width, record length shorter than the
//    fields) are error 2091.
//  - A record count larger than the file holds: the table opens (its other records stay readable
//    and nothing is lost), check() reports the shortfall, reading a record the file does not hold
//    is error 2091, and appends are refused with 2091 (they would leave a hole of missing records).
//  - Memo pointers are checked when a memo is read: past the end or into a damaged block is 41.
//  - A header length or record length that disagrees with the field descriptors: the table opens
//    by the header's values; check() and the repair decide where the records lie (decideLayout)
//    and the repair writes the descriptors' values, never cutting a record they read; where
//    neither reads the file, the repair refuses (2091) and changes nothing.
//  - Opened for repair (info, check, reindex), a table whose memo file is missing opens for
//    reading; a memo or index file without write permission makes the table read-only (111).
//  - Records past the count that are marked deleted while another program holds the header lock
//    are its append in progress: check notes them and reports no damage.
//
// Scans: the third record read in a row starts reading ahead in chunks of 256 KiB. Each chunk is
// read after the header's count is read again (records another process appended are seen) and
// holds what the file holds (a short read); nothing else is asked of the file per record but the
// coarse clock. Only the next record of a forward scan is taken from a chunk, and only within the
// chunk's life of 200 ms (checked on every record; a chunk also ends when the table's header lock
// is taken): a record another process changes meanwhile is read as it was when the chunk was read,
// as the format promises no more. A positioning read (readRecordFresh: a work area's go, seek, top
// and bottom, refresh) always reads the record from the file. Memos are read through a window of
// the memo file that is dropped whenever records are read from the file, so a memo is never older
// than the record pointing to it.
//
// Locks: the byte ranges the format's established engines lock, so that this engine and theirs
// exclude each other (over a network share too: the file system carries byte-range locks to the
// server). They are open-file-description locks, which conflict with other programs' classic
// POSIX record locks on the same bytes.
//   table with a structural index: header (append) lock 1 byte at 0x7FFFFFFE, record n at
//     0x7FFFFFFE - n, the whole file the 0x07FFFFFF bytes ending at 0x7FFFFFFE;
//   table without one: header lock 1 byte at 0x40000000, record n at 0x40000000 + header length
//     + (n - 1) * record length, the whole file the 0x3FFFFFFD bytes from 0x40000001;
//   the index file: 1 byte at 0x7FFFFFFE, exclusive while keys change, shared while checked;
//   the memo file: 1 byte at 0 while blocks are allocated.
// Appends hold the header lock and the new record's lock (so another program's whole-file lock
// keeps them out), new numbers the header lock; a replace, delete or recall the record's lock; a
// change of keys the index lock; a rebuild of the index the header and whole-file locks. Every
// lock is taken in the order header, whole file, record, index, memo, and waited for at most
// lockWait(), then error 3 with nothing written. The engine's own marker of shared and exclusive
// opening (kOpenByte, read-locked by every shared opener, write-locked by an exclusive one) lies
// far beyond all of these.
// Room: an append reserves the blocks of its record and end mark (32 KiB ahead where there is
// room) before it writes anything, so a full disk refuses it with error 1105 ("No space left on device") and nothing written; a write
// that stops half-way all the same is taken back (no torn bytes past the records).
// Every table file is opened once per process (one DbfTable per file, shared by all its aliases),
// so the process's own aliases never conflict with each other.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "bytes.h"
#include "cdx.h"
#include "fileio.h"
#include "memo.h"
#include "table.h"

namespace xb {

namespace fs = std::filesystem;
using detail::getLe16;
using detail::getLe32;
using detail::MemoFile;

namespace {

using detail::preadSome;

constexpr off_t kOpenByte = 0x4000000000000000LL;
constexpr uint64_t kIndexedBase = 0x7FFFFFFE;      // tables with a structural index, and index files
constexpr uint64_t kIndexedFileLength = 0x07FFFFFF;
constexpr uint64_t kPlainBase = 0x40000000;        // tables without one
constexpr uint64_t kPlainFileLength = 0x3FFFFFFD;

std::atomic<int64_t> gLockWaitMs{5000};

constexpr size_t kReadAhead = 256 * 1024;                     // bytes read ahead by a forward scan
constexpr int64_t kReadAheadLifeNs = 200'000'000;  // cached records expire after this

// The chunk's life on the coarse clock, less one of its ticks (the clock lags by up to a tick).
int64_t readAheadLife() {
    static const int64_t life = [] {
        timespec res{};
        clock_getres(CLOCK_MONOTONIC_COARSE, &res);
        int64_t tick = int64_t(res.tv_sec) * 1000000000 + res.tv_nsec;
        return kReadAheadLifeNs - std::min<int64_t>(tick, kReadAheadLifeNs / 2);
    }();
    return life;
}

bool knownVersion(uint8_t v) {
    switch (v) {
        case 0x02: case 0x03: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63: case 0x83:
        case 0x8B: case 0x8E: case 0xCB: case 0xF5: case 0xFB:
            return true;
        default:
            return false;
    }
}

// The kinds whose header ends with the 263-byte backlink area.
bool isBacklinkKind(uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }

// Memo files: the block-format kinds use .fpt, the older 0x83 / 0x8B kinds .dbt.
bool prefersFpt(uint8_t v) { return isBacklinkKind(v) || v == 0xF5 || v == 0xFB || v == 0x02 || v == 0x03; }

int ofdLock(int fd, short type, off_t start) { return detail::tryLockRange(fd, type, static_cast<uint64_t>(start), 1); }

void pwriteAll(int fd, const void* buf, size_t n, uint64_t off) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::pwrite(fd, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(off + done));
        if (w < 0) {
            if (errno == EINTR) continue;
            throw Error(err::WriteFailure, std::string("Error writing a record: ") + std::strerror(errno));
        }
        done += static_cast<size_t>(w);
    }
}

void todayBytes(char out[3]) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    out[0] = static_cast<char>(tm.tm_year % 256);  // years since 1900
    out[1] = static_cast<char>(tm.tm_mon + 1);
    out[2] = static_cast<char>(tm.tm_mday);
}

// A file without any write permission bit: read-only by its attributes (for root too).
bool readOnlyByMode(const fs::path& file) {
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

// The extension written with the same letter case as the table file's own.
std::string siblingExt(const fs::path& file, std::string_view lower) {
    std::string ext = file.extension().string();
    bool upper = ext.size() > 1 && std::isupper(static_cast<unsigned char>(ext[1]));
    std::string e = "." + std::string(lower);
    return upper ? upperAscii(e) : e;
}

// The table file's records against its header count: what check() reports and reindex() repairs
// alike.
struct RecordTail {
    uint32_t counted = 0;   // the header's count
    uint32_t held = 0;      // complete records the file holds up to the count
    uint32_t extra = 0;     // complete records past the count (a write cut short)
    uint32_t liveExtra = 0; // of them, those not marked deleted
    uint64_t torn = 0;      // bytes past those (not counting one end mark)
};

RecordTail readTail(int fd, uint16_t headerLen, uint16_t recLen, uint32_t counted, uint64_t size) {
    RecordTail t;
    t.counted = counted;
    uint64_t body = size > headerLen ? size - headerLen : 0;
    uint64_t whole = body / recLen;
    t.held = static_cast<uint32_t>(std::min<uint64_t>(whole, counted));
    if (whole < counted) return t;
    // Records past the count start with a deletion mark (blank or '*'); an end mark or anything
    // else ends them.
    uint64_t r = counted;
    while (r < whole && r < 0xFFFFFFFEull) {
        char c = 0;
        preadSome(fd, &c, 1, headerLen + r * recLen);
        if (c != ' ' && c != '*') break;
        if (c == ' ') ++t.liveExtra;
        ++r;
    }
    t.extra = static_cast<uint32_t>(r - counted);
    uint64_t after = headerLen + r * recLen;
    t.torn = size > after + 1 ? size - after - 1 : 0;
    if (size == after + 1) {
        char c = 0;
        preadSome(fd, &c, 1, after);
        if (c != 0x1A) t.torn = 1;
    }
    return t;
}

// Whether BYTES can be the stored form of field F: the kinds whose text has a fixed alphabet
// (numbers, dates, logicals); every other kind takes any bytes.
bool plausibleField(const FieldDef& f, std::string_view bytes) {
    switch (f.type) {
        case 'N': case 'F':
            for (char c : bytes)
                if (c != '\0' && !std::memchr(" 0123456789.,+-eE*", c, 18)) return false;
            return true;
        case 'D': {
            bool digits = true, blank = true;
            for (char c : bytes) {
                digits = digits && c >= '0' && c <= '9';
                blank = blank && (c == ' ' || c == '\0');
            }
            return digits || blank;
        }
        case 'L': return bytes.size() == 1 && (bytes[0] == '\0' || std::memchr("TtFfYyNn? ", bytes[0], 10));
        default: return true;
    }
}

// How the records of a file lie under one header length and record length: the records read one
// after another from the header's end while each starts with a deletion mark (blank or '*') and
// fits the file, and what follows them.
struct LayoutReading {
    bool plausible = false;   // what follows the records is at most one torn record or an end mark
    uint32_t records = 0;     // records read so
    uint32_t typed = 0;       // of them, those whose numbers, dates and logicals read as such
    bool endMark = false;     // the records are followed by exactly one end mark
};

LayoutReading readLayout(int fd, uint64_t size, uint64_t headerLen, uint32_t recLen, const std::vector<FieldDef>& fields) {
    LayoutReading r;
    if (recLen == 0 || headerLen > size) return r;
    const uint32_t chunk = std::max<uint32_t>(1, static_cast<uint32_t>(kReadAhead / recLen));
    std::string buf;
    uint64_t at = headerLen;
    bool stopped = false;
    while (!stopped && at + recLen <= size && r.records < 0xFFFFFFFEu) {
        uint64_t n = std::min<uint64_t>(chunk, (size - at) / recLen);
        buf.resize(static_cast<size_t>(n * recLen));
        size_t got = preadSome(fd, buf.data(), buf.size(), at) / recLen;
        if (got == 0) break;
        for (size_t k = 0; k < got; ++k) {
            std::string_view rec(buf.data() + k * recLen, recLen);
            if (rec[0] != ' ' && rec[0] != '*') {
                stopped = true;
                break;
            }
            bool typed = true;
            for (const FieldDef& f : fields)
                if (f.offset + f.len <= recLen && !plausibleField(f, rec.substr(f.offset, f.len))) typed = false;
            ++r.records;
            r.typed += typed ? 1 : 0;
            at += recLen;
        }
    }
    uint64_t rest = size - at;
    r.plausible = rest <= recLen;
    if (rest == 1) {
        char c = 0;
        preadSome(fd, &c, 1, at);
        r.endMark = c == 0x1A;
    }
    return r;
}

// Where the records lie when the header's lengths may be damaged. The field descriptors decide:
// the record length is their widths and the deletion mark, the header ends after their
// terminator (and the backlink area of the kinds that have one). The header's own header length
// stands where its layout reads as well (some writers pad the header); the descriptors' one is
// taken where it reads more records, or as many with their numbers, dates and logicals intact,
// or as many ending in the end mark. KNOWN is false where neither reads the file, or where the
// header's record length reads more records than the descriptors' (records padded by a writer
// whose layout this engine would cut).
struct RecordLayout {
    bool known = false;
    uint16_t headerLen = 0;
    uint16_t recLen = 0;
};

RecordLayout decideLayout(int fd, uint64_t size, uint16_t storedHeader, uint16_t descHeader, uint16_t storedRec,
                          uint16_t descRec, const std::vector<FieldDef>& fields) {
    RecordLayout out;
    if (storedHeader == descHeader && storedRec == descRec) return {true, storedHeader, storedRec};
    auto better = [](const LayoutReading& a, const LayoutReading& b) {  // A reads the file better than B
        if (a.plausible != b.plausible) return a.plausible;
        if (a.records != b.records) return a.records > b.records;
        if (a.typed != b.typed) return a.typed > b.typed;
        return a.endMark && !b.endMark;
    };
    LayoutReading stored = readLayout(fd, size, storedHeader, descRec, fields);
    out.headerLen = storedHeader;
    LayoutReading chosen = stored;
    if (descHeader != storedHeader && descHeader <= size) {
        LayoutReading desc = readLayout(fd, size, descHeader, descRec, fields);
        if (better(desc, stored)) out.headerLen = descHeader, chosen = desc;
    }
    if (!chosen.plausible) return out;
    if (storedRec != descRec) {
        LayoutReading asStored = readLayout(fd, size, storedHeader, storedRec, fields);
        if (asStored.plausible && asStored.records > chosen.records) return out;
    }
    out.recLen = descRec;
    out.known = true;
    return out;
}

struct Registry {
    std::recursive_mutex mu;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<DbfTable>> open;
};
Registry& registry() {
    static Registry* r = new Registry();  // never destroyed: tables may close during exit
    return *r;
}

}  // namespace

struct DbfTable::Impl {
    int fd = -1;
    bool fdWritable = false;
    bool fileReadOnly = false;   // the file cannot be written
    bool optReadOnly = false;    // opened for reading only
    bool indexDamaged = false;   // the structural index could not be opened
    bool memoMissing = false;    // opened for repair without its memo file
    bool companionReadOnly = false;  // the memo or index file is read-only by its attributes
    int indexDamageNumber = 0;   // the error that said so
    bool exclusive = false;
    uint8_t version = 0;
    uint8_t flags = 0;
    uint16_t headerLen = 0;
    uint32_t count = 0;
    uint32_t fieldBytes = 0;  // sum of the field widths + 1
    uint16_t descHeaderLen = 0;  // the header's length by its field descriptors' terminator
    uint16_t recLen = 0;
    char appendHead[7] = {};  // header bytes 1-7 (date, count), as reserveAppend read them
    std::string appendTail;   // the byte before the next record and those from it, as read then
    uint64_t reservedTo = 0;  // the file's blocks are reserved up to here (past its end)
    dev_t dev = 0;
    ino_t ino = 0;
    std::unique_ptr<MemoFile> memo;
    fs::path cdxPath;
    std::unique_ptr<CdxFile> cdx;
    int lockDepth = 0;
    uint64_t headerLockAt = 0;       // where the held header lock lies
    std::set<uint32_t> recordLocks;  // held by tryLockRecord
    int indexDepth = 0;
    char stampedDate[3] = {0, 0, 0};

    // Read-ahead of a forward scan: the chunk in hand, and the one before it (record images may
    // still point into either; a chunk is overwritten only when none does).
    std::shared_ptr<std::string> cache = std::make_shared<std::string>(), spare;
    uint32_t cacheFirst = 0, cacheCount = 0;
    int64_t cacheExpires = 0;  // on ReadWindow::clock()
    Table::ReadWindow* window = nullptr;  // the table's view of the read-ahead (lastRead kept there)
    int streak = 0;

    ~Impl() {
        cdx.reset();
        memo.reset();
        detail::closeFile(fd);
    }

    uint64_t fileSize() const {
        struct stat st;
        if (::fstat(fd, &st) != 0) throw Error(err::IoFailure, "Cannot read table file status");
        return static_cast<uint64_t>(st.st_size);
    }
    uint32_t readCount() const {
        unsigned char b[4];
        if (preadSome(fd, b, 4, 4) < 4) throw Error(err::TableCorrupt, "Table header is truncated");
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    void dropCache() {
        cacheCount = 0;
        window->first = window->end = 0;
    }

    // The lock scheme follows the header's structural-index flag.
    bool indexedScheme() const { return (flags & 0x01) != 0; }
    uint64_t headerLockOffset() const { return indexedScheme() ? kIndexedBase : kPlainBase; }
    uint64_t recordLockOffset(uint32_t n) const {
        if (indexedScheme()) return n < kIndexedBase ? kIndexedBase - n : 0;
        return kPlainBase + headerLen + uint64_t(n - 1) * recLen;
    }
    std::pair<uint64_t, uint64_t> fileLockRange() const {
        if (indexedScheme()) return {kIndexedBase - kIndexedFileLength, kIndexedFileLength};
        return {kPlainBase + 1, kPlainFileLength};
    }
    short lockType() const { return fdWritable ? F_WRLCK : F_RDLCK; }
    // The read-ahead record RECNO (LEN bytes).
    const char* cached(uint32_t recno, size_t len) const {
        return cache->data() + static_cast<size_t>(recno - cacheFirst) * len;
    }
    // Record images take the records of the chunk after the one read now without a call, while
    // the chunk lives.
    void openWindow() {
        window->chunk = cache.get();
        window->first = cacheFirst;
        window->end = cacheFirst + cacheCount;
        window->expires = cacheExpires;
    }
    // A chunk to read into: the one in hand unless a record image points into it (MOVING: the
    // hold of the image that is moving on to the chunk's next records, which does not count).
    std::string& chunkToFill(const std::shared_ptr<const std::string>* moving) {
        if (cache.use_count() > 1 + (moving && *moving == cache ? 1 : 0)) {
            if (!spare || spare.use_count() > 1) spare = std::make_shared<std::string>();
            std::swap(cache, spare);
        }
        return *cache;
    }
};

DbfTable::DbfTable() : impl_(std::make_unique<Impl>()) { impl_->window = &window_; }

DbfTable::~DbfTable() {
    if (impl_) {
        Registry& r = registry();
        std::lock_guard<std::recursive_mutex> g(r.mu);
        auto it = r.open.find({impl_->dev, impl_->ino});
        if (it != r.open.end() && it->second.expired()) r.open.erase(it);
    }
}

uint8_t DbfTable::version() const { return impl_->version; }
bool DbfTable::hasStructuralIndex() const { return (impl_->flags & 0x01) != 0; }
bool DbfTable::exclusive() const { return impl_->exclusive; }
uint32_t DbfTable::recordCount() const { return impl_->count; }
bool DbfTable::readOnly() const {
    return impl_->fileReadOnly || impl_->optReadOnly || impl_->indexDamaged || impl_->memoMissing ||
           impl_->companionReadOnly || !impl_->fdWritable;
}

int DbfTable::indexDamage() const { return impl_->indexDamaged ? impl_->indexDamageNumber : 0; }

uint32_t DbfTable::refreshRecordCount() {
    impl_->count = impl_->readCount();
    // Records past a smaller count are no longer taken from the read-ahead.
    if (impl_->cacheCount && impl_->cacheFirst + impl_->cacheCount - 1 > impl_->count) impl_->dropCache();
    return impl_->count;
}

fs::path DbfTable::findFile(const fs::path& folder, std::string_view name, std::string_view ext) {
    fs::path rel{std::string(name)};
    fs::path dir = folder / rel.parent_path();
    std::string file = rel.filename().string();
    if (file.empty()) return {};
    if (!rel.has_extension() && !ext.empty()) file += "." + std::string(ext);
    std::error_code ec;
    fs::path exact = dir / file;
    if (fs::is_regular_file(exact, ec)) return exact;
    fs::directory_iterator it(dir, ec);
    if (ec) return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string n = it->path().filename().string();
        if (iequalsAscii(n, file) && it->is_regular_file(ec)) return it->path();
    }
    return {};
}

std::shared_ptr<DbfTable> DbfTable::open(const fs::path& folder, std::string_view name, OpenOptions opt) {
    fs::path p = findFile(folder, name, "dbf");
    if (p.empty()) {
        std::string n(name);
        if (!fs::path(n).has_extension()) n += ".dbf";
        // A folder of the table's name is no table (findFile takes files only).
        fs::path rel(n);
        std::error_code ec;
        fs::directory_iterator it(folder / rel.parent_path(), ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            if (iequalsAscii(it->path().filename().string(), rel.filename().string()) && it->is_directory(ec))
                throw Error(err::NotATable, "Not a table: " + it->path().string() + " is a folder");
        throw Error(err::FileNotFound, "File does not exist: " + (folder / n).string());
    }
    return openFile(p, opt);
}

std::shared_ptr<DbfTable> DbfTable::openFile(const fs::path& file, OpenOptions opt) {
    Registry& reg = registry();
    std::lock_guard<std::recursive_mutex> guard(reg.mu);

    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == EACCES) throw Error(err::AccessDenied, "File access is denied: " + file.string());
        throw Error(err::FileNotFound, "File does not exist: " + file.string());
    }
    if (S_ISDIR(st.st_mode)) throw Error(err::NotATable, "Not a table: " + file.string() + " is a folder");

    // The same file already open in this process: one object for every alias.
    auto found = reg.open.find({st.st_dev, st.st_ino});
    if (found != reg.open.end()) {
        if (auto t = found->second.lock()) {
            Impl& im = *t->impl_;
            if (opt.exclusive && !im.exclusive) {
                if (!im.fdWritable || ofdLock(im.fd, F_WRLCK, kOpenByte) != 0)
                    throw Error(err::FileInUse, "File is in use: " + file.string() + " cannot be opened exclusively");
                im.exclusive = true;
            }
            if (!opt.readOnly && im.optReadOnly) im.optReadOnly = false;
            return t;
        }
        reg.open.erase(found);
    }

    std::shared_ptr<DbfTable> t(new DbfTable());
    Impl& im = *t->impl_;
    t->path_ = file;
    t->name_ = file.stem().string();
    im.dev = st.st_dev;
    im.ino = st.st_ino;

    im.fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    im.fdWritable = im.fd >= 0;
    if (im.fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY)) {
        im.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        im.fileReadOnly = true;
    }
    if (im.fd < 0) {
        if (errno == EACCES || errno == EPERM) throw Error(err::AccessDenied, "File access is denied: " + file.string());
        if (errno == ENOENT) throw Error(err::FileNotFound, "File does not exist: " + file.string());
        throw Error(err::IoFailure, "Cannot open " + file.string() + ": " + std::strerror(errno));
    }
    if ((st.st_mode & 0222) == 0) im.fileReadOnly = true;  // read-only by its attributes (even for root)
    im.optReadOnly = opt.readOnly;

    // Open-byte lock: shared openers share it, an exclusive opener holds it alone.
    bool wantExclusive = opt.exclusive && im.fdWritable;
    int lr = ofdLock(im.fd, wantExclusive ? F_WRLCK : F_RDLCK, kOpenByte);
    if (lr != 0) {
        if (lr == EAGAIN || lr == EACCES)
            throw Error(err::FileInUse, opt.exclusive ? "File is in use: " + file.string() + " is open elsewhere"
                                                      : "File is in use: " + file.string() +
                                                            " is opened exclusively elsewhere");
        throw Error(err::IoFailure, "Cannot lock " + file.string() + ": " + std::strerror(lr));
    }
    im.exclusive = opt.exclusive;

    // Header.
    const std::string fname = file.filename().string();
    auto notTable = [&](const std::string& why) { return Error(err::NotATable, "Not a table: " + fname + " (" + why + ")"); };
    auto corrupt = [&](const std::string& why) {
        return Error(err::TableCorrupt, "Table " + fname + " has become corrupted (" + why + ")");
    };
    uint64_t size = im.fileSize();
    if (size < 32) throw notTable("file too short for a header");
    std::string head(32, '\0');
    preadSome(im.fd, head.data(), 32, 0);
    im.version = static_cast<uint8_t>(head[0]);
    if (!knownVersion(im.version)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", im.version);
        throw notTable(std::string("unknown header kind ") + buf);
    }
    im.count = getLe32(head, 4);
    im.headerLen = getLe16(head, 8);
    uint16_t recLen = getLe16(head, 10);
    im.flags = static_cast<uint8_t>(head[28]);
    t->codePage_ = &CodePage::forMark(static_cast<uint8_t>(head[29]));
    if (im.headerLen < 32 + 1) throw notTable("header length " + std::to_string(im.headerLen) + " is too small");
    if (im.headerLen > size) throw notTable("header length " + std::to_string(im.headerLen) + " is past the end of the file");
    std::string header(im.headerLen, '\0');
    if (preadSome(im.fd, header.data(), header.size(), 0) < header.size()) throw notTable("header is truncated");

    // Field descriptors up to the terminator, which must lie within the header.
    size_t terminator = 0;
    for (size_t q = 32; q < im.headerLen; q += 32) {
        if (static_cast<unsigned char>(header[q]) == 0x0D) {
            terminator = q;
            break;
        }
    }
    if (terminator == 0) throw notTable("field descriptors have no terminator within the header");
    size_t p = 32;
    uint32_t offset = 1;
    std::vector<FieldDef> raw;
    while (p < terminator) {
        FieldDef f;
        size_t n = 0;
        while (n < 11 && header[p + n] != '\0') ++n;
        f.name = upperAscii(std::string_view(header).substr(p, n));
        while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(header[p + 11])));
        f.len = static_cast<unsigned char>(header[p + 16]);
        f.dec = static_cast<uint8_t>(header[p + 17]);
        f.flags = isBacklinkKind(im.version) ? static_cast<uint8_t>(header[p + 18]) : 0;
        f.offset = offset;
        if (f.len == 0) throw corrupt("field " + (f.name.empty() ? std::to_string(raw.size() + 1) : f.name) + " has zero length");
        offset += f.len;
        raw.push_back(std::move(f));
        p += 32;
    }
    if (raw.empty()) throw notTable("no fields");
    if (recLen < offset) throw corrupt("record length " + std::to_string(recLen) + " is shorter than its fields (" +
                                       std::to_string(offset) + ")");
    im.fieldBytes = offset;
    im.descHeaderLen = static_cast<uint16_t>(std::min<size_t>(0xFFFF, terminator + 1 + (isBacklinkKind(im.version) ? 263 : 0)));
    im.recLen = recLen;
    t->recordLength_ = recLen;

    // Visible fields; the hidden _NullFlags field keeps its bytes but is not listed.
    int bit = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        FieldDef& f = raw[i];
        if (f.type == '0' || (f.flags & 0x01 && iequalsAscii(f.name, "_NullFlags"))) {
            if (t->nullFlagsField_ < 0) t->nullFlagsField_ = static_cast<int>(i);
            continue;
        }
        if (isBacklinkKind(im.version)) {
            if (f.type == 'V' || f.type == 'Q') ++bit;  // the "length stored" bit of a variable field
            if (f.flags & 0x02) f.nullBit = bit++;
        }
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        if (static_cast<int>(i) == t->nullFlagsField_) continue;
        if (raw[i].type == '0') continue;
        t->fields_.push_back(raw[i]);
    }
    if (t->nullFlagsField_ < 0)
        for (auto& f : t->fields_) f.nullBit = -1;
    t->rawFields_ = std::move(raw);

    // Memo file.
    bool hasMemo = std::any_of(t->fields_.begin(), t->fields_.end(), [](const FieldDef& f) { return f.isMemo(); });
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (hasMemo) {
        bool fpt = prefersFpt(im.version);
        fs::path mp = findFile(folder, t->name_, fpt ? "fpt" : "dbt");
        if (mp.empty()) {
            mp = findFile(folder, t->name_, fpt ? "dbt" : "fpt");
            if (!mp.empty()) fpt = !fpt;
        }
        if (mp.empty() && opt.forRepair) {
            // Opened to be reported on: the table reads but for its memos, and takes no write.
            im.memoMissing = true;
        } else if (mp.empty()) {
            throw Error(err::MemoInvalid, "Memo file is missing or invalid: " + t->name_ + (fpt ? ".FPT" : ".DBT"));
        } else {
            MemoFile::Format fmt = fpt ? MemoFile::Format::Fpt
                                       : (im.version == 0x83 ? MemoFile::Format::Dbt3 : MemoFile::Format::Dbt4);
            // A memo file that is read-only by its attributes is never written: the table is then
            // read-only too.
            bool memoWritable = im.fdWritable && !im.fileReadOnly && !readOnlyByMode(mp);
            if (im.fdWritable && !im.fileReadOnly && !memoWritable) im.companionReadOnly = true;
            im.memo = MemoFile::open(mp, fmt, memoWritable);
        }
    }

    // Structural index.
    if (im.flags & 0x01) {
        im.cdxPath = findFile(folder, t->name_, "cdx");
        if (im.cdxPath.empty() && opt.forRepair) {
            im.cdxPath = folder / (t->name_ + siblingExt(file, "cdx"));
            im.indexDamaged = true;
            im.indexDamageNumber = err::StructuralIndexMissing;
            t->writeBlock_ = "Structural CDX file not found: " + im.cdxPath.filename().string() + " (reindex rebuilds it)";
        } else if (im.cdxPath.empty()) {
            throw Error(err::StructuralIndexMissing, "Structural CDX file not found: " + t->name_ + ".CDX");
        } else try {
            if (im.fdWritable && !im.fileReadOnly && readOnlyByMode(im.cdxPath)) im.companionReadOnly = true;
            im.cdx = CdxFile::open(im.cdxPath, *t, im.fileReadOnly || !im.fdWritable || im.companionReadOnly);
        } catch (const Error& e) {
            if (e.number() == err::StructuralIndexMissing) throw;
            im.indexDamaged = true;
            im.indexDamageNumber = e.number();
            t->writeBlock_ = "Index " + im.cdxPath.filename().string() + " cannot be used (error " +
                             std::to_string(e.number()) + ": " + e.what() + ")";
        } catch (const std::exception& e) {
            im.indexDamaged = true;
            im.indexDamageNumber = err::TableCorrupt;
            t->writeBlock_ = "Index " + im.cdxPath.filename().string() + " cannot be used (" + e.what() + ")";
        }
        if (im.cdx) t->takeIndexTags();
    } else {
        im.cdxPath = folder / (t->name_ + siblingExt(file, "cdx"));
    }
    if (im.memoMissing && t->writeBlock_.empty())
        t->writeBlock_ = "Memo file is missing or invalid: " + t->name_ + (prefersFpt(im.version) ? ".FPT" : ".DBT");

    reg.open[{im.dev, im.ino}] = t;
    return t;
}

std::shared_ptr<DbfTable> DbfTable::create(const fs::path& file, const std::vector<FieldSpec>& fields,
                                           const CreateOptions& opt) {
    uint8_t version = opt.version;
    bool anyMemo = std::any_of(fields.begin(), fields.end(), [](const FieldSpec& s) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s.type)));
        return c == 'M' || c == 'G';
    });
    if (version != 0x30 && version != 0x03 && version != 0xF5)
        throw Error(err::InvalidArgument, "Tables are created as kind 0x30, 0x03 or 0xF5");
    if (version == 0x03 && anyMemo) version = 0xF5;  // 0x03 says "no memo file"
    const CodePage& cp = CodePage::forNumber(opt.codePage);
    std::vector<FieldDef> defs;
    uint16_t recLen = layoutFields(fields, defs, version == 0x30);
    bool memo = std::any_of(defs.begin(), defs.end(), [](const FieldDef& f) { return f.isMemo(); });

    std::error_code ec;
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string stem = file.stem().string();
    if (!findFile(folder, file.filename().string(), "").empty() || fs::exists(file, ec))
        throw Error(err::FileInUse, "File already exists: " + file.string());

    size_t headerLen = 32 + 32 * defs.size() + 1 + (version == 0x30 ? 263 : 0);
    std::string h(headerLen, '\0');
    h[0] = static_cast<char>(version);
    todayBytes(&h[1]);
    detail::putLe16(&h[8], static_cast<uint16_t>(headerLen));
    detail::putLe16(&h[10], recLen);
    h[28] = static_cast<char>(version == 0x30 && memo ? 0x02 : 0x00);
    h[29] = static_cast<char>(cp.mark());
    for (size_t i = 0; i < defs.size(); ++i) {
        char* d = &h[32 + 32 * i];
        std::memcpy(d, defs[i].name.data(), defs[i].name.size());
        d[11] = defs[i].type;
        if (version == 0x30) detail::putLe32(d + 12, defs[i].offset);
        d[16] = static_cast<char>(defs[i].len);
        d[17] = static_cast<char>(defs[i].dec);
        if (version == 0x30 && defs[i].type == 'G') d[18] = 0x04;
    }
    h[32 + 32 * defs.size()] = 0x0D;
    h.push_back('\x1A');

    fs::path memoPath = folder / (stem + siblingExt(file, version == 0x30 || version == 0xF5 ? "fpt" : "dbt"));
    if (memo && (!findFile(folder, stem, "fpt").empty()))
        throw Error(err::FileInUse, "File already exists: " + memoPath.string());
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) throw Error(err::FileInUse, "File already exists: " + file.string());
        if (errno == EACCES) throw Error(err::AccessDenied, "File access is denied: " + file.string());
        if (errno == ENOENT) throw Error(err::InvalidPath, "Invalid path or file name: " + file.string());
        throw Error(err::IoFailure, "Cannot create " + file.string() + ": " + std::strerror(errno));
    }
    try {
        pwriteAll(fd, h.data(), h.size(), 0);
    } catch (...) {
        ::close(fd);
        fs::remove(file, ec);
        throw;
    }
    ::close(fd);
    bool memoMade = false;
    fs::path cdxPath = folder / (stem + siblingExt(file, "cdx"));
    bool cdxExisted = !findFile(folder, stem, "cdx").empty();
    try {
        if (memo) {
            MemoFile::createFpt(memoPath, 64);
            memoMade = true;
        }
        auto t = openFile(file);
        if (opt.tags && !opt.tags->empty()) {
            TableLock lock(*t);
            Impl& im = *t->impl_;
            im.cdx = CdxFile::create(im.cdxPath, *t, *opt.tags);
            im.flags |= 0x01;
            char f = static_cast<char>(im.flags);
            pwriteAll(im.fd, &f, 1, 28);
            t->tags_ = im.cdx->tags();
        }
        return t;
    } catch (...) {
        // Nothing is left behind by a failed create.
        fs::remove(file, ec);
        if (memoMade) fs::remove(memoPath, ec);
        if (!cdxExisted) fs::remove(cdxPath, ec);
        throw;
    }
}

// RECNO is a record of the table, the count read again from the header first where it lies past
// the count in hand; error 5 where it is not.
void DbfTable::requireRecord(uint32_t recno) {
    Impl& im = *impl_;
    if (recno >= 1 && recno <= im.count) return;
    refreshRecordCount();
    if (recno < 1 || recno > im.count)
        throw Error(err::IndexProblem, "Record is out of range: " + std::to_string(recno) + " (" + name_ + " has " +
                                           std::to_string(im.count) + ")");
}

// The record RECNO in the read-ahead chunk, reading the next chunk where a forward scan needs it;
// null when the record is not read ahead (it is read alone).
const char* DbfTable::readAhead(uint32_t recno, const std::shared_ptr<const std::string>* moving) {
    Impl& im = *impl_;
    requireRecord(recno);
    const uint64_t rl = recordLength_;
    bool sequential = recno == window_.lastRead + 1;
    im.streak = sequential ? im.streak + 1 : 0;
    window_.lastRead = recno;
    if (sequential && im.cacheCount && recno >= im.cacheFirst && recno < im.cacheFirst + im.cacheCount) {
        if (ReadWindow::clock() < im.cacheExpires) {
            im.openWindow();
            return im.cached(recno, rl);
        }
        im.dropCache();
    }
    // A memo read after this is read after its record.
    if (im.memo) im.memo->dropReadAhead();
    if (!sequential || im.streak < 2) return nullptr;
    // The third record in a row starts reading ahead: a chunk of the records the header counts now
    // (another process may have appended), as many as the file holds (a short read).
    const int64_t now = ReadWindow::clock();
    im.count = std::max(im.readCount(), recno);
    uint32_t n = static_cast<uint32_t>(std::max<uint64_t>(1, kReadAhead / rl));
    n = std::min<uint32_t>(n, im.count - recno + 1);
    im.dropCache();
    std::string& chunk = im.chunkToFill(moving);
    chunk.resize(static_cast<size_t>(n) * rl);
    size_t got = preadSome(im.fd, chunk.data(), chunk.size(), im.headerLen + uint64_t(recno - 1) * rl);
    im.cacheFirst = recno;
    im.cacheCount = static_cast<uint32_t>(got / rl);
    im.cacheExpires = now + readAheadLife();
    if (im.cacheCount == 0)
        throw Error(err::TableCorrupt, "Table " + name_ + " has become corrupted (record " + std::to_string(recno) +
                                           " is past the end of the file)");
    im.openWindow();
    return im.cached(recno, rl);
}

void DbfTable::readRecordInto(uint32_t recno, std::string& out) {
    const char* p = window_.next(recno, recordLength_);
    if (!p) p = readAhead(recno);
    if (!p) return readAlone(recno, out);
    if (out.size() != recordLength_) out.resize(recordLength_);
    std::memcpy(out.data(), p, recordLength_);
}

std::string_view DbfTable::viewRecord(uint32_t recno, std::string& storage, std::shared_ptr<const std::string>& hold) {
    const char* p = readAhead(recno, &hold);
    if (!p) {
        hold.reset();
        readAlone(recno, storage);
        return storage;
    }
    if (hold != impl_->cache) hold = impl_->cache;
    return std::string_view(p, recordLength_);
}

void DbfTable::readRecordFresh(uint32_t recno, std::string& out) {
    Impl& im = *impl_;
    requireRecord(recno);
    // Counted as a read of the scan's order (a scan that starts with a positioning read reads
    // ahead from its third record as ever), but never served from the read-ahead.
    im.streak = recno == window_.lastRead + 1 ? im.streak + 1 : 0;
    window_.lastRead = recno;
    if (im.memo) im.memo->dropReadAhead();
    readAlone(recno, out);
}

void DbfTable::readAlone(uint32_t recno, std::string& out) {
    out.resize(recordLength_);
    if (preadSome(impl_->fd, out.data(), recordLength_, impl_->headerLen + uint64_t(recno - 1) * recordLength_) <
        recordLength_)
        throw Error(err::TableCorrupt, "Table " + name_ + " has become corrupted (record " + std::to_string(recno) +
                                           " is past the end of the file)");
}

std::string DbfTable::readRecord(uint32_t recno) {
    std::string rec;
    readRecordInto(recno, rec);
    return rec;
}

std::string DbfTable::readRecordForWrite(uint32_t recno) {
    Impl& im = *impl_;
    requireRecord(recno);
    std::string rec(recordLength_, '\0');
    if (preadSome(im.fd, rec.data(), rec.size(), im.headerLen + uint64_t(recno - 1) * recordLength_) < rec.size())
        throw Error(err::TableCorrupt, "Table " + name_ + " has become corrupted (record " + std::to_string(recno) +
                                           " is past the end of the file); nothing written");
    if (im.cacheCount && recno >= im.cacheFirst && recno < im.cacheFirst + im.cacheCount)
        im.cache->replace(static_cast<size_t>(recno - im.cacheFirst) * recordLength_, recordLength_, rec);
    return rec;
}

void DbfTable::writeRecordImage(uint32_t recno, const std::string& image) {
    Impl& im = *impl_;
    if (readOnly()) throw Error(err::ReadOnly, "Cannot update the table " + name_ + ": it is read-only");
    if (recno < 1 || recno > im.count) refreshRecordCount();
    if (recno < 1 || recno > im.count || image.size() != recordLength_)
        throw Error(err::IndexProblem, "Record is out of range: " + std::to_string(recno));
    uint64_t off = im.headerLen + uint64_t(recno - 1) * recordLength_;
    if (off + recordLength_ > im.fileSize())
        throw Error(err::TableCorrupt, "Table " + name_ + " has become corrupted (record " + std::to_string(recno) +
                                           " is past the end of the file); nothing written");
    pwriteAll(im.fd, image.data(), image.size(), off);
    if (im.cacheCount && recno >= im.cacheFirst && recno < im.cacheFirst + im.cacheCount)
        im.cache->replace(static_cast<size_t>(recno - im.cacheFirst) * recordLength_, recordLength_, image);
}

void DbfTable::stampUpdate() {
    Impl& im = *impl_;
    char today[3];
    todayBytes(today);
    if (std::memcmp(today, im.stampedDate, 3) != 0) {
        pwriteAll(im.fd, today, 3, 1);
        std::memcpy(im.stampedDate, today, 3);
    }
}

uint32_t DbfTable::reserveAppend() {
    Impl& im = *impl_;
    if (readOnly()) throw Error(err::ReadOnly, "Cannot update the table " + name_ + ": it is read-only");
    // The header's date and count as they are, kept for an append that is taken back.
    if (preadSome(im.fd, im.appendHead, sizeof im.appendHead, 1) < sizeof im.appendHead)
        throw Error(err::TableCorrupt, "Table header is truncated");
    uint32_t n = detail::getLe32(std::string_view(im.appendHead + 3, 4));
    if (n >= 0xFFFFFFFEu) throw Error(err::WriteFailure, "Table " + name_ + " is full; nothing appended");
    uint64_t off = im.headerLen + uint64_t(n) * recordLength_;
    // The bytes an append covers (a record and its end mark) and the one before them, in one read:
    // whether the file holds the counted records, what to put back when the append is taken back,
    // and the file's size when it ends within them.
    im.appendTail.resize(size_t(recordLength_) + 2);
    // One call: at the file's end a regular file returns what it has (preadSome would ask again).
    ssize_t got;
    do got = ::pread(im.fd, im.appendTail.data(), im.appendTail.size(), static_cast<off_t>(off - 1));
    while (got < 0 && errno == EINTR);
    if (got < 0) throw Error(err::ReadFailure, std::string("Error reading file: ") + std::strerror(errno));
    im.appendTail.resize(static_cast<size_t>(got));
    if (got == 0)
        throw Error(err::TableCorrupt, "Table " + name_ + " has become corrupted (the header counts " + std::to_string(n) +
                                           " records, the file holds fewer); nothing appended");
    // Room for the record and its end mark past the file's end, before anything is written: 32 KiB
    // at a time (for the appends that follow), or just what this one needs on a fuller disk.
    const uint64_t need = off + recordLength_ + 1;
    if (static_cast<size_t>(got) < size_t(recordLength_) + 2 && need > im.reservedTo) {
        const uint64_t ahead = std::max<uint64_t>(32 * 1024, uint64_t(recordLength_) + 1);
        int r = detail::reserveRange(im.fd, off, ahead, true);
        if (r == 0) im.reservedTo = off + ahead;
        else if (!detail::noRoom(r)) im.reservedTo = UINT64_MAX;  // cannot reserve: a cut write is taken back
        else if (detail::noRoom(detail::reserveRange(im.fd, off, need - off, true)))
            throw detail::noRoomError("a record to " + path_.filename().string());
    }
    return n + 1;
}

// The order of an append, so that every reader agrees after a kill at any moment: the record goes
// past the end marked as deleted (a reader that reads to the end of the file skips it), then the
// header counts it, then its keys go into the index, and only then its deletion mark is cleared.
// A kill leaves at worst a deleted record (counted or not) that check reports and the repair counts.
void DbfTable::appendRecordImage(uint32_t recno, const std::string& image,
                                 const std::function<void(uint32_t)>& whileHidden) {
    Impl& im = *impl_;
    const uint32_t n = recno - 1;
    const uint64_t off = im.headerLen + uint64_t(n) * recordLength_;
    // Read by reserveAppend under this lock: the header's date and count, and what the write
    // covers (the end mark, uncounted bytes), put back when the append is taken back.
    char oldHead[7];
    std::memcpy(oldHead, im.appendHead, sizeof oldHead);
    const std::string saved = im.appendTail.substr(1);
    const bool longer = saved.size() > recordLength_;  // the file goes on past the write
    const uint64_t oldSize = off + saved.size();
    std::string buf = image;
    const char mark = buf[0];
    buf[0] = '*';
    buf.push_back('\x1A');
    auto undo = [&] {
        try {
            pwriteAll(im.fd, oldHead, sizeof oldHead, 1);  // the date and the count as they were
            std::memcpy(im.stampedDate, oldHead, 3);
            im.count = n;
            pwriteAll(im.fd, saved.data(), saved.size(), off);
            if (!longer && ::ftruncate(im.fd, static_cast<off_t>(oldSize)) != 0) {
                // The file keeps the deleted record past its count: check reports it.
            }
        } catch (const Error&) {
        }
        im.dropCache();
    };
    try {
        pwriteAll(im.fd, buf.data(), buf.size(), off);
    } catch (...) {
        undo();  // a write stopped half-way (no room after all) leaves no torn bytes
        throw;
    }
    char h[7];
    todayBytes(h);
    detail::putLe32(h + 3, recno);
    try {
        pwriteAll(im.fd, h, sizeof h, 1);
    } catch (...) {
        undo();
        throw;
    }
    std::memcpy(im.stampedDate, h, 3);
    im.count = recno;
    try {
        whileHidden(recno);
    } catch (...) {
        undo();
        throw;
    }
    if (mark != '*') pwriteAll(im.fd, &mark, 1, off);
}

std::string DbfTable::readMemo(uint32_t pointer, bool& binary) {
    if (!impl_->memo) throw Error(err::MemoInvalid, "Memo file is missing or invalid: " + name_);
    return impl_->memo->read(pointer, binary);
}

void DbfTable::readMemoInto(uint32_t pointer, bool& binary, std::string& out) {
    if (!impl_->memo) throw Error(err::MemoInvalid, "Memo file is missing or invalid: " + name_);
    impl_->memo->readInto(pointer, binary, out);
}

uint32_t DbfTable::writeMemo(uint32_t oldPointer, std::string_view bytes, bool binary) {
    if (!impl_->memo) throw Error(err::MemoInvalid, "Memo file is missing or invalid: " + name_);
    return impl_->memo->write(oldPointer, bytes, binary);  // under the memo file's own lock
}

void DbfTable::syncIndexes() {
    if (impl_->cdx) impl_->cdx->sync();
}

void setLockWait(std::chrono::milliseconds wait) { gLockWaitMs = std::max<int64_t>(0, wait.count()); }
std::chrono::milliseconds lockWait() { return std::chrono::milliseconds(gLockWaitMs.load()); }
namespace detail {
std::chrono::milliseconds lockWaitTime() { return lockWait(); }
}  // namespace detail

void DbfTable::lock() {
    Impl& im = *impl_;
    if (im.lockDepth > 0) {
        ++im.lockDepth;
        return;
    }
    uint64_t at = im.headerLockOffset();
    detail::waitLockRange(im.fd, im.lockType(), at, 1, "the header of " + path_.filename().string());
    im.headerLockAt = at;
    im.lockDepth = 1;
    // Other processes append only under this lock: what was read ahead before may be stale.
    im.dropCache();
    if (im.memo) im.memo->dropReadAhead();
}

void DbfTable::unlock() {
    Impl& im = *impl_;
    if (im.lockDepth <= 0) return;
    if (--im.lockDepth == 0) detail::unlockRange(im.fd, im.headerLockAt, 1);
}

bool DbfTable::tryLockRecord(uint32_t recno) {
    Impl& im = *impl_;
    if (im.recordLocks.count(recno)) return true;
    if (detail::tryLockRange(im.fd, im.lockType(), im.recordLockOffset(recno), 1) != 0) return false;
    im.recordLocks.insert(recno);
    return true;
}

void DbfTable::unlockRecord(uint32_t recno) {
    Impl& im = *impl_;
    if (!im.recordLocks.erase(recno)) return;
    detail::unlockRange(im.fd, im.recordLockOffset(recno), 1);
}

bool DbfTable::lockRecord(uint32_t recno) {
    Impl& im = *impl_;
    if (im.recordLocks.count(recno)) return false;
    detail::waitLockRange(im.fd, im.lockType(), im.recordLockOffset(recno), 1,
                          "record " + std::to_string(recno) + " of " + path_.filename().string());
    im.recordLocks.insert(recno);
    return true;
}

void DbfTable::lockRecordForWrite(uint32_t recno) {
    Impl& im = *impl_;
    if (im.recordLocks.count(recno)) return;  // held already (tryLockRecord)
    detail::waitLockRange(im.fd, F_WRLCK, im.recordLockOffset(recno), 1,
                          "record " + std::to_string(recno) + " of " + path_.filename().string());
}

void DbfTable::unlockRecordForWrite(uint32_t recno) {
    Impl& im = *impl_;
    if (im.recordLocks.count(recno)) return;
    detail::unlockRange(im.fd, im.recordLockOffset(recno), 1);
}

void DbfTable::lockIndexForWrite() {
    Impl& im = *impl_;
    if (!im.cdx) return;
    if (im.indexDepth++ > 0) return;
    try {
        im.cdx->lock(true);
    } catch (...) {
        --im.indexDepth;
        throw;
    }
}

void DbfTable::unlockIndexForWrite() {
    Impl& im = *impl_;
    if (!im.cdx || im.indexDepth <= 0) return;
    if (--im.indexDepth == 0) im.cdx->unlock();
}

// The whole-file lock (index rebuilds), held while F runs. Record locks this process holds stay
// held: they lie inside the range and are left out of its release.
template <class F>
void withFileLock(DbfTable::Impl& im, const std::string& what, F f) {
    const std::pair<uint64_t, uint64_t> range = im.fileLockRange();
    const uint64_t start = range.first, len = range.second;
    detail::waitLockRange(im.fd, F_WRLCK, start, len, what);
    auto release = [&] {
        std::vector<uint64_t> held;
        for (uint32_t r : im.recordLocks) held.push_back(im.recordLockOffset(r));
        std::sort(held.begin(), held.end());
        uint64_t from = start;
        for (uint64_t at : held) {
            if (at < from || at >= start + len) continue;
            if (at > from) detail::unlockRange(im.fd, from, at - from);
            from = at + 1;
        }
        if (from < start + len) detail::unlockRange(im.fd, from, start + len - from);
    };
    try {
        f();
    } catch (...) {
        release();
        throw;
    }
    release();
}

std::shared_ptr<IndexTag> DbfTable::addTag(const TagSpec& spec) {
    checkWritable();
    TableLock lock(*this);
    Impl& im = *impl_;
    std::shared_ptr<IndexTag> made;
    if (im.cdx) {
        lockIndexForWrite();
        struct Unlock {
            DbfTable& t;
            ~Unlock() { t.unlockIndexForWrite(); }
        } unlock{*this};
        im.cdx->sync();
        made = im.cdx->addTag(spec);
    } else {
        im.cdx = CdxFile::create(im.cdxPath, *this, {spec});
        im.flags |= 0x01;
        char f = static_cast<char>(im.flags);
        pwriteAll(im.fd, &f, 1, 28);
    }
    std::vector<std::shared_ptr<IndexTag>> all = im.cdx->tags();
    for (const auto& t : tags_)
        if (t->isMemory()) all.push_back(t);
    tags_ = std::move(all);
    if (!made) {
        for (const auto& t : tags_)
            if (!t->isMemory() && iequalsAscii(t->name(), spec.name)) made = t;
    }
    return made;
}

std::vector<std::string> DbfTable::check(std::vector<std::string>* notes) {
    // No lock is held for the whole check: writers get in between its steps (the index file is
    // checked tag by tag under its shared lock).
    std::vector<std::string> problems;
    Impl& im = *impl_;
    refreshRecordCount();
    uint64_t size = im.fileSize();
    // Where the records lie: the header's lengths, unless the field descriptors say otherwise.
    RecordLayout layout = decideLayout(im.fd, size, im.headerLen, im.descHeaderLen, recordLength_,
                                       static_cast<uint16_t>(im.fieldBytes), rawFields_);
    if (!layout.known) {
        problems.push_back("The records do not lie where the header (header length " + std::to_string(im.headerLen) +
                           ", record length " + std::to_string(recordLength_) + ") or the field descriptors (" +
                           std::to_string(im.descHeaderLen) + ", " + std::to_string(im.fieldBytes) +
                           ") place them; reindex cannot tell where they lie and changes nothing");
        layout = {true, im.headerLen, recordLength_};
    } else {
        if (layout.headerLen != im.headerLen)
            problems.push_back("Header length " + std::to_string(im.headerLen) + " differs from the field descriptors' " +
                               std::to_string(layout.headerLen) + "; reindex writes " + std::to_string(layout.headerLen));
        if (layout.recLen != recordLength_)
            problems.push_back("Record length " + std::to_string(recordLength_) + " differs from the fields' width " +
                               std::to_string(layout.recLen) + "; reindex writes " + std::to_string(layout.recLen));
    }
    const uint16_t headerLen = layout.headerLen, recLen = layout.recLen;
    RecordTail tail = readTail(im.fd, headerLen, recLen, im.count, size);
    if ((tail.extra > 0 || tail.torn > 0) && im.lockDepth == 0) {
        // Records past the count may be another program's append in flight: under the header
        // lock they are looked at again; while another program holds it, records past the count
        // that are marked deleted (and the part of one) are its append in progress, no damage.
        const uint64_t at = im.headerLockOffset();
        if (detail::tryLockRange(im.fd, im.lockType(), at, 1) == 0) {
            im.count = im.readCount();
            size = im.fileSize();
            tail = readTail(im.fd, headerLen, recLen, im.count, size);
            detail::unlockRange(im.fd, at, 1);
        } else if (tail.liveExtra == 0 && tail.torn <= recLen) {
            if (notes) notes->push_back("An append is in progress (another program holds the header lock)");
            tail.extra = 0;
            tail.torn = 0;
        }
    }
    uint64_t expected = headerLen + uint64_t(im.count) * recLen;
    uint32_t held = tail.held;
    if (tail.held < tail.counted) {
        problems.push_back("The header counts " + std::to_string(im.count) + " records but the file holds only " +
                           std::to_string(held) + " (" + std::to_string(expected - size) +
                           " bytes missing); reindex counts the records it holds");
    } else {
        if (tail.extra > 0)
            problems.push_back("The file holds " + std::to_string(tail.extra) + " complete records past its " +
                               std::to_string(im.count) + " counted ones (a write cut short); reindex counts them");
        if (tail.torn > 0)
            problems.push_back("The file ends in " + std::to_string(tail.torn) + " bytes past its " +
                               std::to_string(im.count + tail.extra) + " records (a torn record); reindex cuts them off");
    }
    std::set<std::string> names;
    for (const FieldDef& f : rawFields_) {
        if (f.name.empty()) problems.push_back("A field descriptor has no name");
        else if (!names.insert(f.name).second) problems.push_back("Field name " + f.name + " is used twice");
        if ((f.type == 'N' || f.type == 'F') && f.dec > 0 && f.dec >= f.len)
            problems.push_back("Field " + f.name + " has more decimals than width");
    }
    // Memo pointers.
    std::vector<int> memoFields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].isMemo()) memoFields.push_back(static_cast<int>(i));
    if (!memoFields.empty() && im.memo) {
        const uint32_t chunk = std::max<uint32_t>(1, static_cast<uint32_t>(kReadAhead / recLen));
        std::string buf;
        for (uint32_t r = 1; r <= held; r += chunk) {
            uint32_t n = std::min(chunk, held - r + 1);
            buf.resize(static_cast<size_t>(n) * recLen);
            size_t got = preadSome(im.fd, buf.data(), buf.size(), headerLen + uint64_t(r - 1) * recLen);
            n = static_cast<uint32_t>(got / recLen);
            for (uint32_t k = 0; k < n; ++k) {
                std::string_view rec(buf.data() + static_cast<size_t>(k) * recLen, recLen);
                for (int fi : memoFields) {
                    const FieldDef& f = fields_[fi];
                    try {
                        uint32_t ptr = memoPointer(fi, rec.substr(f.offset, f.len));
                        if (ptr == 0) continue;
                        std::string why = im.memo->validate(ptr);
                        if (!why.empty())
                            problems.push_back("Record " + std::to_string(r + k) + ", field " + f.name + ": " + why);
                    } catch (const Error& e) {
                        problems.push_back("Record " + std::to_string(r + k) + ", field " + f.name + ": " + e.what());
                    }
                }
            }
        }
    }
    if (im.memo) {
        std::string why = im.memo->checkHeader();
        if (!why.empty()) problems.push_back(why + "; reindex sets it to the end");
    }
    if (im.memoMissing && writeBlock_.rfind("Memo file", 0) != 0)
        problems.push_back("Memo file is missing or invalid: " + name_ + (prefersFpt(im.version) ? ".FPT" : ".DBT"));
    if (im.indexDamaged || (!writeBlock_.empty() && !im.cdx)) problems.push_back(writeBlock_);
    if (im.cdx) {
        if (!writeBlock_.empty()) problems.push_back(writeBlock_);
        for (auto& p : im.cdx->check(notes)) problems.push_back(p);
    }
    return problems;
}

void DbfTable::takeIndexTags() {
    Impl& im = *impl_;
    std::vector<std::shared_ptr<IndexTag>> all = im.cdx->tags();
    writeBlock_.clear();
    for (const auto& tag : all) {
        if (!tag->maintainable()) {
            writeBlock_ = "Index tag " + tag->name() + " of " + im.cdxPath.filename().string() +
                          " cannot be kept exact by this engine; writes are refused";
            break;
        }
    }
    for (const auto& t : tags_)
        if (t->isMemory()) all.push_back(t);
    tags_ = std::move(all);
}

void DbfTable::reindex() { rebuildIndex(nullptr); }
void DbfTable::reindex(const std::vector<TagSpec>& definitions) { rebuildIndex(&definitions); }

void DbfTable::repairFiles() {
    Impl& im = *impl_;
    uint32_t counted = im.readCount();
    uint64_t size = im.fileSize();
    // The header's lengths where the field descriptors place the records elsewhere; where they
    // cannot tell, nothing is changed.
    RecordLayout layout = decideLayout(im.fd, size, im.headerLen, im.descHeaderLen, recordLength_,
                                       static_cast<uint16_t>(im.fieldBytes), rawFields_);
    if (!layout.known)
        throw Error(err::TableCorrupt, "Table " + name_ + " has become corrupted (its records lie neither where the header "
                                       "nor where the field descriptors place them); nothing changed");
    if (layout.headerLen != im.headerLen || layout.recLen != recordLength_) {
        char h[4];
        detail::putLe16(h, layout.headerLen);
        detail::putLe16(h + 2, layout.recLen);
        pwriteAll(im.fd, h, 4, 8);
        im.headerLen = layout.headerLen;
        im.recLen = layout.recLen;
        recordLength_ = layout.recLen;
        im.dropCache();
    }
    RecordTail tail = readTail(im.fd, im.headerLen, recordLength_, counted, size);
    uint32_t count = tail.held + tail.extra;
    uint64_t end = im.headerLen + uint64_t(count) * recordLength_;
    if (count != counted) {
        char c[4];
        detail::putLe32(c, count);
        pwriteAll(im.fd, c, 4, 4);
    }
    if (tail.torn > 0 || size < end + 1 || count < counted) {
        if (::ftruncate(im.fd, static_cast<off_t>(end)) != 0)
            throw Error(err::WriteFailure, "Error writing a record: " + std::string(std::strerror(errno)));
        pwriteAll(im.fd, "\x1A", 1, end);
    }
    im.count = count;
    im.dropCache();
    if (im.memo) im.memo->repairHeader();
}

void DbfTable::rebuildIndex(const std::vector<TagSpec>* given) {
    Impl& im = *impl_;
    if (im.fileReadOnly || im.optReadOnly || !im.fdWritable || im.companionReadOnly)
        throw Error(err::ReadOnly, "Cannot update the table " + name_ + ": it is read-only" +
                                       (im.companionReadOnly ? " (its memo or index file is read-only)" : ""));
    if (im.memoMissing) throw Error(err::MemoInvalid, writeBlock_ + "; nothing changed");
    TableLock lock(*this);
    if (!im.cdx && !(im.flags & 0x01)) {
        // A table without an index: its file is repaired all the same.
        withFileLock(im, "the records of " + path_.filename().string(), [&] { repairFiles(); });
        return;
    }
    withFileLock(im, "the records of " + path_.filename().string(), [&] {
        // The old file's lock: its writers wait, then find the new file.
        lockIndexForWrite();
        struct Unlock {
            DbfTable& t;
            ~Unlock() { t.unlockIndexForWrite(); }
        } unlock{*this};
        std::vector<TagSpec> defs;
        std::vector<std::string> damaged;  // tags whose stored definition cannot be read
        bool fromFile = false;
        std::error_code ec;
        if (im.cdx && given) {
            // The caller's definitions replace the file's.
        } else if (im.cdx) {
            for (const auto& t : im.cdx->tags())
                if (!t->maintainable())
                    throw Error(err::KeyNotComputable, "Cannot rebuild the index: tag " + t->name() +
                                                           " cannot be built exactly by this engine (" +
                                                           t->compileError() + ")");
            defs = im.cdx->definitions();
        } else if (fs::exists(im.cdxPath, ec)) {
            try {
                defs = CdxFile::readDefinitions(im.cdxPath, &damaged);
                fromFile = true;
            } catch (const Error& e) {
                if (!given || e.number() == err::KeyNotComputable) throw;
            }
            // A stored expression that names no field of the table is damaged: its tag's
            // definition is asked for like that of an unreadable header.
            for (auto d = defs.begin(); d != defs.end();) {
                bool named = true;
                for (const std::string* e : {&d->expr, &d->forExpr}) {
                    if (e->empty()) continue;
                    try {
                        Expr::compile(*e, *this);
                    } catch (const Error& x) {
                        if (x.number() == err::VariableNotFound) named = false;
                    }
                }
                if (named) {
                    ++d;
                } else {
                    damaged.push_back(d->name);
                    d = defs.erase(d);
                }
            }
        } else if (!given) {
            throw Error(err::StructuralIndexMissing, "Structural CDX file not found: " + im.cdxPath.filename().string() +
                                                         "; give the tag definitions to rebuild it");
        }
        // The caller's definitions: all of them for a sound or lost file; where only some tags
        // are damaged, those given stand in for the file's (the others are kept).
        if (given && (!fromFile || damaged.empty())) {
            defs = *given;
        } else if (given) {
            for (const TagSpec& g : *given) {
                auto same = [&](const std::string& n) { return iequalsAscii(n, g.name); };
                auto d = std::find_if(defs.begin(), defs.end(), [&](const TagSpec& x) { return same(x.name); });
                if (d != defs.end()) *d = g;
                else defs.push_back(g);
                damaged.erase(std::remove_if(damaged.begin(), damaged.end(), same), damaged.end());
            }
        }
        if (!damaged.empty()) {
            std::string names;
            for (const std::string& n : damaged) names += (names.empty() ? "" : ", ") + n;
            throw Error(err::TableCorrupt, "The definition of tag" + std::string(damaged.size() > 1 ? "s " : " ") + names +
                                               " in " + im.cdxPath.filename().string() +
                                               " cannot be read; give " + (damaged.size() > 1 ? "them" : "it") +
                                               " (--tag " + damaged.front() + "=EXPR) to rebuild the index; nothing changed");
        }
        if (defs.empty()) throw Error(err::InvalidArgument, "No tag definitions to rebuild " + im.cdxPath.filename().string());
        repairFiles();
        // Built beside the old file, synced, then renamed over it.
        fs::path tmp = im.cdxPath;
        tmp += ".new";
        try {
            CdxFile::create(tmp, *this, defs);
            int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) {
                if (fd >= 0) ::close(fd);
                throw Error(err::WriteFailure, "Cannot write " + tmp.string() + ": " + std::strerror(errno));
            }
            ::close(fd);
            if (::rename(tmp.c_str(), im.cdxPath.c_str()) != 0)
                throw Error(err::WriteFailure, "Cannot replace " + im.cdxPath.string() + ": " + std::strerror(errno));
        } catch (...) {
            fs::remove(tmp, ec);
            throw;
        }
        fs::path folder = im.cdxPath.parent_path().empty() ? fs::path(".") : im.cdxPath.parent_path();
        int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        if (im.cdx) im.cdx->reopen();
        else im.cdx = CdxFile::open(im.cdxPath, *this, false);
        im.indexDamaged = false;
        takeIndexTags();
    });
}

}  // namespace xb
