// Memo files: reading and writing .fpt memos, reading (and appending) .dbt memos.
#include "memo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "error.h"
#include "fileio.h"

namespace xb::detail {

namespace {

// Each byte is widened to uint32_t before it is shifted, so a first byte of 0x80 or more cannot
// run into the sign of an int. The bytes 00 00 02 00 give 512.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Writes four bytes without a length check: the caller provides the room. 512 becomes 00 00 02 00.
void putBe32(char* p, uint32_t v) {
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}
void putLe32(char* p, uint32_t v) {
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
    p[2] = static_cast<char>(v >> 16);
    p[3] = static_cast<char>(v >> 24);
}


constexpr uint32_t kFptHeader = 512;
// The same limit bounds write(). It stays far enough below 2^32 that a length plus the 8 header
// bytes still fits the 32-bit length of a block.
constexpr uint64_t kMaxMemo = 0x7FFFFFF0;  // a memo larger than this is taken as damage

}  // namespace

// closeFile() rather than a plain close: it first forgets lock requests still queued for this
// descriptor, whose number may be reused at once. With fd_ still -1 (open() failed) it does
// nothing.
MemoFile::~MemoFile() {
    detail::closeFile(fd_);
}

// The object owns the descriptor from the start, so a throw in the header checks below closes the
// file through the destructor.
std::unique_ptr<MemoFile> MemoFile::open(const std::filesystem::path& file, Format format, bool writable) {
    std::unique_ptr<MemoFile> m(new MemoFile());
    m->path_ = file;
    m->format_ = format;
    m->fd_ = ::open(file.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // When only writing is refused, the file is opened for reading and the flag is lowered with
    // it, so write() and repairHeader() answer with ReadOnly instead of failing in pwrite. A
    // missing file is not tried again.
    if (m->fd_ < 0 && writable && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        m->fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        writable = false;
    }
    if (m->fd_ < 0)
        throw Error(err::MemoInvalid, "Memo file is missing or invalid: " + file.filename().string() + " (" +
                                          std::strerror(errno) + ")");
    m->writable_ = writable;
    unsigned char h[32] = {};
    size_t got = preadSome(m->fd_, h, sizeof h, 0, "memo file");
    if (format == Format::Fpt) {
        // Eight bytes reach the block size at 6 and 7; the file must also hold the full 512-byte
        // header, because memo blocks start after it.
        if (got < 8 || m->fileSize() < kFptHeader)
            throw Error(err::MemoInvalid, "Memo file is missing or invalid: " + file.filename().string() +
                                              " (header too short)");
        uint32_t bs = (uint32_t(h[6]) << 8) | h[7];
        // Block size 0 would put all pointers at offset 0 and make endBlock() divide by zero.
        if (bs == 0)
            throw Error(err::MemoInvalid, "Memo file is missing or invalid: " + file.filename().string() +
                                              " (block size 0)");
        m->blockSize_ = bs;
    } else {
        if (got < 22 || m->fileSize() < 512)
            throw Error(err::MemoInvalid, "Memo file is missing or invalid: " + file.filename().string() +
                                              " (header too short)");
        uint32_t bs = uint32_t(h[20]) | (uint32_t(h[21]) << 8);
        // The size at 20 counts only for a Dbt4 file whose byte 16 is not 0x03, and only from 32
        // up; otherwise blocks are 512 bytes. The bytes 00 04 at 20 give 1024.
        if (format == Format::Dbt4 && h[16] != 0x03 && bs >= 32) m->blockSize_ = bs;
        else m->blockSize_ = 512;
    }
    return m;
}

void MemoFile::createFpt(const std::filesystem::path& file, uint32_t blockSize) {
    // O_EXCL makes the call fail on an existing file, so memos already there are never wiped. The
    // block size must be 1 to 65535: it divides below and is stored in two bytes.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw Error(err::FileInUse, "Cannot create memo file " + file.string() + ": " + std::strerror(errno));
    std::string h(kFptHeader, '\0');
    // The header's room in whole blocks, rounded up: 64-byte blocks give (512 + 63) / 64 = 8,
    // blocks of 1000 bytes give 1, which starts at byte 1000.
    uint32_t first = (kFptHeader + blockSize - 1) / blockSize;
    putBe32(&h[0], first);
    h[6] = static_cast<char>(blockSize >> 8);
    h[7] = static_cast<char>(blockSize);
    bool ok = ::pwrite(fd, h.data(), h.size(), 0) == static_cast<ssize_t>(h.size());
    ::close(fd);
    if (!ok) throw Error(err::WriteFailure, "Cannot write memo file " + file.string());
}

// Asked from the system at each call and not kept, since other programs may lengthen the file
// between two calls.
uint64_t MemoFile::fileSize() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw Error(err::IoFailure, "Cannot read memo file " + path_.string());
    return static_cast<uint64_t>(st.st_size);
}

// Does a full read and turns its Error into text, so it finds just what read() would refuse and
// costs as much as reading the memo.
std::string MemoFile::validate(uint32_t pointer) const {
    try {
        bool binary;
        read(pointer, binary);
        return {};
    } catch (const Error& e) {
        return e.what();
    }
}

// The returned view points into window_: it holds only until the next bytesAt() or
// dropReadAhead().
std::string_view MemoFile::bytesAt(uint64_t off, size_t len) const {
    // A request must lie wholly inside the window. One that holds bytes 1000 to 5095 does not
    // serve 8 bytes at 5090, so the window is refilled from 5090. After dropReadAhead() the window
    // is empty but its old limits remain, so a scan is still recognized as one.
    if (off < windowOff_ || off + len > windowOff_ + window_.size()) {
        // A read just past the last one (a scan) takes a large window; any other a small one.
        bool onward = off >= windowOff_ && off < windowEnd_ + kWindow;
        // A request longer than the chosen window enlarges it. After a window that ended at
        // 100000, an offset not before that window's start and below 362144 counts as onward and
        // takes 256 KB.
        window_.resize(std::max(onward ? kWindow : kSmallWindow, len));
        // Cut to what was really read: a caller sees the end of the file as a view shorter than it
        // asked for.
        window_.resize(preadSome(fd_, window_.data(), window_.size(), off, "memo file"));
        windowOff_ = off;
        windowEnd_ = off + window_.size();
    }
    // After a refill this is 0, and otherwise the test above keeps it within the window, so
    // substr() cannot throw even when nothing was read.
    size_t at = static_cast<size_t>(off - windowOff_);
    return std::string_view(window_).substr(at, std::min(len, window_.size() - at));
}

std::string MemoFile::read(uint32_t pointer, bool& binary) const {
    std::string out;
    readInto(pointer, binary, out);
    return out;
}

void MemoFile::readInto(uint32_t pointer, bool& binary, std::string& out) const {
    binary = false;
    const std::string name = path_.filename().string();
    auto bad = [&](const std::string& why) {
        return Error(err::MemoInvalid, "Memo file is invalid: " + name + ", block " + std::to_string(pointer) +
                                           ": " + why);
    };
    // Multiplied in 64 bits, since a large pointer times the block size passes 32 bits. With
    // 64-byte blocks, pointer 7 leads to byte 448 inside the header and is refused; pointer 8
    // leads to 512.
    uint64_t off = uint64_t(pointer) * blockSize_;
    uint64_t headerEnd = format_ == Format::Fpt ? kFptHeader : 512;
    if (pointer == 0 || off < headerEnd) throw bad("points into the file header");

    if (format_ == Format::Fpt) {
        // The file's end shows as a short read of the window: no size is asked per memo.
        std::string_view h = bytesAt(off, 8);
        if (h.empty()) throw bad("points past the end of the file");
        if (h.size() < 8) throw bad("block header past the end of the file");
        const auto* u = reinterpret_cast<const unsigned char*>(h.data());
        // Both words are taken before the next bytesAt(), which may refill the window and leave h
        // pointing at old storage.
        uint32_t type = be32(u);
        uint32_t len = be32(u + 4);
        if (type > 2) throw bad("unknown block type " + std::to_string(type));
        auto pastEnd = [&] { return bad("memo of " + std::to_string(len) + " bytes runs past the end of the file"); };
        if (len > kMaxMemo) throw pastEnd();
        // Up to 262136 bytes of data fit the large window together with their 8-byte header; a
        // longer memo is read directly into OUT and leaves the window as it is.
        if (8 + size_t(len) <= kWindow) {
            std::string_view all = bytesAt(off, 8 + size_t(len));
            if (all.size() < 8 + size_t(len)) throw pastEnd();
            out.assign(all.data() + 8, len);
        } else {
            // A large memo: the file must hold it before room is made for it.
            if (off + 8 + len > fileSize()) throw pastEnd();
            out.resize(len);
            if (preadSome(fd_, out.data(), len, off + 8, "memo file") < len) throw pastEnd();
        }
        // Types 0 and 2 both count as binary; only type 1 goes on to be decoded as text.
        binary = type != 1;
        return;
    }
    uint64_t size = fileSize();
    if (off >= size) throw bad("points past the end of the file");

    unsigned char h[8] = {};
    size_t got = preadSome(fd_, h, 8, off, "memo file");
    // The block's own bytes decide here, not format_, so a Dbt4 block without this mark falls
    // through to the search for 0x1A.
    if (got == 8 && h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
        uint32_t len = le32(h + 4);
        // The stored length includes the 8 header bytes: 13 means 5 bytes of memo. A length under
        // 8 would wrap around in the subtraction below.
        if (len < 8 || len > kMaxMemo || off + len > size) throw bad("memo length runs past the end of the file");
        out.resize(len - 8);
        if (preadSome(fd_, out.data(), out.size(), off + 8, "memo file") < out.size()) throw bad("short read");
        return;
    }
    // Text up to the first end mark (0x1A), or to the end of the file.
    std::string& data = out;
    data.clear();
    // The chunk size is independent of the block size, since a text runs on through following
    // blocks. For a text of 700 bytes the first chunk is taken whole and the mark is found at
    // position 188 of the second.
    std::string chunk(512, '\0');
    uint64_t at = off;
    while (at < size) {
        size_t n = preadSome(fd_, chunk.data(), chunk.size(), at, "memo file");
        // The file may have become shorter since its size was taken; without this the loop would
        // never advance.
        if (n == 0) break;
        const char* end = static_cast<const char*>(std::memchr(chunk.data(), 0x1A, n));
        if (end) {
            data.append(chunk.data(), static_cast<size_t>(end - chunk.data()));
            return;
        }
        data.append(chunk.data(), n);
        // Bounds the memory taken when a damaged file has no end mark for a long stretch.
        if (data.size() > kMaxMemo) throw bad("memo without end mark");
        at += n;
    }
}

// A writer must hold the memo lock from this call until its blocks are written, or two writers
// could be given the same block.
uint32_t MemoFile::endBlock() const {
    unsigned char h[4] = {};
    preadSome(fd_, h, 4, 0, "memo file");
    uint64_t next = format_ == Format::Fpt ? be32(h) : le32(h);
    uint64_t size = fileSize();
    // Rounded up, so a partly filled last block is not shared. With 64-byte blocks and a file of
    // 1000 bytes this is 16, and the result is 16 whether the header says 12 or 20.
    uint64_t bySize = (size + blockSize_ - 1) / blockSize_;
    uint64_t first = ((format_ == Format::Fpt ? kFptHeader : 512) + blockSize_ - 1) / blockSize_;
    // A next-free pointer past the file's end points at blocks that do not exist: the file's end
    // is the next free block then.
    uint64_t b = std::max({next <= bySize ? next : bySize, bySize, first});
    // The same ceiling is checked in write() for the end of the new run, so a block number always
    // fits the 32-bit header field.
    if (b > 0xFFFFFFF0ULL) throw Error(err::WriteFailure, "Memo file " + path_.filename().string() + " is full");
    return static_cast<uint32_t>(b);
}

std::string MemoFile::checkHeader() const {
    unsigned char h[4] = {};
    preadSome(fd_, h, 4, 0, "memo file");
    uint64_t next = format_ == Format::Fpt ? be32(h) : le32(h);
    uint64_t bySize = (fileSize() + blockSize_ - 1) / blockSize_;
    // .dbt writers keep the pointer loosely (some leave it 0 or a block ahead): only .fpt files
    // are held to it.
    if (format_ != Format::Fpt) return {};
    // Equal is right: the next free block then begins exactly where the file's last block ends.
    if (next > bySize)
        return "The memo file's next free block " + std::to_string(next) + " lies past its end (block " +
               std::to_string(bySize) + ")";
    return {};
}

bool MemoFile::repairHeader() {
    // Looked at before anything else, so a sound header costs no lock, and a read-only file is
    // refused only when there is something to repair.
    if (checkHeader().empty()) return false;
    if (!writable_) throw Error(err::ReadOnly, "Cannot update the memo file: it is read-only");
    detail::waitLockRange(fd_, F_WRLCK, 0, 1, "the memo file " + path_.filename().string());
    // Declared after the wait, so a wait that throws releases nothing; from here on the byte is
    // released on every way out, exceptions included.
    struct Unlock {
        int fd;
        ~Unlock() { detail::unlockRange(fd, 0, 1); }
    } unlock{fd_};
    uint64_t first = ((format_ == Format::Fpt ? kFptHeader : 512) + blockSize_ - 1) / blockSize_;
    // Measured again under the lock, since another writer may have added blocks after
    // checkHeader() looked.
    uint32_t end = static_cast<uint32_t>(std::max((fileSize() + blockSize_ - 1) / blockSize_, first));
    char h[4];
    if (format_ == Format::Fpt) putBe32(h, end);
    else putLe32(h, end);
    writeAll(std::string(h, 4), 0);
    return true;
}

// pwrite may take fewer bytes than asked or be interrupted, so it goes on from what is done. On an
// error the bytes already written stay; write() cuts them off itself.
void MemoFile::writeAll(const std::string& data, uint64_t offset) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t w = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (w < 0) {
            if (errno == EINTR) continue;
            throw Error(err::WriteFailure, "Error writing memo file " + path_.filename().string() + ": " +
                                               std::strerror(errno));
        }
        done += static_cast<size_t>(w);
    }
}

