// Helpers of the table-file tests: temporary folders, file bytes, running xbtool and the
// independent reader script.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace dbftest {

namespace fs = std::filesystem;

using testsupport::readBytes;
using testsupport::RunResult;
using testsupport::run;
using testsupport::writeBytes;

// Gives the table tests a private folder, runs the command line tool and the Python reader script
// as child processes, and builds table files in memory. The reader comparison goes through files:
// each table is dumped by the tool, the dump is stored beside its table, and one script run
// receives all the pairs. The byte builder touches no file; a caller has to store the string it
// returns.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("xbdbf") {}
};

inline fs::path samplesDir() { return fs::path(FIXTURES_DIR) / "xbase-samples"; }

// Copies every sample file into DIR, writable.
inline void copySamples(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(samplesDir())) {
        fs::path to = dir / e.path().filename();
        fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
        // copy_file carries the sample's permission bits along, so a read-only sample would give a
        // copy the tests could not write.
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    }
}

inline RunResult xbtool(const std::vector<std::string>& args, const fs::path& cwd = {}) {
    std::vector<std::string> argv{XBTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, cwd);
}

// Compares the engine's reading of each table (xbtool dump) with dbfread and the dbf package.
// Returns the differences found (empty: they agree), or the failure of a dump.
inline std::string compareWithReaders(const std::vector<fs::path>& tables, const std::string& readers = "dbfread,dbf") {
    // Four fixed words come first. The table paths then sit at even positions from 4 and their
    // dumps at odd positions from 5, which the removal loop relies on.
    std::vector<std::string> argv{PYTHON3, std::string(TESTS_SRC_DIR) + "/xbase/dbf_reference.py", "--readers", readers};
    std::string failures;
    for (const auto& t : tables) {
        RunResult d = xbtool({"dump", t.string(), "--deleted", "--jsonl"});
        if (d.status != 0) {
            failures += t.string() + ": dump failed: " + d.err;
            // The remaining tables are still dumped, so one message lists each failed dump.
            continue;
        }
        fs::path jsonl = t.string() + ".jsonl";
        writeBytes(jsonl, d.out);
        argv.push_back(t.string());
        argv.push_back(jsonl.string());
    }
    if (!failures.empty()) return failures;
    RunResult r = run(argv);
    // Starts at the first dump and steps over the tables, so only the .jsonl files go, whether or
    // not the readers agreed.
    for (size_t i = 5; i < argv.size(); i += 2) fs::remove(argv[i]);
    if (r.status != 0) return "reader comparison failed (" + std::to_string(r.status) + "):\n" + r.out + r.err;
    return {};
}

// A table file built byte by byte (for layouts the engine does not create and for damage).
struct RawField {
    // At most 10 bytes, to leave a zero at the end of the 11-byte name slot before the type.
    std::string name;
    char type;
    // Stored in a single byte, so at most 255.
    int len;
    int dec = 0;
    int flags = 0;
};

inline std::string makeDbf(uint8_t version, const std::vector<RawField>& fields, const std::vector<std::string>& records,
                           uint8_t codePageMark = 0x03, uint8_t flags = 0) {
    bool fox = version == 0x30 || version == 0x31 || version == 0x32;
    // Two fields give 32 + 64 + 1 = 97 bytes, or 360 in the fox layout.
    size_t headerLen = 32 + 32 * fields.size() + 1 + (fox ? 263 : 0);
    // Starts at 1 for the deletion flag, which each record string must bring as its first
    // character.
    int recLen = 1;
    for (const auto& f : fields) recLen += f.len;
    std::string h(headerLen, '\0');
    h[0] = static_cast<char>(version);
    h[1] = 124, h[2] = 1, h[3] = 2;
    uint32_t n = static_cast<uint32_t>(records.size());
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(n >> (8 * i));
    h[8] = static_cast<char>(headerLen & 0xFF), h[9] = static_cast<char>(headerLen >> 8);
    h[10] = static_cast<char>(recLen & 0xFF), h[11] = static_cast<char>(recLen >> 8);
    h[28] = static_cast<char>(flags);
    h[29] = static_cast<char>(codePageMark);
    int offset = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        char* d = &h[32 + 32 * i];
        std::copy(fields[i].name.begin(), fields[i].name.end(), d);
        d[11] = fields[i].type;
        // Fields of lengths 10 and 5 get the offsets 1 and 11, low byte first.
        if (fox) d[12] = static_cast<char>(offset & 0xFF), d[13] = static_cast<char>(offset >> 8);
        d[16] = static_cast<char>(fields[i].len);
        d[17] = static_cast<char>(fields[i].dec);
        d[18] = static_cast<char>(fields[i].flags);
        offset += fields[i].len;
    }
    h[32 + 32 * fields.size()] = 0x0D;
    for (const auto& r : records) {
        std::string rec = r;
        // Pads a short record with spaces and cuts a long one.
        rec.resize(static_cast<size_t>(recLen), ' ');
        h += rec;
    }
    h += '\x1A';
    return h;
}

}  // namespace dbftest
