// Opening the data folder: K6openfiles on the demo database and on a generated database of 100,000
// plants and 300,000 specimens. Each run starts with all tables closed, as the host opens a
// database. Prints "name value unit" lines: the median and the best of the runs, in milliseconds.
//
//   bench_openfiles [RUNS] [PLANTS] [SPECIMENS]     (defaults 15, 100000, 300000)
// The folders are written into a temporary folder and removed afterwards.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/session.h"
#include "plantdata/demo.h"
#include "plantdata/openfiles.h"

namespace fs = std::filesystem;

namespace {

// Answers every message box; the opening of a complete folder shows none.
class SilentDialogs : public rt::DialogService {
public:
    int shown = 0;
    rt::Answer message(const rt::MessageSpec&) override {
        ++shown;
        return rt::Answer::Ok;
    }
    void waitWindow(const std::string&, int) override {}
    std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string pickFolder(const std::string&, const std::string&) override { return {}; }
};

struct Result {
    double median = 0, best = 0;
    int messages = 0;
};

Result measure(const fs::path& data, const fs::path& system, int runs) {
    rt::Session s;
    s.defaultFolder = system;
    auto dialogs = std::make_unique<SilentDialogs>();
    SilentDialogs* seen = dialogs.get();
    s.setDialogs(std::move(dialogs));
    s.data.settings.deletedHidden = true;
    s.data.settings.near = true;
    s.vars.declare("fipath", xb::Value::str(data.string() + "/"));
    // The suite variables, as the host has them before it opens a database.
    plantdata::openPlantDatabase(s, data);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        s.data.closeAll();
        auto t0 = std::chrono::steady_clock::now();
        K6COMMON::K6openfiles(s);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), seen->shown};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const size_t plants = argc > 2 ? static_cast<size_t>(std::atoll(argv[2])) : 100000;
    const size_t specimens = argc > 3 ? static_cast<size_t>(std::atoll(argv[3])) : 300000;
    const fs::path root = fs::temp_directory_path() / ("bench-openfiles-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "system");
    int rc = 0;
    try {
        auto g0 = std::chrono::steady_clock::now();
        plantdata::makeDemoDatabase(root / "demo");
        auto g1 = std::chrono::steady_clock::now();
        plantdata::DemoOptions big;
        big.plants = plants;
        big.specimens = specimens;
        plantdata::DemoSummary sum = plantdata::makeDemoDatabase(root / "large", big);
        auto g2 = std::chrono::steady_clock::now();
        std::printf("demo_generate %.2f s\n", std::chrono::duration<double>(g1 - g0).count());
        std::printf("large_generate %.2f s\n", std::chrono::duration<double>(g2 - g1).count());
        std::printf("large_plants %zu plants\n", sum.plants);
        std::printf("large_specimens %zu specimens\n", sum.specimens);

        Result demo = measure(root / "demo", root / "system", runs);
        std::printf("k6openfiles_demo_median %.2f ms\n", demo.median);
        std::printf("k6openfiles_demo_best %.2f ms\n", demo.best);
        Result large = measure(root / "large", root / "system", runs);
        std::printf("k6openfiles_100k_median %.2f ms\n", large.median);
        std::printf("k6openfiles_100k_best %.2f ms\n", large.best);
        std::printf("k6openfiles_messages %d count\n", demo.messages + large.messages);
        // Targets: the demo database under 60 ms, the large one under 300 ms.
        if (demo.median >= 60 || large.median >= 300) rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_openfiles: %s\n", e.what());
        rc = 2;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
