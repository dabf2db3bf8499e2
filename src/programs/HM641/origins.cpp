/*
 * Holds the table work behind the HM641 screens: opening, listing, finding and numbering origins,
 * and collecting specimens. openTables must run first, since it creates the one-row cursor that
 * resetOutcome and setOutcome write to. The functions move the shared work areas, so a caller that
 * needs a certain record has to go back to it.
 */
#include "programs/HM641/origins.h"

#include <utility>

#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "plantdata/openfiles.h"
#include "ui/picklist.h"
#include "xbase/workarea.h"

namespace hm641 {

void openTables(rt::Session& s) {
    const std::filesystem::path folder = plantdata::folderOf(s, "fipath");
    // Older data folders have no subspecies types; the plant names then go without them.
    if (rt::tableExists(folder, "ssptypes")) s.data.use(folder, "ssptypes");
    xb::WorkArea& w = s.data.createCursor(
        "wf100S23a", {{"optPicked", 'N', 1, 0}, {"newOrigcd", 'N', 2, 0}, {"OriginCdE", 'N', 2, 0}});
    // resetOutcome and setOutcome replace values in the first row, so the row must exist before
    // either is called.
    w.appendBlank();
    resetOutcome(s);
}

void resetOutcome(rt::Session& s) {
    xb::WorkArea& w = s.data.area("wf100S23a");
    w.goTop();
    w.replace({{"optPicked", xb::Value::number(0)}, {"newOrigcd", xb::Value::number(0)},
               {"OriginCdE", xb::Value::number(0)}});
}

void setOutcome(rt::Session& s, int optPicked, int newNumber) {
    xb::WorkArea& w = s.data.area("wf100S23a");
    w.goTop();
    w.replace("optPicked", xb::Value::number(optPicked));
    // A negative number leaves newOrigcd alone, so a change or a deletion does not report a new
    // origin.
    if (newNumber >= 0) w.replace("newOrigcd", xb::Value::number(newNumber));
}

rt::VarArray fillORIGS(rt::Session& s) {
    xb::WorkArea& o = s.data.area("origins");
    o.setOrder("originde");
    std::vector<std::pair<std::string, double>> rows;
    o.scan([&](xb::WorkArea& w) {
        // The record number travels with the description and later leads from the selected row
        // back to the record.
        rows.emplace_back(w.str("originDe"), w.recno());
        return true;
    });
    return ui::pickList(rows, s.vars.numberOr("initno", kInitno));
}

uint32_t findOrigin(rt::Session& s, const std::string& text) {
    const std::string key = xb::rtrim(text);
    if (key.empty() || rt::charCount(key) > static_cast<size_t>(kDescriptionWidth)) return 0;
    // "Seed" is searched as four letters and sixteen blanks, which "Seed packet" cannot match.
    xb::WorkArea& o = s.data.area("origins");
    // At the key's full width the search is exact whatever the comparison setting.
    if (!rt::seekText(o, rt::padr(key, kDescriptionWidth), "originde")) return 0;
    return xb::textEqualsWhole(o.str("originDe"), key) ? o.recno() : 0;
}

int addOrigin(rt::Session& s, const std::string& description, bool seeditem) {
    xb::WorkArea& o = s.data.area("origins");
    xb::TableLock lock(o.table());
    // The lock comes first, then the refresh, then the number: read before the lock, the highest
    // number could be out of date. With 41 as the highest the next is 42; with 99 it is 100, and
    // nothing is appended.
    o.refresh();
    const double next = xb::nextNumber(o, "origincd", "originCd");
    if (next > kHighestOrigin) return 0;
    o.append({{"originCd", xb::Value::number(next)}, {"originDe", xb::Value::str(description)},
              {"oCaption", xb::Value::str("")}, {"showadate", xb::Value::boolean(false)},
              {"seeditem", xb::Value::boolean(seeditem)}});
    return static_cast<int>(next);
}

std::vector<uint32_t> specimensOf(rt::Session& s, double number) {
    std::vector<uint32_t> out;
    xb::WorkArea& sp = s.data.area("specimen");
    sp.setOrder("");
    // The field is looked up once, before the scan, and not again for each record.
    const int field = sp.table().requireField("origincd");
    sp.scan([&](xb::WorkArea& w) {
        if (w.num(field) == number) out.push_back(w.recno());
        return true;
    });
    return out;
}

}  // namespace hm641
