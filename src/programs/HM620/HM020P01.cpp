#include "programs/HM620/HM020P01.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/session.h"
#include "xbase/workarea.h"

namespace HM020P01 {

namespace {

const char* const kReleased[] = {"callcode", "progname", "adding", "family", "familycd", "acceptchg",
                                 "info",     "datamode", "genus",  "BM",     "gens"};

// Fills the two-column pick list NAME from ROWS, or the single "None" row keyed by initno.
void fillList(rt::Session& s, const char* name, const std::vector<std::pair<std::string, double>>& rows) {
    const double initno = s.vars.numberOr("initno", kInitno);
    rt::VarArray& a = s.vars.declareArray(name, std::max<int>(1, static_cast<int>(rows.size())), 2);
    if (rows.empty()) {
        a.at(1, 1) = xb::Value::str("None");
        a.at(1, 2) = xb::Value::number(initno);
        return;
    }
    int r = 1;
    for (const auto& [text, recno] : rows) {
        a.at(r, 1) = xb::Value::str(text);
        a.at(r, 2) = xb::Value::number(recno);
        ++r;
    }
}

}  // namespace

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
    while (!g.eof() && xb::textEqualsWhole(g.str("familycd"), code)) {
        rows.emplace_back(g.str("genus"), g.recno());
        g.skip(1);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    fillList(s, "gens", rows);
}

}  // namespace HM020P01
