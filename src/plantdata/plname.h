// The plant display name and the plant sort key, built in one place for every list of plants.
//
//   getPlname(...)   the display name of the current record of `plants`: genus with its hybrid mark,
//                    species with its hybrid mark, subspecies type and subspecies, cultivar in single
//                    quotes and collector (or the odd name in place of all after the genus), then the
//                    additions that the configuration options and the caller's switches allow.
//   getPlxname()     the sort key of the current plant (genus, species, subspecies, folded cultivar).
//   getMPlname(...), getMPlxname()   the same for the current record of the master alias `mplants`.
//   xfrmcuname(t)    the cultivar folding of the sort key.
//   mkPLORDERC(), mkPLORDER()        the work cursor `plorder` (genus and memo layouts).
//
// The options are the public variables of the main configuration row: `pufullname`, `tradebit1`,
// `tradebit2`, `showpbr`, `showdiv`, `showagm`, `showsymbol` (a variable that is not defined counts as
// false / empty).
//
// Lookups: `gendata` (tag genuscd, mark `hybridg`), `specdata` (tag gcxsc, mark `hybridsp`),
// `ssptypes` (tag sspcode) and `genstru` (tag gcxsonxde). Structure that older data folders lack is
// taken as absent rather than as an error: a `gendata` without a hybrid-genus field gives no genus
// mark, a `specdata` without a hybrid-species field no species mark, a closed `ssptypes` no type text
// and no trade or group treatment, a closed `genstru` no division. The master twins read divisions
// from `mgenstru` when that alias is open and show none otherwise.
//
// Side effects the callers rely on: the 21 plant fields the name is made of are copied into the public
// variables of the same names where such variables exist (`oddname` right-trimmed when not empty); the
// orders of the lookup tables are left on the tags above, each positioned where its lookup left it; the
// plant table is selected again on return.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace rt {
class Session;
}

namespace HM004P01 {

// The seven switches of getPlname, in the order of its arguments.
struct PlnameSwitches {
    bool retcolour = false;   // append " (colour)"
    bool retgroup = false;    // append " [plant type]"
    bool allowfull = false;   // full trade name, long odd name
    bool allowdiv = false;    // division " <abbr>"
    bool allowpbr = false;    // " PBR"
    bool allowagm = false;    // " AGM", " AAS", " AAS Gold Medal"
    bool allowsymbol = false; // " (d/v/m/f/F)"

    // The combination of the plant pick lists and the notes editor: false, false, then five times true.
    static PlnameSwitches pickList() { return {false, false, true, true, true, true, true}; }
    static PlnameSwitches all() { return {true, true, true, true, true, true, true}; }
    static PlnameSwitches none() { return {}; }
};

std::string getPlname(rt::Session& s, bool retcolour, bool retgroup, bool allowfull, bool allowdiv,
                      bool allowpbr, bool allowagm, bool allowsymbol);
std::string getPlname(rt::Session& s, const PlnameSwitches& sw);
std::string getPlxname(rt::Session& s);

// The lookups of the names of one list, for a caller that names many plants of `plants` at once:
// each row of `gendata`, `specdata`, `ssptypes` and `genstru` a name needs is searched once and
// kept, with the configuration options and the set of public variables that exist, for as long as
// the object lives. Make one per list and let it go when the list is made: what it keeps is never
// read again, so the next list sees what another program has changed since. finish() leaves the
// lookup tables and the public variables as the same names made one by one would have left them
// (each table searched again for its last key); a list that ends early may skip it.
class PlnameLookups {
public:
    explicit PlnameLookups(rt::Session& s);
    ~PlnameLookups();
    PlnameLookups(const PlnameLookups&) = delete;
    PlnameLookups& operator=(const PlnameLookups&) = delete;
    void finish();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    friend std::string getPlname(rt::Session&, const PlnameSwitches&, PlnameLookups&);
    friend std::string getPlxname(rt::Session&, PlnameLookups&);
};

// getPlname and getPlxname with the lookups of a list (the same texts).
std::string getPlname(rt::Session& s, const PlnameSwitches& sw, PlnameLookups& lookups);
std::string getPlxname(rt::Session& s, PlnameLookups& lookups);

std::string getMPlname(rt::Session& s, bool retcolour, bool retgroup, bool allowfull, bool allowdiv,
                       bool allowpbr, bool allowagm, bool allowsymbol);
std::string getMPlname(rt::Session& s, const PlnameSwitches& sw);
std::string getMPlxname(rt::Session& s);

// Right-trims, removes blanks, single quotes and hyphens, and turns "Ô" into "o".
std::string xfrmcuname(std::string_view text);

// Create (or replace) the empty cursor `plorder` ordered by its tag `disporder` and select it.
void mkPLORDERC(rt::Session& s);  // genus layout (plname C 120 ...)
void mkPLORDER(rt::Session& s);   // memo layout (plname M ...)

}  // namespace HM004P01
