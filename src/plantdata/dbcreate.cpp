/*
 * Turns catalog definitions into empty table files on disk, rebuilds their indexes and sets their
 * header dates. createDatabase walks the catalog twice, first to look for files in the way and
 * then to make each table through createTable, which turns the definition and the Structure into
 * field and tag specs for the engine. Dates are stamped last, straight into the finished files and
 * without the engine.
 */
#include "plantdata/dbcreate.h"

#include <cctype>
#include <fstream>
#include <system_error>

#include "xbase/error.h"
#include "xbase/index.h"
#include "xbase/table.h"

namespace plantdata {

namespace fs = std::filesystem;

std::string tableFileName(const TableDef& t) {
    std::string n;
    // The cast matters because tolower is undefined for negative char values; potTypes becomes
    // pottypes.dbf.
    for (char c : t.name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n + ".dbf";
}

fs::path createTable(const fs::path& folder, const TableDef& t, Structure s, int codePage) {
    if (!present(t, s))
        throw xb::Error(xb::err::InvalidArgument,
                        "Table '" + t.name + "' is not part of the requested structure");
    fs::path existing = xb::DbfTable::findFile(folder, t.name, "dbf");
    if (!existing.empty())
        throw xb::Error(xb::err::AccessDenied,
                        "File '" + existing.string() + "' already exists; it is not overwritten");
    fs::path file = folder / tableFileName(t);
    std::vector<xb::TagSpec> tags = tagSpecs(t, s);
    xb::CreateOptions co;
    co.codePage = codePage;
    // co.tags points into the local vector, so tags must live until create returns.
    if (!tags.empty()) co.tags = &tags;
    xb::DbfTable::create(file, fieldSpecs(t, s), co);
    return file;
}

void repairTable(const fs::path& folder, const TableDef& t, Structure s) {
    xb::OpenOptions o;
    o.forRepair = true;
    auto table = xb::DbfTable::open(folder, t.name, o);
    std::vector<xb::TagSpec> tags = tagSpecs(t, s);
    // The catalog's tags take precedence; without any, the table's existing structural index is
    // rebuilt from itself.
    if (!tags.empty()) table->reindex(tags);
    else if (table->hasStructuralIndex()) table->reindex();
}

std::vector<fs::path> createDatabase(const fs::path& folder, const DbCreateOptions& opt) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder))
        throw xb::Error(xb::err::InvalidPath, "Cannot create the folder '" + folder.string() + "'");
    // Refuse before writing anything when any table is there already.
    for (const auto& t : catalog()) {
        // Keep this filter equal to the one in the creating loop, or a conflict could surface
        // after some tables are already made.
        if (t.place != Place::DataFolder || !present(t, opt.structure)) continue;
        fs::path existing = xb::DbfTable::findFile(folder, t.name, "dbf");
        if (!existing.empty())
            throw xb::Error(xb::err::AccessDenied,
                            "File '" + existing.string() + "' already exists; nothing was created");
    }
    std::vector<fs::path> made;
    for (const auto& t : catalog()) {
        if (t.place != Place::DataFolder || !present(t, opt.structure)) continue;
        made.push_back(createTable(folder, t, opt.structure, opt.codePage));
    }
    if (opt.stampYear > 0)
        for (const auto& f : made) stampLastUpdate(f, opt.stampYear, opt.stampMonth, opt.stampDay);
    return made;
}

void stampLastUpdate(const fs::path& dbf, int year, int month, int day) {
    std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) throw xb::Error(xb::err::AccessDenied, "Cannot write '" + dbf.string() + "'");
    char head[4];
    if (!f.read(head, 4))
        throw xb::Error(xb::err::NotATable, "'" + dbf.string() + "' is not a table");
    // The year is one byte counted from 1900: 2024 is stored as 124, and 2156 would wrap to 0.
    const char date[3] = {static_cast<char>((year - 1900) & 0xFF), static_cast<char>(month),
                          static_cast<char>(day)};
    // Skips byte 0, and a stream needs a seek between reading and writing.
    f.seekp(1);
    f.write(date, 3);
    if (!f) throw xb::Error(xb::err::WriteFailure, "Cannot write '" + dbf.string() + "'");
}

void stampFolder(const fs::path& folder, int year, int month, int day) {
    // Subfolders are not entered, and an error on one file ends the loop with earlier files
    // already stamped.
    for (const auto& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::string ext = e.path().extension().string();
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dbf") stampLastUpdate(e.path(), year, month, day);
    }
}

}  // namespace plantdata
