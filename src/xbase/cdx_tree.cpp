// The page level of the compound index file (see cdx_tree.h for the layout).
#include "cdx_tree.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "error.h"
#include "fileio.h"

namespace xb::cdx {

namespace {

// Keeps B+ trees of fixed-length keys in the pages of one index file. The page layer handles
// locking, file access, the list of free pages and a journal of old page contents; the node layer
// holds decoded entries, for leaves also an encoded image; the tree layer searches, changes,
// builds and verifies. A lookup descends from the root to a leaf through a node cache, then
// follows sibling links. A change edits one leaf, then commit() carries its effects up the
// recorded path, and the header and change counters are written last. To be undoable, a change
// needs beginChange() before its first write and rollBack() before the last unlock().
constexpr uint64_t kLockByte = 0x7FFFFFFE;  // the index file's lock

// The top byte is widened to unsigned before the shift: as a plain int, a value of 0x80 or more
// shifted by 24 would reach the sign bit. The lower bytes cannot get that far.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The format mixes byte orders: change counters, and the record numbers and child pointers of
// interior nodes, are big-endian, while sibling links, the root pointer and leaf fields are
// little-endian.
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
void putLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void putLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void putBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

std::string hex(uint64_t v) {
    char buf[24];
    snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

// Bit layout of a leaf's packed entries.
struct Layout {
    // An entry takes nb whole bytes. From the lowest bit up it holds rb bits of record number, db
    // bits for the count of bytes shared with the previous key, and tb bits for the count of
    // trailing pad bytes.
    int rb, db, tb, nb;
};

// For keys of 10 bytes and a largest record of 1000, both counts need 4 bits and the record gets
// the minimum of 12; 20 bits round up to 3 bytes. The 4 spare bits go to the record number, so rb
// becomes 16 and records up to 65535 fit before the entries must widen.
Layout layoutFor(uint32_t maxRec, int kl) {
    Layout l;
    l.db = l.tb = bitsFor(static_cast<uint64_t>(kl));
    int need = std::max(bitsFor(maxRec), 12);
    l.nb = (need + l.db + l.tb + 7) / 8;
    l.rb = std::min(32, l.nb * 8 - l.db - l.tb);
    return l;
}

// Counts the pad bytes at the end of a key, a word at a time and then singly. A key made of pad
// alone returns its whole length and so stores no bytes at all.
int trailOf(std::string_view k, char pad) {
    size_t n = k.size();
    size_t t = 0;
    // The multiplication copies the pad into all eight bytes, a blank giving 0x2020202020202020.
    // With every byte equal, the comparison is the same in either byte order.
    uint64_t pat = 0x0101010101010101ull * static_cast<unsigned char>(pad);
    while (t + 8 <= n) {
        uint64_t w;
        memcpy(&w, k.data() + n - t - 8, 8);
        if (w != pat) break;
        t += 8;
    }
    while (t < n && k[n - 1 - t] == pad) ++t;
    return static_cast<int>(t);
}

// LIMIT is the key length less the key's own trailing pad, so that the shared and trailing counts
// never cover the same byte. Both keys must hold at least LIMIT bytes.
int commonPrefix(std::string_view a, std::string_view b, int limit) {
    int i = 0;
    while (std::endian::native == std::endian::little && i + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a.data() + i, 8);
        memcpy(&y, b.data() + i, 8);
        // If the words first differ in byte 2, the lowest set bit of x ^ y lies between bits 16
        // and 23, and dividing its position by 8 gives 2.
        if (x != y) return i + std::countr_zero(x ^ y) / 8;  // little-endian: the first differing byte
        i += 8;
    }
    while (i < limit && a[i] == b[i]) ++i;
    return i;
}

// The order of the whole tree: key bytes first, then the record number. Equal keys of different
// records are therefore distinct entries with a fixed place, and an entry can be found exactly by
// key and record.
int cmpEntry(std::string_view ak, uint32_t ar, std::string_view bk, uint32_t br) {
    int c = ak.compare(bk);
    if (c != 0) return c < 0 ? -1 : 1;
    return ar < br ? -1 : (ar > br ? 1 : 0);
}

// Gives 0 for a key that begins with the prefix, whatever follows; a key shorter than the prefix
// that agrees so far sorts before it.
int cmpPrefix(std::string_view k, std::string_view prefix) {
    size_t m = std::min(k.size(), prefix.size());
    int c = memcmp(k.data(), prefix.data(), m);
    if (c != 0) return c < 0 ? -1 : 1;
    return k.size() < prefix.size() ? -1 : 0;
}

// Incremental size of a leaf being filled in key order.
struct LeafMeter {
    int kl;
    char pad;
    size_t count = 0;
    size_t keyBytes = 0;
    uint32_t maxRec = 0;
    // The key added last, against which the next one's shared bytes are counted. It is empty in a
    // fresh meter, where COUNT is 0 and nothing is compared.
    std::string prev;
    int prevTrail = 0;
    int nbNow = 0;
    // Size with one more entry; does not add it.
    size_t with(std::string_view key, uint32_t rec, size_t* bytesOut) const {
        int t = trailOf(key, pad);
        int d = 0;
        if (count > 0) d = commonPrefix(key, prev, kl - t);
        size_t b = size_t(kl - d - t);
        if (bytesOut) *bytesOut = b;
        // A record number above the largest so far can widen the entries, and then every entry of
        // the leaf pays for it, not just the new one. That is why the size is computed from a
        // count and a width instead of being summed up.
        int nb = rec > maxRec ? layoutFor(rec, kl).nb : (count > 0 ? nbNow : layoutFor(maxRec, kl).nb);
        // Header, entries, key bytes. With 10-byte blank-padded keys, SMITH for record 7 stores 5
        // bytes in a 3-byte entry: 24 + 3 + 5 = 32. SMYTH after it shares SM and stores 3 bytes:
        // 24 + 6 + 5 + 3 = 38.
        return 24 + (count + 1) * size_t(nb) + keyBytes + b;
    }
    // Takes the byte count from with(), so what was measured is what is added. The page limit is
    // not checked here; the caller asks with() first.
    void add(std::string_view key, uint32_t rec) {
        size_t b = 0;
        with(key, rec, &b);
        keyBytes += b;
        ++count;
        maxRec = std::max(maxRec, rec);
        nbNow = layoutFor(maxRec, kl).nb;
        prev.assign(key);
        prevTrail = trailOf(key, pad);
    }
};

}  // namespace

// Zero still takes one bit, so a field is never empty; 10 takes 4 bits.
int bitsFor(uint64_t v) { return v == 0 ? 1 : static_cast<int>(std::bit_width(v)); }

// ---------------------------------------------------------------------------------------------
// PageFile

PageFile::PageFile(const std::filesystem::path& path, bool readOnly, bool create)
    : readOnly_(readOnly && !create), name_(path.string()) {
    int flags = O_CLOEXEC;
    if (create)
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    else
        flags |= readOnly_ ? O_RDONLY : O_RDWR;
    fd_ = ::open(name_.c_str(), flags, 0666);
    if (fd_ < 0) {
        int e = errno;
        if (e == ENOENT && !create)
            throw Error(err::StructuralIndexMissing, "Structural CDX file not found: " + name_);
        if (e == EACCES || e == EPERM || e == EROFS)
            throw Error(err::AccessDenied, "File access is denied: " + name_);
        if (e == ENOENT || e == ENOTDIR) throw Error(err::InvalidPath, "Invalid path or file name: " + name_);
        throw Error(err::IoFailure, "Cannot open " + name_ + ": " + strerror(e));
    }
    // Opening a directory for reading succeeds, so the type is checked on the open descriptor.
    struct stat st{};
    if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        // The constructor is about to throw, and then the destructor does not run; the descriptor
        // has to be closed here.
        fd_ = -1;
        throw Error(err::InvalidPath, "Invalid path or file name: " + name_);
    }
    known_ = static_cast<uint64_t>(st.st_size);
    // seen_ keeps bytes 4 to 11 of the file, the head of the free list and the change counter, as
    // this process last knew them. look() compares against it to notice changes made elsewhere.
    if (known_ >= 12 && ::pread(fd_, seen_, sizeof seen_, 4) != static_cast<ssize_t>(sizeof seen_))
        memset(seen_, 0, sizeof seen_);
}

PageFile::~PageFile() {
    unmap();
    detail::closeFile(fd_);
}

namespace {
// How long after beginWrites() writes may use the mapping: the table's write that called it.
constexpr auto kWriteWindow = std::chrono::milliseconds(50);
}  // namespace

void PageFile::unmap() {
    if (map_) ::munmap(map_, mapLen_);
    map_ = nullptr;
    mapLen_ = 0;
}

