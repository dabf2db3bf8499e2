// The table catalog of the plant database: every table of the data folder (and the article
// clipboard of the default folder), with its fields (type, width, decimals) and its index tags with
// their key expressions. It is the one description the code creates, checks and opens tables from.
//
// Key conventions:
//  - composite keys join their parts as text: a number as STR(n,10) (ten characters, right-aligned),
//    a text field at its full width;
//  - keys of one number are the number itself (searched with the number);
//  - name tags hold the name in upper case (UPPER(genus) ...); the tables that one list program
//    maintains (families, cultures, plantgrp, origins) keep their tags as those programs store them.
//
// Newer structure: tables, fields and one tag that later versions of the database added. Each is
// marked with the Newer item it belongs to; a Structure says which items a data folder has, so that
// older data folders can be made (tests) and probed (the opening of the data folder).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/index.h"
#include "xbase/table.h"

namespace plantdata {

// Items of the newer structure. Base is "always present".
enum class Newer : uint32_t {
    Base = 0,
    SubspeciesTag = 1u << 0,   // plants: the tag SUBSPECIES
    HybridGenus = 1u << 1,     // gendata.hybridg
    HybridSpecies = 1u << 2,   // specdata.hybridsp
    PestNotes = 1u << 3,       // gendata.pestdiseas
    DivisionSeq = 1u << 4,     // genstru.seq
    ConditionSeq = 1u << 5,    // conds.seq
    StoredPictures = 1u << 6,  // picheads.strpic
    ConfigPots = 1u << 7,      // grconfig: logpots, picdupwarn, pictaker, sebit1, sebit2, strtfolder
    SubspeciesTypes = 1u << 8, // the table ssptypes
    PotTypes = 1u << 9,        // the table potTypes
    PotFills = 1u << 10,       // the table potFills
    PotPictures = 1u << 11,    // the table potPICS
};

// Which newer items a data folder has. Default: all of them (a current data folder).
struct Structure {
    static constexpr uint32_t kAll = (1u << 12) - 1;
    uint32_t bits = kAll;

    static Structure newest() { return {}; }
    static Structure oldest() { return Structure{0}; }
    bool has(Newer n) const { return n == Newer::Base || (bits & static_cast<uint32_t>(n)) != 0; }
    Structure without(Newer n) const { return Structure{bits & ~static_cast<uint32_t>(n)}; }
    Structure with(Newer n) const { return Structure{bits | static_cast<uint32_t>(n)}; }
    // The four optional tables the opening of the data folder skips when absent.
    Structure withoutOptionalTables() const {
        return without(Newer::SubspeciesTypes).without(Newer::PotTypes).without(Newer::PotFills)
            .without(Newer::PotPictures);
    }
};

enum class Place { DataFolder, DefaultFolder };

struct ColumnDef {
    std::string name;  // as the code names it; stored upper case
    char type = 'C';   // C N L D M T
    int len = 0;
    int dec = 0;
    Newer since = Newer::Base;
};

struct TagDef {
    std::string name;
    std::string expr;
    Newer since = Newer::Base;
};

struct TableDef {
    std::string name;  // alias and file name (matched ignoring case on disk)
    Place place = Place::DataFolder;
    Newer since = Newer::Base;  // the whole table belongs to a newer item
    std::string what;           // one line: what the table holds
    std::vector<ColumnDef> fields;
    std::vector<TagDef> tags;

    const ColumnDef* field(std::string_view name) const;  // ignoring case; null when absent
    const TagDef* tag(std::string_view name) const;       // ignoring case; null when absent
};

// Every table of the catalog, data folder tables first, in a stable order.
const std::vector<TableDef>& catalog();
// By name, ignoring case; null when the catalog has no such table.
const TableDef* findTable(std::string_view name);
// By name; throws xb::Error(InvalidArgument) naming the table when it is not in the catalog.
const TableDef& tableDef(std::string_view name);

// The fields and tags a table has under a structure (newer items left out when absent).
std::vector<xb::FieldSpec> fieldSpecs(const TableDef& t, Structure s = Structure::newest());
std::vector<xb::TagSpec> tagSpecs(const TableDef& t, Structure s = Structure::newest());
// Whether the table itself exists under the structure.
bool present(const TableDef& t, Structure s);

// Tables of the default folder and of other subsystems that this catalog does not lay out, with the
// place they live in and the module that owns their layout.
struct ForeignTable {
    std::string name;
    std::string place;
    std::string owner;
};
const std::vector<ForeignTable>& foreignTables();

// STR(n,10): a number as ten characters, right-aligned (the parts of composite keys).
std::string str10(double n);
// STR(n,len): right-aligned, rounded to whole numbers; asterisks when it does not fit.
std::string strN(double n, int len);

}  // namespace plantdata