uint32_t MemoFile::write(uint32_t oldPointer, std::string_view bytes, bool binary) {
    if (!writable_) throw Error(err::ReadOnly, "Cannot update the memo file: it is read-only");
    dropReadAhead();
    if (bytes.empty()) return 0;
    if (bytes.size() > kMaxMemo) throw Error(err::InvalidArgument, "Memo is too large");
    std::string block;
    if (format_ == Format::Fpt) {
        block.assign(8, '\0');
        uint32_t type = binary ? 0 : 1;
        // A new memo always goes to new blocks: the old ones stay as the committed record has
        // them until the record points elsewhere. An object block stays one.
        if (binary && oldPointer != 0) {
            uint64_t off = uint64_t(oldPointer) * blockSize_;
            // Only the type word of the old block is looked at. A pointer into the header or past
            // the end of the file leaves the type at 0.
            unsigned char h[4];
            if (off >= kFptHeader && preadSome(fd_, h, 4, off, "memo file") == 4 && be32(h) == 2) type = 2;
        }
        putBe32(&block[0], type);
        putBe32(&block[4], static_cast<uint32_t>(bytes.size()));
        block.append(bytes);
    } else if (format_ == Format::Dbt4) {
        block.assign(8, '\0');
        block[0] = block[1] = static_cast<char>(0xFF);
        block[2] = 0x08;
        // This length counts its own 8 header bytes, as readInto() expects: 5 bytes of memo are
        // stored as 13.
        putLe32(&block[4], static_cast<uint32_t>(bytes.size() + 8));
        block.append(bytes);
    } else {
        if (bytes.find('\x1A') != std::string_view::npos)
            throw Error(err::InvalidArgument,
                        "This memo file kind cannot hold the byte 0x1A (it ends a memo): nothing written");
        block.assign(bytes);
        block.append("\x1A\x1A");
    }
    // Blocks are allocated under the memo file's lock (1 byte at 0), as the format's engines do.
    detail::waitLockRange(fd_, F_WRLCK, 0, 1, "the memo file " + path_.filename().string());
    struct Unlock {
        int fd;
        ~Unlock() { detail::unlockRange(fd, 0, 1); }
    } unlock{fd_};
    // Taken under the lock, which is held until the header is written too: the next writer then
    // finds both the longer file and the new pointer.
    uint32_t start = endBlock();
    // A text of 100 bytes in an .fpt file with 64-byte blocks makes 108 bytes with its header, so
    // 2 blocks, the last 20 bytes filled with zeros.
    uint64_t blocks = (block.size() + blockSize_ - 1) / blockSize_;
    if (uint64_t(start) + blocks > 0xFFFFFFF0ULL)
        throw Error(err::WriteFailure, "Memo file " + path_.filename().string() + " is full");
    block.resize(blocks * blockSize_, '\0');
    // The blocks' room first; a write that stops half-way all the same is cut back off, so a full
    // disk leaves no torn bytes past the memo file's blocks.
    const uint64_t at = uint64_t(start) * blockSize_, oldSize = fileSize();
    if (at + block.size() > oldSize && noRoom(reserveRange(fd_, at, block.size(), true)))
        throw noRoomError("a memo to " + path_.filename().string());
    char h[4];
    if (format_ == Format::Fpt) putBe32(h, static_cast<uint32_t>(start + blocks));
    else putLe32(h, static_cast<uint32_t>(start + blocks));
    try {
        // Data first, header second: a stop between the two leaves a next-free block that is too
        // low, which endBlock() corrects by the file's size.
        writeAll(block, at);
        writeAll(std::string(h, 4), 0);
    } catch (...) {
        // Cuts back only when the new run began at or past the old end, so bytes that were there
        // before stay. The memo lock is still held here, since unlock is released after this
        // handler.
        if (at >= oldSize && ::ftruncate(fd_, static_cast<off_t>(oldSize)) != 0) {
            // The blocks stay past the next-free block: no record points to them.
        }
        throw;
    }
    return start;
}

}  // namespace xb::detail
