#include "programs/HM618/HM018P01.h"

#include <utility>

#include "common/session.h"
#include "common/storable.h"
#include "common/text.h"
#include "ui/picklist.h"
#include "ui/shell.h"
#include "xbase/workarea.h"

namespace HM018P01 {

namespace {

const char* const kReleased[] = {"callcode", "progname", "adding", "bm", "dbversion"};

// Positions AREA on the first key of TAG equal to TEXT as a whole: the key is padded to the field's
// width, so the search is exact whatever the comparison setting of the moment; text the table
// cannot store finds nothing.
uint32_t findWhole(rt::Session& s, const char* alias, const char* tag, const std::string& text, int width) {
    // The length is counted in characters, not bytes. A code of six characters can never equal a
    // stored one of five, so it ends here instead of being cut to fit the key.
    if (xb::rtrim(text).empty() || rt::charCount(xb::rtrim(text)) > static_cast<size_t>(width)) return 0;
    xb::WorkArea& a = s.data.area(alias);
    if (!rt::seekText(a, rt::padr(xb::rtrim(text), static_cast<size_t>(width)), tag)) return 0;
    // The tag name is also used as the field name, so this works only for tags named like their
    // field, as group and groupname are.
    return xb::textEqualsWhole(a.str(tag), text) ? a.recno() : 0;
}

}  // namespace

void setpubvars(rt::Session& s) {
    ui::declareProgramVariables(s, kProgram);
    ui::fillPickList(s, "bm", {}, kInitno);
    s.vars.declare("dbversion");
    s.vars.setNumber("dbversion", kDataVersion);
}

void relpubvars(rt::Session& s) {
    for (const char* v : kReleased) s.vars.release(v);
}

void fillBM(rt::Session& s) {
    xb::WorkArea& g = s.data.area("plantgrp");
    g.setOrder("groupname");
    std::vector<std::pair<std::string, double>> rows;
    g.scan([&](xb::WorkArea& w) {
        // The code ROSE gives four letters, one padding blank and six more blanks, so the name
        // starts at character 12 in each row.
        rows.emplace_back(rt::fixWidth(w.str("group"), kGroupWidth) + std::string(6, ' ') +
                              rt::fixWidth(w.str("groupname"), kNameWidth),
                          w.recno());
        return true;
    });
    ui::fillPickList(s, "BM", rows, s.vars.numberOr("initno", kInitno));
}

uint32_t findCode(rt::Session& s, const std::string& code) {
    return findWhole(s, "plantgrp", "group", code, kGroupWidth);
}

uint32_t findName(rt::Session& s, const std::string& name) {
    return findWhole(s, "plantgrp", "groupname", name, kNameWidth);
}

std::vector<uint32_t> plantsOfType(rt::Session& s, const std::string& code) {
    std::vector<uint32_t> out;
    const std::string key = xb::rtrim(code);
    // A blank code names no type: the plants without a type are not a type's plants (a type stored
    // with a blank code by another program must not take them when it is given a code).
    if (key.empty() || rt::charCount(key) > static_cast<size_t>(kGroupWidth)) return out;
    xb::WorkArea& p = s.data.area("plants");
    if (!rt::seekText(p, rt::padr(key, kGroupWidth), "group")) return out;
    const int field = p.table().requireField("group");
    std::string value;
    for (; !p.eof(); p.skip(1)) {
        p.strInto(field, value);
        if (!xb::textEqualsWhole(value, key)) break;
        out.push_back(p.recno());
    }
    return out;
}

std::vector<uint32_t> speciesOfType(rt::Session& s, const std::string& code) {
    std::vector<uint32_t> out;
    // Without this test a blank code would collect every species that has no type.
    if (xb::rtrim(code).empty()) return out;
    xb::WorkArea& sp = s.data.area("specdata");
    sp.setOrder("");
    const int field = sp.table().requireField("group");
    std::string value;
    sp.scan([&](xb::WorkArea& w) {
        w.strInto(field, value);
        if (xb::textEqualsWhole(value, code)) out.push_back(w.recno());
        return true;
    });
    return out;
}

void setGroup(rt::Session& s, const char* table, const std::vector<uint32_t>& records, const std::string& value) {
    xb::WorkArea& a = s.data.area(table);
    a.setOrder("");
    for (uint32_t r : records) {
        a.go(r);
        a.replace("group", xb::Value::str(value));
    }
}

}  // namespace HM018P01
