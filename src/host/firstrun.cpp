#include "host/firstrun.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "plantdata/catalog.h"
#include "plantdata/demo.h"
#include "xbase/table.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// DATA without a trailing separator, so that its name and its parent are the folder's own.
fs::path folderItself(const fs::path& data) {
    fs::path p = data.lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    return p;
}

bool isEmptyFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec) && fs::directory_iterator(p, ec) == fs::directory_iterator();
}

// Puts the complete folder STAGE in the place of DATA in one rename.
void moveIntoPlace(const fs::path& stage, const fs::path& data) {
    std::error_code ec;
    if (!fs::exists(data, ec) || isEmptyFolder(data)) {
        fs::rename(stage, data);  // over an empty folder too
        return;
    }
    // What the folder holds already (the settings file, for example) goes across first, so that
    // the swap loses nothing; the old folder is then only a copy and is removed.
    for (const auto& e : fs::directory_iterator(data)) {
        const fs::path to = stage / e.path().filename();
        if (!fs::exists(to, ec)) fs::copy(e.path(), to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    if (::renameat2(AT_FDCWD, stage.c_str(), AT_FDCWD, data.c_str(), RENAME_EXCHANGE) != 0)
        throw fs::filesystem_error("cannot move the first run into place", stage, data,
                                   std::error_code(errno, std::generic_category()));
    fs::remove_all(stage, ec);
}

}  // namespace

fs::path firstRunFolder(const fs::path& data) {
    const fs::path d = folderItself(data);
    return d.parent_path() / (d.filename().string() + ".firstrun");
}

bool needsFirstRun(const fs::path& data) {
    const fs::path d = folderItself(data);
    std::error_code ec;
    return !fs::exists(d / "system", ec) && !fs::exists(d / "plants", ec);
}

bool prepareDataFolder(const fs::path& data, const rt::SeedOptions& seed) {
    const fs::path d = folderItself(data);
    const fs::path stage = firstRunFolder(d);
    std::error_code ec;
    // Left by a start that was killed: it is either incomplete, or the copy of a folder already swapped.
    if (fs::exists(stage, ec) || fs::is_symlink(stage, ec)) fs::remove_all(stage);
    if (!needsFirstRun(d)) return false;
    fs::create_directories(d.parent_path());
    try {
        fs::create_directory(stage);
        rt::makeDefaultFolder(stage / "system", seed);
        // Every table of the first run in the code page asked for.
        plantdata::DemoOptions demo;
        demo.codePage = seed.codePage;
        plantdata::makeDemoDatabase(stage / "plants", demo);
        plantdata::makeDemoMaster(stage / "master", seed.codePage);
        // The drive map names the folders where they will be once the first run is in place.
        plantdata::writeDemoDriveMap(stage / "system", d / "plants", d / "master");
        moveIntoPlace(stage, d);
    } catch (...) {
        fs::remove_all(stage, ec);
        throw;
    }
    return true;
}

std::vector<std::string> missingPlantTables(const fs::path& plants) {
    std::vector<std::string> out;
    const plantdata::Structure needed = plantdata::Structure::newest().withoutOptionalTables();
    for (const plantdata::TableDef& t : plantdata::catalog()) {
        if (t.place != plantdata::Place::DataFolder || !plantdata::present(t, needed)) continue;
        if (xb::DbfTable::findFile(plants, t.name, "dbf").empty()) {
            std::string name = t.name;
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out.push_back(name);
        }
    }
    return out;
}

std::string missingTablesMessage(const fs::path& plants, const fs::path& data, const std::vector<std::string>& missing) {
    std::string list;
    const size_t shown = std::min<size_t>(missing.size(), 12);
    for (size_t i = 0; i < shown; ++i) list += (i ? ", " : "") + missing[i];
    if (shown < missing.size()) list += " and " + std::to_string(missing.size() - shown) + " more";
    return "The plant database in " + plants.string() + " is not complete: " + std::to_string(missing.size()) +
           (missing.size() == 1 ? " table is" : " tables are") + " missing (" + list +
           ").\n\nRestore the folder from a backup, or move the data folder " + data.string() +
           " aside: the next start then writes a new data folder with the demo database.";
}

}  // namespace host