// Prepares the mapping and opens the short time window in which write() may use it. A mapping of
// the right length is kept; KNOWN, when given, saves asking for the file size. Without a mapping
// all writes still work, through pwrite.
void PageFile::beginWrites(std::optional<uint64_t> known) {
    if (readOnly_) return;
    uint64_t sz = known ? *known : size();
    if (map_ && mapLen_ != sz) unmap();
    // Only a file whose every block is reserved is written through the mapping: a write into a
    // hole on a full disk would end the program (SIGBUS). Where blocks cannot be reserved, every
    // write goes through pwrite, which reports a full disk as an error.
    int reserved = -1;
    // An empty file cannot be mapped. A failed reservation for want of room leaves mappable_ set,
    // so a later call tries again; any other failure ends mapped writes for this object.
    if (!map_ && sz > 0 && sz < (uint64_t(1) << 32) && mappable_) {
        reserved = detail::reserveRange(fd_, 0, sz, true);
        if (reserved != 0 && !detail::noRoom(reserved)) mappable_ = false;
    }
    // RESERVED is 0 only after a reservation made in this call; with a mapping kept from before it
    // is still -1 and nothing is mapped twice. A failed mmap is no error, as map_ stays null.
    if (reserved == 0) {
        void* m = ::mmap(nullptr, static_cast<size_t>(sz), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (m != MAP_FAILED) {
            map_ = static_cast<uint8_t*>(m);
            mapLen_ = static_cast<size_t>(sz);
        }
    }
    writesFrom_ = std::chrono::steady_clock::now();
}

uint64_t PageFile::size() const {
    struct stat st{};
    if (fstat(fd_, &st) != 0) throw Error(err::ReadFailure, "Error reading file " + name_);
    // known_ does not shrink when the file does. It serves as an upper bound for the number of
    // pages when at(), stepBack() and forEach() guard against circular links.
    known_ = std::max(known_, static_cast<uint64_t>(st.st_size));
    return static_cast<uint64_t>(st.st_size);
}

// Only the outermost call takes the lock and decides its type; nested calls just count. A caller
// that goes on to write must therefore ask for the exclusive lock in its outermost call.
void PageFile::lock(bool exclusive) {
    if (lockDepth_++ > 0) return;
    try {
        // A write lock needs a descriptor open for writing, so a read-only file gets the shared
        // lock even when exclusive is asked for.
        lockType_ = exclusive && !readOnly_ ? F_WRLCK : F_RDLCK;
        detail::waitLockRange(fd_, lockType_, kLockByte, 1, "the index file " + name_);
    } catch (...) {
        --lockDepth_;
        throw;
    }
    if (lockType_ == F_WRLCK) {
        try {
            // Room is reserved before any page changes, so that a full disk is reported while the
            // index is still untouched. If it fails, the lock is given back before the error goes
            // on.
            reserveRoom();
        } catch (...) {
            unlock();
            throw;
        }
    }
}

// Tries a generous reservation past the end first, then the small one that a single change needs,
// and throws when even that finds no room.
void PageFile::reserveRoom() {
    // A change of keys adds at most a few pages to every tag (its splits up to a new root).
    constexpr uint64_t kNeed = 32 * kPage, kAhead = 128 * kPage;
    const uint64_t sz = size();
    // With 512-byte pages kNeed is 16384 and kAhead 65536. At a size of 100000 the reservation
    // reaches 165536, and further calls return here until the file grows past 149152.
    if (sz + kNeed <= reservedTo_) return;
    int r = detail::reserveRange(fd_, sz, kAhead, true);
    if (r == 0) {
        reservedTo_ = sz + kAhead;
    } else if (!detail::noRoom(r)) {
        // The largest value makes the test above succeed from now on, so the reservation is not
        // tried again.
        reservedTo_ = UINT64_MAX;  // the file system cannot reserve: a full disk shows as it writes
    } else if (detail::reserveRange(fd_, sz, kNeed, true) == 0) {
        reservedTo_ = sz + kNeed;
    } else {
        throw detail::noRoomError("the index file " + name_);
    }
}

// A file renamed over the path leaves this descriptor on the old one, so the path and the
// descriptor then name different inodes. If either cannot be examined, the answer is false.
bool PageFile::replaced() const {
    struct stat now{}, open{};
    if (::stat(name_.c_str(), &now) != 0 || ::fstat(fd_, &open) != 0) return false;
    return now.st_ino != open.st_ino || now.st_dev != open.st_dev;
}

// The new file is opened and, if a lock is held, locked before the old one is let go. An error up
// to that point leaves the object working on the old file.
void PageFile::reopen() {
    int fd = ::open(name_.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) throw Error(err::StructuralIndexMissing, "Structural CDX file not found: " + name_);
        throw Error(err::IoFailure, "Cannot open " + name_ + ": " + strerror(errno));
    }
    // The lock belongs to the file, so callers in the middle of a nested lock need the same type
    // on the new file; lockDepth_ carries over unchanged.
    if (lockDepth_ > 0) {
        try {
            detail::waitLockRange(fd, lockType_, kLockByte, 1, "the index file " + name_);
        } catch (...) {
            detail::closeFile(fd);
            throw;
        }
    }
    unmap();
    detail::closeFile(fd_);
    fd_ = fd;
    // The new file may be smaller, so the old upper bound must go. The journal is dropped too,
    // because its pages belong to the file just closed.
    known_ = 0;
    endChange();
    if (size() >= 12) read(4, seen_, sizeof seen_);
    ++generation_;
}

// An unlock without a lock is ignored. The journal ends before the lock is released: afterwards
// another process may change the pages, and restoring the saved ones would destroy its work.
void PageFile::unlock() {
    if (lockDepth_ <= 0) return;
    if (--lockDepth_ == 0) {
        endChange();
        detail::unlockRange(fd_, kLockByte, 1);
    }
}

// Tells whether the free-list head or the change counter differs from what this process last saw.
// AT4 passes bytes 4 to 11 when the caller has read them already. The new bytes are remembered, so
// one change is reported once, and generation_ moves with it.
bool PageFile::look(const uint8_t* at4) {
    uint8_t b[8];
    if (!at4) {
        read(4, b, sizeof b);
        at4 = b;
    }
    if (memcmp(at4, seen_, sizeof seen_) == 0) return false;
    memcpy(seen_, at4, sizeof seen_);
    ++generation_;
    return true;
}

void PageFile::bumpCounter() {
    // The counter is bytes 8 to 11 of the file, which are the second half of seen_. The write
    // below passes through noteHeader(), which brings seen_ up to date.
    uint32_t next = be32(seen_ + 4) + 1;
    // A header rewritten during the change can carry a lower counter. If 9 was already reached and
    // the rewrite put 3 there, the next value is 10 and not 4, so no value is used twice within
    // the change.
    if (journaling_ && next <= highestCounter_) next = highestCounter_ + 1;
    uint8_t b[4];
    putBe32(b, next);
    write(8, b, 4);
    highestCounter_ = std::max(highestCounter_, next);
}

// Bytes 4-11 of the file header as this process writes them: its own changes are no news.
void PageFile::noteHeader(uint64_t off, const void* buf, size_t n) {
    if (off >= 12 || off + n <= 4) return;
    // Cuts the write down to its overlap with bytes 4 to 11. A write of 4 bytes at offset 8
    // updates the last 4 bytes of seen_; a whole header written at 0 updates all 8, taken from its
    // own byte 4 on.
    uint64_t from = std::max<uint64_t>(off, 4), to = std::min<uint64_t>(off + n, 12);
    memcpy(seen_ + (from - 4), static_cast<const uint8_t*>(buf) + (from - off), size_t(to - from));
}

// Starts a new undo span at the current file size. Calling it again forgets the pages saved so
// far, which makes the earlier changes final. On a read-only file it does nothing.
void PageFile::beginChange(std::optional<uint64_t> known) {
    if (readOnly_) return;
    savedCount_ = 0;
    journaling_ = true;
    damageFound_ = false;
    journalSize_ = known ? *known : size();
    highestCounter_ = be32(seen_ + 4);
}

void PageFile::endChange() {
    journaling_ = false;
    // The buffers in saved_ stay allocated for the next change; savedCount_ alone says how many of
    // them are in use.
    savedCount_ = 0;
}

// Keeps the old content of each page a write touches, once per change. With 512-byte pages, 100
// bytes at offset 1000 touch the pages at 512 and 1024. Pages past journalSize_ are skipped, since
// rollBack() cuts them off.
void PageFile::save(uint64_t off, size_t n) {
    for (uint64_t page = off / kPage * kPage; page < off + n && page < journalSize_; page += kPage) {
        bool have = false;
        for (size_t i = 0; i < savedCount_ && !have; ++i) have = saved_[i].off == page;
        if (have) continue;
        if (savedCount_ == saved_.size()) saved_.emplace_back();
        Saved& s = saved_[savedCount_];
        s.off = static_cast<uint32_t>(page);
        // The last page may be partial if the file does not end on a page boundary; only the bytes
        // that existed are kept and restored.
        s.len = static_cast<uint32_t>(std::min<uint64_t>(kPage, journalSize_ - page));
        // Under the exclusive lock no other writer changes the file: the mapping, while writes
        // use it, holds the page as it is.
        if (map_ && page + s.len <= mapLen_ && std::chrono::steady_clock::now() - writesFrom_ < kWriteWindow)
            memcpy(s.bytes, map_ + page, s.len);
        else
            read(page, s.bytes, s.len);
        // Counted only once its bytes are in, so a read that throws leaves no half-filled page for
        // rollBack() to write.
        ++savedCount_;
    }
}

// Restores the pages saved since beginChange() and the old file size. Returns false when no change
// was being recorded or nothing was written.
bool PageFile::rollBack() {
    if (!journaling_) return false;
    // Recording stops first, or the restoring writes below would call save() themselves.
    journaling_ = false;
    if (savedCount_ == 0 && size() <= journalSize_) return false;
    for (size_t i = 0; i < savedCount_; ++i) write(saved_[i].off, saved_[i].bytes, saved_[i].len);
    if (size() > journalSize_) truncate(journalSize_);
    savedCount_ = 0;
    // Past every counter value written meanwhile, so that a process that saw one of them looks
    // again.
    uint8_t b[4];
    // Restoring the header page brought back the old counter. If it was 10 and the change had
    // reached 12, 13 is written, so a process that read 11 or 12 still notices a difference.
    putBe32(b, highestCounter_ + 1);
    write(8, b, 4);
    ++generation_;
    return true;
}

// Never returns. Functions such as at() and stepBack() end with this call and have no return value
// after it. damageFound_ stays set after the exception until the next beginChange().
void PageFile::damaged(const std::string& what) const {
    damageFound_ = true;
    throw Error(err::TableCorrupt, "Index file " + name_ + " is damaged: " + what);
}

void PageFile::requireWritable() const {
    if (readOnly_) throw Error(err::ReadOnly, "Cannot update the index: " + name_ + " is read-only");
}

// Reads exactly N bytes, going on after short reads and interrupted calls. Meeting the end of the
// file counts as damage, because offsets come from pointers stored in the file.
void PageFile::read(uint64_t off, void* buf, size_t n) const {
    auto* p = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error(err::ReadFailure, "Error reading file " + name_ + ": " + strerror(errno));
        }
        if (r == 0) damaged("a page at " + hex(off) + " lies beyond the end of the file");
        done += static_cast<size_t>(r);
    }
}

// The old bytes are saved before they are overwritten, whichever way the write goes. The mapping
// is used only if the whole range lies inside it and beginWrites() was called within the last 50
// ms.
void PageFile::write(uint64_t off, const void* buf, size_t n) {
    requireWritable();
    if (journaling_) save(off, n);
    noteHeader(off, buf, n);
    if (map_ && off + n <= mapLen_ && std::chrono::steady_clock::now() - writesFrom_ < kWriteWindow) {
        memcpy(map_ + off, buf, n);
        return;
    }
    const auto* p = static_cast<const uint8_t*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error(err::WriteFailure, "Error writing file " + name_ + ": " + strerror(errno));
        }
        done += static_cast<size_t>(r);
    }
}

// Sets the file size in either direction. Growth through a reservation gives pages of zeros; the
// fallback writes the zeros itself and cuts the file back if that fails.
void PageFile::truncate(uint64_t sz) {
    requireWritable();
    if (map_ && sz < mapLen_) unmap();  // never keep pages mapped past the end
    const uint64_t was = size();
    if (sz > was) {
        // Growing: the new pages' blocks are reserved as the file grows (the pages read as
        // zeros), so that no write to them can fail for want of room; a file system that cannot
        // reserve gets zeros written (and no more mapped writes).
        int r = detail::reserveRange(fd_, was, sz - was, false);
        if (detail::noRoom(r)) throw detail::noRoomError("the index file " + name_);
        if (r != 0) {
            mappable_ = false;
            // With the mapping gone, the write of zeros below goes through pwrite, which can
            // report a full disk.
            unmap();
            std::string zeros(static_cast<size_t>(sz - was), '\0');
            try {
                write(was, zeros.data(), zeros.size());
            } catch (...) {
                if (::ftruncate(fd_, static_cast<off_t>(was)) != 0) {
                    // The file keeps a torn page past its nodes: no node points to it.
                }
                throw;
            }
        }
    } else if (::ftruncate(fd_, static_cast<off_t>(sz)) != 0) {
        throw Error(err::WriteFailure, "Error writing file " + name_ + ": " + strerror(errno));
    }
    known_ = std::max(known_, sz);
    if (map_ && sz > mapLen_ && std::chrono::steady_clock::now() - writesFrom_ < kWriteWindow) {
        // The mapping grows with the file, so the pages just added can also be written through it.
        // When the move fails the old mapping is still there at its old length and is released in
        // full.
        void* m = ::mremap(map_, mapLen_, static_cast<size_t>(sz), MREMAP_MAYMOVE);
        if (m == MAP_FAILED) {
            unmap();
        } else {
            map_ = static_cast<uint8_t*>(m);
            mapLen_ = static_cast<size_t>(sz);
        }
    }
}

