// The plant and picture pick lists of the shared module HM004P01. Each filler rebuilds its whole
// array from the placeholder row on every call; the rows found replace the placeholder.
//
//   fillplts(genus)        `plts`: the plants of every genus that begins with GENUS (upper case,
//                          leading blanks removed; padded to the field's width: that genus only),
//                          by display name through `plorder` (genus layout); sets `hasdivs`
//   fillpltsCult(genuscd)  `plts`: the cultivars and trade designations of a genus, sorted by text;
//                          sets `hasdivs`
//   fillpltsco(genuscd)    `plts`: the plants of a genus by common name, in species-code order;
//                          `hasdivs` false
//   fillplts2(gr, area)    `plts`: the plants of one garden area through `plorder` (garden-area
//                          layout); `hasdivs` false
//   fillpltsSP(gr, area)   `plts`: the plants of one garden area, each heading followed by its
//                          specimens there with their values (`costorsell` "C": cost, else sell);
//                          `npubvar1` the total value, `npubvar2` the number of plant rows
//   fillpics(gr, area)     `pics`: the pictures of one garden area, sorted by text (sequence first)
//
// `plts` has three columns (text, plantno, specimen record number or `initno` / 0), `pics` five
// (text, file name, seq, picno, storage flag). Rows GR and AREA are rows of the arrays `gr` and
// `area`; 0 means nothing chosen (only the placeholder; `hasdivs`, `npubvar1` and `npubvar2` keep
// their values).
//
// Choices made here:
//  - `hasdivs` is true when any genus the list holds has divisions in `genstru`, not only the
//    genus of the last plant;
//  - a `gardens` row whose plant does not exist gives no row (fillplts2 and fillpltsSP; the latter
//    still counts it in `npubvar2`);
//  - a "No specimens defined" row is marked by its own row type in `plorder` (3), not by a record
//    number that a real specimen can have;
//  - a number or value wider than its column (sequence, picture number, value text) widens the
//    row instead of being cut or starred;
//  - a genus text the table's code page cannot hold finds nothing;
//  - every list sorted by text (fillpltsCult, fillpics) and `plorder` sort in the order of the
//    tags over the table (the code page's bytes, rt::sortByCodePage), never by Unicode order, so
//    that two lists of the same plants agree; `plorder` takes the code page of `plants`.
#pragma once
#include <string_view>

namespace rt {
class Session;
}

namespace HM004P01 {

void fillplts(rt::Session& s, std::string_view genus);
void fillpltsCult(rt::Session& s, double genuscd);
void fillpltsco(rt::Session& s, double genuscd);
void fillplts2(rt::Session& s, int gardenerRow, int areaRow);
// (Without the tag grxacd of specimen, as in older data folders, its order is built in memory.)
void fillpltsSP(rt::Session& s, int gardenerRow, int areaRow);
void fillpics(rt::Session& s, int gardenerRow, int areaRow);

}  // namespace HM004P01
