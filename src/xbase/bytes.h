// Little-endian integers in byte strings (private to the engine).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace xb::detail {

// There is no bounds check: the caller must ensure that at + 4 does not pass the end of s. Reading
// through unsigned char keeps bytes from 0x80 up from being sign-extended into the higher bits.
// Bytes 34 12 00 00 give 0x1234.
inline uint32_t getLe32(std::string_view s, size_t at = 0) {
    auto p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t getLe16(std::string_view s, size_t at = 0) {
    auto p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint64_t getLe64(std::string_view s, size_t at = 0) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return uint64_t(getLe32(s, at)) | (uint64_t(getLe32(s, at + 4)) << 32);
}
// Writes exactly four bytes and no terminator; p must have room for them.
inline void putLe32(char* p, uint32_t v) {
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
    p[2] = static_cast<char>(v >> 16);
    p[3] = static_cast<char>(v >> 24);
}
inline void putLe16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
}
inline void putLe64(char* p, uint64_t v) {
    putLe32(p, static_cast<uint32_t>(v));
    putLe32(p + 4, static_cast<uint32_t>(v >> 32));
}
// The string has length 4 even when it holds zero bytes: 258 gives 02 01 00 00.
inline std::string le32Bytes(uint32_t v) {
    std::string s(4, '\0');
    putLe32(s.data(), v);
    return s;
}

}  // namespace xb::detail
