// The system tables of the default folder: their fields and index tags, creating the default
// folder and seeding the tables the suite needs on a first run.
//
// Widths chosen here where the tables' owners leave them open: texts of several paragraphs are memo
// fields (messages), screen names are 8 characters, call codes 10, program codes 8 (proglog) and
// 10 (nodefile), user codes N 6, positions and sizes N 6, colour components N 3, paths C 200.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/index.h"
#include "xbase/table.h"

namespace rt {

struct SysTable {
    std::string name;  // file name without extension, lower case
    std::vector<xb::FieldSpec> fields;
    std::vector<xb::TagSpec> tags;
};

// Every system table of the default folder, in a fixed order.
const std::vector<SysTable>& systemTables();
// One of them by name (ignoring case); throws xb::Error(1) for an unknown name.
const SysTable& systemTable(std::string_view name);

// Creates FOLDER/NAME.dbf (with its memo and index files) with the layout of the system table NAME,
// in code page CODEPAGE; the table must not exist yet.
void createSystemTable(const std::filesystem::path& folder, std::string_view name, int codePage = 1252);

struct SeedOptions {
    // Base address of the on-line user guide written into uglinks.
    // Empty: none (the rows then take the host's setting when the user gives one).
    std::string userGuideAddress;
    // The folder of the local user guide written into syspaths. Empty: the pages installed with
    // the suite, wherever the suite is installed (the host finds them beside its program).
    std::string userGuideFolder;
    // The code page of the tables made. A seeded text of the other language that it cannot hold
    // is left empty (a screen then shows the caption of its design, in English).
    int codePage = 1252;
};

// Makes FOLDER the default folder of system tables: creates the folder and every system table that
// is missing there, seeding each table it creates with the rows the suite needs (the menu with the
// four programs and EXIT, the program register with okversion 6, English texts of the call codes,
// the language and its flags, the captions of the built screens in that language (captionseed.h),
// colour scheme 1, the user-guide links, one short tutorial over HM620's screens). Tables that exist are left
// as they are. Returns the names of the tables created.
std::vector<std::string> makeDefaultFolder(const std::filesystem::path& folder, const SeedOptions& opt = {});

// The four programs of the suite: code, menu text, program version.
struct SuiteProgram {
    const char* code;
    const char* title;
    int version;
};
const std::vector<SuiteProgram>& suitePrograms();

}  // namespace rt