bool PageFile::validPage(uint32_t off, uint64_t sz) const {
    // Page-aligned, past the file's own header and wholly inside the file. The end is computed in
    // 64 bits: 0xFFFFFE00 plus a 512-byte page would wrap to 0 in 32.
    return off != kNone && off % kPage == 0 && off >= kHeaderSize && uint64_t(off) + kPage <= sz;
}

// Takes the head of the free list, or adds a page at the end of the file if the list is empty. A
// page from the list still holds its old link, so the caller has to write the whole page.
uint32_t PageFile::allocPage() {
    requireWritable();
    uint64_t sz = size();
    uint8_t b[4];
    read(4, b, 4);
    uint32_t head = le32(b);
    if (head != 0 && head != kNone) {
        if (!validPage(head, sz)) damaged("the free-node list points outside the file (" + hex(head) + ")");
        // A free page holds its link and zeros; a live node has two sibling links in bytes 4-11
        // (none, or a page). A list that points into a live node or to itself would hand out a
        // page twice.
        uint8_t h[12];
        read(head, h, sizeof h);
        uint32_t next = le32(h);
        uint32_t left = le32(h + 4), right = le32(h + 8);
        // Zero is neither kNone nor a valid page, as the header lies there. The zeros that
        // freePage() leaves in bytes 4 to 11 thus fail this test, while the two sibling links of a
        // live node pass it.
        auto link = [&](uint32_t v) { return v == kNone || validPage(v, sz); };
        if (link(left) && link(right)) damaged("the free-node list points into a live node (" + hex(head) + ")");
        if (next == head) damaged("the free-node list runs in a circle at " + hex(head));
        if (next != 0 && next != kNone && !validPage(next, sz))
            damaged("the free-node list points outside the file (" + hex(next) + ")");
        // The end of the list is written as 0, though kNone is accepted when read.
        putLe32(b, next == kNone ? 0 : next);
        write(4, b, 4);
        return head;
    }
    // Rounds a torn end up to the next page boundary: with 512-byte pages a size of 1300 gives a
    // page at 1536. The test below keeps page offsets within 32 bits.
    uint64_t end = (sz + kPage - 1) / kPage * kPage;
    if (end + kPage > 0xFFFFFE00ull) throw Error(err::WriteFailure, "Index file " + name_ + " is full");
    truncate(end + kPage);
    return static_cast<uint32_t>(end);
}

// A header spans kHeaderSize contiguous bytes, which the free list of single pages cannot promise,
// so it is placed at the end of the file.
uint32_t PageFile::allocHeader() {
    requireWritable();
    uint64_t end = (size() + kPage - 1) / kPage * kPage;
    if (end + kHeaderSize > 0xFFFFFE00ull) throw Error(err::WriteFailure, "Index file " + name_ + " is full");
    truncate(end + kHeaderSize);
    return static_cast<uint32_t>(end);
}

// Puts the page at the head of the free list, so the page freed last is handed out first. All but
// the link is zeroed, which allocPage() relies on to tell a free page from a live node.
void PageFile::freePage(uint32_t off) {
    requireWritable();
    uint8_t page[kPage] = {};
    uint8_t b[4];
    read(4, b, 4);
    uint32_t head = le32(b);
    putLe32(page, head == kNone ? 0 : head);
    // The page gets its link before the head points to it; in the other order the list would for a
    // moment run into node data.
    write(off, page, kPage);
    putLe32(b, off);
    write(4, b, 4);
}

