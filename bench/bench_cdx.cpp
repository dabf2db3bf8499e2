// The structural compound index file on a generated table of 100,000 records with six tags:
// appends with every tag maintained, random seeks on one tag (alone, and through a work area that
// reads each record found), and a rebuild of the whole file.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "xbase/index.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

using namespace xb;
namespace fs = std::filesystem;

namespace {

// Adds the process's user and system time, so time spent waiting on the disk is left out. Only the
// difference of two readings is used: 1 s and 250,000 µs count as 1.25.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall time in seconds. The steady clock does not jump when the system time is changed.
double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int seeks = argc > 2 ? std::atoi(argv[2]) : 500000;
    const int tagCount = argc > 3 ? std::atoi(argv[3]) : 6;  // fewer tags: to compare the table's own cost
    fs::path dir = fs::temp_directory_path() / ("bench_cdx-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    int status = 0;
    {
        // STR pads each number to ten characters, so the joined text sorts by genus and then by
        // species: 7 comes before 12 because its padding is longer. LIVING repeats the NAME key
        // under a filter on deleted records.
        std::vector<TagSpec> tags{
            {"GCXSC", "STR(GENUSCD,10)+STR(SPECIESCD,10)", "", false, false, false},
            {"NAME", "UPPER(NAME)", "", false, false, false},
            {"PLANTNO", "PLANTNO", "", false, false, false},
            {"SOWN", "SOWN", "", false, false, false},
            {"LIVING", "NAME", ".NOT.DELETED()", false, false, false},
            {"RECENT", "DTOS(SOWN)+NAME", "", true, false, false},
        };
        // Clamped to 1 to 6, so 0 gives one tag and 9 gives six. The list can only shrink, from
        // its end, and tags.front() below has a tag to return.
        tags.resize(static_cast<size_t>(std::max(1, std::min(tagCount, 6))));
        CreateOptions opt;
        // Only the address is stored, so the list must have its final size by now and outlive the
        // create call.
        opt.tags = &tags;
        auto t = DbfTable::create(dir / "plants.dbf",
                                  {{"PLANTNO", 'N', 10, 0},
                                   {"GENUSCD", 'N', 10, 0},
                                   {"SPECIESCD", 'N', 10, 0},
                                   {"NAME", 'C', 30, 0},
                                   {"SOWN", 'D', 8, 0}},
                                  opt);
        // Field numbers are looked up once here, outside the timed loops.
        int fPlant = t->requireField("PLANTNO"), fGenus = t->requireField("GENUSCD"),
            fSpecies = t->requireField("SPECIESCD"), fName = t->requireField("NAME"), fSown = t->requireField("SOWN");
        // The fixed seed repeats the same random sequence on each run, which keeps runs
        // comparable.
        std::mt19937 rng(42);
        double a0 = cpuSeconds();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < records; ++i) {
            int g = static_cast<int>(rng() % 5000);
            // The table starts empty, so plant number i + 1 is also the record number; the seek
            // checks below rely on this. Days stop at 28 to be valid in every month.
            t->append({{fPlant, Value::number(i + 1)},
                       {fGenus, Value::number(g)},
                       {fSpecies, Value::number(i)},
                       {fName, Value::str("Plant " + std::to_string(rng() % 1000000))},
                       {fSown, Value::ymd(1990 + static_cast<int>(rng() % 30), 1 + static_cast<int>(rng() % 12),
                                          1 + static_cast<int>(rng() % 28))}});
        }
        double appendSecs = since(t0);
        double appendCpu = cpuSeconds() - a0;
        std::printf("cdx_appends_per_second %.0f records/s\n", records / appendSecs);
        std::printf("cdx_appends_per_cpu_second %.0f records/s\n", records / appendCpu);

        auto tag = t->tag("PLANTNO");
        if (!tag) tag = t->tags().front();
        // Both ends are included, so each number drawn belongs to an existing record and a miss is
        // an error.
        std::uniform_int_distribution<int> pick(1, records);
        int hits = 0;
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < seeks; ++i) {
            uint32_t want = static_cast<uint32_t>(pick(rng));
            auto e = tag->seek(keys::number(want));
            hits += (e && e->recno == want) ? 1 : 0;
        }
        double seekSecs = since(t0);
        std::printf("cdx_seeks_per_second %.0f seeks/s\n", seeks / seekSecs);
        std::printf("cdx_seek_hits %d of %d\n", hits, seeks);
        if (hits != seeks) status = 1;

        // The same seeks through a work area: each positions on its record and reads it from the
        // file (what another program wrote shows at once).
        {
            Workspace ws;
            WorkArea& wa = ws.use(dir, "plants");
            wa.setOrder(tag->name());
            int found = 0;
            // A fifth of the plain seeks, 100,000 by default, as each one also reads a record.
            const int areaSeeks = seeks / 5;
            t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < areaSeeks; ++i) {
                int want = pick(rng);
                // The field is read only after a successful seek, and the whole && expression is
                // the condition of the ?: operator.
                found += wa.seek(Value::number(want)) && wa.num(fPlant) == want ? 1 : 0;
            }
            std::printf("cdx_workarea_seeks_per_second %.0f seeks/s\n", areaSeeks / since(t0));
            if (found != areaSeeks) status = 1;
        }

        double c0 = cpuSeconds();
        t0 = std::chrono::steady_clock::now();
        t->reindex();
        std::printf("cdx_reindex_cpu %.3f s\n", cpuSeconds() - c0);
        std::printf("cdx_reindex_wall %.3f s\n", since(t0));
        // No record was deleted and this tag has no filter, so the rebuilt tag must hold one key
        // per record.
        if (tag->keyCount() != static_cast<size_t>(records)) status = 1;
        std::printf("cdx_file_size %.0f KiB\n", static_cast<double>(fs::file_size(dir / "plants.cdx")) / 1024.0);
    }
    // The table and its tag went out of scope with the block above, before their folder is
    // removed. With an error code, a failed removal neither throws nor changes the exit status.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
