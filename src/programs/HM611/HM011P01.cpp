/*
 * Does the table work behind the care classification screens: it creates and releases the shared
 * program variables, builds the sorted list array, looks up a classification, and counts, re-codes
 * or deletes the rows that carry its code. Counting, merging and careplan deletion all get their
 * record numbers from rowsWithCode and then work from that list. These functions use the session's
 * shared work areas, so a call moves record pointers and changes orders there. Lookups and scans
 * run with deleted records hidden, and the caller's setting comes back afterwards.
 */
#include "programs/HM611/HM011P01.h"

#include <algorithm>
#include <utility>

#include "common/session.h"
#include "common/text.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace HM011P01 {

namespace {

const char* const kReleased[] = {"callcode", "progname", "snippet", "statmesage", "adding", "chgd", "bm",
                                 "chgs",     "errors",   "goon",    "bmindx",     "pubvar1", "pubvar2", "pubvar3"};

// A code as it is compared: the stored letter without the blank filling.
std::string codeOf(const xb::WorkArea& w) { return xb::rtrim(w.str("culturecd")); }

// Record numbers of the rows of TABLE (natural order, deleted rows not seen) that carry CODE.
std::vector<uint32_t> rowsWithCode(rt::Session& s, const char* table, const std::string& code) {
    // Does not hide deleted rows itself: the callers hold a HideDeleted around the call. The list
    // is complete before a caller writes, so replacing culturecd or deleting rows cannot disturb
    // the scan.
    xb::WorkArea& w = s.data.area(table);
    w.setOrder("");
    w.refresh();
    const int field = w.table().requireField("culturecd");
    std::vector<uint32_t> rows;
    std::string value;
    w.scan([&](xb::WorkArea& a) {
        a.strInto(field, value);
        if (xb::rtrim(value) == code) rows.push_back(a.recno());
        return true;
    });
    return rows;
}

// Reads and lookups that hide deleted records whatever the caller set.
struct HideDeleted {
    // The reference and the former value let the destructor restore the setting on every way out,
    // exceptions included. Nesting works: an inner guard puts back true, the outermost one the
    // caller's value.
    xb::Settings& st;
    bool was;
    explicit HideDeleted(xb::Settings& x) : st(x), was(x.deletedHidden) { st.deletedHidden = true; }
    ~HideDeleted() { st.deletedHidden = was; }
};

}  // namespace

void setpubvars(rt::Session& s) {
    s.vars.setText("callcode", std::string(10, ' '));
    s.vars.declare("progname", xb::Value::str(kProgram));
    s.vars.setNumber("initno", kInitno);
    s.vars.setText("initchar", kInitchar);
    s.vars.setLogical("adding", false);
    s.vars.setText("statmesage", "");
    for (const char* v : {"snippet", "chgd", "chgs", "dbversion", "errors", "goon", "pubvar1", "pubvar2", "pubvar3"})
        s.vars.declare(v);
    rt::VarArray& bm = s.vars.declareArray("bm", 1, 2);
    bm.at(1, 1) = xb::Value::str("None");
    bm.at(1, 2) = xb::Value::str(kInitchar);
}

void relpubvars(rt::Session& s) {
    // The test is needed because bmindx is on the list although setpubvars does not create it.
    for (const char* v : kReleased)
        if (s.vars.exists(v)) s.vars.release(v);
}

std::string rowText(const xb::WorkArea& c) {
    // With both texts held to 25 characters, the flag starts after 25 + 3 + 25 + 5 = 58 characters
    // in each row.
    return rt::fixWidth(c.str("culturede"), kDescWidth) + " - " + rt::fixWidth(c.str("culturedea"), kDescWidth) +
           "     " + (c.logical("PHtrigger") ? "Yes***" : "No ");
}