// Walks the list and returns the pages reached before any fault. A link outside the file or back
// to a page already seen ends the walk and is described in PROBLEM, if given, instead of being
// thrown.
std::vector<uint32_t> PageFile::freeList(std::string* problem) const {
    std::vector<uint32_t> out;
    std::set<uint32_t> seen;
    uint64_t sz = size();
    uint8_t b[4];
    read(4, b, 4);
    uint32_t p = le32(b);
    while (p != 0 && p != kNone) {
        if (!validPage(p, sz)) {
            if (problem) *problem = "the free-node list points outside the file (" + hex(p) + ")";
            break;
        }
        if (!seen.insert(p).second) {
            if (problem) *problem = "the free-node list runs in a circle at " + hex(p);
            break;
        }
        out.push_back(p);
        read(p, b, 4);
        p = le32(b);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Node

void Node::computeMeta(char pad) const {
    imgOk = false;  // an image, if any, was made from other counts
    size_t n = recs.size();
    trail.resize(n);
    dup.resize(n);
    metaPad = pad;
    for (size_t i = 0; i < n; ++i) {
        std::string_view k = key(int(i));
        trail[i] = uint8_t(trailOf(k, pad));
        // Trailing pad is counted first and sharing fills only what is left. If a 5-byte key AB is
        // followed by an equal one, the second has 3 trailing and 2 shared bytes and stores
        // nothing.
        dup[i] = i == 0 ? 0 : uint8_t(commonPrefix(k, key(int(i) - 1), kl - trail[i]));
    }
}

namespace {

// Layout fields of an encoded leaf image.
struct ImageLayout {
    uint32_t rmask;
    int rb, db, nb;
};

ImageLayout imageLayout(const std::vector<uint8_t>& img) {
    return {le32(img.data() + 14), img[20], img[21], img[23]};
}

// With rb 16 and db 4, record 7 with 2 shared and 5 trailing bytes becomes 0x520007 and is stored
// as the bytes 07 00 52. The caller makes sure that the record fits rb bits.
void packEntry(uint8_t* at, const ImageLayout& l, uint32_t rec, int dup, int trail) {
    uint64_t v = uint64_t(rec) | (uint64_t(dup) << l.rb) | (uint64_t(trail) << (l.rb + l.db));
    for (int b = 0; b < l.nb; ++b) at[b] = uint8_t(v >> (8 * b));
}

}  // namespace

size_t Node::storedBefore(int i) const {
    size_t sum = 0;
    for (int j = 0; j < i; ++j) sum += size_t(kl - dup[size_t(j)] - trail[size_t(j)]);
    return sum;
}

// Inserts an entry and, in a leaf, keeps the sharing counts and the encoded image current, so that
// encode() need not start over. The caller chooses the place that keeps the order; KID matters
// only in interior nodes.
void Node::insertAt(int i, std::string_view k, uint32_t rec, uint32_t kid) {
    // Tested before the insert, while the counts can still be matched with the records. Counts
    // that are missing are left for computeMeta().
    bool keep = leaf() && trail.size() == recs.size() && dup.size() == recs.size();
    keys.insert(size_t(i) * kl, k.data(), size_t(kl));
    recs.insert(recs.begin() + i, rec);
    if (!leaf()) {
        kids.insert(kids.begin() + i, kid);
        return;
    }
    if (!keep) {
        trail.clear();
        dup.clear();
        imgOk = false;
        return;
    }
    const int before = size() - 1;  // entries before the insert
    const bool hasNext = i < before;
    const int oldNextDup = hasNext ? dup[size_t(i)] : 0;
    trail.insert(trail.begin() + i, uint8_t(trailOf(k, metaPad)));
    dup.insert(dup.begin() + i, 0);
    auto link = [&](int j) {
        dup[size_t(j)] = j == 0 ? 0
                                : uint8_t(commonPrefix(key(j), key(j - 1), kl - trail[size_t(j)]));
    };
    link(i);
    // The successor now follows the new key, so its sharing changes. Entries further on keep their
    // predecessor and their counts.
    if (hasNext) link(i + 1);

    // The encoded image, patched in place: entries after I move by one entry, their key bytes by
    // the bytes the new key and the changed sharing of its successor take.
    if (!imgOk) return;
    ImageLayout l = imageLayout(img);
    // The image's entries are too narrow for this record number. The image is given up and
    // encode() later chooses a wider layout for the whole leaf.
    if (rec > l.rmask) {
        imgOk = false;
        return;
    }
    uint8_t* p = img.data();
    const size_t top = kPage - storedBefore(i);  // where the new key's bytes end
    const size_t baseOld = kPage - storedOld;
    const long li = kl - dup[size_t(i)] - trail[size_t(i)];
    long lOldNext = 0, lNewNext = 0;
    if (hasNext) {
        lOldNext = kl - oldNextDup - trail[size_t(i) + 1];
        lNewNext = kl - dup[size_t(i) + 1] - trail[size_t(i) + 1];
    }
    // With 10-byte keys, putting SMOTH between SMITH and SMYTH adds 3 bytes for the new key, while
    // SMYTH still shares SM and stays at 3: 3 + 3 - 3 = 3 bytes.
    const long delta = li + lNewNext - lOldNext;
    const size_t floorNew = 24 + size_t(before + 1) * size_t(l.nb);
    // Where the entries would run into the key bytes, only the image is dropped. The entry is
    // already in the node, and commit() learns from encode() whether a split is needed.
    if (delta < 0 || long(baseOld) - delta < long(floorNew)) {
        imgOk = false;
        return;
    }
    const size_t baseNew = baseOld - size_t(delta);
    if (hasNext) {
        size_t blockEnd = top - size_t(lOldNext);  // the keys after the successor
        // The keys after the successor move down first. That opens the gap into which the
        // successor's and then the new key's bytes are copied.
        memmove(p + baseNew, p + baseOld, blockEnd - baseOld);
        std::string_view nk = key(i + 1);
        memcpy(p + top - size_t(li) - size_t(lNewNext), nk.data() + dup[size_t(i) + 1], size_t(lNewNext));
    }
    memcpy(p + top - size_t(li), k.data() + dup[size_t(i)], size_t(li));
    uint8_t* e = p + 24 + size_t(i) * size_t(l.nb);
    memmove(e + l.nb, e, size_t(before - i) * size_t(l.nb));
    packEntry(e, l, rec, dup[size_t(i)], trail[size_t(i)]);
    if (hasNext) packEntry(e + l.nb, l, recs[size_t(i) + 1], dup[size_t(i) + 1], trail[size_t(i) + 1]);
    // Clears the free space between entries and keys, which still holds remains of moved bytes.
    memset(p + floorNew, 0, baseNew - floorNew);
    putLe16(p + 2, uint16_t(before + 1));
    putLe16(p + 12, uint16_t(baseNew - floorNew));
    storedOld += size_t(delta);
}

// The reverse of insertAt(): removes an entry and closes the gap in the image. An interior node
// loses the child pointer with it; the child page itself is not touched.
void Node::eraseAt(int i) {
    bool keep = leaf() && trail.size() == recs.size() && dup.size() == recs.size();
    const int before = size();
    size_t top = 0;
    long lOld = 0;
    if (keep && imgOk) {
        // Place and length of the erased key's bytes must be taken now, since they come from the
        // counts that are about to shift.
        top = kPage - storedBefore(i);
        lOld = kl - dup[size_t(i)] - trail[size_t(i)];
    }
    keys.erase(size_t(i) * kl, size_t(kl));
    recs.erase(recs.begin() + i);
    if (!leaf()) {
        kids.erase(kids.begin() + i);
        return;
    }
    if (!keep) {
        trail.clear();
        dup.clear();
        imgOk = false;
        return;
    }
    trail.erase(trail.begin() + i);
    const bool hasNext = i < size();
    // At this point trail has lost the entry and dup has not, so the successor's old sharing count
    // is still at i + 1.
    const int oldNextDup = hasNext ? dup[size_t(i) + 1] : 0;
    dup.erase(dup.begin() + i);
    if (hasNext)
        dup[size_t(i)] = i == 0 ? 0
                                : uint8_t(commonPrefix(key(i), key(i - 1), kl - trail[size_t(i)]));
    if (!imgOk) return;
    ImageLayout l = imageLayout(img);
    uint8_t* p = img.data();
    const size_t baseOld = kPage - storedOld;
    long lOldNext = 0, lNewNext = 0;
    if (hasNext) {
        lOldNext = kl - oldNextDup - trail[size_t(i)];
        lNewNext = kl - dup[size_t(i)] - trail[size_t(i)];
    }
    // The erased key's bytes come free, less what the successor must now store itself because its
    // old predecessor is gone.
    const long delta = lOld + lOldNext - lNewNext;  // bytes freed
    if (delta < 0) {
        imgOk = false;
        return;
    }
    const size_t baseNew = baseOld + size_t(delta);
    if (hasNext) {
        size_t blockEnd = top - size_t(lOld) - size_t(lOldNext);  // the keys after the successor
        memmove(p + baseNew, p + baseOld, blockEnd - baseOld);
        std::string_view nk = key(i);
        memcpy(p + top - size_t(lNewNext), nk.data() + dup[size_t(i)], size_t(lNewNext));
    }
    uint8_t* e = p + 24 + size_t(i) * size_t(l.nb);
    // The entries behind the erased one close up, and then the successor's entry is packed again
    // with its new sharing count.
    memmove(e, e + l.nb, size_t(before - i - 1) * size_t(l.nb));
    if (hasNext) packEntry(e, l, recs[size_t(i)], dup[size_t(i)], trail[size_t(i)]);
    const size_t floorNew = 24 + size_t(before - 1) * size_t(l.nb);
    memset(p + floorNew, 0, baseNew - floorNew);
    putLe16(p + 2, uint16_t(before - 1));
    putLe16(p + 12, uint16_t(baseNew - floorNew));
    storedOld -= size_t(delta);
}

// Replaces key and record but leaves the child pointer, which is what a parent needs when the last
// key of its child changes. The counts of this entry and the next may be wrong now, so all are
// dropped.
void Node::setAt(int i, std::string_view k, uint32_t rec) {
    keys.replace(size_t(i) * kl, size_t(kl), k.data(), size_t(kl));
    recs[i] = rec;
    trail.clear();
    dup.clear();
    imgOk = false;
}

// The encoded size of a leaf, or 0 if it exceeds a page. Even an empty leaf takes 24 bytes, so 0
// cannot be mistaken for a size.
size_t leafBytes(const Node& n, char pad) {
    if (!n.metaOk(pad)) n.computeMeta(pad);
    size_t keyBytes = 0;
    uint32_t maxRec = 0;
    for (int i = 0; i < n.size(); ++i) {
        keyBytes += size_t(n.kl - n.dup[size_t(i)] - n.trail[size_t(i)]);
        maxRec = std::max(maxRec, n.recs[i]);
    }
    size_t total = 24 + size_t(n.size()) * size_t(layoutFor(maxRec, n.kl).nb) + keyBytes;
    return total <= kPage ? total : 0;
}

// ---------------------------------------------------------------------------------------------
// Tree: header

Tree::Tree(std::shared_ptr<PageFile> file, uint32_t header) : file_(std::move(file)), header_(header) {}

void Tree::setPad(char pad) {
    // Decoding fills trailing bytes with the pad, so nodes decoded with the old one hold wrong
    // keys and have to go.
    if (pad != pad_) {
        pad_ = pad;
        dropCache();
    }
}

// The remembered count and position go together with the nodes, as both may describe a state of
// the file that no longer holds.
void Tree::dropCache() {
    cache_.clear();
    count_.reset();
    hint_ = Pos{};
}

// Reads and checks the tag's header. The members are assigned only at the end, so a header that
// turns out damaged leaves them as they were.
void Tree::load() {
    uint8_t h[kHeaderSize];
    file_->read(header_, h, kHeaderSize);
    std::string where = "the header at " + hex(header_);
    uint32_t root = le32(h);
    int kl = le16(h + 12);
    uint8_t options = h[14];
    if (!(options & OptCompact)) file_->damaged(where + " is not a compact index header");
    if (kl < 1 || kl > kMaxKeyLength) file_->damaged(where + " has an invalid key length " + std::to_string(kl));
    uint64_t sz = file_->size();
    // The root must be an aligned page that lies past the file header, inside the file and outside
    // this tag's own header.
    if (root == kNone || root % kPage != 0 || root < kHeaderSize || uint64_t(root) + kPage > sz ||
        (root >= header_ && root < header_ + kHeaderSize))
        file_->damaged(where + " has an invalid root pointer " + hex(root));

    // Expression pool: the key expression, then the FOR expression.
    const char* pool = reinterpret_cast<const char*>(h + 512);
    size_t keyLen = le16(h + 510);
    size_t forLen = le16(h + 506);
    size_t kend = 0;
    while (kend < 512 && pool[kend] != 0) ++kend;
    if (kend == 512) file_->damaged(where + " has an unterminated key expression");
    // Recorded lengths include the terminating zero: NAME is recorded as 5 and its FOR expression
    // starts at pool offset 5. A recorded length can shorten the text found but not extend it past
    // its zero.
    if (keyLen >= 1 && keyLen - 1 < kend) kend = keyLen - 1;
    std::string keyExpr(pool, kend);
    // If the recorded length is out of range, the FOR expression is looked for right behind the
    // key expression's zero.
    size_t fstart = (keyLen >= 1 && keyLen <= 512) ? keyLen : kend + 1;
    std::string forExpr;
    // A length of 1 is the terminator alone, which means there is no FOR expression.
    if (forLen > 1 && fstart < 512) {
        size_t fend = fstart;
        while (fend < 512 && pool[fend] != 0) ++fend;
        if (fend - fstart > forLen - 1) fend = fstart + forLen - 1;
        forExpr.assign(pool + fstart, fend - fstart);
    }
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
        size_t b = 0;
        while (b < s.size() && s[b] == ' ') ++b;
        return s.substr(b);
    };

    // The collation sequence: a known sequence name anywhere in the reserved area names it.
    static const char* const kSequences[] = {"ARABIC",  "CZECH",  "DUTCH",    "GENERAL", "GERMAN", "GREEK",
                                             "HEBREW",  "HUNGARY", "ICELAND", "JAPANESE", "KOREAN", "MACHINE",
                                             "NORDAN",  "PINYIN", "POLISH",   "RUSSIAN", "SLOVAK", "SPANISH",
                                             "STROKE",  "SWEFIN", "THAI",     "TURKISH", "UNIQWT"};
    std::string collation = "MACHINE";
    for (int i = 16; i < 502 && collation == "MACHINE"; ++i) {
        // Looks only at the start of a run of capitals, so a name is matched as a whole run and
        // not inside a longer one. With no match the sequence stays MACHINE.
        if (h[i] < 'A' || h[i] > 'Z' || (i > 16 && h[i - 1] >= 'A' && h[i - 1] <= 'Z')) continue;
        int j = i;
        while (j < 502 && h[j] >= 'A' && h[j] <= 'Z') ++j;
        std::string word(reinterpret_cast<const char*>(h + i), size_t(j - i));
        for (const char* s : kSequences)
            if (word == s) collation = word;
    }

    root_ = root;
    writtenRoot_ = root;
    version_ = be32(h + 8);
    kl_ = kl;
    options_ = options;
    descending_ = le16(h + 502) != 0;
    keyExpr_ = trim(keyExpr);
    forExpr_ = trim(forExpr);
    collation_ = collation;
    dropCache();
}

// Sets the definition in memory for a new tag; nothing is read or written. The tree has no root
// until build() makes one.
void Tree::init(int keyLength, uint8_t options, bool descending, std::string keyExpr, std::string forExpr,
                uint32_t version) {
    kl_ = keyLength;
    options_ = options;
    descending_ = descending;
    keyExpr_ = std::move(keyExpr);
    forExpr_ = std::move(forExpr);
    collation_ = "MACHINE";
    version_ = version;
    root_ = kNone;
    writtenRoot_ = kNone;
    dropCache();
}

Tree::Change Tree::revalidate() {
    uint8_t h[12];
    file_->read(header_, h, sizeof h);
    return revalidate(h);
}

// H holds the first 12 bytes of the tag's header. An unchanged root and counter mean that the
// cached nodes still hold. Otherwise the header is loaded again, which drops the cache, and the
// result tells whether only the contents moved or the definition changed as well.
Tree::Change Tree::revalidate(const uint8_t* h) {
    if (le32(h) == root_ && be32(h + 8) == version_) return Change::None;
    // Copied first, because load() overwrites the members they are compared with.
    int kl = kl_;
    uint8_t options = options_;
    bool desc = descending_;
    std::string ke = keyExpr_, fe = forExpr_;
    load();
    if (kl != kl_ || options != options_ || desc != descending_ || ke != keyExpr_ || fe != forExpr_)
        return Change::Redefined;
    return Change::Moved;
}

void Tree::writeHeader(PageFile& f, uint32_t off, int keyLength, uint8_t options, bool descending,
                       std::string_view keyExpr, std::string_view forExpr, uint32_t root, uint32_t version) {
    // Both expressions share 512 bytes, each with a terminating zero, which leaves 510 characters
    // for the two together.
    if (keyExpr.size() + forExpr.size() + 2 > 512)
        throw Error(err::InvalidArgument, "Index expressions are too long (at most 510 characters)");
    uint8_t h[kHeaderSize] = {};
    putLe32(h, root);
    putLe32(h + 4, 0);
    putBe32(h + 8, version);
    putLe16(h + 12, uint16_t(keyLength));
    h[14] = options;
    h[15] = 1;
    putLe16(h + 502, descending ? 1 : 0);
    // The FOR expression's offset in the pool, equal to the key expression's length with its zero.
    // UPPER(NAME) has 11 characters, so 12 is stored here and at 510, and the FOR text starts at
    // byte 524 of the header.
    putLe16(h + 504, uint16_t(keyExpr.size() + 1));
    putLe16(h + 506, uint16_t(forExpr.size() + 1));
    putLe16(h + 510, uint16_t(keyExpr.size() + 1));
    memcpy(h + 512, keyExpr.data(), keyExpr.size());
    memcpy(h + 512 + keyExpr.size() + 1, forExpr.data(), forExpr.size());
    if (off == 0) {
        // The file's own header keeps its free-node list.
        uint8_t b[4] = {};
        if (f.size() >= 8) f.read(4, b, 4);
        memcpy(h + 4, b, 4);
    }
    f.write(off, h, kHeaderSize);
}

void Tree::writeEmptyRoot(PageFile& f, uint32_t off, int keyLength) {
    // A scratch tree without a file, used only for encode(). Its root is set to this page so that
    // encode() gives the page the root attribute.
    Tree t(nullptr, 0);
    t.kl_ = keyLength;
    t.root_ = off;
    Node n;
    n.off = off;
    n.attr = 3;
    n.kl = keyLength;
    uint8_t page[kPage];
    t.encode(n, page);
    f.write(off, page, kPage);
}

// Called after the nodes are written. The root pointer is written only if it moved, and the file's
// counter comes last.
void Tree::writeState() {
    uint8_t b[4];
    if (root_ != writtenRoot_) {
        putLe32(b, root_);
        file_->write(header_, b, 4);
        writtenRoot_ = root_;
    }
    // The tag's own counter as well as the file's: a process that looks at either sees the
    // change. The tag directory's counter is the file's.
    if (header_ != 0) {
        putBe32(b, version_);
        file_->write(header_ + 8, b, 4);
    }
    file_->bumpCounter();
}

// Changes the links or the root attribute of a node by writing just those bytes. The cached node
// is copied first, because a caller may still hold it. An encoded image in the copy stays usable,
// since encode() takes nothing before byte 12 from it.
void Tree::relink(uint32_t off, std::optional<uint32_t> left, std::optional<uint32_t> right,
                  std::optional<bool> root) {
    NodeP cur = get(off);
    auto n = std::make_shared<Node>(*cur);
    uint8_t b[8];
    if (root) {
        n->attr = uint16_t((n->leaf() ? 2 : 0) | (*root ? 1 : 0));
        putLe16(b, n->attr);
        file_->write(off, b, 2);
    }
    if (left) n->left = *left;
    if (right) n->right = *right;
    if (left || right) {
        putLe32(b, n->left);
        putLe32(b + 4, n->right);
        file_->write(uint64_t(off) + 4, b, 8);
    }
    cache_[off] = std::move(n);
}

// ---------------------------------------------------------------------------------------------
// Tree: nodes

void Tree::checkPage(uint32_t off) const {
    // A child or sibling pointer must be an aligned page outside both headers. One that lies past
    // the end of the file is caught when the page is read.
    if (off == kNone || off % kPage != 0 || off < kHeaderSize || (off >= header_ && off < header_ + kHeaderSize))
        file_->damaged("a node pointer " + hex(off) + " is invalid");
}

// Returns the cached node or decodes it from the file. An entry whose own offset does not match is
// the empty shell that take() leaves, and it is filled again from the page.
Tree::NodeP Tree::get(uint32_t off) {
    auto it = cache_.find(off);
    if (it != cache_.end() && it->second->off == off) return it->second;
    checkPage(off);
    uint8_t page[kPage];
    file_->read(off, page, kPage);
    auto n = std::make_shared<Node>(decode(page, off));
    if (it != cache_.end()) {
        it->second = n;
        return n;
    }
    // A full cache is emptied at once. Callers that hold a node keep it alive through their shared
    // pointer; the position hint refers to the cache and is reset.
    if (cache_.size() >= 16384) {
        cache_.clear();
        hint_ = Pos{};
    }
    cache_.emplace(off, n);
    return n;
}

// Hands out a node for changing, moved out of the cache if nobody else holds it and copied
// otherwise. The change counts only after put(); if the caller gives up, the shell left behind
// makes the next get() read the unchanged page.
Node Tree::take(uint32_t off) {
    auto it = cache_.find(off);
    if (it == cache_.end() || it->second->off != off || it->second.use_count() != 1) return *get(off);
    Node n = std::move(*it->second);
    *it->second = Node{};  // left in place, empty, for put() to fill again
    it->second->off = kNone;
    return n;
}

Node Tree::decode(const uint8_t* p, uint32_t off) const {
    std::string where = "node " + hex(off);
    Node n;
    n.off = off;
    n.kl = kl_;
    n.attr = le16(p);
    int count = le16(p + 2);
    n.left = le32(p + 4);
    n.right = le32(p + 8);
    if (n.attr > 3) file_->damaged(where + " has invalid attributes " + std::to_string(n.attr));
    if (n.leaf()) {
        // A leaf describes its own entry layout in bytes 14 to 23. The values are taken from the
        // page and not computed, so leaves with other widths than layoutFor() would choose can be
        // read too.
        uint32_t rmask = le32(p + 14);
        uint64_t dmask = p[18], tmask = p[19];
        int rb = p[20], db = p[21], tb = p[22], nb = p[23];
        // Bit counts past their masks' widths would shift by 64 or more.
        if (nb < 1 || nb > 8 || rb > 32 || db > 8 || tb > 8 || rb + db + tb > nb * 8 || 24 + size_t(count) * nb > kPage)
            file_->damaged(where + " has an invalid leaf layout");
        n.keys.resize(size_t(count) * kl_);
        n.recs.resize(size_t(count));
        size_t pos = kPage;
        size_t floor = 24 + size_t(count) * nb;
        for (int i = 0; i < count; ++i) {
            uint64_t v = 0;
            for (int b = nb - 1; b >= 0; --b) v = (v << 8) | p[24 + size_t(i) * nb + b];
            uint32_t rec = static_cast<uint32_t>(v & rmask);
            int dup = static_cast<int>((v >> rb) & dmask);
            int trail = static_cast<int>((v >> (rb + db)) & tmask);
            // Shared and trailing bytes together cannot exceed the key, and the first key has no
            // predecessor to share with.
            if (dup + trail > kl_ || (i == 0 && dup > 0)) file_->damaged(where + " has an invalid key entry");
            size_t len = size_t(kl_ - dup - trail);
            // Tested before the subtraction, because POS is unsigned and would wrap around.
            if (pos < floor + len) file_->damaged(where + " has key data overlapping its entries");
            pos -= len;
            char* k = n.keys.data() + size_t(i) * kl_;
            // The previous key is already expanded directly before this one. SMYTH after SMITH
            // takes SM from there, YTH from the page and the rest from the pad.
            if (dup > 0) memcpy(k, k - kl_, size_t(dup));
            memcpy(k + dup, p + pos, len);
            memset(k + dup + len, pad_, size_t(trail));
            n.recs[i] = rec;
        }
        n.freeStored = le16(p + 12);
        // The free space as the entries show it. Reading does not compare it with the recorded
        // value; verify() does.
        n.freeComputed = static_cast<int>(pos - floor);
    } else {
        // Interior entries are not compressed: key, record number and child pointer. With 10-byte
        // keys and 512-byte pages that is 18 bytes each, and 27 of them fit behind the 12-byte
        // head.
        size_t esz = size_t(kl_) + 8;
        if (12 + size_t(count) * esz > kPage) file_->damaged(where + " holds too many keys");
        n.keys.resize(size_t(count) * kl_);
        n.recs.resize(size_t(count));
        n.kids.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            const uint8_t* e = p + 12 + size_t(i) * esz;
            memcpy(n.keys.data() + size_t(i) * kl_, e, size_t(kl_));
            n.recs[i] = be32(e + kl_);
            n.kids[i] = be32(e + kl_ + 4);
        }
    }
    return n;
}

