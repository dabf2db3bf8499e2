// The plant type code cascade of HM618 on a generated database of 100,000 plants: a type carried by
// 10,000 plants (spread over the table) and 1,000 species is given a new code, and back, RUNS times.
// Each run collects the record numbers through tag group of plants and the species in record order,
// then rewrites the species and the plants, every index kept on each write. After the runs the
// tables must pass the engine's check and a seek on the new code must find exactly the 10,000.
// Prints "name value unit" lines: the median and the best run in milliseconds.
//
//   bench_cascade [RUNS] [PLANTS]     (defaults 5, 100000)
// The folder is written into a temporary folder and removed afterwards.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/session.h"
#include "plantdata/demo.h"
#include "programs/HM618/HM018P01.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;

namespace {

// Gives every STEP-th live record of TABLE the code, COUNT of them.
void assign(const fs::path& data, const char* table, size_t count, size_t step, const std::string& code) {
    xb::Workspace ws;
    ws.settings.deletedHidden = true;
    xb::WorkArea& a = ws.use(data, table);
    size_t n = 0, i = 0;
    for (a.goTop(); !a.eof() && n < count; a.skip(1), ++i)
        if (i % step == 0) {
            a.replace("group", xb::Value::str(code));
            ++n;
        }
    if (n < count) throw std::runtime_error(std::string("not enough records in ") + table);
}

size_t seekCount(xb::WorkArea& p, const std::string& code) {
    p.setOrder("group");
    size_t n = 0;
    for (p.seek(xb::Value::str(code)); !p.eof() && xb::rtrim(p.str("group")) == code; p.skip(1)) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const size_t plants = argc > 2 ? static_cast<size_t>(std::atoll(argv[2])) : 100000;
    const size_t typed = plants / 10, species = 1000;
    const fs::path root = fs::temp_directory_path() / ("bench-cascade-" + std::to_string(::getpid()));
    fs::remove_all(root);
    int rc = 0;
    try {
        plantdata::DemoOptions big;
        big.plants = plants;
        big.specimens = 1000;
        const fs::path data = root / "large";
        plantdata::makeDemoDatabase(data, big);
        assign(data, "plants", typed, 10, "BENCH");
        assign(data, "specdata", species, 2, "BENCH");
        {
            xb::Workspace ws;
            ws.use(data, "plantgrp").append({{"group", xb::Value::str("BENCH")}, {"groupname", xb::Value::str("Bench")}});
        }

        rt::Session s;
        s.data.settings.deletedHidden = true;
        for (const char* t : {"plants", "plantgrp", "specdata"}) s.data.use(data, t);
        std::vector<double> ms;
        std::string from = "BENCH", to = "BNEW";
        size_t changedPlants = 0, changedSpecies = 0;
        for (int i = 0; i < runs; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            const std::vector<uint32_t> p = HM018P01::plantsOfType(s, from);
            const std::vector<uint32_t> sp = HM018P01::speciesOfType(s, from);
            HM018P01::setGroup(s, "specdata", sp, to);
            HM018P01::setGroup(s, "plants", p, to);
            auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            changedPlants = p.size();
            changedSpecies = sp.size();
            std::swap(from, to);
        }
        s.data.closeAll();
        std::sort(ms.begin(), ms.end());
        std::printf("cascade_100k_median %.1f ms\n", ms[ms.size() / 2]);
        std::printf("cascade_100k_best %.1f ms\n", ms.front());
        std::printf("cascade_plants %zu plants\n", changedPlants);
        std::printf("cascade_species %zu species\n", changedSpecies);

        // Every index exact afterwards: the engine's check, and the tag finds the code's plants.
        xb::Workspace ws;
        ws.settings.deletedHidden = true;
        size_t problems = 0;
        for (const char* t : {"plants", "specdata"}) {
            auto table = xb::DbfTable::open(data, t);
            for (const std::string& p : table->check()) {
                std::fprintf(stderr, "bench_cascade: %s: %s\n", t, p.c_str());
                ++problems;
            }
        }
        xb::WorkArea& p = ws.use(data, "plants");
        const size_t onNew = seekCount(p, from), onOld = seekCount(p, to);
        std::printf("cascade_check_problems %zu count\n", problems);
        std::printf("cascade_seek_found %zu plants\n", onNew);
        // Target: under 2 s, with the indexes exact.
        if (ms[ms.size() / 2] >= 2000 || problems || onNew != typed || onOld != 0 || changedPlants != typed ||
            changedSpecies != species)
            rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cascade: %s\n", e.what());
        rc = 2;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
