// Fuzzes the compound index reader: the input is an index file opened for a table whose fields
// the sample indexes name. Opening, walking every tag both ways, seeking, counting, checking, and
// a key inserted and removed again may only end in a numbered error.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "xbase/cdx.h"
#include "xbase/index.h"
#include "xbase/table.h"

namespace {

// Each input is written to F.CDX in a scratch directory kept for the whole process, then opened
// twice against one shared in-memory cursor of 40 rows. The first pass walks and checks the index;
// the second syncs it, inserts and removes a key in each maintainable tag, and walks it again. An
// xb::Error raised inside one tag is caught there, so the remaining tags are still exercised,
// while any other exception escapes to the fuzzer as a finding.
std::string dir() {
    static std::string d = [] {
        char tmpl[] = "/tmp/fuzz_cdx.XXXXXX";
        char* p = mkdtemp(tmpl);
        return std::string(p ? p : "/tmp");
    }();
    return d;
}

xb::Table& table() {
    static std::shared_ptr<xb::MemCursor> t = [] {
        auto c = xb::MemCursor::create(
            "FUZZ", {{"NAME", 'C', 20, 0},       {"L_NAME", 'C', 17, 0}, {"F_NAME", 'C', 17, 0},
                     {"AGE", 'N', 3, 0},         {"BIRTH_DATE", 'D', 8, 0}, {"GRADE", 'N', 5, 2},
                     {"STUDENT_ID", 'N', 6, 0}, {"ID", 'N', 8, 0},      {"CODE", 'C', 8, 0},
                     {"ITEM", 'C', 10, 0},       {"VALUE", 'N', 7, 2},  {"FIELD1", 'C', 10, 0}});
        // NAME cycles through name0 to name6, so keys on it have duplicates, while AGE rises from
        // 0 to 39 as ID falls from 40 to 1.
        for (int i = 0; i < 40; ++i)
            c->append({{0, xb::Value::str("name" + std::to_string(i % 7))}, {3, xb::Value::number(i)},
                       {7, xb::Value::number(40 - i)}});
        return c;
    }();
    return *t;
}

void walkAll(xb::CdxFile& cdx) {
    for (const auto& tag : cdx.tags()) {
        try {
            size_t n = 0;
            // The cap ends the walk when damaged links lead in a circle and next() would keep
            // returning entries.
            for (auto e = tag->first(); e && n < 100000; e = tag->next(*e)) ++n;
            n = 0;
            for (auto e = tag->last(); e && n < 100000; e = tag->prev(*e)) ++n;
            tag->keyCount();
            tag->seek("na");
            tag->seek(xb::keys::number(7));
            tag->find(std::string(static_cast<size_t>(tag->info().keyLength), ' '), 3);
        } catch (const xb::Error&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = dir() + "/F.CDX";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        auto cdx = xb::CdxFile::open(file, table(), true);
        walkAll(*cdx);
        cdx->check();
    } catch (const xb::Error&) {
    }
    // Writing into what was read.
    try {
        auto cdx = xb::CdxFile::open(file, table(), false);
        cdx->sync();
        for (const auto& tag : cdx->tags()) {
            // One tag that cannot be maintained is passed over without giving up the others.
            if (!tag->maintainable()) continue;
            try {
                xb::RecordImage rec(table(), 5, table().readRecord(5));
                if (auto k = tag->keyFor(rec)) {
                    // The key comes from row 5 but is filed under 41, one past the last row, so it
                    // stands for no existing row.
                    tag->insert(*k, 41);
                    tag->remove(*k, 41);
                }
            } catch (const xb::Error&) {
            }
        }
        walkAll(*cdx);
    } catch (const xb::Error&) {
    }
    return 0;
}
