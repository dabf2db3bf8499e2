// Positioned reads of the engine's files (private to the engine).
#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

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

}  // namespace xb::detail