// Writes a node into a page buffer and returns the bytes used, or 0 if it does not fit, in which
// case the buffer is only partly written. The root attribute follows from root_ and not from the
// node, so root_ must be set before the nodes concerned are written.
size_t Tree::encode(const Node& n, uint8_t* p) const {
    memset(p, 0, 24);
    uint16_t attr = uint16_t((n.leaf() ? 2 : 0) | (n.off == root_ ? 1 : 0));
    putLe16(p, attr);
    putLe16(p + 2, uint16_t(n.size()));
    putLe32(p + 4, n.left);
    putLe32(p + 8, n.right);
    if (!n.leaf()) {
        if (n.size() > interiorMax()) return 0;
        memset(p + 12, 0, kPage - 12);
        size_t esz = size_t(kl_) + 8;
        for (int i = 0; i < n.size(); ++i) {
            uint8_t* e = p + 12 + size_t(i) * esz;
            memcpy(e, n.key(i).data(), size_t(kl_));
            putBe32(e + kl_, n.recs[i]);
            putBe32(e + kl_ + 4, n.kids[i]);
        }
        return 12 + size_t(n.size()) * esz;
    }
    const int count = n.size();
    if (n.imgOk && n.metaOk(pad_) && n.img.size() == kPage && le16(n.img.data() + 2) == count) {
        // The first 12 bytes were set above from the node, so links or attributes that changed
        // since the image was made do no harm; only entries and keys come from the image.
        memcpy(p + 12, n.img.data() + 12, kPage - 12);
#ifdef CDX_CHECK_IMAGE
        {
            Node fresh = n;
            fresh.imgOk = false;
            fresh.trail.clear();
            uint8_t q[kPage];
            if (!encode(fresh, q)) abort();
            Node a = decode(p, n.off), b = decode(q, n.off);
            if (a.keys != b.keys || a.recs != b.recs || a.keys != n.keys || a.recs != n.recs ||
                a.freeStored != a.freeComputed)
                abort();
        }
#endif
        return kPage - le16(p + 12);
    }
    const uint32_t* recs = n.recs.data();
    uint32_t maxRec = 0;
    for (int i = 0; i < count; ++i) maxRec = recs[i] > maxRec ? recs[i] : maxRec;
    Layout l = layoutFor(maxRec, kl_);
    // Shifting a 32-bit value by 32 is undefined, so the full mask is a case of its own.
    putLe32(p + 14, l.rb >= 32 ? 0xFFFFFFFFu : ((1u << l.rb) - 1));
    p[18] = uint8_t((1u << l.db) - 1);
    p[19] = uint8_t((1u << l.tb) - 1);
    p[20] = uint8_t(l.rb);
    p[21] = uint8_t(l.db);
    p[22] = uint8_t(l.tb);
    p[23] = uint8_t(l.nb);
    const size_t floor = 24 + size_t(count) * size_t(l.nb);
    if (floor > kPage) return 0;
    if (!n.metaOk(pad_)) n.computeMeta(pad_);
    const uint8_t* dup = n.dup.data();
    const uint8_t* trail = n.trail.data();
    // Key bytes: the first key ends the page, each next one lies below the previous. The total
    // decides whether the node fits.
    size_t shared = 0;
    for (int i = 0; i < count; ++i) shared += size_t(dup[i]) + trail[i];
    size_t total = size_t(count) * size_t(kl_) - shared;
    if (floor + total > kPage) return 0;
    // The extra 16 bytes take the overrun of the wide copies below; only kPage bytes are copied
    // out.
    uint8_t buf[kPage + 16];
    const size_t base = kPage - total;
    // Entries: 8-byte little-endian stores, each overwritten in part by the next; what runs past
    // the last one is cleared with the free space or covered by the keys.
    const int shift = l.rb + l.db;
    const size_t nb = size_t(l.nb);
    uint8_t* e = buf + 24;
    for (int i = 0; i < count; ++i, e += nb) {
        uint64_t v = uint64_t(recs[i]) | (uint64_t(dup[i]) << l.rb) | (uint64_t(trail[i]) << shift);
        if constexpr (std::endian::native == std::endian::little) {
            memcpy(e, &v, 8);
        } else {
            uint8_t bytes[8];
            for (int b = 0; b < 8; ++b) bytes[b] = uint8_t(v >> (8 * b));
            memcpy(e, bytes, 8);
        }
    }
    memset(buf + floor, 0, base - floor);
    // Copied from the lowest (last) key up, in 16-byte pieces that may run over into the place of
    // the key above before it is written.
    const char* keys = n.keys.data();
    const size_t keysSize = n.keys.size();
    const size_t kl = size_t(kl_);
    size_t pos = base;
    for (int i = count - 1; i >= 0; --i) {
        size_t d = dup[i];
        size_t len = kl - d - trail[i];
        size_t from = size_t(i) * kl + d;
        const char* src = keys + from;
        uint8_t* dst = buf + pos;
        // Reading in whole pieces is allowed only while they stay inside the key array. Three
        // bytes are read as 16, so keys near the end of the array take the exact copy.
        if (from + ((len + 15) & ~size_t(15)) <= keysSize) {
            for (size_t c = 0; c < len; c += 16) memcpy(dst + c, src + c, 16);
        } else {
            memcpy(dst, src, len);
        }
        pos += len;
    }
    memcpy(p + 24, buf + 24, kPage - 24);
    putLe16(p + 12, uint16_t(base - floor));
    // Keep the image for the next change of this node.
    n.img.assign(p, p + kPage);
    putLe16(n.img.data() + 2, uint16_t(count));
    n.imgOk = true;
    // The total of stored key bytes, from which insertAt() and eraseAt() find the lower end of the
    // key area when they patch the image.
    n.storedOld = total;
    return kPage - (base - floor);
}

