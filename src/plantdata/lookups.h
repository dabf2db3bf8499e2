// Genus and species lookups, the plant edit snapshot, adding a garden area, the supplier lists and
// adding a care classification: small services of the shared module HM004P01 over the caller's
// public variables and open tables. (The read-only browse windows of genera and plants, GENviewer
// and viewer, are in ui/browse.h.)
//
//   getgendata()        the notes of genus `genuscd` in sections ("GENUS NOTES", "CULTIVATION NOTES",
//                       "PROPAGATION NOTES", "PEST & DISEASES NOTES"), `linesep` between them; a
//                       `gendata` without `pestdiseas` always ends with that section and a notice
//                       naming the support site; sets `genusdata` and `familycd`
//   getspecdata()       the knowledge text of species `genuscd`/`speciescd` (also `spknowledg`)
//   fillspcy()          `spcy`: "N/A"/1 and the species of the genus, sorted by text; `lspeciescd`
//   testin(gr, area, p) `in1`, `qty` (and `grno`, `gnareacd`) from `gardens`
//   fillmvs(), valmvs() the 21 plant edit values into `mvs`; `errors` when they differ from `mvs1`
//   addandsetseq(...)   a new garden area placed before the chosen one, the areas renumbered
//   fillsupp04()        `supp` from the gardeners of profile "B" or "P"
//   fillsupp()          `supp` from `supplier`
//   newculture(desc)    a care classification added to the caller's `pcultures`, logged in `procesinfo`
//
// Choices made here:
//  - addandsetseq works under the lock of `gnareas`; it finds the new area by its record number and
//    the chosen area by its row, not by the numbers 999 and `seq`, so duplicate numbers or an area
//    already at 999 cannot leave the new area at 999 or open two gaps;
//  - newculture keeps the rules of every care classification (plantdata/cultures.h): the description
//    trimmed and unique ignoring case and blanks, the code taken under the table lock; the done
//    description, which the care classification screen requires, is the description itself;
//  - valmvs compares whole texts (trailing blanks ignored), so a text cut short counts as a change;
//  - the flags fragrant, cutflower and dwarf, which the suite's plant tables lack, count as not set
//    (false) when neither the field nor its variable exists;
//  - a lookup text the table's code page cannot hold finds nothing.
#pragma once
#include <string>
#include <string_view>

#include "common/session.h"

namespace HM004P01 {

std::string getgendata(rt::Session& s);
std::string getspecdata(rt::Session& s);
void fillspcy(rt::Session& s);
void testin(rt::Session& s, int gardenerRow, int areaRow, double plantno);
void fillmvs(rt::Session& s);
void valmvs(rt::Session& s);
// Returns the new area's `seq`.
int addandsetseq(rt::Session& s, bool sectioner, std::string_view notes);
void fillsupp04(rt::Session& s);
void fillsupp(rt::Session& s);
bool newculture(rt::Session& s, std::string_view description);

// The 21 names of the plant edit values in their order (fillmvs).
const std::vector<std::string>& editValueNames();

}  // namespace HM004P01
