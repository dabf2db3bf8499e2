// Bounded waits for the byte-range locks of the engine's files.
//
// A write that meets a lock another program holds waits for it at most lockWait() (five seconds
// unless set), then gives error 3 with nothing written. Writers that poll for a lock starve
// among others that hold it for microseconds at a time: a poll that comes while the bytes are
// held finds them held, again and again. So a wait here is a blocking open-file-description lock
// request (F_OFD_SETLKW): the kernel queues it with the other waiters and wakes it when the bytes
// are released, in the order the waiters blocked.
//
// Choices made here:
//  - the first attempt does not block: an uncontended lock costs one call and no thread;
//  - the blocking request runs in a helper thread, on a duplicate of the caller's descriptor:
//    the same open file description, so the lock it takes is the file's own lock. The caller
//    waits for the helper on a condition variable until its deadline; no signal, alarm or timer
//    interrupts anything, and the rest of the program never sees the helper;
//  - a request given up at the deadline cannot be taken back from the kernel: it stays queued and
//    its helper releases the bytes as soon as it gets them. Until then this process treats those
//    bytes of that descriptor as held by another: a try on overlapping bytes reports them busy,
//    and a wait for the same bytes takes over the queued request (and its place in the queue).
//    So the helper's release never frees a lock the engine took in the meantime;
//  - closing a descriptor (closeFile) forgets its queued requests: the helper's duplicate keeps
//    the old open file description, with the locks it holds, until the request ends, and the
//    descriptor's number may be reused at once;
//  - when no helper thread can be started the wait polls, as it always could.
#include <pthread.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fileio.h"

namespace xb::detail {

std::atomic<int> gQueuedLockRequests{0};

namespace {

struct Request {
    int fd;      // the caller's descriptor (what a later request is matched by)
    int dupFd;   // the helper's duplicate of it
    short type;
    uint64_t start, len;
    bool done = false;
    int result = 0;      // 0, or the errno of the request
    bool wanted = true;  // a caller waits for the lock (else the helper releases it)
    std::condition_variable cv;
};

std::mutex& registryMutex() {
    static std::mutex* m = new std::mutex();  // never destroyed: helpers may end during exit
    return *m;
}

// The requests still queued in the kernel; guarded by registryMutex().
std::vector<std::shared_ptr<Request>>& queued() {
    static auto* v = new std::vector<std::shared_ptr<Request>>();
    return *v;
}

void forget(const std::shared_ptr<Request>& r) {
    auto& q = queued();
    auto it = std::find(q.begin(), q.end(), r);
    if (it != q.end()) {
        q.erase(it);
        gQueuedLockRequests.fetch_sub(1, std::memory_order_relaxed);
    }
}

std::shared_ptr<Request> overlapping(int fd, uint64_t start, uint64_t len) {
    for (const auto& r : queued())
        if (r->fd == fd && start < r->start + r->len && r->start < start + len) return r;
    return nullptr;
}

void helper(std::shared_ptr<Request> r) {
    int res = lockRequest(r->dupFd, F_OFD_SETLKW, r->type, r->start, r->len);
    std::lock_guard<std::mutex> g(registryMutex());
    r->done = true;
    r->result = res;
    if (!r->wanted) {
        if (res == 0) lockRequest(r->dupFd, F_OFD_SETLK, F_UNLCK, r->start, r->len);
        forget(r);
    }
    ::close(r->dupFd);
    r->cv.notify_all();
}

// A process forked while requests are queued has no helpers: it forgets them.
struct ForkGuard {
    ForkGuard() {
        pthread_atfork([] { registryMutex().lock(); }, [] { registryMutex().unlock(); },
                       [] {
                           for (const auto& r : queued())
                               if (!r->done) ::close(r->dupFd);
                           queued().clear();
                           gQueuedLockRequests.store(0);
                           registryMutex().unlock();
                       });
    }
};

[[noreturn]] void inUse(const std::string& what) {
    throw Error(err::FileInUse, "File is in use: " + what + " is locked by another program; nothing written");
}

[[noreturn]] void cannotLock(const std::string& what, int e) {
    throw Error(err::IoFailure, "Cannot lock " + what + ": " + std::strerror(e));
}

bool busy(int e) { return e == EAGAIN || e == EACCES; }

// The wait of old: tries again and again, for when no helper can be started.
void pollLock(int fd, short type, uint64_t start, uint64_t len, const std::string& what,
              std::chrono::steady_clock::time_point deadline) {
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int r = tryLockRange(fd, type, start, len);
        if (r == 0) return;
        if (!busy(r)) cannotLock(what, r);
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) inUse(what);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace

bool queuedRequestOverlaps(int fd, uint64_t start, uint64_t len) {
    std::lock_guard<std::mutex> g(registryMutex());
    return overlapping(fd, start, len) != nullptr;
}

void waitLockRange(int fd, short type, uint64_t start, uint64_t len, const std::string& what) {
    static ForkGuard forkGuard;
    int first = tryLockRange(fd, type, start, len);
    if (first == 0) return;
    if (!busy(first)) cannotLock(what, first);
    const auto deadline = std::chrono::steady_clock::now() + lockWaitTime();
    std::unique_lock<std::mutex> lk(registryMutex());
    for (;;) {
        std::shared_ptr<Request> r = overlapping(fd, start, len);
        if (r && !(r->type == type && r->start == start && r->len == len)) {
            // Other bytes of ours are queued over these: wait until that request ends.
            r->cv.wait_until(lk, deadline, [&] { return r->done; });
            if (!r->done) inUse(what);
            continue;
        }
        if (!r) {
            lk.unlock();
            int now = tryLockRange(fd, type, start, len);
            if (now == 0) return;
            if (!busy(now)) cannotLock(what, now);
            if (std::chrono::steady_clock::now() >= deadline) inUse(what);
            r = std::make_shared<Request>();
            r->fd = fd;
            r->type = type;
            r->start = start;
            r->len = len;
            r->dupFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (r->dupFd < 0) return pollLock(fd, type, start, len, what, deadline);
            lk.lock();
            try {
                std::thread(helper, r).detach();
            } catch (const std::system_error&) {
                lk.unlock();
                ::close(r->dupFd);
                return pollLock(fd, type, start, len, what, deadline);
            }
            queued().push_back(r);
            gQueuedLockRequests.fetch_add(1, std::memory_order_relaxed);
        }
        r->wanted = true;
        r->cv.wait_until(lk, deadline, [&] { return r->done; });
        if (!r->done) {
            r->wanted = false;  // the helper releases the bytes when it gets them
            inUse(what);
        }
        forget(r);
        if (r->result == 0) return;
        if (!busy(r->result)) cannotLock(what, r->result);
        // Refused rather than queued (a lock that could not wait): try again while time is left.
        if (std::chrono::steady_clock::now() >= deadline) inUse(what);
    }
}

void closeFile(int fd) {
    if (fd < 0) return;
    if (gQueuedLockRequests.load(std::memory_order_relaxed) > 0) {
        std::lock_guard<std::mutex> g(registryMutex());
        auto& q = queued();
        for (size_t i = 0; i < q.size();) {
            if (q[i]->fd == fd) {
                q[i]->wanted = false;
                q[i]->fd = -1;
                forget(q[i]);
            } else {
                ++i;
            }
        }
    }
    ::close(fd);
}

}  // namespace xb::detail