bool Tree::fits(const Node& n) const {
    if (n.leaf()) return leafBytes(n, pad_) != 0;
    return n.size() <= interiorMax();
}

// Writes a node to its page and then to the cache. ENCODED spares a second encoding and must come
// from the same node under the same root_. If a node that does not fit gets here, nothing is
// written.
void Tree::put(Node n, const uint8_t* encoded) {
    uint8_t page[kPage];
    if (!encoded) {
        if (!encode(n, page)) file_->damaged("a node does not fit its page");
        encoded = page;
    }
    file_->write(n.off, encoded, kPage);
    n.attr = uint16_t((n.leaf() ? 2 : 0) | (n.off == root_ ? 1 : 0));
    uint32_t off = n.off;
    // A cached node that nobody else holds is overwritten in place. If a caller still has the old
    // one, the cache gets a new object and the caller goes on seeing the old contents.
    auto it = cache_.find(off);
    if (it == cache_.end())
        cache_.emplace(off, std::make_shared<Node>(std::move(n)));
    else if (it->second.use_count() == 1)
        *it->second = std::move(n);
    else
        it->second = std::make_shared<Node>(std::move(n));
}

// ---------------------------------------------------------------------------------------------
// Tree: reading

template <class Pred>
Tree::Pos Tree::find(Pred ge, std::vector<Step>* path) {
    // GE must be false for a first stretch of entries and true from there on. The result is the
    // first entry for which it holds, possibly one past the end of the leaf. PATH collects the
    // node and index taken on each level for commit().
    uint32_t off = root_;
    for (int depth = 0;; ++depth) {
        if (depth > 40) file_->damaged("the tree is too deep (a node pointer loops)");
        NodeP n = get(off);
        int lo = 0, hi = n->size();
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (ge(n->key(mid), n->recs[mid]))
                hi = mid;
            else
                lo = mid + 1;
        }
        if (n->leaf()) {
            if (path) path->push_back({off, lo});
            return {off, lo};
        }
        if (n->size() == 0) file_->damaged("interior node " + hex(off) + " is empty");
        // Interior keys are the last keys of their children. Under F, M and T, a search for G
        // takes the child ending in M; Z lies past them all and goes to the last child, where it
        // would be appended.
        if (lo == n->size()) lo = n->size() - 1;
        if (path) path->push_back({off, lo});
        off = n->kids[lo];
    }
}

// Moving along the leaf level: the sibling must link back and continue the order.
void Tree::checkStep(const Node& from, const Node& to, bool right) const {
    if (!to.leaf()) file_->damaged("a sibling link leads from a leaf to an interior node");
    // Both sides must agree on the link, so a walk cannot drift into a page that was freed or
    // reused.
    if ((right ? to.left : to.right) != from.off)
        file_->damaged("the sibling links of nodes " + hex(from.off) + " and " + hex(to.off) + " do not match");
    const Node& lo = right ? from : to;
    const Node& hi = right ? to : from;
    if (lo.size() > 0 && hi.size() > 0 &&
        cmpEntry(lo.key(lo.size() - 1), lo.recs.back(), hi.key(0), hi.recs.front()) >= 0)
        file_->damaged("keys out of order between nodes " + hex(lo.off) + " and " + hex(hi.off));
}

// Returns the entry at a position. A position past the end of a leaf stands for the first entry of
// the leaves to the right, and empty leaves are passed over. No entry left gives nullopt.
std::optional<Entry> Tree::at(Pos p) {
    // A chain of leaves cannot be longer than the file has pages, so more steps mean that the
    // links form a circle.
    uint64_t limit = file_->knownSize() / kPage + 2;
    NodeP n = get(p.leaf);
    if (!n->leaf()) file_->damaged("a sibling link leads from a leaf to an interior node");
    for (uint64_t steps = 0; steps < limit; ++steps) {
        if (p.idx < n->size()) {
            hint_ = p;
            return Entry{std::string(n->key(p.idx)), n->recs[p.idx]};
        }
        if (n->right == kNone) return std::nullopt;
        NodeP r = get(n->right);
        checkStep(*n, *r, true);
        p = {n->right, 0};
        n = std::move(r);
    }
    file_->damaged("the sibling links run in a circle");
}

// Returns the entry before the position, which need not exist itself. In a leaf reached from the
// right, the huge index set below is cut to the leaf's size and means its end.
std::optional<Entry> Tree::stepBack(Pos p) {
    uint64_t limit = file_->knownSize() / kPage + 2;
    NodeP n = get(p.leaf);
    if (!n->leaf()) file_->damaged("a sibling link leads from a leaf to an interior node");
    for (uint64_t steps = 0; steps < limit; ++steps) {
        int i = std::min(p.idx, n->size()) - 1;
        if (i >= 0) {
            hint_ = {p.leaf, i};
            return Entry{std::string(n->key(i)), n->recs[i]};
        }
        if (n->left == kNone) return std::nullopt;
        NodeP l = get(n->left);
        checkStep(*n, *l, false);
        p = {n->left, 1 << 30};
        n = std::move(l);
    }
    file_->damaged("the sibling links run in a circle");
}

std::optional<Entry> Tree::first() {
    uint32_t off = root_;
    for (int depth = 0;; ++depth) {
        if (depth > 40) file_->damaged("the tree is too deep (a node pointer loops)");
        NodeP n = get(off);
        if (n->leaf()) return at({off, 0});
        if (n->size() == 0) file_->damaged("interior node " + hex(off) + " is empty");
        off = n->kids[0];
    }
}

std::optional<Entry> Tree::last() {
    uint32_t off = root_;
    for (int depth = 0;; ++depth) {
        if (depth > 40) file_->damaged("the tree is too deep (a node pointer loops)");
        NodeP n = get(off);
        if (n->leaf()) return stepBack({off, n->size()});
        if (n->size() == 0) file_->damaged("interior node " + hex(off) + " is empty");
        off = n->kids[n->size() - 1];
    }
}

// A key of full length is searched together with the record number. A shorter one is a prefix and
// REC is ignored: SM finds the first entry that starts with SM, or else the next greater one.
std::optional<Entry> Tree::lowerBound(std::string_view key, uint32_t rec) {
    if (key.size() >= size_t(kl_)) {
        std::string_view k = key.substr(0, size_t(kl_));
        return at(find([&](std::string_view ek, uint32_t er) { return cmpEntry(ek, er, k, rec) >= 0; }, nullptr));
    }
    return at(find([&](std::string_view ek, uint32_t) { return cmpPrefix(ek, key) >= 0; }, nullptr));
}

// The first entry past all those that start with KEY, since only that many bytes are compared. An
// empty key matches every entry and gives nullopt.
std::optional<Entry> Tree::upperBound(std::string_view key) {
    if (key.size() > size_t(kl_)) key = key.substr(0, size_t(kl_));
    return at(find(
        [&](std::string_view ek, uint32_t) { return memcmp(ek.data(), key.data(), key.size()) > 0; }, nullptr));
}

// Finds an entry, or the place where it would stand if it has been removed meanwhile. The position
// returned last is tried first, which spares the descent when a caller steps along the index.
Tree::Pos Tree::locate(const Entry& e, bool& exact) {
    if (hint_.leaf != kNone) {
        auto it = cache_.find(hint_.leaf);
        if (it != cache_.end() && hint_.idx < it->second->size() && it->second->recs[hint_.idx] == e.rec &&
            it->second->key(hint_.idx) == e.key) {
            exact = true;
            return hint_;
        }
    }
    std::string k = e.key;
    // Entry keys given without their padding are filled up to the full length, because the
    // comparison is byte by byte.
    k.resize(size_t(kl_), pad_);
    Pos p = find([&](std::string_view ek, uint32_t er) { return cmpEntry(ek, er, k, e.rec) >= 0; }, nullptr);
    NodeP n = get(p.leaf);
    exact = p.idx < n->size() && n->recs[p.idx] == e.rec && n->key(p.idx) == k;
    return p;
}

std::optional<Entry> Tree::next(const Entry& e) {
    bool exact = false;
    Pos p = locate(e, exact);
    // Only an entry that was found is stepped over. If it is gone, the position already names its
    // successor.
    if (exact) ++p.idx;
    return at(p);
}

std::optional<Entry> Tree::prev(const Entry& e) {
    bool exact = false;
    Pos p = locate(e, exact);
    return stepBack(p);
}

size_t Tree::count() {
    // Counted once by a full walk; after that insert() and remove() adjust the number until
    // dropCache() forgets it.
    if (count_) return *count_;
    size_t total = 0;
    forEach([&](std::string_view, uint32_t) {
        ++total;
        return true;
    });
    count_ = total;
    return total;
}

// Passes the entries to FN in order until it returns false. The key view refers to the node's
// memory and is valid only during the call.
void Tree::forEach(const std::function<bool(std::string_view, uint32_t)>& fn) {
    uint32_t off = root_;
    for (int depth = 0;; ++depth) {
        if (depth > 40) file_->damaged("the tree is too deep (a node pointer loops)");
        NodeP n = get(off);
        if (n->leaf()) break;
        if (n->size() == 0) file_->damaged("interior node " + hex(off) + " is empty");
        off = n->kids[0];
    }
    uint64_t limit = file_->knownSize() / kPage + 2;
    NodeP n = get(off);
    for (uint64_t steps = 0;; ++steps) {
        if (steps > limit) file_->damaged("the sibling links run in a circle");
        for (int i = 0; i < n->size(); ++i)
            if (!fn(n->key(i), n->recs[i])) return;
        if (n->right == kNone) return;
        NodeP r = get(n->right);
        checkStep(*n, *r, true);
        n = std::move(r);
    }
}

