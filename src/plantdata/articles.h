// Articles of a plant (module K6COMMON): fillARTS builds the form array `arts` for the current
// record of `plants`: the articles linked to the plant, then those linked to its genus, each line
// telling where the article is to be found.
//
// Lines (three columns: text, record number of the article in `articles` or 0, and 0):
//   100 hyphens / "Articles linked to this Plant" / 30 hyphens / one line per article or
//   "There are no articles for this plant" / 100 hyphens / "Articles linked to this Genus" /
//   30 hyphens / one line per article or "There are no articles linked to this Genus".
// An article line: `artde` at its full width, the source part (" (Book) Page:- 7",
// " (Magazine) Issue:-2024/ 3  Page   12", " (Other)"), a blank and the source's `abrcode`.
//
// Choices made here:
//  - a link to an article that does not exist or is deleted is passed over;
//  - a number wider than its column widens the line rather than being cut;
//  - a plant without a genus has no genus articles (a blank genus would match every link);
//  - with no current plant (end of file) there are no articles of either kind.
// Leaves `artsourc` in order bookmagno, `articles` in order artno, `artap1` in order genus; writes
// nothing to disk.
#pragma once
#include "common/session.h"

namespace K6COMMON {

rt::VarArray fillARTS(rt::Session& s);

}  // namespace K6COMMON
