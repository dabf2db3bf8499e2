// Creating plant database folders from the table catalog: the table files, their memo files and
// their structural compound index files, empty. A Structure leaves newer items out, so that data
// folders of older versions can be made.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "plantdata/catalog.h"

namespace plantdata {

struct DbCreateOptions {
    Structure structure = Structure::newest();
    int codePage = 1252;
    // When set (year > 0), the "last update" date of every table header is written as this date,
    // so that two folders made from the same content are byte-identical.
    int stampYear = 0, stampMonth = 1, stampDay = 1;
};

// The file name a catalog table is created under (the name in lower case, ".dbf").
std::string tableFileName(const TableDef& t);

// Creates FOLDER when missing and, in it, every data-folder table of the catalog that the structure
// has. A table file that exists already (under any letter case) is never overwritten: the call
// fails with a numbered error before anything is written. Returns the files created.
std::vector<std::filesystem::path> createDatabase(const std::filesystem::path& folder,
                                                  const DbCreateOptions& opt = {});

// Creates one catalog table in FOLDER (fields and tags under the structure). Same refusal as above.
std::filesystem::path createTable(const std::filesystem::path& folder, const TableDef& t,
                                  Structure s = Structure::newest(), int codePage = 1252);

// The runtime's repair of one of its own tables in FOLDER: what the engine's check reports is
// repaired and the structural index rebuilt from the catalog's tag definitions, so that an index
// file that is damaged, missing or killed half-way through a rebuild never leaves the table
// unusable (see xb::DbfTable::reindex). Error 1 when the table file is missing; a table without
// tags in the catalog keeps what it has.
void repairTable(const std::filesystem::path& folder, const TableDef& t, Structure s = Structure::newest());

// Writes the header's "last update" date (bytes 1 to 3) of a table file.
void stampLastUpdate(const std::filesystem::path& dbf, int year, int month, int day);
// The same for every table file (*.dbf, any letter case) of a folder.
void stampFolder(const std::filesystem::path& folder, int year, int month, int day);

}  // namespace plantdata
