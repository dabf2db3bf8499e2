// Fuzzes the table file reader: the input is a table file (with a small valid memo file beside
// it); opening, reading every field of every record and the consistency check may only end in a
// numbered error.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "xbase/table.h"

namespace {

std::string dir() {
    static std::string d = [] {
        char tmpl[] = "/tmp/fuzz_dbf.XXXXXX";
        char* p = mkdtemp(tmpl);
        return std::string(p ? p : "/tmp");
    }();
    return d;
}

void put(const std::string& path, const void* data, size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

// An .fpt with two text memos (blocks 8 and 9 of 64 bytes) and a .dbt with one memo (block 1).
void memoFiles() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string fpt(512, '\0');
    fpt[3] = 10, fpt[7] = 64;
    for (const char* text : {"first memo\r\n", "second"}) {
        std::string b(64, '\0');
        b[3] = 1;
        b[7] = static_cast<char>(std::string(text).size());
        b.replace(8, std::string(text).size(), text);
        fpt += b;
    }
    put(dir() + "/F.FPT", fpt.data(), fpt.size());
    std::string dbt(512, '\0');
    dbt[0] = 2, dbt[16] = 3;
    dbt += "a dBASE memo\x1A\x1A";
    dbt.resize(1024, '\0');
    put(dir() + "/F.DBT", dbt.data(), dbt.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    memoFiles();
    const std::string file = dir() + "/F.DBF";
    put(file, data, size);
    try {
        xb::OpenOptions opt;
        opt.readOnly = true;
        auto t = xb::DbfTable::openFile(file, opt);
        uint32_t n = t->recordCount();
        for (uint32_t r = 1; r <= n && r <= 10000; ++r) {
            try {
                xb::RecordImage rec(*t, r, t->readRecord(r));
                for (size_t f = 0; f < t->fields().size(); ++f) {
                    try {
                        rec.value(static_cast<int>(f));
                    } catch (const xb::Error&) {
                    }
                }
            } catch (const xb::Error&) {
                break;
            }
        }
        t->check();
    } catch (const xb::Error&) {
    }
    return 0;
}
