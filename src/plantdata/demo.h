// The demo plant database: a deterministic generator of a complete data folder with content a
// gardener recognises: real plant families with their genera, species and cultivars (and family and
// genus notes), plant types, subspecies types and genus divisions, care classifications with planned
// tasks and recorded events, origins, gardeners and garden areas, plantings and specimens, photo
// types and sets, the configuration row and the system parameters.
//
// Determinism: the same options give byte-identical files. Every random choice comes from one
// generator seeded by `seed`; no clock is read (dates are fixed relative to a base date), and the
// "last update" date of every table header is written as the stamp date once the tables are closed.
//
// Scale: by default the database holds the demo flora (at least 3,000 plants; if the flora alone
// were smaller it is topped up with collected forms of its species, each with its collector's
// number) and about one and a half specimens per plant. `plants` and `specimens` ask for more
// (for benchmarks, for example 100,000 plants and 300,000 specimens): the extra plants are further
// collected forms of the flora's species.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "plantdata/catalog.h"

namespace plantdata {

struct DemoOptions {
    uint64_t seed = 1;
    size_t plants = 0;     // 0: the demo flora (at least kDemoMinPlants)
    size_t specimens = 0;  // 0: about 1.5 per plant
    Structure structure = Structure::newest();
    // The code page of every table (1250 makes a Central European folder; a cultivar name it
    // cannot hold is left out of the flora).
    int codePage = 1252;
    // The "last update" date written into every table header.
    int stampYear = 2025, stampMonth = 3, stampDay = 1;
};

inline constexpr size_t kDemoMinPlants = 3000;

struct DemoSummary {
    size_t families = 0, genera = 0, species = 0, plants = 0, specimens = 0;
    size_t gardeners = 0, areas = 0, tasks = 0, events = 0;
    std::vector<std::filesystem::path> files;  // the table files written
};

// Creates the demo database in FOLDER (created when missing). Refuses, before writing anything, a
// folder that holds a table of the catalog already (error 1705). On a failure half way the tables
// written so far stay on disk and the error is passed on.
DemoSummary makeDemoDatabase(const std::filesystem::path& folder, const DemoOptions& opt = {});

// Writes the demo database into FOLDER when it holds no table at all. Returns whether it wrote one.
// A folder with some tables is left as it is. (The host's first run writes the demo, its master and
// the drive map into a folder of their own and moves them into place: host/firstrun.h.)
bool ensureDemoDatabase(const std::filesystem::path& folder, const DemoOptions& opt = {});

// A small master database in FOLDER (a few families, genera, species and plants to look up and copy),
// its tables in code page CODEPAGE.
void makeDemoMaster(const std::filesystem::path& folder, int codePage = 1252);
// Beside the demo: the master database in MASTERFOLDER, the drive map
// volumes.ini of the default folder (P: the plant database, M: the master, each with a serial), the
// dblist row naming the master and the user's names of the two disks. What exists is left alone.
void ensureDemoMedia(const std::filesystem::path& defaultFolder, const std::filesystem::path& plantsFolder,
                     const std::filesystem::path& masterFolder, int codePage = 1252);
// The part of ensureDemoMedia that goes into the default folder DEFAULTFOLDER: the drive map naming
// PLANTSFOLDER and MASTERFOLDER, the dblist row and the disk names (the folders themselves are not
// looked at: a first run names them where they will be).
void writeDemoDriveMap(const std::filesystem::path& defaultFolder, const std::filesystem::path& plantsFolder,
                       const std::filesystem::path& masterFolder);

}  // namespace plantdata