// ---------------------------------------------------------------------------------------------
// Tree: writing

void Tree::insert(std::string_view key, uint32_t rec) {
    file_->requireWritable();
    if (key.size() != size_t(kl_)) throw Error(err::InvalidArgument, "Index key of the wrong length");
    std::vector<Step>& path = path_;
    path.clear();
    Pos p = find([&](std::string_view ek, uint32_t er) { return cmpEntry(ek, er, key, rec) >= 0; }, &path);
    Node leaf = take(p.leaf);
    // The same key and record is there already: nothing is written and the counters stay. The same
    // key with another record is a new entry.
    if (p.idx < leaf.size() && leaf.recs[p.idx] == rec && leaf.key(p.idx) == key) return;
    leaf.insertAt(p.idx, key, rec, 0);
    // The new entry is the last of the last leaf. split() then keeps the left leaf full, so that
    // keys arriving in order do not leave half-empty leaves behind.
    bool appending = p.idx == leaf.size() - 1 && leaf.right == kNone;
    hint_ = Pos{};
    try {
        commit(path, int(path.size()) - 1, leaf, appending);
    } catch (...) {
        // Some nodes may be changed in the cache or in the file and others not, so none of the
        // cached ones can be relied on.
        dropCache();
        throw;
    }
    if (count_) ++*count_;
    ++version_;
    writeState();
}

// Returns false, with nothing written, for a key of the wrong length or an entry that is not
// there.
bool Tree::remove(std::string_view key, uint32_t rec) {
    file_->requireWritable();
    if (key.size() != size_t(kl_)) return false;
    std::vector<Step>& path = path_;
    path.clear();
    Pos p = find([&](std::string_view ek, uint32_t er) { return cmpEntry(ek, er, key, rec) >= 0; }, &path);
    Node leaf = take(p.leaf);
    if (p.idx >= leaf.size() || leaf.recs[p.idx] != rec || leaf.key(p.idx) != key) return false;
    leaf.eraseAt(p.idx);
    hint_ = Pos{};
    try {
        commit(path, int(path.size()) - 1, leaf, false);
    } catch (...) {
        dropCache();
        throw;
    }
    if (count_ && *count_ > 0) --*count_;
    ++version_;
    writeState();
    return true;
}

// Finishes a changed node on level LVL of the path, with the root at 0. It is dropped when empty,
// split when too large, merged when sparse and otherwise written, and each case goes on to the
// parent if that must change.
void Tree::commit(std::vector<Step>& path, int lvl, Node& n, bool appending) {
    if (lvl > 0 && n.size() == 0) {
        dropNode(path, lvl, n);
        return;
    }
    uint8_t page[kPage];
    size_t used = encode(n, page);
    if (!used) {
        split(path, lvl, n, appending);
        return;
    }
    if (lvl == 0) {
        // An interior root with one child is a needless level. A leaf root stays, even when empty.
        if (!n.leaf() && n.size() <= 1)
            collapseRoot(n);
        else
            put(std::move(n), page);
        return;
    }
    // With 512-byte pages a leaf counts as sparse below 24 + 122 = 146 used bytes, an interior
    // node below a third of its capacity. When appending, a small last node is normal and is not
    // merged back.
    bool under = n.leaf() ? used < 24 + (kPage - 24) / 4 : n.size() < interiorMax() / 3;
    if (!appending && under && tryMerge(path, lvl, n)) return;
    uint32_t off = n.off;
    char lastKey[kMaxKeyLength];
    // The node is moved into the cache by put(), so its last key is copied out before.
    memcpy(lastKey, n.key(n.size() - 1).data(), size_t(kl_));
    uint32_t lastRec = n.recs.back();
    put(std::move(n), page);
    fixParent(path, lvl, off, std::string_view(lastKey, size_t(kl_)), lastRec);
}

void Tree::fixParent(std::vector<Step>& path, int lvl, uint32_t off, std::string_view lastKey, uint32_t lastRec) {
    const Step& ps = path[size_t(lvl) - 1];
    NodeP cur = get(ps.off);
    if (ps.idx >= cur->size() || cur->kids[ps.idx] != off)
        file_->damaged("interior node " + hex(ps.off) + " does not point to its child");
    // The parent already has this last key, so nothing above changes and the way up ends here.
    if (cur->recs[ps.idx] == lastRec && cur->key(ps.idx) == lastKey) return;
    // Released so that take() finds no other holder and can move the node instead of copying it.
    cur.reset();
    Node parent = take(ps.off);
    parent.setAt(ps.idx, lastKey, lastRec);
    // Passed as appending, because replacing a key does not change the number of entries and gives
    // no reason to merge.
    commit(path, lvl - 1, parent, true);
}

// Moves the upper part of an overfull node to a new page. The lower part keeps the old page, so
// the left neighbour's link and the parent's child pointer stay right.
void Tree::split(std::vector<Step>& path, int lvl, Node& n, bool appending) {
    int count = n.size();
    int s = 0;
    if (n.leaf()) {
        // Sizes of the two halves for every split point, with the layout of the whole node (the
        // halves can only need fewer bytes per entry).
        std::vector<size_t> c(static_cast<size_t>(count)), f(static_cast<size_t>(count));
        uint32_t maxRec = 0;
        if (!n.metaOk(pad_)) n.computeMeta(pad_);
        for (int i = 0; i < count; ++i) {
            c[i] = size_t(kl_ - n.dup[size_t(i)] - n.trail[size_t(i)]);
            // The size of a key that starts a leaf: it has no predecessor there and stores its
            // shared bytes itself.
            f[i] = size_t(kl_ - n.trail[size_t(i)]);
            maxRec = std::max(maxRec, n.recs[i]);
        }
        size_t nb = size_t(layoutFor(maxRec, kl_).nb);
        std::vector<size_t> P(size_t(count) + 1, 0);
        // P[i] sums the stored sizes of keys 1 to i - 1. For sizes 5, 3 and 4 it holds 0, 0, 3, 7;
        // a cut at 1 gives the right half the full second key plus P[3] - P[2] = 4 bytes.
        for (int i = 1; i < count; ++i) P[i + 1] = P[i] + c[i];
        size_t bestDiff = SIZE_MAX;
        for (int cut = 1; cut < count; ++cut) {
            size_t L = 24 + size_t(cut) * nb + f[0] + (P[cut] - P[1]);
            size_t R = 24 + size_t(count - cut) * nb + f[cut] + (P[count] - P[cut + 1]);
            if (L > kPage || R > kPage) continue;
            size_t diff = L > R ? L - R : R - L;
            // When appending, the last cut that fits wins and the left leaf stays as full as
            // possible. Otherwise the cut with the most even halves is taken.
            if (appending ? cut > s : diff < bestDiff) {
                s = cut;
                bestDiff = diff;
            }
        }
        if (s == 0) file_->damaged("a leaf cannot be split");
    } else {
        // When appending, only the last entry moves to the new interior node.
        s = appending ? count - 1 : count / 2;
    }

    uint32_t oldRight = n.right;
    Node a = n, b;
    b.off = file_->allocPage();
    b.kl = kl_;
    b.attr = n.leaf() ? 2 : 0;
    a.attr = b.attr;
    b.keys.assign(n.keys, size_t(s) * kl_, std::string::npos);
    b.recs.assign(n.recs.begin() + s, n.recs.end());
    a.keys.resize(size_t(s) * kl_);
    a.recs.resize(size_t(s));
    if (!n.leaf()) {
        b.kids.assign(n.kids.begin() + s, n.kids.end());
        a.kids.resize(size_t(s));
    } else if (n.metaOk(pad_)) {
        // The halves keep their counts; the right half's first key no longer shares bytes.
        b.trail.assign(n.trail.begin() + s, n.trail.end());
        b.dup.assign(n.dup.begin() + s, n.dup.end());
        b.dup[0] = 0;
        b.metaPad = pad_;
        a.trail.resize(size_t(s));
        a.dup.resize(size_t(s));
    }
    a.imgOk = b.imgOk = false;
    b.left = a.off;
    b.right = oldRight;
    a.right = b.off;

    if (lvl == 0) {
        Node r;
        r.off = file_->allocPage();
        r.kl = kl_;
        r.attr = 1;
        r.insertAt(0, a.key(a.size() - 1), a.recs.back(), a.off);
        r.insertAt(1, b.key(b.size() - 1), b.recs.back(), b.off);
        // Set before the writes, since put() derives the root attribute from it: the new root gets
        // it and the old root, now the left half, loses it.
        root_ = r.off;
        put(b);
        put(a);
        put(r);
        return;
    }
    // The new node first (nothing points to it yet), then the links to it.
    put(b);
    put(a);
    if (oldRight != kNone) {
        if (get(oldRight)->left != n.off) file_->damaged("sibling links do not match");
        relink(oldRight, b.off, std::nullopt);
    }
    const Step& ps = path[size_t(lvl) - 1];
    Node parent = take(ps.off);
    if (ps.idx >= parent.size() || parent.kids[ps.idx] != n.off)
        file_->damaged("interior node " + hex(ps.off) + " does not point to its child");
    // The parent's old entry gets the left half's last key, and the right half goes in directly
    // after it with the key that closes the old range.
    parent.setAt(ps.idx, a.key(a.size() - 1), a.recs.back());
    parent.insertAt(ps.idx + 1, b.key(b.size() - 1), b.recs.back(), b.off);
    // Splitting at the end of the parent carries the append upward, so interior nodes stay full as
    // well.
    bool app = appending && ps.idx + 1 == parent.size() - 1;
    commit(path, lvl - 1, parent, app);
}

// Joins the node with its right neighbour under the same parent, or with the left one if it is the
// last child. Returns false, with nothing written, if there is no neighbour or the result would
// not fit; commit() then writes the node itself.
bool Tree::tryMerge(std::vector<Step>& path, int lvl, Node& n) {
    const Step& ps = path[size_t(lvl) - 1];
    Node parent = take(ps.off);
    int i = ps.idx;
    if (i >= parent.size() || parent.kids[i] != n.off)
        file_->damaged("interior node " + hex(ps.off) + " does not point to its child");
    Node l, r;
    int li;
    if (i + 1 < parent.size()) {
        // A copy, because the caller still needs the node if the merge does not come about.
        l = n;
        r = take(parent.kids[i + 1]);
        li = i;
    } else if (i > 0) {
        l = take(parent.kids[i - 1]);
        r = n;
        li = i - 1;
    } else {
        return false;
    }
    if (l.right != r.off || r.left != l.off || l.leaf() != r.leaf()) file_->damaged("sibling links do not match");
    Node m = l;
    m.imgOk = false;
    m.keys += r.keys;
    m.recs.insert(m.recs.end(), r.recs.begin(), r.recs.end());
    if (!m.leaf()) m.kids.insert(m.kids.end(), r.kids.begin(), r.kids.end());
    m.right = r.right;
    if (!fits(m)) return false;
    // The node behind the removed one must point back to the survivor before the removed page is
    // freed.
    if (r.right != kNone) relink(r.right, m.off, std::nullopt);
    put(m);
    cache_.erase(r.off);
    hint_ = Pos{};
    file_->freePage(r.off);
    // The left entry takes over the last key of the joined node, then the right entry goes. Its
    // child pointer already names the surviving page.
    parent.setAt(li, m.key(m.size() - 1), m.recs.back());
    parent.eraseAt(li + 1);
    path[size_t(lvl) - 1].idx = li;
    commit(path, lvl - 1, parent, false);
    return true;
}

