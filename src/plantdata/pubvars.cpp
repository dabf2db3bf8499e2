/*
 * Declares, fills and releases the public variables that the screens share, and loads the gardener
 * and garden-area lists into two of them. One static table of names, starting values and keep
 * flags drives both setpubvars and relpubvars; the fields of plants and grconfig add further names
 * at run time. Call setpubvars first: the fillers read initno and initchar and drop their arrays
 * when the target names do not exist. fillgr has to run before fillarea is asked for a gardener,
 * because fillarea takes the gardener number from the gr array.
 */
#include "plantdata/pubvars.h"

#include <algorithm>
#include <filesystem>

#include "plantdata/catalog.h"
#include "plantdata/hostvars.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace plantdata {

// Chooses by the field's type letter, so a variable keeps the kind of its field even when there is
// no record to read. Type B has two meanings, a binary memo or a double; the isMemo test separates
// them, giving text for the first and 0 for the second. Letters without a case of their own, such
// as C, end as empty text.
xb::Value emptyValue(const xb::FieldDef& f) {
    switch (f.type) {
    case 'N': case 'F': case 'I': case 'Y': case 'B':
        if (f.type == 'B' && f.isMemo()) return xb::Value::str("");
        return xb::Value::number(0);
    case 'L': return xb::Value::boolean(false);
    case 'D': return xb::Value::date(0);
    case 'T': return xb::Value::datetime(0, 0);
    default: return xb::Value::str("");
    }
}

bool assignExisting(rt::Session& s, std::string_view name, xb::Value v) {
    if (!s.vars.exists(name)) return false;
    s.vars.set(name, std::move(v));
    return true;
}

bool assignArrayExisting(rt::Session& s, std::string_view name, const rt::VarArray& a) {
    if (!s.vars.exists(name)) return false;
    // Declaring the name again with the new dimensions lets a list grow or shrink between two
    // calls.
    s.vars.declareArray(name, a.rows, a.cols) = a;
    return true;
}

}  // namespace plantdata