void fillCultureList(rt::Session& s, const char* name, const std::string& except) {
    HideDeleted hide(s.data.settings);
    xb::WorkArea& c = s.data.area("cultures");
    c.setOrder("");
    std::vector<std::pair<std::string, std::string>> rows;
    c.scan([&](xb::WorkArea& w) {
        const std::string code = codeOf(w);
        if (except.empty() || code != except) rows.emplace_back(rowText(w), code);
        return true;
    });
    rt::sortByCodePage(rows, c.table().codePage(), [](const auto& r) -> const std::string& { return r.first; });
    const std::string initchar = s.vars.textOr("initchar", kInitchar);
    // One row is the minimum, which leaves a place for the "None" entry when no classification was
    // gathered.
    rt::VarArray& a = s.vars.declareArray(name, std::max<int>(1, static_cast<int>(rows.size())), 2);
    if (rows.empty()) {
        a.at(1, 1) = xb::Value::str("None");
        a.at(1, 2) = xb::Value::str(initchar);
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        a.at(static_cast<int>(i) + 1, 1) = xb::Value::str(rows[i].first);
        a.at(static_cast<int>(i) + 1, 2) = xb::Value::str(rows[i].second);
    }
}

void fillBM(rt::Session& s) { fillCultureList(s, "bm"); }

uint32_t findCode(rt::Session& s, const std::string& code) {
    // Turns away an empty code and the 18-character default key of the "None" row before any seek.
    if (code.size() != 1) return 0;
    HideDeleted hide(s.data.settings);
    xb::WorkArea& c = s.data.area("cultures");
    c.refresh();
    xb::ExactOn exact(s.data.settings);
    c.setOrder("culturecd");
    c.seek(xb::Value::str(code));
    // The code is compared again after the seek, so landing on a different code gives 0. The
    // record pointer is only meaningful to the caller when the result is not 0.
    return !c.eof() && codeOf(c) == code ? c.recno() : 0;
}

uint32_t findLoaded(rt::Session& s, const std::string& code, const std::string& desc) {
    // findCode leaves cultures on the record, and the text read below depends on that position. If
    // "b" was loaded as "Water" and now stands for "Prune", the result is 0.
    const uint32_t r = findCode(s, code);
    if (r == 0) return 0;
    // The text is unique ignoring letter case: another user's re-casing leaves it the same text.
    const std::string now = s.data.area("cultures").str("culturede");
    return xb::upperText(rt::trim(now)) == xb::upperText(rt::trim(desc)) ? r : 0;
}

Usage countUsage(rt::Session& s, const std::string& code) {
    HideDeleted hide(s.data.settings);
    Usage u;
    u.tasks = static_cast<int>(rowsWithCode(s, "tasks", code).size());
    u.taskheds = static_cast<int>(rowsWithCode(s, "taskheds", code).size());
    u.spevents = static_cast<int>(rowsWithCode(s, "spevents", code).size());
    return u;
}

std::string normaliseDescription(const std::string& text, bool isProtected, const std::string& loaded) {
    std::string t = rt::trim(text);
    // An unedited text passes as it is, so a protected description stored without "*" does not
    // gain one just by being visited.
    if (!isProtected || t.empty() || t == rt::trim(loaded)) return t;
    if (t.front() == '*') return t;
    // Cutting to 24 leaves room for the "*": 25 typed characters lose the last one and end up as
    // 25 with the star.
    if (rt::charCount(t) > kDescWidth - 1) t = rt::cutChars(t, kDescWidth - 1);
    return "*" + t;
}


int deleteCareplan(rt::Session& s, const std::string& code) {
    HideDeleted hide(s.data.settings);
    const std::vector<uint32_t> rows = rowsWithCode(s, "careplan", code);
    xb::WorkArea& cp = s.data.area("careplan");
    for (uint32_t r : rows) {
        cp.go(r);
        cp.deleteRecord();
    }
    return static_cast<int>(rows.size());
}

Usage mergeCodes(rt::Session& s, const std::string& from, const std::string& to) {
    HideDeleted hide(s.data.settings);
    Usage moved;
    for (const char* table : {"tasks", "spevents", "taskheds"}) {
        const std::vector<uint32_t> rows = rowsWithCode(s, table, from);
        xb::WorkArea& w = s.data.area(table);
        // Only the code changes in these rows; the careplan rows and the cultures record of the
        // old code are left to the caller.
        for (uint32_t r : rows) {
            w.go(r);
            w.replace("culturecd", xb::Value::str(to));
        }
        const int n = static_cast<int>(rows.size());
        if (std::string(table) == "tasks") moved.tasks = n;
        else if (std::string(table) == "spevents") moved.spevents = n;
        else moved.taskheds = n;
    }
    return moved;
}

}  // namespace HM011P01
