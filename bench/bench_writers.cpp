// Writers taking turns: four processes write to one indexed table for a fixed time (each append
// under the header lock, each replace under a record lock, every key change under the index
// lock) while a fifth reads it in a loop. A writer that waits its five seconds for a lock the
// others hold for microseconds at a time gives up with error 3.
//
//   bench_writers [SECONDS] [WRITERS]    defaults: 10 seconds, 4 writers
//
// Prints "name value unit" lines; the aim is writers_gave_up 0. The longest wait is the longest
// single write (its lock waits and its own work).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "xbase/index.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace xb;
using Clock = std::chrono::steady_clock;

namespace {

struct Tally {
    long writes = 0;
    long gaveUp = 0;      // writes refused with error 3
    long failed = 0;      // writes refused with any other error
    double longestMs = 0;
};

// Writes for SECONDS: appends, and replaces of a random record's name (a key change).
Tally write(const fs::path& file, double seconds, unsigned seed) {
    Tally t;
    auto table = DbfTable::openFile(file);
    std::mt19937 rng(seed);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (long i = 0; Clock::now() < end; ++i) {
        auto t0 = Clock::now();
        try {
            if (i % 2 == 0) {
                table->append({{0, Value::str("w" + std::to_string(seed) + "-" + std::to_string(i))},
                               {1, Value::number(static_cast<double>(i % 100000))}});
            } else {
                uint32_t n = table->refreshRecordCount();
                table->put(1 + rng() % n, {{0, Value::str("r" + std::to_string(seed) + "-" + std::to_string(i))}});
            }
            ++t.writes;
        } catch (const Error& e) {
            if (e.number() == err::FileInUse) ++t.gaveUp;
            else ++t.failed;
        }
        t.longestMs = std::max(t.longestMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return t;
}

// Reads for SECONDS: the top of the name order, a seek, a few records in natural order.
void read(const fs::path& dir, double seconds) {
    Workspace ws;
    WorkArea& wa = ws.use(dir, "SHARED");
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        try {
            wa.setOrder("NAME");
            wa.goTop();
            wa.seek(Value::str("w"));
            wa.setOrder("");
            int k = 0;
            for (wa.goTop(); !wa.eof() && k < 20; wa.skip(1), ++k) (void)wa.num(1);
        } catch (const Error&) {
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int writers = argc > 2 ? std::atoi(argv[2]) : 4;
    fs::path dir = fs::temp_directory_path() / ("bench_writers-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "SHARED.DBF";
    {
        std::vector<TagSpec> tags{{"NAME", "NAME", "", false, false, false}, {"QTY", "QTY", "", false, false, false}};
        CreateOptions opt;
        opt.tags = &tags;
        auto t = DbfTable::create(file, {{"NAME", 'C', 20, 0}, {"QTY", 'N', 8, 0}}, opt);
        for (int i = 1; i <= 1000; ++i) t->append({{0, Value::str("seed " + std::to_string(i))}, {1, Value::number(i)}});
    }
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    for (int w = 0; w < writers; ++w) {
        int p[2];
        if (::pipe(p) != 0) return 2;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(p[0]);
            Tally t = write(file, seconds, static_cast<unsigned>(w + 1));
            (void)!::write(p[1], &t, sizeof t);
            ::_exit(0);
        }
        ::close(p[1]);
        pids.push_back(pid);
        pipes.push_back(p[0]);
    }
    pid_t reader = ::fork();
    if (reader == 0) {
        read(dir, seconds);
        ::_exit(0);
    }
    Tally all;
    int writersGaveUp = 0;
    for (size_t w = 0; w < pids.size(); ++w) {
        Tally t;
        if (::read(pipes[w], &t, sizeof t) != static_cast<ssize_t>(sizeof t)) t.failed = 1;
        ::close(pipes[w]);
        int st = 0;
        ::waitpid(pids[w], &st, 0);
        all.writes += t.writes;
        all.gaveUp += t.gaveUp;
        all.failed += t.failed;
        all.longestMs = std::max(all.longestMs, t.longestMs);
        if (t.gaveUp > 0) ++writersGaveUp;
    }
    int st = 0;
    ::waitpid(reader, &st, 0);
    std::printf("writers_processes %d writers\n", writers);
    std::printf("writers_run_time %.1f s\n", seconds);
    std::printf("writers_writes %ld writes\n", all.writes);
    std::printf("writers_writes_per_second %.0f writes/s\n", static_cast<double>(all.writes) / seconds);
    std::printf("writers_gave_up %d writers\n", writersGaveUp);
    std::printf("writers_writes_given_up %ld writes\n", all.gaveUp);
    std::printf("writers_writes_failed %ld writes\n", all.failed);
    std::printf("writers_longest_wait %.1f ms\n", all.longestMs);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return writersGaveUp == 0 && all.failed == 0 ? 0 : 1;
}
