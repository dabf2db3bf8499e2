/*
 * Builds family codes and appends new families. addFamily hides deleted records, locks and
 * refreshes the table, takes the next number and appends, in that order.
 */
#include "plantdata/families.h"

#include <cmath>

#include "common/session.h"
#include "common/text.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace plantdata {

std::string familyCode(std::string_view ucode, double famno) {
    // An empty letter becomes a blank, so the number keeps its place in the code.
    std::string letter = ucode.empty() ? std::string(" ") : std::string(ucode.substr(0, 1));
    return letter + rt::strN(famno, 3);
}

std::string familyCode(const xb::WorkArea& families) {
    return familyCode(families.str("ucode"), families.num("famno"));
}

std::string newFamilyLetter(const rt::Session& s) { return s.vars.logicalOr("plumoguy", false) ? "M" : "U"; }

NewFamily addFamily(rt::Session& s, xb::WorkArea& families, std::string_view name, std::string_view letter) {
    // The number counts only families that are not marked as deleted, whatever the caller shows.
    struct HideDeleted {
        xb::Settings& st;
        bool was;
        explicit HideDeleted(xb::Settings& x) : st(x), was(x.deletedHidden) { st.deletedHidden = true; }
        // Puts the caller's setting back on every way out, including the overflow error.
        ~HideDeleted() { st.deletedHidden = was; }
    } hide(s.data.settings);

    // Taken before the refresh and held until the return, so that no other user can add a family
    // between reading the highest number and appending.
    xb::TableLock lock(families.table());
    families.refresh();
    const double next = xb::nextNumber(families, "famno", "famno");
    if (next > kMaxFamilyNumber)
        throw xb::Error(xb::err::NumericOverflow,
                        "No more family numbers: " + rt::numText(kMaxFamilyNumber) + " is the highest");
    families.append({{"FAMILY", xb::Value::str(std::string(name))},
                     {"FAMNO", xb::Value::number(next)},
                     {"UCODE", xb::Value::str(std::string(letter))}});
    NewFamily nf;
    nf.recno = families.recno();
    nf.famno = static_cast<int>(std::lround(next));
    nf.code = familyCode(letter, next);
    return nf;
}

}  // namespace plantdata
