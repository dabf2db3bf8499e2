// Internals of the demo database generator, shared by demo.cpp (the driver, the flora and the plant
// name tables) and demo_garden.cpp (gardens, specimens, care, configuration).
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plantdata/demo.h"
#include "plantdata/demo_flora.h"
#include "xbase/table.h"

namespace plantdata::demo {

// A small deterministic generator (splitmix64): the same seed gives the same sequence everywhere.
class Rng {
public:
    // The seed is mixed first, so that neighbouring seeds give unrelated sequences.
    explicit Rng(uint64_t seed) : s_(mix(seed ^ 0x632BE59BD9B4E019ull)) {}
    uint64_t next() { return mix(s_ += 0x9E3779B97F4A7C15ull); }
    // LO..HI inclusive.
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return range(1, 100) <= percent; }
    template <class T>
    const T& pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(range(0, static_cast<int>(v.size()) - 1))];
    }

private:
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t s_;
};

struct SpeciesRec {
    std::string epithet;  // empty: the genus-level row (species code 1)
    std::string common;
    std::string type;
    bool hybrid = false;
    int code = 1;
};

struct GenusRec {
    std::string name, common, type, family, familycd, notes;
    bool hybrid = false;
    int code = 0;
    std::vector<SpeciesRec> species;                               // [0] is the genus-level row
    std::vector<std::pair<std::string, std::string>> divisions;    // abbreviation, description
    size_t cultivars = 0;
};

struct FamilyRec {
    std::string name, common, notes;
    int famno = 0;
    std::vector<std::string> genera;
};

struct PlantRec {
    int plantno = 0;
    int genus = 0;    // index into Flora::genera
    int species = 0;  // index into GenusRec::species
    std::string subspecies, sspcode, cultivar, colour, collector;
    int divcd = 0;
    bool agm = false, pbr = false, doublefl = false, variegated = false;
};

struct Flora {
    std::vector<FamilyRec> families;
    std::vector<GenusRec> genera;
    std::vector<PlantRec> plants;
    size_t floraPlants = 0;  // plants of the flora itself (the rest are collected forms)
};

// The flora parsed from the compact lines, with WANT plants at least (collected forms added). A
// cultivar whose name code page CODEPAGE cannot hold is left out (cp1252 holds the whole flora).
Flora buildFlora(Rng& rng, size_t want, int codePage = 1252);

// Appends rows to one table; names the table lacks (older structure) are left out.
class Rows {
public:
    explicit Rows(std::shared_ptr<xb::DbfTable> t) : t_(std::move(t)) {}
    void add(std::initializer_list<std::pair<std::string_view, xb::Value>> values);
    void add(const std::vector<std::pair<std::string_view, xb::Value>>& values);
    xb::DbfTable& table() { return *t_; }
    void close() { t_.reset(); }
    bool has(std::string_view field) const { return t_->fieldIndex(field) >= 0; }

private:
    std::shared_ptr<xb::DbfTable> t_;
    std::map<std::string, int, std::less<>> index_;
};

// A specimen as the care tables need it.
struct SpecimenRef {
    int plant = 0;  // index into Flora::plants
    int specimenno = 0;
    int grno = 0, gnareacd = 0;
};

struct Context {
    std::filesystem::path folder;
    DemoOptions opt;
    Rng rng;
    Flora flora;
    DemoSummary summary;
    std::vector<SpecimenRef> specimens;
    std::map<std::string, std::unique_ptr<Rows>> tables;  // by lower-case name

    Context(std::filesystem::path f, const DemoOptions& o) : folder(std::move(f)), opt(o), rng(o.seed) {}
    // The table NAME of the folder (opened on first use); null when the structure has no such table.
    Rows* rows(const std::string& name);
    void closeAll() { tables.clear(); }
};

// A date as a value: days after the base date 1 January 2010.
xb::Value dayValue(int days);
int baseDays(int y, int m, int d);  // days of a date after the base date
// The fixed "today" of the demo (tasks before it are done, after it still to do).
inline constexpr int kTodayY = 2025, kTodayM = 3, kTodayD = 1;

// demo.cpp
void writeNames(Context& c);
// demo_garden.cpp
void writeGardens(Context& c);
void writeCare(Context& c);
void writeConfig(Context& c);
// demo_media.cpp
void writeMedia(Context& c);
// demo_articles.cpp
void writeArticles(Context& c);

}  // namespace plantdata::demo
