/*
 * Looks up families and genera by name, fills the two pick lists held in program variables, and
 * creates and releases those variables. The lookups go through seekName, which sets the tag and
 * lands on the nearest key; the caller then tests whether that record really fits. Lookups and
 * fillers change the order and position of the shared work areas, so a caller that needs a certain
 * record must go to it again. setpubvars empties both lists, so it comes before any fill, and
 * fillgens reads familycd as it stands at the call.
 */
#include "programs/HM620/HM020P01.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/session.h"
#include "common/storable.h"
#include "common/text.h"
#include "ui/browse.h"
#include "ui/picklist.h"
#include "xbase/workarea.h"

namespace HM020P01 {

namespace {

// A variable declared in setpubvars belongs here too, or it outlives the program; initno and
// initchar are left out because they stay.
const char* const kReleased[] = {"callcode", "progname", "adding", "family", "familycd", "acceptchg",
                                 "info",     "datamode", "genus",  "BM",     "gens"};

void fillList(rt::Session& s, const char* name, const std::vector<std::pair<std::string, double>>& rows) {
    ui::fillPickList(s, name, rows, s.vars.numberOr("initno", kInitno));
}

// A keyed search that compares as far as the search text reaches and stops at the nearest following
// key, whatever the settings of the moment; the settings are restored afterwards.
struct PrefixNearSearch : xb::SearchMode {
    explicit PrefixNearSearch(xb::Settings& s) : SearchMode(s, false, true) {}
};

bool beginsNoCase(const std::string& stored, const std::string& text) {
    return xb::textEqualsPrefix(xb::upperText(stored), xb::upperText(text));
}

// Positions AREA (order TAG, keys the upper-case name) on the first key at or after TEXT.
void seekName(rt::Session& s, xb::WorkArea& area, const char* tag, const std::string& text) {
    PrefixNearSearch ps(s.data.settings);
    area.setOrder(tag);
    // goTop makes an empty text stand for the first key of the tag.
    if (text.empty())
        area.goTop();
    else
        rt::seekText(area, xb::upperText(text));
}

}  // namespace

uint32_t findFamilyNamed(rt::Session& s, const std::string& name) {
    const std::string wanted = xb::alltrim(name);
    if (wanted.empty()) return 0;
    xb::WorkArea& f = s.data.area("families");
    seekName(s, f, "family", wanted);
    // Keys that begin with the name: the whole name is among them when any family has it.
    for (; !f.eof() && beginsNoCase(f.str("family"), wanted); f.skip(1))
        if (xb::textEqualsNoCase(f.str("family"), wanted)) return f.recno();
    // With Rosa wanted and only Rosaceae stored, the prefix test passes, the whole comparison
    // fails, and the loop runs out to here.
    return 0;
}

uint32_t findFamilyBeginning(rt::Session& s, const std::string& text) {
    xb::WorkArea& f = s.data.area("families");
    seekName(s, f, "family", text);
    // The search may stop past the last key or on a later name, so a hit counts only once its
    // beginning is checked.
    return !f.eof() && beginsNoCase(f.str("family"), text) ? f.recno() : 0;
}

uint32_t findGenusBeginning(rt::Session& s, const std::string& text) {
    xb::WorkArea& g = s.data.area("gendata");
    seekName(s, g, "genus", text);
    return !g.eof() && beginsNoCase(g.str("genus"), text) ? g.recno() : 0;
}

void setpubvars(rt::Session& s) {
    s.vars.declare("callcode");
    s.vars.setText("callcode", std::string(10, ' '));
    s.vars.declare("progname", xb::Value::str(kProgram));
    s.vars.setNumber("initno", kInitno);
    s.vars.setText("initchar", kInitchar);
    s.vars.declare("adding");
    s.vars.setLogical("adding", false);
    for (const char* v : {"family", "familycd", "info", "datamode", "genus"}) s.vars.declare(v);
    s.vars.declare("acceptchg");
    s.vars.setLogical("acceptchg", false);
    // Empty rows give each list its None row from the start.
    fillList(s, "BM", {});
    fillList(s, "gens", {});
}

void relpubvars(rt::Session& s) {
    for (const char* v : kReleased) s.vars.release(v);
}

void fillBM(rt::Session& s) {
    xb::WorkArea& f = s.data.area("families");
    f.setOrder("family");
    std::vector<std::pair<std::string, double>> rows;
    f.scan([&](xb::WorkArea& w) {
        rows.emplace_back(w.str("family"), w.recno());
        return true;
    });
    fillList(s, "BM", rows);
}

void fillgens(rt::Session& s) {
    xb::WorkArea& g = s.data.area("gendata");
    const std::string code = s.vars.textOr("familycd", "");
    std::vector<std::pair<std::string, double>> rows;
    g.setOrder("familycd");
    g.seek(xb::Value::str(code));
    // Comparing the whole code ends the run at the first genus of another family, and leaves rows
    // empty if the seek found no such code.
    while (!g.eof() && xb::textEqualsWhole(g.str("familycd"), code)) {
        rows.emplace_back(g.str("genus"), g.recno());
        g.skip(1);
    }
    // The tag familycd groups by code only, so the names still need sorting.
    rt::sortByCodePage(rows, g.table().codePage(), [](const auto& r) -> const std::string& { return r.first; });
    fillList(s, "gens", rows);
}

}  // namespace HM020P01

// ---------------------------------------------------------------------------------------------
// The genus browse

namespace HM020P01 {

void viewer(rt::Session& s, QWidget* parent) { ui::browse(s, "gendata", {"genus"}, "HM020gen", parent); }

}  // namespace HM020P01
