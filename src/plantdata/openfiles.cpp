/*
 * Prepares a session for work on one plant database and leaves its tables open with their results
 * in session variables. openPlantDatabase resets the session, points fipath at the folder and
 * declares the result variables, then hands over to K6openfiles, which reads the folder back out
 * of fipath. While K6openfiles runs, an Opening object owns the tables it has opened and closes
 * them on any exception until commit() passes them to the session. Later steps read tables that
 * earlier steps opened, and results reach only variables that already exist, so the order of steps
 * and declarations matters. translock works separately, on whichever table is selected at the
 * time.
 */
#include "plantdata/openfiles.h"

#include <algorithm>
#include <string>

#include "common/tables.h"
#include "common/text.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "plantdata/hostvars.h"
#include "plantdata/pubvars.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace plantdata {

namespace fs = std::filesystem;

// Strips every trailing slash or backslash but keeps at least one character, so "/data/plants//"
// gives "/data/plants" while "/" stays the root.
fs::path folderOf(const rt::Session& s, std::string_view variable) {
    std::string p = s.vars.text(variable);
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return fs::path(p);
}

// The default folder always comes first and so wins when both folders hold a table. The data
// folder is added only when its path differs; the comparison is of path text, so two spellings of
// one folder give two entries.
std::vector<fs::path> searchPath(const rt::Session& s) {
    std::vector<fs::path> out{rt::systemFolder(s)};
    if (s.vars.exists("fipath")) {
        fs::path data = folderOf(s, "fipath");
        if (data != out.front()) out.push_back(data);
    }
    return out;
}

// Has to run before K6openfiles, which stores these results through assignExisting and would
// otherwise have nowhere to put them.
void declareOpeningResults(rt::Session& s) {
    for (const char* n : {"hassspindx", "hasseq", "hybgfield", "hybspfield", "hascondseq"})
        s.vars.declare(n, xb::Value::boolean(false));
    for (const char* n : {"grx", "deptindx", "usrsindx", "itmsindx"})
        s.vars.declare(n, xb::Value::number(0));
}

void openPlantDatabase(rt::Session& s, const fs::path& folder, K6COMMON::Build build) {
    s.data.closeAll();
    std::string p = folder.string();
    // fipath is stored with exactly one separator added when the folder has none at its end;
    // folderOf takes it off again when K6openfiles reads the variable.
    if (p.empty() || (p.back() != '/' && p.back() != '\\')) p += '/';
    s.vars.set("fipath", xb::Value::str(p));
    {
        s.data.use(folder, "plants");
        s.data.use(folder, "grconfig");
        HM004P01::setpubvars(s);
    }
    // setpubvars needed only these two tables. They are closed here because K6openfiles opens both
    // again itself, and an alias still in use would make that opening fail.
    s.data.closeAll();
    declareOpeningResults(s);
    K6COMMON::K6openfiles(s, build);
}

}  // namespace plantdata

