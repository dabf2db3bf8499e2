// Positioned reads and byte-range locks of the engine's files (private to the engine).
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "error.h"

namespace xb::detail {

// Reads up to N bytes at OFF, retrying interrupted reads; returns how many were read (fewer at the
// end of the file). A failing read throws error 1104 naming WHAT ("file", "memo file").
inline size_t preadSome(int fd, void* buf, size_t n, uint64_t off, const char* what = "file") {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, static_cast<char*>(buf) + got, n - got, static_cast<off_t>(off + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw Error(err::ReadFailure, std::string("Error reading ") + what + ": " + std::strerror(errno));
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

// Room on the disk. A write past a file's end (or into a hole) needs blocks the file system may
// not have: written through a shared mapping it would end the program with SIGBUS, written with
// pwrite it may stop half-way. So the engine reserves the blocks first.
//
// Reserves the blocks of LEN bytes at OFF, past the file's end too; KEEP_SIZE leaves the file's
// size as it is (else it grows to cover them, reading as zeros). 0, or the errno: ENOSPC / EDQUOT
// when there is no room (noRoom), EOPNOTSUPP and the like when the file system cannot reserve.
inline int reserveRange(int fd, uint64_t off, uint64_t len, bool keepSize) {
    for (;;) {
        if (::fallocate(fd, keepSize ? FALLOC_FL_KEEP_SIZE : 0, static_cast<off_t>(off), static_cast<off_t>(len)) == 0)
            return 0;
        if (errno == EINTR) continue;
        return errno;
    }
}

inline bool noRoom(int e) { return e == ENOSPC || e == EDQUOT; }

// Error 1105 for a write refused for want of room, nothing written. WHAT names the file.
inline Error noRoomError(const std::string& what) {
    return Error(err::WriteFailure, "No space left on device: cannot write " + what + "; nothing written");
}

}  // namespace xb::detail

namespace xb::detail {

// Requests of waitLockRange still queued in the kernel (see lockwait.cpp).
extern std::atomic<int> gQueuedLockRequests;
// Whether a queued request of this process covers bytes of START..START+LEN on FD.
bool queuedRequestOverlaps(int fd, uint64_t start, uint64_t len);

// Byte-range locks. They are open-file-description locks: on Linux they conflict with the classic
// record locks (fcntl F_SETLK) that other programs take on the same bytes, and with each other
// between open files, while one open file never conflicts with itself. 0 or the errno; bytes a
// wait of this process still has queued count as held (EAGAIN).
// One fcntl lock request CMD (F_OFD_SETLK, F_OFD_SETLKW) of TYPE over the bytes, retried when a
// signal interrupts it; 0 or the errno.
inline int lockRequest(int fd, int cmd, short type, uint64_t start, uint64_t len) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    for (;;) {
        if (::fcntl(fd, cmd, &fl) == 0) return 0;
        if (errno == EINTR) continue;
        return errno;
    }
}

inline int tryLockRange(int fd, short type, uint64_t start, uint64_t len) {
    if (type != F_UNLCK && gQueuedLockRequests.load(std::memory_order_relaxed) > 0 &&
        queuedRequestOverlaps(fd, start, len))
        return EAGAIN;
    return lockRequest(fd, F_OFD_SETLK, type, start, len);
}

inline void unlockRange(int fd, uint64_t start, uint64_t len) { tryLockRange(fd, F_UNLCK, start, len); }

// How long a lock another program holds is waited for (see xb::setLockWait).
std::chrono::milliseconds lockWaitTime();

// Takes the lock, waiting up to lockWaitTime() in the kernel's queue while another program holds
// the bytes; then error 3 naming WHAT ("the record 5 of PLANTS.DBF"). See lockwait.cpp.
void waitLockRange(int fd, short type, uint64_t start, uint64_t len, const std::string& what);

// Closes a descriptor the engine locks bytes of, forgetting the waits still queued on it.
void closeFile(int fd);

}  // namespace xb::detail
