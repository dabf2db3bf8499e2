// Full-table scans: a work-area scan decoding three fields per record against reading the same
// file's bytes, and a scan of a big table that must stream (peak resident memory stays small).
//
//   bench_scan [BIG_MB]    size of the big table in MiB (default 256; 0 skips it)
//
// Prints "name value unit" lines.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/workarea.h"

namespace fs = std::filesystem;
using namespace xb;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<FieldSpec> twentyFields() {
    std::vector<FieldSpec> f;
    for (int i = 0; i < 6; ++i) f.push_back({"NAME" + std::to_string(i), 'C', 20, 0});
    for (int i = 0; i < 5; ++i) f.push_back({"AMOUNT" + std::to_string(i), 'N', 10, 2});
    for (int i = 0; i < 3; ++i) f.push_back({"DAY" + std::to_string(i), 'D', 8, 0});
    for (int i = 0; i < 2; ++i) f.push_back({"FLAG" + std::to_string(i), 'L', 1, 0});
    for (int i = 0; i < 4; ++i) f.push_back({"CODE" + std::to_string(i), 'C', 10, 0});
    return f;
}

// Creates NAME in DIR with RECORDS generated records: the first few hundred through the engine,
// the rest copies of those record images written in bulk (then the header's count is set).
fs::path generate(const fs::path& dir, const std::string& name, uint64_t records) {
    fs::path file = dir / (name + ".DBF");
    CreateOptions opt;
    opt.version = 0x03;
    auto t = DbfTable::create(file, twentyFields(), opt);
    const uint32_t seedCount = 512;
    for (uint32_t r = 1; r <= seedCount && r <= records; ++r) {
        std::vector<std::pair<int, Value>> v;
        for (int i = 0; i < 6; ++i) v.emplace_back(i, Value::str("Plant " + std::to_string(r * 7 + i)));
        for (int i = 0; i < 5; ++i) v.emplace_back(6 + i, Value::number(r * 1.25 + i));
        for (int i = 0; i < 3; ++i) v.emplace_back(11 + i, Value::date(julianDay(2000, 1, 1) + static_cast<int32_t>(r + i)));
        for (int i = 0; i < 2; ++i) v.emplace_back(14 + i, Value::boolean((r + i) % 2 == 0));
        for (int i = 0; i < 4; ++i) v.emplace_back(16 + i, Value::str("C" + std::to_string(r % 97 + i)));
        t->append(v);
    }
    uint32_t have = t->recordCount();
    if (records > have) {
        std::string block;
        for (uint32_t r = 1; r <= have; ++r) block += t->readRecord(r);
        const uint64_t rl = t->recordLength();
        const uint64_t header = 32 + 32 * 20 + 1;
        int fd = ::open(file.c_str(), O_WRONLY);
        uint64_t written = have;
        std::string chunk;
        while (written < records) {
            uint64_t n = std::min<uint64_t>(have, records - written);
            chunk.assign(block, 0, n * rl);
            if (::pwrite(fd, chunk.data(), chunk.size(), static_cast<off_t>(header + written * rl)) < 0) std::abort();
            written += n;
        }
        char eof = 0x1A;
        (void)!::pwrite(fd, &eof, 1, static_cast<off_t>(header + written * rl));
        unsigned char cnt[4];
        for (int i = 0; i < 4; ++i) cnt[i] = static_cast<unsigned char>(written >> (8 * i));
        (void)!::pwrite(fd, cnt, 4, 4);
        ::close(fd);
    }
    return file;
}

// Reads the file's bytes in 64 KiB chunks; returns a checksum so the reads are not optimised away.
uint64_t readBytes(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY);
    std::vector<char> buf(64 * 1024);
    uint64_t sum = 0;
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0) sum += static_cast<unsigned char>(buf[n - 1]) + n;
    ::close(fd);
    return sum;
}

// Scans NAME of DIR through a work area, decoding a text, a number and a date of every record.
uint64_t scan(const fs::path& dir, const std::string& name) {
    Workspace ws;
    WorkArea& wa = ws.use(dir, name);
    uint64_t n = 0;
    double total = 0;
    size_t textBytes = 0;
    std::string text;  // reused for every record
    for (wa.goTop(); !wa.eof(); wa.skip(1)) {
        wa.strInto(0, text);
        textBytes += text.size();
        total += wa.num(6);
        total += wa.date(11);
        ++n;
    }
    if (total == 0.5 && textBytes == 1) std::puts("");  // keep the results alive
    return n;
}

long peakRssKiB() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t bigMb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    fs::path dir = fs::temp_directory_path() / ("bench_scan-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    fs::path file = generate(dir, "SCAN", 100000);
    uint64_t fileBytes = fs::file_size(file);
    readBytes(file);  // warm the page cache for both runs
    // Ten rounds of each, interleaved; the best and the middle round of each are compared, so a
    // busy machine shows as the two ratios drifting apart.
    std::vector<double> readTimes, scanTimes;
    uint64_t records = 0;
    for (int round = 0; round < 10; ++round) {
        auto t0 = Clock::now();
        readBytes(file);
        readTimes.push_back(ms(Clock::now() - t0));
        t0 = Clock::now();
        records = scan(dir, "SCAN");
        scanTimes.push_back(ms(Clock::now() - t0));
    }
    std::sort(readTimes.begin(), readTimes.end());
    std::sort(scanTimes.begin(), scanTimes.end());
    const double readBest = readTimes.front(), scanBest = scanTimes.front();
    const double readMedian = readTimes[readTimes.size() / 2], scanMedian = scanTimes[scanTimes.size() / 2];
    std::printf("scan_records %llu records\n", static_cast<unsigned long long>(records));
    std::printf("scan_file_size %.1f MiB\n", fileBytes / 1048576.0);
    std::printf("scan_read_bytes_time %.2f ms\n", readBest);
    std::printf("scan_workarea_time %.2f ms\n", scanBest);
    std::printf("scan_per_record %.1f ns\n", scanBest * 1e6 / static_cast<double>(records));
    std::printf("scan_vs_read_ratio %.2f x\n", scanBest / readBest);
    std::printf("scan_read_bytes_median %.2f ms\n", readMedian);
    std::printf("scan_workarea_median %.2f ms\n", scanMedian);
    std::printf("scan_vs_read_median_ratio %.2f x\n", scanMedian / readMedian);

    if (bigMb > 0) {
        const uint64_t rl = 1 + 6 * 20 + 5 * 10 + 3 * 8 + 2 + 4 * 10;
        fs::path big = generate(dir, "BIG", bigMb * 1048576 / rl);
        long before = peakRssKiB();
        auto t0 = Clock::now();
        uint64_t n = scan(dir, "BIG");
        double t = ms(Clock::now() - t0);
        std::printf("big_scan_size %.1f MiB\n", fs::file_size(big) / 1048576.0);
        std::printf("big_scan_records %llu records\n", static_cast<unsigned long long>(n));
        std::printf("big_scan_time %.1f ms\n", t);
        std::printf("big_scan_rate %.1f MiB/s\n", (fs::file_size(big) / 1048576.0) / (t / 1000.0));
        std::printf("peak_rss_before_big_scan %.1f MiB\n", before / 1024.0);
        std::printf("peak_rss %.1f MiB\n", peakRssKiB() / 1024.0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
