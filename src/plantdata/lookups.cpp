/*
 * Reads tables through the session's work areas and hands results to the screens as public
 * variables and arrays, which also carry much of the input, such as genuscd and grno. The lookups
 * set an order and then seek or walk, so they change the order and current record of an area that
 * others share. The list functions build a complete array before they replace the variable. For
 * edits, fillmvs takes a snapshot and valmvs compares a new one with mvs1, which must be there
 * beforehand. Only the new garden area and the new care classification write to tables.
 */
#include "plantdata/lookups.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "plantdata/catalog.h"
#include "plantdata/cultures.h"
#include "plantdata/pubvars.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace HM004P01 {

using xb::Value;

namespace {

Value initno(const rt::Session& s) { return s.vars.get("initno"); }

// A leading-part search on KEY in TAG whatever the exact setting is.
bool seekLeading(rt::Session& s, xb::WorkArea& wa, std::string_view tag, const std::string& key) {
    // Switches exact matching off and passes the near setting on as it stands. The object must
    // live until the seek has run.
    xb::SearchMode mode(s.data.settings, false, s.data.settings.near);
    wa.setOrder(tag);
    return wa.seek(Value::str(key));
}

bool hasField(xb::WorkArea& wa, std::string_view name) { return wa.table().fieldIndex(name) >= 0; }

void setArray(rt::Session& s, std::string_view name, const rt::VarArray& a) {
    s.vars.declareArray(name, a.rows, a.cols) = a;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Genus notes and species knowledge

std::string getgendata(rt::Session& s) {
    xb::WorkArea& g = s.data.area("gendata");
    g.setOrder("genuscd");
    std::string text;
    // For an unknown genus genusdata becomes empty, but familycd keeps its earlier value.
    if (!g.seek(Value::number(s.vars.numberOr("genuscd", 0)))) {
        s.vars.setText("genusdata", text);
        return text;
    }
    const std::string linesep = s.vars.textOr("linesep", "");
    bool any = false;
    // The separator goes in front of every section but the first, so the text neither starts nor
    // ends with one.
    auto section = [&](const char* heading, const std::string& body) {
        if (any) text += linesep;
        text += std::string(heading) + "\r\r" + body;
        any = true;
    };
    const bool hasPests = hasField(g, "pestdiseas");
    const std::pair<const char*, const char*> parts[] = {{"GENUS NOTES", "genusrem"},
                                                         {"CULTIVATION NOTES", "culture"},
                                                         {"PROPAGATION NOTES", "proponotes"},
                                                         {"PEST & DISEASES NOTES", "pestdiseas"}};
    for (const auto& [heading, field] : parts) {
        if (!hasField(g, field)) continue;
        const std::string body = xb::alltrim(g.str(field));
        if (!body.empty()) section(heading, body);
    }
    // A table without the field gets this message where the section would stand, last in the text.
    // A field that exists but is empty gives no section at all.
    if (!hasPests) section("PEST & DISEASES NOTES", "P&D FIELD MISSING: Contact " + s.supportAddress);
    s.vars.set("familycd", g.get("familycd"));
    s.vars.setText("genusdata", text);
    return text;
}

std::string getspecdata(rt::Session& s) {
    xb::WorkArea& sp = s.data.area("specdata");
    sp.setOrder("gcxsc");
    std::string text;
    // The genus code comes first in the key and the species code second, as the index expects.
    // When nothing is found, spknowledg is set to empty text, so no earlier species shows through.
    if (sp.seek(Value::str(plantdata::str10(s.vars.numberOr("genuscd", 0)) +
                           plantdata::str10(s.vars.numberOr("speciescd", 0)))))
        text = sp.str("spknowledg");
    s.vars.setText("spknowledg", text);
    return text;
}

// Builds the species list of the current genus as pairs of name and code. The "N/A" row stands for
// the genus-level row, code 1, which the walk leaves out. With codes 1, 2 and 5 the list has three
// rows and lspeciescd becomes 5; a genus without named species gives one row and 1.
void fillspcy(rt::Session& s) {
    std::vector<std::pair<std::string, double>> rows = {{"N/A", 1}};
    double last = 1;
    const double genus = s.vars.numberOr("genuscd", 0);
    xb::WorkArea& sp = s.data.area("specdata");
    // Only the genus half of the key is given, which finds the first row of the genus. The genus
    // test in the loop ends the walk, and also covers a search that stops at a later genus.
    seekLeading(s, sp, "gcxsc", plantdata::str10(genus));
    for (; !sp.eof() && sp.num("genuscd") == genus; sp.skip()) {
        const double code = sp.num("speciescd");
        if (code == 1) continue;
        rows.emplace_back(sp.str("species"), code);
        // Has to be taken during the walk, in index order; after the sort by name the last row no
        // longer has the last code.
        last = code;
    }
    // "N/A" is sorted along with the names, so it need not come first in the array.
    rt::sortByCodePage(rows, sp.table().codePage(), [](const auto& r) -> const std::string& { return r.first; });
    rt::VarArray spcy(static_cast<int>(rows.size()), 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        spcy.at(static_cast<int>(i) + 1, 1) = Value::str(rows[i].first);
        spcy.at(static_cast<int>(i) + 1, 2) = Value::number(rows[i].second);
    }
    setArray(s, "spcy", spcy);
    s.vars.setNumber("lspeciescd", last);
}

// ---------------------------------------------------------------------------------------------
// A plant in a garden area; the edit snapshot

void testin(rt::Session& s, int gardenerRow, int areaRow, double plantno) {
    // Set before the early return, so that without a chosen gardener or area the plant counts as
    // absent, with quantity 0. In that case grno and gnareacd are not touched.
    s.vars.setNumber("qty", 0);
    s.vars.setLogical("in1", false);
    if (gardenerRow <= 0 || areaRow <= 0) return;
    const Value grno = s.vars.array("gr").at(gardenerRow, 2);
    const Value area = s.vars.array("area").at(areaRow, 2);
    // Both codes are published even when the plant is not found in the area.
    s.vars.set("grno", grno);
    s.vars.set("gnareacd", area);
    xb::WorkArea& g = s.data.area("gardens");
    g.setOrder("grxaaxpno");
    if (g.seek(Value::str(plantdata::str10(grno.asNumber()) + plantdata::str10(area.asNumber()) +
                          plantdata::str10(plantno)))) {
        s.vars.setLogical("in1", true);
        s.vars.set("qty", g.get("qty"));
    }
}

const std::vector<std::string>& editValueNames() {
    // The order is part of the contract: a name's position is its row in mvs, and fillmvs gives
    // speciescd, the last one, as number 21.
    static const std::vector<std::string> names = {
        "genus",     "species",    "cultivar",   "comname",  "colour",    "grpsindx",  "fragrant",
        "cutflower", "flowersiz1", "flowersiz2", "fmthindx", "tmthindx",  "flsizeuom", "spreaduom",
        "heightuom", "dwarf",      "height1",    "height2",  "spread1",   "spread2",   "speciescd"};
    return names;
}

namespace {

// An edit value by its variable. The flags fragrant, cutflower and dwarf are fields that the plant
// tables the suite makes do not have: without the field (and so without its variable) a flag is
// not set. Any other missing variable is the caller's error (12).
Value editValue(rt::Session& s, const std::string& name) {
    if (s.vars.exists(name)) return s.vars.get(name);
    if (name == "fragrant" || name == "cutflower" || name == "dwarf") {
        // When the plants table does have the field, the missing variable is not excused and falls
        // through to the plain get below.
        const xb::WorkArea* plants = s.data.find("plants");
        if (!plants || plants->tablePtr()->fieldIndex(name) < 0) return Value::boolean(false);
    }
    return s.vars.get(name);
}

}  // namespace

void fillmvs(rt::Session& s) {
    const auto& names = editValueNames();
    rt::VarArray mvs(static_cast<int>(names.size()), 1);
    for (size_t i = 0; i < names.size(); ++i) mvs.at(static_cast<int>(i) + 1) = editValue(s, names[i]);
    setArray(s, "mvs", mvs);
    // The row of speciescd in mvs, counted from 1; it must follow any change to the list of names.
    s.vars.setNumber("speciesdx", 21);
}

// Sets errors to true when any edit value differs from the snapshot in mvs1, and stops at the
// first difference. Both mvs and mvs2 are overwritten with the present values.
void valmvs(rt::Session& s) {
    s.vars.setLogical("errors", false);
    fillmvs(s);
    setArray(s, "mvs2", s.vars.array("mvs"));
    const rt::VarArray& before = s.vars.array("mvs1");
    const rt::VarArray& now = s.vars.array("mvs2");
    const int n = static_cast<int>(editValueNames().size());
    for (int i = 1; i <= n; ++i) {
        // If mvs1 has fewer cells than there are names, the missing ones count as empty values
        // instead of being read past the end.
        const Value& a = i <= before.rows * before.cols ? before.cells[static_cast<size_t>(i - 1)] : Value();
        const Value& b = now.cells[static_cast<size_t>(i - 1)];
        // Two texts are compared as wholes; all other pairs, including a text against another
        // kind, use the plain comparison.
        const bool same = (a.kind == xb::Kind::Text && b.kind == xb::Kind::Text) ? xb::textEqualsWhole(a.text, b.text)
                                                                                 : a == b;
        if (!same) {
            s.vars.setLogical("errors", true);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A new garden area

int addandsetseq(rt::Session& s, bool sectioner, std::string_view notes) {
    xb::WorkArea& gn = s.data.area("gnareas");
    const double grno = s.vars.number("grno");
    // A copy, so the loop below works on its own rows.
    const rt::VarArray area = s.vars.array("area");
    const int chosen = static_cast<int>(s.vars.numberOr("areaindx", 0));
    // A first row holding the initno code is a placeholder for an empty list. The new area then
    // simply gets sequence 1.
    const bool noAreas = area.rows < 1 || area.cols < 2 || area.at(1, 2) == initno(s);

    // Held until the function returns, so adding the row and renumbering the others form one step
    // for other users of the table.
    xb::TableLock lock(gn.table());
    gn.refresh();
    gn.append({{"GRNO", Value::number(grno)},
               {"GNAREACD", s.vars.get("gnareacd")},
               {"AREADESC", s.vars.get("areadesc")},
               {"SEQ", Value::number(999)},
               {"SECTIONER", Value::boolean(sectioner)},
               {"AREANOTES", Value::str(std::string(notes))}});
    // Remembered because the seeks below move the current record.
    const uint32_t added = gn.recno();
    int newSeq = 1;
    if (!noAreas) {
        // The new area goes before the chosen one; at the end when none or the last is chosen.
        const int target = (chosen > 0 && chosen < area.rows) ? chosen : 0;
        int counter = 0, freed = 0;
        gn.setOrder("grxacd");
        for (int r = 1; r <= area.rows; ++r) {
            const std::string key = plantdata::str10(grno) + plantdata::str10(area.at(r, 2).asNumber());
            bool found = gn.seek(Value::str(key));
            while (found && gn.recno() == added) {  // the new area may share the code it was given
                gn.skip();
                found = !gn.eof() && gn.num("grno") == grno && gn.num("gnareacd") == area.at(r, 2).asNumber();
            }
            // An area that cannot be found is reported and takes no number, so the rest stay
            // consecutive.
            if (!found) {
                s.dialogs().waitWindow("ERROR. Press a key", 0);
                continue;
            }
            if (r == target) {
                // Leaves a gap before the chosen area. With three areas and the second chosen,
                // they get 1, 3 and 4 and the new area 2; with the third chosen they get 1, 2 and
                // 3 and the new one 4.
                counter += 2;
                freed = counter - 1;
            } else {
                counter += 1;
            }
            gn.replace("seq", Value::number(counter));
        }
        // Zero also covers a chosen area that was not found; the new one then goes to the end.
        newSeq = freed > 0 ? freed : counter + 1;
    }
    gn.go(added);
    gn.replace("seq", Value::number(newSeq));
    gn.setOrder("grxseq");
    // Goes to the record once more after the change of order, so that the new area is current for
    // the caller.
    gn.go(added);
    return newSeq;
}

// ---------------------------------------------------------------------------------------------
// Suppliers

void fillsupp04(rt::Session& s) {
    // Row 1 is preset with the initno code, and the first match overwrites it. The array thus has
    // at least one row even when nobody qualifies.
    rt::VarArray supp(1, 4);
    supp.at(1, 1) = Value::str("");
    supp.at(1, 2) = initno(s);
    supp.at(1, 3) = Value::boolean(false);
    supp.at(1, 4) = Value::boolean(false);
    int n = 0;
    xb::WorkArea& g = s.data.area("gardener");
    g.setOrder("name");
    for (g.goTop(); !g.eof(); g.skip()) {
        // Trailing blanks are cut first, since the profile code is compared with single letters.
        const std::string p = xb::rtrim(g.str("profilecd"));
        if (p != "B" && p != "P") continue;
        if (++n > 1) supp.resize(n, 4);
        supp.at(n, 1) = Value::str(xb::alltrim(g.str("firstname")));
        supp.at(n, 2) = g.get("grno");
        supp.at(n, 3) = g.get("sysitem");
        supp.at(n, 4) = Value::boolean(!xb::alltrim(g.str("webaddr")).empty());
    }
    setArray(s, "supp", supp);
}

void fillsupp(rt::Session& s) {
    // The same pattern as fillsupp04, but over the supplier table, and the preset row carries a
    // message to show when the table is empty.
    rt::VarArray supp(1, 4);
    supp.at(1, 1) = Value::str("No suppliers defined");
    supp.at(1, 2) = initno(s);
    supp.at(1, 3) = Value::str("");
    supp.at(1, 4) = Value::boolean(false);
    int n = 0;
    xb::WorkArea& t = s.data.area("supplier");
    t.setOrder("suppname");
    for (t.goTop(); !t.eof(); t.skip()) {
        if (++n > 1) supp.resize(n, 4);
        supp.at(n, 1) = Value::str(xb::alltrim(t.str("suppname")) + ", " + xb::alltrim(t.str("town")) + ", " +
                                   xb::alltrim(t.str("country")));
        supp.at(n, 2) = t.get("suppno");
        supp.at(n, 3) = t.get("suppcd");
        supp.at(n, 4) = Value::boolean(!xb::alltrim(t.str("website")).empty());
    }
    setArray(s, "supp", supp);
}

// ---------------------------------------------------------------------------------------------
// A new care classification

bool newculture(rt::Session& s, std::string_view description) {
    xb::WorkArea& pc = s.data.area("pcultures");
    xb::WorkArea& log = s.data.area("procesinfo");  // both looked up before anything is written
    const plantdata::NewCulture nc = plantdata::addCulture(pc, description, description);
    // Done before the result is tested, so the order is the same whether or not a record was
    // added.
    pc.setOrder("culturecd");
    if (nc.result != plantdata::AddCulture::Added) return false;
    // Makes the new record current for the caller; the log entry is written only for an actual
    // addition.
    pc.go(nc.recno);
    log.append({{"PROCESMSG", Value::str("New CULTURES record created => " + plantdata::cultureText(description))},
                {"GORB", Value::str("G")}});
    return true;
}

}  // namespace HM004P01
