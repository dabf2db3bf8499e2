// Fuzzes the memo file readers: the input's first byte picks the memo kind (.fpt / dBASE III
// .dbt / dBASE IV .dbt), the next 16 bytes are four memo pointers of a fixed table, the rest is
// the memo file. Reading every memo, replacing one and the check may only end in a numbered error.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "xbase/table.h"

namespace {

std::string dir() {
    static std::string d = [] {
        char tmpl[] = "/tmp/fuzz_memo.XXXXXX";
        char* p = mkdtemp(tmpl);
        return std::string(p ? p : "/tmp");
    }();
    return d;
}

void put(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A table of kind VERSION with fields NAME C5 and NOTE M (4-byte pointers in 0x30, else 10 digits).
std::string table(uint8_t version, const uint32_t ptr[4]) {
    bool fox = version == 0x30;
    int memoLen = fox ? 4 : 10;
    size_t headerLen = 32 + 64 + 1 + (fox ? 263 : 0);
    int recLen = 1 + 5 + memoLen;
    std::string h(headerLen, '\0');
    h[0] = static_cast<char>(version);
    h[4] = 4;
    h[8] = static_cast<char>(headerLen & 0xFF), h[9] = static_cast<char>(headerLen >> 8);
    h[10] = static_cast<char>(recLen);
    std::memcpy(&h[32], "NAME", 4), h[32 + 11] = 'C', h[32 + 16] = 5;
    std::memcpy(&h[64], "NOTE", 4), h[64 + 11] = 'M', h[64 + 16] = static_cast<char>(memoLen);
    h[96] = 0x0D;
    for (int i = 0; i < 4; ++i) {
        std::string rec = " name ";
        if (fox) {
            for (int b = 0; b < 4; ++b) rec += static_cast<char>(ptr[i] >> (8 * b));
        } else {
            std::string d = std::to_string(ptr[i]);
            rec += std::string(10 - std::min<size_t>(10, d.size()), ' ') + d.substr(0, 10);
        }
        h += rec;
    }
    h += '\x1A';
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 17) return 0;
    const uint8_t kinds[] = {0x30, 0x83, 0x8B};
    uint8_t version = kinds[data[0] % 3];
    uint32_t ptr[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&ptr[i], data + 1 + 4 * i, 4);
    if (version != 0x30)
        for (auto& p : ptr) p %= 100000;
    const std::string d = dir();
    std::remove((d + "/M.FPT").c_str());
    std::remove((d + "/M.DBT").c_str());
    put(d + "/M.DBF", table(version, ptr));
    put(d + (version == 0x30 ? "/M.FPT" : "/M.DBT"), std::string(reinterpret_cast<const char*>(data + 17), size - 17));
    try {
        auto t = xb::DbfTable::openFile(d + "/M.DBF");
        for (uint32_t r = 1; r <= 4; ++r) {
            try {
                t->get(r, 1);
            } catch (const xb::Error&) {
            }
        }
        t->check();
        // A replace over a damaged pointer goes to the end of the memo file.
        t->put(1 + data[0] % 4, {{1, xb::Value::str(std::string(data[0] % 97, 'x'))}});
        t->get(1 + data[0] % 4, 1);
    } catch (const xb::Error&) {
    }
    return 0;
}