namespace HM004P01 {

using xb::Value;

namespace {

enum class Init { False, Text, Number, Logical, Array2, CurrentFolder };

// init selects which of text, number and logical is read; the others are ignored, so a row can
// leave them at their defaults.
struct SuiteVar {
    const char* name;
    Init init = Init::False;
    const char* text = "";
    double number = 0;
    bool logical = false;
    bool kept = false;  // relpubvars leaves it
};

SuiteVar F(const char* n, bool kept = false) { return {n, Init::False, "", 0, false, kept}; }
SuiteVar Tx(const char* n, const char* t, bool kept = false) { return {n, Init::Text, t, 0, false, kept}; }
SuiteVar Nm(const char* n, double d, bool kept = false) { return {n, Init::Number, "", d, false, kept}; }
SuiteVar Lg(const char* n, bool b, bool kept = false) { return {n, Init::Logical, "", 0, b, kept}; }

// Built once, on the first call. The order of the rows is the order of declaration and of
// suiteVariableNames. A new shared variable needs just a row here, since its declaration, starting
// value and release all follow from it.
const std::vector<SuiteVar>& suiteVars() {
    static const std::vector<SuiteVar> v = {
        // screen scaling
        F("widthratio", true), F("heightratio", true), F("pubscreenw", true), F("pubscreenh", true),
        // message key
        Tx("callcode", "          ", true),
        // no-record markers
        Nm("initno", 999999999, true), Tx("initchar", "x", true),
        // editing state
        F("adding"), F("chgd"), F("addingenus"), F("chgs"), F("psaved"), F("mode"),
        Lg("directedit", false, true), F("errors"), F("goon"),
        // lookup arrays
        F("gr"), F("area"), F("newa"), F("plts"), F("grps"), F("ownr"), F("pths"),
        {"fils", Init::Array2}, F("ftyp"), F("pused"), F("vwmodes"), F("plxy"), F("pics"), F("ssp"),
        F("picset"), F("tlkset"), {"gso", Init::Array2, "", 0, false, true}, F("spcy"), F("lins"),
        F("divs"), F("gcnds"), F("cnds"), F("clcd"), F("prfs"), F("athumbs", true),
        // chosen rows
        F("vwmode"), Nm("grindx", 1), F("ngrindx"), Nm("areaindx", 1), F("newaindx"), F("grpsindx"),
        Nm("mainpthsx", 1), Nm("maingrx", 1), F("lastpthsx"), F("mainftypx"), F("pthsx"), F("ftypx"),
        F("pusedx"), F("vwmodesx"), F("speciesdx"), F("fmthindx"), F("tmthindx"),
        // picture in hand
        F("picno"), F("picpathcd"), F("picfname"), F("picftype"), Tx("pathxname", "", true),
        F("pathnm", true), F("fieldpic", true), F("getcoords"), F("stcoords"), F("whatsthis"),
        Tx("pathinuse", "", true),
        // garden and family in hand
        F("grno"), F("gnareacd"), Tx("drvletter", "c"), F("familycd"), F("lastlocn"), F("selarname"),
        F("newgr"),
        // database
        F("ptreadonly", true), Tx("dbtype", "PT", true), Nm("dbversion", 6, true),
        // plant in hand
        F("collector", true), F("oddname", true), F("coauflag", true), F("heighttxt", true),
        F("spreadtxt", true), F("flowertxt", true), F("mplantno", true), F("agm", true),
        F("aas", true), F("pbr", true), F("synonym", true), Tx("hybridg", ""), Tx("hybridsp", ""),
        F("sspcode", true),
        // options
        F("costorsell"), F("linesep"), Tx("uom", "F"), F("usehide"),
        // notes and lookups
        F("genusdata"), F("spknowledg"), F("in1"), F("qty"), F("lspeciescd"), F("hasdivs", true),
        F("acceptchg"), F("datamode"), F("info"), F("divdesc", true), Tx("areadesc", ""),
        Tx("abrdesc", ""), Tx("ftext", "", true),
        // result slots
        F("pubvar1"), F("pubvar2"), F("pubvar3"), Nm("npubvar1", 0), Nm("npubvar2", 0),
        Nm("npubvar3", 0), Nm("npubvar4", 0),
        // others
        Nm("batchno", 0, true), F("onep"), Lg("res86", true, true), F("ih", true), F("th", true),
        F("rowspace", true), {"defdir43", Init::CurrentFolder, "", 0, false, true},
    };
    return v;
}

// Variables that relpubvars releases although setpubvars does not declare them.
const char* const kAlsoReleased[] = {"s50dispx", "oname", "grx"};

// Field variables of a table: declare and copy (host variables excepted).
void copyFields(rt::Session& s, xb::WorkArea& wa, bool withMemo) {
    const auto& fields = wa.table().fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const xb::FieldDef& f = fields[i];
        if (plantdata::isHostVariable(f.name)) continue;
        s.vars.declare(f.name);
        // The declaration comes before this test, so a skipped memo field still exists as a
        // variable and can be looked up by name.
        if (f.isMemo() && !withMemo) continue;
        // At end of file there is no record to read, so the variables get typed empty values. A
        // null in a real record is replaced in the same way on the next line, so no null is
        // stored.
        Value v = wa.eof() ? plantdata::emptyValue(f) : wa.get(static_cast<int>(i));
        if (v.isNull()) v = plantdata::emptyValue(f);
        s.vars.set(f.name, std::move(v));
    }
}

void releaseFields(rt::Session& s, std::string_view alias) {
    // find is used instead of area so that a closed table means nothing to release rather than an
    // error.
    xb::WorkArea* wa = s.data.find(alias);
    if (!wa) return;
    for (const auto& f : wa->table().fields())
        if (!plantdata::isHostVariable(f.name)) s.vars.release(f.name);
}

Value initialValue(const SuiteVar& v) {
    switch (v.init) {
    case Init::Text: return Value::str(v.text);
    case Init::Number: return Value::number(v.number);
    case Init::Logical: return Value::boolean(v.logical);
    case Init::CurrentFolder: {
        // With an error code the call does not throw when the folder cannot be determined; the
        // path is then empty and so is the text. The folder is read when the variable is set, not
        // when the table is built.
        std::error_code ec;
        return Value::str(std::filesystem::current_path(ec).string());
    }
    // Array2 rows do not reach this case from setpubvars, which declares them as arrays before it
    // asks for a value.
    default: return Value::boolean(false);
    }
}

}  // namespace

const std::vector<std::string>& suiteVariableNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& v : suiteVars()) n.push_back(v.name);
        return n;
    }();
    return names;
}

