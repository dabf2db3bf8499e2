// Fuzzes the writes on damaged files: a small table with a memo file and a structural index (a
// candidate tag and a FOR tag) is made once; each input damages one of its three files (first
// byte: which; then patches of offset (2 bytes) and value (1 byte) up to a 0xFF 0xFF marker) and
// then runs writes on it (append, replace with a memo, delete, recall, reindex; an operation byte,
// a record byte and a value byte each). Nothing may crash, and a write that gives a numbered error
// must leave the files as they were: all three for a refusal, the table file for a write that met
// index damage half-way (its keys are taken back as far as the damaged index allows).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "xbase/index.h"
#include "xbase/table.h"

namespace {

std::string dir() {
    static std::string d = [] {
        char tmpl[] = "/tmp/fuzz_write.XXXXXX";
        char* p = mkdtemp(tmpl);
        return std::string(p ? p : "/tmp");
    }();
    return d;
}

std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

const char* const kFiles[] = {"/W.DBF", "/W.FPT", "/W.CDX"};

// The pristine files, made once.
struct Pristine {
    std::string bytes[3];
    Pristine() {
        const std::string d = dir() + "/pristine";
        mkdir(d.c_str(), 0700);
        for (const char* f : kFiles) std::remove((d + f).c_str());
        std::vector<xb::TagSpec> tags{{"CODE", "CODE", "", false, false, true},
                                      {"LIVE", "UPPER(NAME)", ".NOT.DELETED()", true, false, false}};
        xb::CreateOptions opt;
        opt.tags = &tags;
        auto t = xb::DbfTable::create(d + "/W.DBF", {{"CODE", 'C', 4, 0}, {"NAME", 'C', 8, 0}, {"NOTE", 'M', 4, 0}}, opt);
        for (int i = 0; i < 40; ++i)
            t->append({{0, xb::Value::str("c" + std::to_string(i))}, {1, xb::Value::str("n" + std::to_string(i % 9))},
                       {2, xb::Value::str(std::string(static_cast<size_t>(i * 13 % 90), 'm'))}});
        t.reset();
        for (int i = 0; i < 3; ++i) bytes[i] = get(d + kFiles[i]);
    }
};

std::string snapshot(const std::string& d, int which) { return get(d + kFiles[which]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Pristine pristine;
    static bool quiet = [] {
        xb::setLockWait(std::chrono::milliseconds(0));
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const std::string d = dir();
    std::string files[3] = {pristine.bytes[0], pristine.bytes[1], pristine.bytes[2]};
    std::string& hurt = files[data[0] % 3];
    size_t i = 1;
    while (i + 3 <= size && !(data[i] == 0xFF && data[i + 1] == 0xFF)) {
        size_t off = (size_t(data[i]) << 8 | data[i + 1]) % (hurt.size() + 1);
        if (off == hurt.size()) hurt.push_back(static_cast<char>(data[i + 2]));
        else hurt[off] = static_cast<char>(data[i + 2]);
        i += 3;
    }
    i += 2;
    for (int f = 0; f < 3; ++f) put(d + kFiles[f], files[f]);

    std::shared_ptr<xb::DbfTable> t;
    try {
        t = xb::DbfTable::openFile(d + "/W.DBF");
    } catch (const xb::Error&) {
        return 0;
    }
    for (; i + 3 <= size; i += 3) {
        const uint8_t op = data[i] % 5;
        const uint32_t recno = 1 + data[i + 1] % 48;
        const std::string value = "v" + std::to_string(data[i + 2] % 50);
        std::string before[3];
        for (int f = 0; f < 3; ++f) before[f] = snapshot(d, f);
        try {
            switch (op) {
                case 0:
                    t->append({{0, xb::Value::str(value)}, {1, xb::Value::str(value)},
                               {2, xb::Value::str(std::string(data[i + 2], 'a'))}});
                    break;
                case 1: t->put(recno, {{0, xb::Value::str(value)}, {2, xb::Value::str(value + " memo")}}); break;
                case 2: t->setDeleted(recno, true); break;
                case 3: t->setDeleted(recno, false); break;
                default: t->reindex(); break;
            }
        } catch (const xb::Error& e) {
            if (op == 4) continue;  // a rebuild repairs the table file before it may fail
            bool halfWay = e.number() == xb::err::TableCorrupt || e.number() == xb::err::WriteFailure ||
                           e.number() == xb::err::IndexMismatch;
            for (int f = 0; f < 3; ++f) {
                if (halfWay && f != 0) continue;
                if (snapshot(d, f) != before[f]) {
                    std::fprintf(stderr, "a write that failed (error %d: %s) changed %s\n", e.number(), e.what(),
                                 kFiles[f] + 1);
                    abort();
                }
            }
        }
    }
    return 0;
}
