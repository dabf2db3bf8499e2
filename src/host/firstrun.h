// The host's first run: the default folder of system tables, the demo plant database, its master
// database and the drive map that finds both, written as one piece, and the check of a data folder
// made earlier.
//
// Choices made here:
//  - everything is written into a temporary folder beside the data folder (DATA.firstrun) and
//    renamed into place when complete, so a kill at any moment leaves the data folder as it was
//    or complete; the drive map names the folders where they will be, not where they are written;
//  - a data folder that exists already (an empty folder, or one holding only settings) is swapped
//    with the temporary folder in one rename (Linux's exchange of two names) after its entries were
//    copied across, and the old one is removed afterwards;
//  - a temporary folder found at a start is what a killed start left: it is removed, and the first
//    run is written again when the data folder still needs it;
//  - the first run is due when the data folder holds neither system/ nor plants/; any other data
//    folder is the user's and is never completed with demo tables: a plant database lacking tables
//    the catalog needs is reported by name (missingPlantTables) instead of being opened.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "common/systables.h"

namespace host {

// The temporary folder a first run of DATA writes into.
std::filesystem::path firstRunFolder(const std::filesystem::path& data);

// Whether DATA still needs its first run.
bool needsFirstRun(const std::filesystem::path& data);

// Removes what a killed first run left beside DATA; writes the first run into DATA when it is due
// (true) and moves it into place. Throws on failure, with the temporary folder removed again.
bool prepareDataFolder(const std::filesystem::path& data, const rt::SeedOptions& seed);

// The tables the catalog needs that the plant database folder PLANTS lacks (lower-case names, in
// the catalog's order); the tables of newer versions that the opening does without are not needed.
std::vector<std::string> missingPlantTables(const std::filesystem::path& plants);

// The message for a plant database folder that lacks the tables MISSING.
std::string missingTablesMessage(const std::filesystem::path& plants, const std::filesystem::path& data,
                                 const std::vector<std::string>& missing);

}  // namespace host