// Ignores case. A name that is not in the table counts as not kept.
bool keptByRelpubvars(const std::string& name) {
    for (const auto& v : suiteVars())
        if (xb::iequalsAscii(v.name, name)) return v.kept;
    return false;
}

// The order of the steps matters because later ones overwrite earlier ones. A copied field with
// the same name as a fixed variable replaces its starting value, step 3 then clears the plant in
// hand again, and step 5 can judge grconfig only after step 4 has declared its fields.
void setpubvars(rt::Session& s) {
    // Both tables must be open before anything is declared (error 13 otherwise).
    xb::WorkArea& plants = s.data.area("plants");
    xb::WorkArea& grconfig = s.data.area("grconfig");

    // 1. The fixed names and their starting values.
    for (const auto& v : suiteVars()) {
        if (v.init == Init::Array2) {
            s.vars.declareArray(v.name, 1, 2);
            continue;
        }
        s.vars.declare(v.name);
        // A declared variable is already false, so rows marked False need no assignment.
        if (v.init != Init::False) s.vars.set(v.name, initialValue(v));
    }
    // These two names are not in the table, so they are set only if something else has declared
    // them beforehand.
    plantdata::assignExisting(s, "newerror", Value::boolean(true));
    plantdata::assignExisting(s, "statmesage", Value::str(""));

    // 2. One variable per field of plants, from its current record, memos included.
    copyFields(s, plants, true);
    // 3. The plant in hand starts empty whatever the copy put there.
    for (const char* n : {"collector", "oddname", "coauflag", "heighttxt", "spreadtxt", "flowertxt"})
        s.vars.set(n, Value::str(""));
    s.vars.set("mplantno", Value::number(0));
    // 4. One variable per field of grconfig, memo fields left false.
    copyFields(s, grconfig, false);
    // 5. Defaults of the pot options for a grconfig older than them.
    if (!s.vars.exists("logpots")) {
        // logpots answers for the whole group of six: when it exists, none of these defaults is
        // declared.
        s.vars.declare("logpots", Value::boolean(false));
        s.vars.declare("picdupwarn", Value::boolean(true));
        for (const char* n : {"pictaker", "sebit1", "sebit2", "strtfolder"})
            s.vars.declare(n, Value::str(""));
    }
}

// Call it before plants and grconfig are closed, because the names of the field variables are read
// from the structure of the open tables.
void relpubvars(rt::Session& s) {
    for (const auto& v : suiteVars())
        if (!v.kept && !plantdata::isHostVariable(v.name)) s.vars.release(v.name);  // the host's stay
    for (const char* n : kAlsoReleased) s.vars.release(n);
    releaseFields(s, "plants");
    releaseFields(s, "grconfig");
}

// Collects the rows first, because the array needs its final size before it is filled. They follow
// the name tag, and row numbers count from 1.
int fillgr(rt::Session& s) {
    xb::WorkArea& g = s.data.area("gardener");
    g.setOrder("name");
    const Value initno = s.vars.get("initno");
    int maingrx = 1;
    struct Row {
        std::string text;
        Value key, sysitem;
    };
    std::vector<Row> rows;
    for (g.goTop(); !g.eof(); g.skip()) {
        std::string prof = xb::rtrim(g.str("profilecd"));
        // Trailing blanks are cut so that a padded code still matches. Gardeners with another
        // profile, an empty one included, stay out of the list.
        if (prof != "B" && prof != "G") continue;
        std::string text = xb::alltrim(g.str("firstname"));
        std::string surname = xb::alltrim(g.str("surname"));
        std::string addr3 = xb::alltrim(g.str("addr3"));
        std::string addr4 = xb::alltrim(g.str("addr4"));
        // Empty parts bring no separator with them: "Ann", "Lee", an empty addr3 and "Kent" give
        // "Ann Lee, Kent".
        if (!surname.empty()) text += " " + surname;
        if (!addr3.empty()) text += ", " + addr3;
        if (!addr4.empty()) text += ", " + addr4;
        rows.push_back({text, g.get("grno"), g.get("sysitem")});
        // After the push, rows.size() is the number of the row just added. If several gardeners
        // carry the flag the last one wins; if none does, row 1 stays chosen.
        if (g.logical("maingr")) maingrx = static_cast<int>(rows.size());
    }
    rt::VarArray gr(std::max<int>(1, static_cast<int>(rows.size())), 3);
    // An empty list still gets one row, keyed with initno, so that the returned position 1 is a
    // row that exists.
    if (rows.empty()) {
        gr.at(1, 1) = Value::str("");
        gr.at(1, 2) = initno;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        int r = static_cast<int>(i) + 1;
        gr.at(r, 1) = Value::str(rows[i].text);
        gr.at(r, 2) = rows[i].key;
        gr.at(r, 3) = rows[i].sysitem;
    }
    plantdata::assignArrayExisting(s, "gr", gr);
    plantdata::assignExisting(s, "maingrx", Value::number(maingrx));
    return maingrx;
}