namespace K6COMMON {

namespace fs = std::filesystem;
using plantdata::assignArrayExisting;
using plantdata::assignExisting;
using xb::Value;

namespace {

bool beginsNoCase(std::string_view text, std::string_view prefix) {
    // The length test comes first so that a text shorter than the prefix is a plain mismatch,
    // never a comparison with a cut prefix.
    if (text.size() < prefix.size()) return false;
    return xb::iequalsAscii(text.substr(0, prefix.size()), prefix);
}

// The tables this call opened, closed again when the opening fails half way.
class Opening {
public:
    Opening(rt::Session& s, fs::path folder) : s_(s), folder_(std::move(folder)) {}
    // Runs its cleanup only when commit() was not reached, which here means an exception is
    // leaving K6openfiles. Tables are closed in reverse order of opening, and those already closed
    // on the way, such as plantgrp, are skipped by the used() test.
    ~Opening() {
        if (done_) return;
        for (auto it = opened_.rbegin(); it != opened_.rend(); ++it)
            if (s_.data.used(*it)) s_.data.close(*it);
    }
    xb::WorkArea& use(std::string_view name) { return useFrom(folder_, name); }
    xb::WorkArea& useFrom(const fs::path& folder, std::string_view name) {
        xb::WorkArea& wa = s_.data.use(folder, name);
        // Recorded only after the open succeeded, so a table that someone else holds under this
        // alias is not closed by the destructor. It is recorded before the index report, so a
        // failure there still closes the table.
        opened_.emplace_back(name);
        rt::reportIndexDamage(s_, wa);
        return wa;
    }
    void close(std::string_view name) { s_.data.close(name); }
    // Looks in the data folder alone, not along the search path, and opens nothing; it lets
    // optional tables be tested without raising the error use() would give.
    bool exists(std::string_view name) const {
        return !xb::DbfTable::findFile(folder_, name, "dbf").empty();
    }
    void commit() { done_ = true; }

private:
    rt::Session& s_;
    fs::path folder_;
    std::vector<std::string> opened_;
    bool done_ = false;
};

// A field whose name begins with PROBE, looked for from position FROM (0-based) on.
bool hasFieldBeginning(xb::WorkArea& wa, std::string_view probe, size_t from = 0) {
    const auto& f = wa.table().fields();
    // A start position past the last field simply finds nothing. The match is on the beginning, so
    // the probe "SEQ" accepts a field SEQ as well as SEQNO.
    for (size_t i = from; i < f.size(); ++i)
        if (beginsNoCase(f[i].name, probe)) return true;
    return false;
}

rt::VarArray rows2(const std::vector<std::pair<Value, Value>>& rows) {
    // The array counts from 1 and the vector from 0, hence the + 1 below. Each caller in this
    // module passes at least one row, adding a placeholder where the table gives none.
    rt::VarArray a(static_cast<int>(rows.size()), 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        a.at(static_cast<int>(i) + 1, 1) = rows[i].first;
        a.at(static_cast<int>(i) + 1, 2) = rows[i].second;
    }
    return a;
}

// The first folder of the search path that holds NAME.dbf; empty when none does.
fs::path findAlongPath(const rt::Session& s, std::string_view name) {
    for (const auto& folder : plantdata::searchPath(s))
        if (!xb::DbfTable::findFile(folder, name, "dbf").empty()) return folder;
    return {};
}

}  // namespace

void K6openfiles(rt::Session& s, Build build) {
    const bool current = build == Build::Current;
    const fs::path folder = plantdata::folderOf(s, "fipath");
    // The older build opens pots and styles only when logpots was on before the opening began.
    const bool logpots = current ? false : s.vars.logical("logpots");

    // 1. The markers and the two flags.
    s.vars.declare("initno");
    s.vars.declare("initchar");
    s.vars.set("initchar", Value::str(std::string(14, 'x')));
    s.vars.set("initno", Value::number(99999999999.0));
    // The markers are read back into locals because later steps use them as placeholder values and
    // compare against them.
    const Value initno = s.vars.get("initno");
    const Value initchar = s.vars.get("initchar");
    if (current) {
        s.vars.declare("newfiles");
        s.vars.declare("filemissing");
        s.vars.set("filemissing", Value::boolean(false));
    }
    // Collected in locals and published only after the opening has succeeded; newfiles stays true
    // as long as no optional table is found missing.
    bool newfiles = true, filemissing = false;
    auto missing = [&] {
        newfiles = false;
        if (current) filemissing = true;
    };

    // From here on an exception closes whatever this call has opened, so every opening below must
    // go through op rather than through s.data.use directly.
    Opening op(s, folder);

    // 2. families, plants and the plants probes.
    op.use("families");
    xb::WorkArea& plants = op.use("plants");
    assignExisting(s, "ptreadonly", Value::boolean(plants.table().readOnly()));
    {
        bool has = false;
        const auto& tags = plants.table().tags();
        // The scan ends at the first empty or unnamed tag, or after 200 tags, so a SUBSPECIES tag
        // beyond such a gap is not seen.
        for (size_t i = 0; i < tags.size() && i < 200; ++i) {
            if (!tags[i] || tags[i]->name().empty()) break;
            if (xb::iequalsAscii(tags[i]->name(), "SUBSPECIES")) {
                has = true;
                break;
            }
        }
        assignExisting(s, "hassspindx", Value::boolean(has));
    }

    // 3. Tables 3 to 15.
    op.use("synonyms");
    op.use("batches");
    op.use("specimen");
    op.use("specstyl");
    op.use("spechist");
    op.use("origins").setOrder("originde");
    op.use("grconfig");
    {
        fs::path at = findAlongPath(s, "parametr");
        // When no folder holds parametr the default folder is tried anyway, so that the missing
        // table raises the usual error of a required table.
        op.useFrom(at.empty() ? rt::systemFolder(s) : at, "parametr");
    }
    op.use("phototyp");
    op.use("gardener").setOrder("name");
    op.use("gnareas").setOrder("grxacd");
    op.use("gardens");
    xb::WorkArea& picheads = op.use("picheads");
    // Position 3 is the fourth field: a STRPIC name among the first three fields does not count.
    assignExisting(s, "fieldpic", Value::boolean(hasFieldBeginning(picheads, "STRPIC", 3)));

    // 4. Tables 16 to 32 with the field probes.
    for (const char* n : {"picdets", "photogrs", "locatns", "paths", "gardpics", "plantpic", "WPheds",
                          "WPagDets", "WPdets", "WPurls", "WPfoldrs", "wsGApics", "wsPlpics"})
        op.use(n);
    assignExisting(s, "hasseq", Value::boolean(hasFieldBeginning(op.use("genstru"), "SEQ")));
    assignExisting(s, "hybgfield", Value::boolean(hasFieldBeginning(op.use("gendata"), "HYBRIDG")));
    assignExisting(s, "hybspfield", Value::boolean(hasFieldBeginning(op.use("specdata"), "HYBRIDSP")));
    assignExisting(s, "hascondseq", Value::boolean(hasFieldBeginning(op.use("conds"), "SEQ")));

    // 5. Tables 33 to 49.
    if (current) op.use("multipot");
    for (const char* n : {"condclas", "prefs", "plprefs", "cultures", "careplan", "cultdata", "conddata",
                          "plantgrp", "artsourc", "articles", "artpindx", "artap1", "artap2", "artcats",
                          "artTOPS", "catalogs"})
        op.use(n);

    // 6. Subspecies types.
    {
        std::vector<std::pair<Value, Value>> rows;
        if (op.exists("ssptypes")) {
            xb::WorkArea& ssp = op.use("ssptypes");
            ssp.setOrder("sspcode");
            for (ssp.goTop(); !ssp.eof(); ssp.skip())
                rows.emplace_back(Value::str(xb::alltrim(ssp.str("ssptype")) + "."), ssp.get("sspcode"));
            rt::sortByCodePage(rows, ssp.table().codePage(),
                               [](const auto& r) -> const std::string& { return r.first.text; });
            // Added after the sort so that it stays the last row whatever the other names are.
            rows.emplace_back(Value::str("None of these"), Value::str("z"));
        } else {
            // A missing table is tolerated here: one placeholder row keeps ssp usable, and
            // missing() clears newfiles and, in the current build, sets filemissing.
            rows.emplace_back(Value::str("N/F"), Value::str(""));
            missing();
        }
        assignArrayExisting(s, "ssp", rows2(rows));
    }

    // 7. Tasks, events, pots and the optional pot tables.
    for (const char* n : {"tasks", "taskheds", "taskdats", "tasktodo", "taskbtch", "spevents"}) op.use(n);
    if (current || logpots) {
        op.use("pots");
        op.use("styles");
    }
    if (current) {
        for (const char* n : {"potTypes", "potFills", "potPICS"}) {
            // Tested first because use() would raise an error and end the whole opening. A file
            // that is present but cannot be opened still does so.
            if (op.exists(n))
                op.use(n);
            else
                missing();
        }
    }

    // 8. Reviews and photo sets.
    for (const char* n : {"SPREVENS", "SPREES", "revucds", "revudivs", "Reviews"}) op.use(n);
    xb::WorkArea& photoset = op.use("photoset");
    // This order decides the order of rows in picset and tlkset, which are not sorted afterwards.
    photoset.setOrder("photosetID");

    // 9. Picture sets and the other sets.
    {
        // Both lists start with the "Undefined" row, number 0, so real sets begin at row 2 and an
        // empty photoset still gives a one-row array.
        std::vector<std::pair<Value, Value>> pic{{Value::str("Undefined"), Value::number(0)}};
        std::vector<std::pair<Value, Value>> tlk{{Value::str("Undefined"), Value::number(0)}};
        for (photoset.goTop(); !photoset.eof(); photoset.skip()) {
            std::pair<Value, Value> row{Value::str(xb::alltrim(photoset.str("photosetid"))),
                                        photoset.get("photosetno")};
            // Only a capital "P" puts a set into picset; every other type, a blank one included,
            // goes to tlkset.
            if (xb::rtrim(photoset.str("settype")) == "P")
                pic.push_back(std::move(row));
            else
                tlk.push_back(std::move(row));
        }
        assignArrayExisting(s, "picset", rows2(pic));
        assignArrayExisting(s, "tlkset", rows2(tlk));
    }

    // 10. The main configuration row.
    {
        // Uses the grconfig opened in step 3. The loop stops on the first main row in opmode order
        // and leaves the table there, because the field copy below reads the current row.
        xb::WorkArea& gc = s.data.area("grconfig");
        gc.setOrder("opmode");
        bool found = false;
        for (gc.goTop(); !gc.eof(); gc.skip())
            if (gc.logical("main")) {
                found = true;
                break;
            }
        if (!found) {
            // With no row marked, the first in opmode order serves as the main one. An empty table
            // stays at its end and is not written to.
            gc.goTop();
            // A configuration that cannot be written is used without marking it.
            if (!gc.eof() && !gc.table().readOnly()) gc.replace("main", Value::boolean(true));
        }
        const auto& fields = gc.table().fields();
        for (size_t i = 0; i < fields.size(); ++i) {
            const xb::FieldDef& f = fields[i];
            if (f.isMemo() || plantdata::isHostVariable(f.name)) continue;
            // With no row at all each variable gets the empty value for its field; a null in an
            // existing row is replaced in the same way, so null is not passed on.
            Value v = gc.eof() ? plantdata::emptyValue(f) : gc.get(static_cast<int>(i));
            if (v.isNull()) v = plantdata::emptyValue(f);
            assignExisting(s, f.name, std::move(v));
        }
    }

    // 11. Gardeners and garden areas.
    {
        int maingrx = HM004P01::fillgr(s);
        assignExisting(s, "grindx", Value::number(maingrx));
        // One array serves three variables in turn: newa takes "None" in both columns, then area
        // and plts take initno in the second column as their number.
        rt::VarArray none(1, 2);
        none.at(1, 1) = Value::str("None");
        none.at(1, 2) = Value::str("None");
        assignArrayExisting(s, "newa", none);
        none.at(1, 2) = initno;
        assignArrayExisting(s, "area", none);
        assignExisting(s, "newaindx", Value::number(0));
        assignExisting(s, "areaindx", Value::number(1));
        assignExisting(s, "grx", Value::number(1));
        assignExisting(s, "newgr", Value::number(1));
        assignArrayExisting(s, "plts", none);
        const rt::Var* gr = s.vars.find("gr");
        // The tests run left to right, so the cell is read only once gr is known to be an array of
        // at least one row and two columns. If its first row holds initno there is no real
        // gardener, and area keeps its placeholder with areaindx at 1.
        if (gr && gr->type == rt::VarType::Array && gr->array && gr->array->rows >= 1 &&
            gr->array->cols >= 2 && gr->array->at(1, 2) != initno) {
            assignExisting(s, "npubvar1", Value::number(1));
            // The position returned by fillgr picks the gardener whose areas are filled, and the
            // result replaces the areaindx of 1 set above.
            int first = HM004P01::fillarea(s, maingrx);
            assignExisting(s, "areaindx", Value::number(first));
        }
        assignExisting(s, "ngrindx", Value::number(1));
        assignExisting(s, "vwmode", Value::number(1));
        for (const char* n : {"deptindx", "usrsindx", "itmsindx"}) assignExisting(s, n, Value::number(0));
        assignExisting(s, "lastlocn", Value::str(""));
    }

    // 12. Plant types; plantgrp is closed again.
    {
        std::vector<std::pair<Value, Value>> rows;
        xb::WorkArea& pg = s.data.area("plantgrp");
        pg.setOrder("groupname");
        for (pg.goTop(); !pg.eof(); pg.skip()) rows.emplace_back(pg.get("groupname"), pg.get("group"));
        // The placeholder carries initchar here, not initno as in area and plts.
        if (rows.empty()) rows.emplace_back(Value::str("None"), initchar);
        assignArrayExisting(s, "grps", rows2(rows));
        // Closed only after the rows have been collected; nothing later in this function reads the
        // table.
        op.close("plantgrp");
    }

    // 13. Photo types; phototyp is closed again.
    {
        xb::WorkArea& pt = s.data.area("phototyp");
        pt.setOrder("");
        std::vector<Value> names;
        int mainx = 1;
        for (pt.goTop(); !pt.eof(); pt.skip()) {
            names.push_back(Value::str(xb::alltrim(pt.str("phototyp"))));
            // Positions count from 1, and the loop does not stop at a match, so the last marked
            // type wins: with the second and fourth of five marked, mainx is 4. With none marked
            // it stays 1.
            if (pt.logical("maintyp")) mainx = static_cast<int>(names.size());
        }
        assignExisting(s, "mainftypx", Value::number(mainx));
        assignExisting(s, "ftypx", Value::number(mainx));
        // With no photo types ftyp keeps the value it had, while both positions above are still
        // set to 1.
        if (!names.empty()) {
            rt::VarArray ftyp(static_cast<int>(names.size()), 1);
            for (size_t i = 0; i < names.size(); ++i) ftyp.at(static_cast<int>(i) + 1) = names[i];
            assignArrayExisting(s, "ftyp", ftyp);
        }
        op.close("phototyp");
    }

    // 14. Labels.
    op.use("labldata");
    op.use("labelcds");

    // 15. The article clipboard of the default folder.
    {
        fs::path at = findAlongPath(s, "clipbord");
        if (at.empty()) {
            // The new table is created and opened in the default folder through useFrom, since
            // use() would look in the data folder.
            fs::path home = rt::systemFolder(s);
            plantdata::createTable(home, plantdata::tableDef("clipbord"));
            op.useFrom(home, "clipbord").setOrder("anoxdrec");
        } else {
            op.useFrom(at, "clipbord");
        }
    }

    // The last table is open, so the session takes them over. This comes before the message below,
    // so a failure in the dialog would no longer close them.
    op.commit();
    if (current) {
        s.vars.set("newfiles", Value::boolean(newfiles));
        s.vars.set("filemissing", Value::boolean(filemissing));
    } else {
        assignExisting(s, "newfiles", Value::boolean(newfiles));
    }

    // 16. Newer tables missing: told once.
    if (current && filemissing) {
        rt::MessageSpec m;
        m.text =
            "One or more new files are missing\n\nUnder the File tab use program Special-HM912\n"
            "The latest version will create the missing files";
        m.title = "Important Information";
        m.icon = rt::Icon::Information;
        m.buttons = rt::Buttons::Ok;
        s.dialogs().message(m);
    }
}

bool translock(rt::Session& s, uint32_t recno) {
    xb::WorkArea& wa = s.data.current();
    const std::string selected = wa.alias();
    // The lock list must be there before a lock is taken that nobody could release.
    xb::WorkArea& list = s.data.area("wflocklist");
    // Selects the caller's table again, whichever one the lookup of the lock list left selected.
    s.data.select(selected);
    wa.go(recno);
    // Leaves before recnum is set or a row is added, but the table has already moved to recno.
    if (!wa.table().tryLockRecord(recno)) return false;
    try {
        // Set before the row is built, so that a list field named recnum takes the number of this
        // record.
        s.vars.set("recnum", Value::number(recno));
        xb::ValueMap row;
        for (const auto& f : list.table().fields()) {
            const rt::Var* v = s.vars.find(f.name);
            // A field without a variable of its name, or whose variable is an array, is left out
            // of the row.
            if (v && v->type == rt::VarType::Scalar) row[xb::upperAscii(f.name)] = v->scalar;
        }
        list.append(row);
    } catch (...) {
        // Gives the lock back when the row could not be written, so no lock remains without an
        // entry in the list. recnum keeps the value already set.
        wa.table().unlockRecord(recno);
        s.data.select(selected);
        throw;
    }
    s.data.select(selected);
    return true;
}

}  // namespace K6COMMON
