// A full decode of a table with a memo: `xbtool dump --jsonl` (every field and memo, as JSON lines)
// against pgdbf (a C converter of the format, from Debian) on the same 100,000-record table.
//
//   bench_dump [RECORDS] [ROUNDS] [FOLDER]    defaults: 100000 records, best of 5 rounds; the table
//                                             is left in FOLDER when one is given (for profiling)
//
// Both programs write to /dev/null; each round runs each once. Prints "name value unit" lines; the
// aim is dump_vs_pgdbf_ratio at or below 1.0.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace xb;
using Clock = std::chrono::steady_clock;

namespace {

// Creates PLANTS.DBF in DIR: text, number, date, logical and memo fields, the memos 40 to 220 bytes.
fs::path generate(const fs::path& dir, uint32_t records) {
    fs::path file = dir / "PLANTS.DBF";
    std::vector<FieldSpec> fields{{"NAME", 'C', 20, 0}, {"GENUS", 'C', 15, 0}, {"QTY", 'N', 8, 2},
                                  {"PLANTED", 'D', 8, 0}, {"HARDY", 'L', 1, 0}, {"NOTE", 'M', 4, 0},
                                  {"CODE", 'C', 5, 0}};
    auto t = DbfTable::create(file, fields);
    const std::string words = "Prefers a sheltered spot in well-drained soil; cut back after flowering. ";
    for (uint32_t r = 1; r <= records; ++r) {
        std::string note;
        while (note.size() < 40 + (r * 37) % 180) note += words;
        note.resize(40 + (r * 37) % 180);
        t->append({{0, Value::str("Plant " + std::to_string(r))},
                   {1, Value::str(r % 3 ? "Rosa" : "Salvia")},
                   {2, Value::number((r % 10000) / 4.0)},
                   {3, Value::date(julianDay(2001, 1, 1) + static_cast<int32_t>(r % 7000))},
                   {4, Value::boolean(r % 2 == 0)},
                   {5, Value::str(note)},
                   {6, Value::str("C" + std::to_string(r % 997))}});
    }
    return file;
}

// Runs ARGV with its output to /dev/null; the wall time in milliseconds (exits on failure).
double timed(const std::vector<std::string>& argv) {
    auto t0 = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::fprintf(stderr, "bench_dump: %s failed (status %d)\n", argv[0].c_str(), st);
        std::exit(1);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t records = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    bool keep = argc > 3;
    fs::path dir = keep ? fs::path(argv[3]) : fs::temp_directory_path() / ("bench_dump-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = generate(dir, records);

    const std::vector<std::string> xbtool{XBTOOL, "dump", file.string(), "--jsonl"};
    const std::vector<std::string> pgdbf{"pgdbf", "-s", "cp1252", "-m", (dir / "PLANTS.FPT").string(), file.string()};
    timed(xbtool), timed(pgdbf);  // warm the page cache
    double best = 1e300, bestPg = 1e300;
    for (int i = 0; i < rounds; ++i) {
        best = std::min(best, timed(xbtool));
        bestPg = std::min(bestPg, timed(pgdbf));
    }
    std::printf("dump_records %u records\n", records);
    std::printf("dump_table_size %.1f MiB\n", fs::file_size(file) / 1048576.0);
    std::printf("dump_memo_size %.1f MiB\n", fs::file_size(dir / "PLANTS.FPT") / 1048576.0);
    std::printf("dump_xbtool_time %.1f ms\n", best);
    std::printf("dump_pgdbf_time %.1f ms\n", bestPg);
    std::printf("dump_vs_pgdbf_ratio %.2f x\n", best / bestPg);
    std::error_code ec;
    if (!keep) fs::remove_all(dir, ec);
    return 0;
}