// Takes an empty node out of the tree: its neighbours are linked to each other, its entry leaves
// the parent and its page is freed. A parent left empty by this is dropped in the same way by
// commit().
void Tree::dropNode(std::vector<Step>& path, int lvl, Node& n) {
    if (n.left != kNone) relink(n.left, std::nullopt, n.right);
    if (n.right != kNone) relink(n.right, n.left, std::nullopt);
    const Step& ps = path[size_t(lvl) - 1];
    Node parent = take(ps.off);
    if (ps.idx >= parent.size() || parent.kids[ps.idx] != n.off)
        file_->damaged("interior node " + hex(ps.off) + " does not point to its child");
    parent.eraseAt(ps.idx);
    cache_.erase(n.off);
    hint_ = Pos{};
    file_->freePage(n.off);
    commit(path, lvl - 1, parent, false);
}

// Makes the only child the root and repeats this while the new root is again an interior node with
// a single child. Each old root page is freed.
void Tree::collapseRoot(Node& n) {
    for (;;) {
        if (n.size() == 0) {
            // No children are left: the root page becomes an empty leaf, so the tree keeps a valid
            // root.
            n.attr = 2;
            n.keys.clear();
            n.recs.clear();
            n.kids.clear();
            n.left = n.right = kNone;
            put(n);
            return;
        }
        uint32_t child = n.kids[0];
        uint32_t old = n.off;
        root_ = child;
        relink(child, kNone, kNone, true);
        cache_.erase(old);
        hint_ = Pos{};
        file_->freePage(old);
        NodeP c = get(child);
        if (c->leaf() || c->size() > 1) return;
        n = *c;
    }
}

// Writes a new tree from the bottom up. ENTRIES must be sorted by key and record, which is not
// checked here. The pages of an earlier tree are not freed; freeNodes() does that. No entries give
// a single empty leaf.
void Tree::build(const std::vector<Entry>& entries) {
    file_->requireWritable();
    dropCache();
    root_ = kNone;  // no node written below is the root until the top is known
    // Leaves, filled in order.
    std::vector<Node> level;
    Node cur;
    cur.kl = kl_;
    cur.attr = 2;
    LeafMeter meter{kl_, pad_, 0, 0, 0, {}, 0, 0};
    for (const Entry& e : entries) {
        if (e.key.size() != size_t(kl_)) throw Error(err::InvalidArgument, "Index key of the wrong length");
        // A leaf is closed when the next key would overflow it. The first key of a leaf is taken
        // without this test.
        if (meter.count > 0 && meter.with(e.key, e.rec, nullptr) > kPage) {
            level.push_back(std::move(cur));
            cur = Node{};
            cur.kl = kl_;
            cur.attr = 2;
            meter = LeafMeter{kl_, pad_, 0, 0, 0, {}, 0, 0};
        }
        meter.add(e.key, e.rec);
        cur.keys += e.key;
        cur.recs.push_back(e.rec);
    }
    level.push_back(std::move(cur));
    buildLevel(level, true);
    while (level.size() > 1) {
        std::vector<Node> up;
        int per = interiorMax();
        for (size_t i = 0; i < level.size(); i += size_t(per)) {
            Node in;
            in.kl = kl_;
            in.attr = 0;
            for (size_t j = i; j < std::min(level.size(), i + size_t(per)); ++j) {
                const Node& c = level[j];
                in.insertAt(in.size(), c.key(c.size() - 1), c.recs.back(), c.off);
            }
            up.push_back(std::move(in));
        }
        // Avoid a last interior node with a single child when it can borrow from its neighbour.
        if (up.size() > 1 && up.back().size() == 1 && up[up.size() - 2].size() > 2) {
            Node& a = up[up.size() - 2];
            Node& b = up.back();
            int k = a.size() - 1;
            // With room for 27 children per node, 28 children would give nodes of 27 and 1; after
            // borrowing they hold 26 and 2.
            b.insertAt(0, a.key(k), a.recs[k], a.kids[k]);
            a.eraseAt(k);
        }
        buildLevel(up, false);
        level = std::move(up);
    }
    root_ = level[0].off;
    // Write the root again with its root attribute.
    put(level[0]);
    count_ = entries.size();
    ++version_;
    writeState();
}

void Tree::buildLevel(std::vector<Node>& level, bool leaves) {
    // All pages of the level are allocated before any is written, because each node stores the
    // offsets of both its neighbours.
    for (Node& n : level) n.off = file_->allocPage();
    for (size_t i = 0; i < level.size(); ++i) {
        level[i].left = i == 0 ? kNone : level[i - 1].off;
        level[i].right = i + 1 == level.size() ? kNone : level[i + 1].off;
    }
    // Write contiguous runs at once.
    std::vector<uint8_t> buf;
    size_t i = 0;
    while (i < level.size()) {
        size_t j = i;
        buf.clear();
        do {
            buf.resize(buf.size() + kPage);
            encode(level[j], buf.data() + buf.size() - kPage);
            // Pages at 1024, 1536 and 4096 give two writes with 512-byte pages: one for the first
            // two, one for the third.
            ++j;
        } while (j < level.size() && level[j].off == level[j - 1].off + kPage);
        file_->write(level[i].off, buf.data(), buf.size());
        i = j;
    }
    (void)leaves;
}

// Collects the pages of the tree first and frees them afterwards, since freePage() overwrites the
// child pointers still needed for the walk. Damage found on the way throws before any page is
// freed. root_ is left as it is, so the tree must be built again before use.
void Tree::freeNodes() {
    std::vector<uint32_t> pages;
    std::set<uint32_t> seen;
    std::vector<uint32_t> todo{root_};
    while (!todo.empty()) {
        uint32_t off = todo.back();
        todo.pop_back();
        if (!seen.insert(off).second) file_->damaged("a node is reached twice");
        NodeP n = get(off);
        pages.push_back(off);
        if (!n->leaf())
            for (uint32_t k : n->kids) todo.push_back(k);
    }
    for (uint32_t p : pages) file_->freePage(p);
    dropCache();
}

// ---------------------------------------------------------------------------------------------
// Tree: verification

void Tree::verify(std::vector<std::string>& problems, std::vector<uint32_t>& pages) {
    // Checks the tree level by level from the root. Most findings are added to PROBLEMS and the
    // check goes on; PAGES receives the offsets of the nodes reached, also when the check stops
    // early.
    size_t before = problems.size();
    auto fail = [&](const std::string& s) { problems.push_back(s); };
    // The check must see what is in the file, not nodes kept in memory.
    dropCache();
    struct Item {
        uint32_t off;
        // Tells whether a parent's key is known for this node; the root has none.
        bool hasHigh;
        std::string highKey;
        uint32_t highRec;
    };
    std::vector<Item> level{{root_, false, {}, 0}};
    std::set<uint32_t> seen;
    std::string prevKey;
    uint32_t prevRec = 0;
    bool havePrev = false;
    try {
        for (int depth = 0; !level.empty(); ++depth) {
            if (depth > 40) {
                fail("the tree is too deep");
                return;
            }
            std::vector<Item> below;
            bool levelLeaf = false;
            for (size_t j = 0; j < level.size(); ++j) {
                const Item& it = level[j];
                // A node reached twice ends the check, as walking on could repeat whole subtrees.
                if (!seen.insert(it.off).second) {
                    fail("node " + hex(it.off) + " is reached twice");
                    return;
                }
                pages.push_back(it.off);
                NodeP n = get(it.off);
                std::string where = "node " + hex(it.off);
                if (j == 0) levelLeaf = n->leaf();
                if (n->leaf() != levelLeaf) fail(where + ": leaves and interior nodes are mixed on one level");
                bool isRoot = it.off == root_;
                if (((n->attr & 1) != 0) != isRoot)
                    fail(where + (isRoot ? ": the root lacks the root attribute" : ": has the root attribute"));
                // The nodes of a level were gathered in key order, so the neighbours in that list
                // are what the sibling links must name.
                uint32_t wantLeft = j == 0 ? kNone : level[j - 1].off;
                uint32_t wantRight = j + 1 == level.size() ? kNone : level[j + 1].off;
                if (n->left != wantLeft) fail(where + ": left sibling link is " + hex(n->left) + ", expected " + hex(wantLeft));
                if (n->right != wantRight)
                    fail(where + ": right sibling link is " + hex(n->right) + ", expected " + hex(wantRight));
                if (!isRoot && n->size() == 0) fail(where + ": an empty node below the root");
                if (!n->leaf() && n->size() == 0 && isRoot) fail(where + ": an empty interior root");
                if (n->leaf()) {
                    if (n->freeStored != n->freeComputed)
                        fail(where + ": free space is recorded as " + std::to_string(n->freeStored) + " but is " +
                             std::to_string(n->freeComputed));
                } else if (n->size() > interiorMax()) {
                    fail(where + ": holds more keys than fit");
                }
                if (it.hasHigh && n->size() > 0) {
                    int last = n->size() - 1;
                    // Searching depends on this: a parent's key that is too low or too high would
                    // send find() to the wrong child.
                    if (n->key(last) != it.highKey || n->recs[last] != it.highRec)
                        fail(where + ": its parent's key does not match its last key");
                }
                for (int i = 0; i < n->size(); ++i) {
                    if (i > 0 && cmpEntry(n->key(i - 1), n->recs[i - 1], n->key(i), n->recs[i]) >= 0)
                        fail(where + ": keys out of order at entry " + std::to_string(i));
                    if (n->leaf()) {
                        // Continues the order check over leaf boundaries, where the comparison
                        // inside a node does not reach.
                        if (havePrev && cmpEntry(prevKey, prevRec, n->key(i), n->recs[i]) >= 0)
                            fail(where + ": keys out of order across leaves");
                        prevKey.assign(n->key(i));
                        prevRec = n->recs[i];
                        havePrev = true;
                    } else {
                        below.push_back({n->kids[i], true, std::string(n->key(i)), n->recs[i]});
                    }
                }
                // Counts only this tree's findings, because PROBLEMS may already hold others.
                if (problems.size() - before > 20) {
                    fail("(further problems of this tag not listed)");
                    return;
                }
            }
            level = std::move(below);
        }
    } catch (const Error& e) {
        // A page that cannot be read or decoded throws; it becomes one more finding and ends the
        // check of this tree.
        fail(e.what());
    }
    dropCache();
}

}  // namespace xb::cdx