int fillarea(rt::Session& s, int gardenerRow) {
    const Value initno = s.vars.get("initno");
    // This single row is the result both when no gardener is chosen and when the chosen one has no
    // areas.
    rt::VarArray area(1, 5);
    area.at(1, 1) = Value::str("None");
    area.at(1, 2) = initno;
    area.at(1, 3) = Value::number(0);
    area.at(1, 4) = Value::boolean(false);
    area.at(1, 5) = Value::str("");
    if (gardenerRow == 0) {
        plantdata::assignArrayExisting(s, "area", area);
        plantdata::assignExisting(s, "npubvar1", Value::number(1));
        return 1;
    }
    rt::VarArray& gr = s.vars.array("gr");
    // Checked before subscripting and before anything is stored, so a refused row leaves area and
    // npubvar1 as they were.
    if (gardenerRow < 0 || gardenerRow > gr.rows || gr.cols < 2)
        throw xb::Error(xb::err::InvalidArgument,
                        "fillarea: row " + std::to_string(gardenerRow) + " is not a row of gr");
    const double grno = gr.at(gardenerRow, 2).asNumber();
    const Value heading0 = s.vars.get("initchar");

    xb::WorkArea& gn = s.data.area("gnareas");
    gn.setOrder("grxseq");
    {
        // A leading-part search whatever the exact setting is.
        bool wasExact = s.data.settings.exact;
        // The search key is the gardener number alone, the leading part of the grxseq key, so a
        // whole-key comparison would miss it. The setting belongs to the session, which is why it
        // is put back on both ways out, error or not.
        s.data.settings.exact = false;
        try {
            gn.seek(Value::str(plantdata::str10(grno)));
        } catch (...) {
            s.data.settings.exact = wasExact;
            throw;
        }
        s.data.settings.exact = wasExact;
    }
    struct Row {
        Value desc, code, seq, sect, heading;
    };
    std::vector<Row> rows;
    int npubvar1 = 1;
    bool plainSeen = false;
    Value heading = heading0;
    // Relies on the tag keeping one gardener's areas together: the walk starts at the found record
    // and stops at the first other grno.
    for (; !gn.eof() && gn.num("grno") == grno; gn.skip()) {
        bool sect = gn.logical("sectioner");
        Value desc = gn.get("areadesc");
        // A section row becomes the heading of itself and of the rows after it, up to the next
        // section. Rows before the first section carry initchar. The heading is fixed here, so the
        // sort below does not change it.
        if (sect) heading = desc;
        rows.push_back({desc, gn.get("gnareacd"), gn.get("seq"), Value::boolean(sect), heading});
        // Picks the first row that is not a section, so the starting choice is a real area; with
        // sections alone it stays 1.
        if (!sect && !plainSeen) {
            plainSeen = true;
            npubvar1 = static_cast<int>(rows.size());
        }
    }
    // Stability keeps areas with equal seq in the order of the tag.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.seq.asNumber() < b.seq.asNumber();
    });
    if (!rows.empty()) {
        area = rt::VarArray(static_cast<int>(rows.size()), 5);
        for (size_t i = 0; i < rows.size(); ++i) {
            int r = static_cast<int>(i) + 1;
            area.at(r, 1) = rows[i].desc;
            area.at(r, 2) = rows[i].code;
            area.at(r, 3) = rows[i].seq;
            area.at(r, 4) = rows[i].sect;
            area.at(r, 5) = rows[i].heading;
        }
    }
    plantdata::assignArrayExisting(s, "area", area);
    // npubvar1 is a shared result slot that NumsForEdit writes too, so read it before calling
    // that.
    plantdata::assignExisting(s, "npubvar1", Value::number(npubvar1));
    return npubvar1;
}

}  // namespace HM004P01
