// The plant pick lists on the generated database of 100,000 plants: fillplts for a genus of 2,000
// plants and fillpltsSP for a garden area of 5,000 specimens (both added to the generated folder).
// Prints "name value unit" lines: the median and the best of the runs, in milliseconds.
//
//   bench_picklists [RUNS] [PLANTS]     (defaults 15, 100000)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/session.h"
#include "plantdata/demo.h"
#include "plantdata/openfiles.h"
#include "plantdata/picklists.h"
#include "plantdata/pubvars.h"
#include "common/text.h"

namespace fs = std::filesystem;
using xb::Value;

namespace {

// Lets the run go on without a user: each message is answered with Ok at once, waits return
// immediately, and the file and folder pickers give back an empty string.
class SilentDialogs : public rt::DialogService {
public:
    rt::Answer message(const rt::MessageSpec&) override { return rt::Answer::Ok; }
    void waitWindow(const std::string&, int) override {}
    std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string pickFolder(const std::string&, const std::string&) override { return {}; }
};

struct Result {
    double median = 0, best = 0;
    int rows = 0;
};

// Times each call of the fill on its own in the same session, so later runs work with whatever the
// earlier ones left there. The runs must be at least 1, since the median and best index into the
// list of times; main clamps its argument for this.
Result measure(rt::Session& s, int runs, const std::function<void()>& fill) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fill();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    // After sorting, the middle element is the median: index 7 of 15 runs. For an even count it is
    // the upper of the two middle ones, index 2 of 4. The row count comes from the shared plts
    // array, so it describes the last fill only.
    return {ms[ms.size() / 2], ms.front(), s.vars.array("plts").rows};
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to 1, so there is a time to report.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const size_t plants = argc > 2 ? static_cast<size_t>(std::atoll(argv[2])) : 100000;
    // The process id keeps benches running at the same time out of each other's folders; a
    // leftover folder of the same name is cleared next.
    const fs::path root = fs::temp_directory_path() / ("bench-picklists-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "system");
    int rc = 0;
    try {
        plantdata::DemoOptions big;
        big.plants = plants;
        plantdata::makeDemoDatabase(root / "large", big);
        rt::Session s;
        s.defaultFolder = root / "system";
        // Set before the database is opened, so that a message shown during the opening is
        // answered too.
        s.setDialogs(std::make_unique<SilentDialogs>());
        s.data.settings.deletedHidden = true;
        s.data.settings.near = true;
        plantdata::openPlantDatabase(s, root / "large");
        HM004P01::setpubvars(s);

        // A genus of 2,000 plants and a garden area holding 2,500 of them with 5,000 specimens.
        xb::WorkArea& p = s.data.area("plants");
        xb::WorkArea& g = s.data.area("gardens");
        xb::WorkArea& sp = s.data.area("specimen");
        const double first = 900000, genuscd = 9000, grno = 9000, area = 1;
        // Indexes 0 to 1999 go to genus 9000 and the last 500 to 9001, while all 2,500 share one
        // garden area. The genus fill is therefore aimed at 2,000 plants and the area fill at
        // 2,500. Species codes run from 2 to 41, so each species of the first genus has 50 plants.
        for (int i = 0; i < 2500; ++i) {
            const double pno = first + i;
            p.append({{"PLANTNO", Value::number(pno)}, {"GENUSCD", Value::number(i < 2000 ? genuscd : genuscd + 1)},
                      {"SPECIESCD", Value::number(2 + i % 40)}, {"GENUS", Value::str(i < 2000 ? "Benchia" : "Benchiella")},
                      {"SPECIES", Value::str("species" + std::to_string(i % 40))},
                      {"CULTIVAR", Value::str("Form " + std::to_string(i))}, {"COLOUR", Value::str("green")}});
            g.append({{"GRNO", Value::number(grno)}, {"GNAREACD", Value::number(area)}, {"PLANTNO", Value::number(pno)}});
            // Two specimens per plant give the 5,000. They repeat the garden and area numbers of
            // the gardens row; plant 12 gets the references B12-1 and B12-2, with quantities 1 and
            // 2.
            for (int k = 1; k <= 2; ++k)
                sp.append({{"PLANTNO", Value::number(pno)}, {"SPECIMENNO", Value::number(k)},
                           {"GRNO", Value::number(grno)}, {"GNAREACD", Value::number(area)},
                           {"GARDREF", Value::str("B" + std::to_string(i) + "-" + std::to_string(k))},
                           {"SPECIMENDE", Value::str("Bench specimen")}, {"SMNSQTY", Value::number(k)},
                           {"COST", Value::number(2.5)}, {"COSTQTY", Value::number(1)}});
        }
        // These arrays count from 1. Garden and area number each go into column 2 of the single
        // row, and the area fill below is called with 1, 1.
        auto& gr = s.vars.declareArray("gr", 1, 3);
        gr.at(1, 2) = Value::number(grno);
        auto& ar = s.vars.declareArray("area", 1, 5);
        ar.at(1, 2) = Value::number(area);
        s.vars.setText("costorsell", "C");

        // The name is padded with blanks to 30 characters before it is passed; the padding is
        // redone in each timed run.
        Result genus = measure(s, runs, [&] { HM004P01::fillplts(s, rt::padr("Benchia", 30)); });
        std::printf("fillplts_2000_median %.2f ms\n", genus.median);
        std::printf("fillplts_2000_best %.2f ms\n", genus.best);
        std::printf("fillplts_2000_rows %d rows\n", genus.rows);
        // Runs in the session the genus fill has already used. The earlier row count is
        // unaffected, because measure returned it as a plain number.
        Result spec = measure(s, runs, [&] { HM004P01::fillpltsSP(s, 1, 1); });
        std::printf("fillpltsSP_5000_median %.2f ms\n", spec.median);
        std::printf("fillpltsSP_5000_best %.2f ms\n", spec.best);
        std::printf("fillpltsSP_5000_rows %d rows\n", spec.rows);
        // Targets: each under 100 ms.
        if (genus.median >= 100 || spec.median >= 100) rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_picklists: %s\n", e.what());
        // Keeps an error apart from a missed target, which ends with 1.
        rc = 2;
    }
    // The session lived inside the try block, so it is gone before the folder is removed, after an
    // exception as well.
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
