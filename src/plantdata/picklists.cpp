#include "plantdata/picklists.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/session.h"
#include "common/storable.h"
#include "common/text.h"
#include "plantdata/catalog.h"
#include "plantdata/plname.h"
#include "plantdata/pubvars.h"
#include "plantdata/units.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace HM004P01 {

using xb::Value;

namespace {

// A keyed search that stops at the first key at or after KEY and compares as far as KEY reaches,
// whatever the caller's settings; a key the code page cannot hold finds nothing (the end).
bool seekFrom(rt::Session& s, xb::WorkArea& wa, std::string_view tag, const std::string& key) {
    xb::SearchMode mode(s.data.settings, false, true);
    rt::seekText(wa, key, tag);
    // True means only that the search stopped on some row, perhaps one with a later key. Callers
    // therefore compare the key fields themselves before they use the row.
    return !wa.eof();
}

// N right-aligned in WIDTH characters; a wider number keeps all its digits.
std::string rightIn(double n, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.0f", width, n);
    return buf;
}

// The colour as a suffix with its own leading blank, " (red)" for "red", or nothing for a blank
// colour, so callers can join it straight to a name without testing for empty.
std::string colourText(const xb::WorkArea& p) {
    const std::string c = xb::alltrim(p.str("colour"));
    return c.empty() ? std::string() : " (" + c + ")";
}

// Works as colourText does: the opening text brings the separating blank, and a blank group adds
// neither blank nor brackets. The common-name list passes round brackets in place of the square
// ones.
std::string groupText(const xb::WorkArea& p, const char* open = " [", const char* close = "]") {
    const std::string g = xb::alltrim(p.str("group"));
    return g.empty() ? std::string() : open + g + close;
}

// Puts WA in order TAG unless it is in that order already (a list searches one table many times).
void useOrder(xb::WorkArea& wa, std::string_view tag) {
    if (!wa.order() || xb::upperAscii(wa.orderName()) != xb::upperAscii(tag)) wa.setOrder(tag);
}

// Looks the plant up in plantpic and leaves that table in order plantno, positioned by the search.
// Without a plantpic table no plant is marked.
std::string photosMarker(rt::Session& s, double plantno) {
    xb::WorkArea* pp = s.data.find("plantpic");
    if (!pp) return {};
    useOrder(*pp, "plantno");
    return pp->seek(Value::number(plantno)) ? "(Has Photos)" : "";
}

// Whether genstru holds a row of any of the genus codes.
bool anyDivisions(rt::Session& s, const std::set<double>& genera) {
    xb::WorkArea* gs = s.data.find("genstru");
    if (!gs) return false;
    // The set holds each genus once, however many plants were listed under it. As seekFrom can
    // land on the next genus, the code in the row found is compared before it counts.
    for (double g : genera)
        if (seekFrom(s, *gs, "gcxdadxde", plantdata::str10(g)) && gs->num("genuscd") == g) return true;
    return false;
}

// One pick-list row: the text shown, then columns 2 and 3 of plts. The plant lists put the plant
// number in key; what third holds depends on the filler.
struct Row {
    std::string text;
    Value key, third;
};

// Replaces the session array plts, three columns wide. It has at least one row, so a list without
// plants still gives its readers a row 1, filled from the placeholder.
void setPlts(rt::Session& s, const std::vector<Row>& rows, const Row& placeholder) {
    const int n = std::max<int>(1, static_cast<int>(rows.size()));
    rt::VarArray a(n, 3);
    if (rows.empty()) {
        a.at(1, 1) = Value::str(placeholder.text), a.at(1, 2) = placeholder.key, a.at(1, 3) = placeholder.third;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // The array counts from 1 and the vector from 0.
        const int r = static_cast<int>(i) + 1;
        a.at(r, 1) = Value::str(rows[i].text);
        a.at(r, 2) = rows[i].key;
        a.at(r, 3) = rows[i].third;
    }
    s.vars.declareArray("plts", a.rows, a.cols) = a;
}

// In the order of the tags over TABLE's text (its code page's bytes).
void sortByText(std::vector<Row>& rows, const xb::Table& table) {
    rt::sortByCodePage(rows, table.codePage(), [](const Row& r) -> const std::string& { return r.text; });
}

// The cursor plorder in a layout of the filler (its tag disporder is made once it is filled).
xb::WorkArea& orderCursor(rt::Session& s, const std::vector<xb::FieldSpec>& fields) {
    // In the code page of the plants it lists: their names fit, and its order is the tags' order.
    xb::WorkArea* plants = s.data.find("plants");
    return s.data.createCursor("plorder", fields, plants ? plants->table().codePage().number() : 1252);
}

// The rows of plorder: collected first, put into the order of its tag disporder here (ascending in
// the code page's character order, equal keys in the order added), then written to the cursor in
// that order, so that the cursor's order grows at its end. Each row carries the pick-list row it
// gives.
class OrderedRows {
public:
    using Values = std::vector<std::pair<int, Value>>;
    // Resolves the key field names to field numbers once and joins the names into the index
    // expression, giving "plixname+abrcollect+colour" for three parts. The widths must equal the
    // widths of the cursor's fields, or the order made in memory and the order of the tag would
    // differ.
    OrderedRows(xb::WorkArea& cursor, std::vector<std::pair<const char*, int>> keyParts) : cursor_(cursor) {
        for (auto& [name, width] : keyParts) {
            keyParts_.emplace_back(field(name), width);
            if (!expr_.empty()) expr_ += "+";
            expr_ += name;
        }
        // Decodes the characters 1 to 127 once to learn whether the code page leaves them
        // unchanged. If it does, keyPart can skip the encoding for plain ASCII text.
        std::string ascii;
        for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
        asciiSame_ = cursor_.table().codePage().decode(ascii) == ascii;
    }
    int field(const char* name) const { return cursor_.table().requireField(name); }
    // TEXT as it stands in a key of WIDTH characters.
    std::string keyPart(const std::string& text, int width) const {
        // Where the code page keeps the ASCII characters, ASCII text is its own encoding.
        const bool ascii = asciiSame_ && std::all_of(text.begin(), text.end(), [](char c) {
            // NUL is left out because the probe in the constructor starts at 1 and says nothing
            // about it; such text goes through the encoder.
            return c != '\0' && static_cast<unsigned char>(c) < 0x80;
        });
        std::string part = ascii ? text : cursor_.table().codePage().encode(text);
        // Cuts or pads with blanks after encoding, so the width counts code page bytes and not the
        // bytes of the session's text. Fixed widths make a comparison of the joined key run field
        // by field: a short name padded to 120 cannot run into the collector that follows it.
        part.resize(static_cast<size_t>(width), ' ');
        return part;
    }
    // Builds the key from VALUES in the order of the key parts, not in the order the values are
    // given. A key field missing from VALUES adds nothing and would shift the later parts to the
    // left, so callers must supply all of them.
    void add(std::vector<std::pair<int, Value>> values, Row out) {
        std::string key;
        for (auto [f, width] : keyParts_)
            for (const auto& [vf, v] : values)
                if (vf == f) key += keyPart(v.text, width);
        add(std::move(key), std::move(values), std::move(out));
    }
    // With the key made by the caller (the key parts joined as keyPart gives them).
    void add(std::string key, std::vector<std::pair<int, Value>> values, Row out) {
        rows_.push_back({std::move(key), nullptr, std::move(values), std::move(out)});
    }
    // A row of COMMON values (shared with other rows, written first) and its own VALUES.
    void add(std::string key, std::shared_ptr<const Values> common, Values values, Row out) {
        // COMMON and VALUES should name different fields, since both are joined into one record.
        // The shared pointer keeps the common values alive until finish has written the last row
        // that uses them.
        rows_.push_back({std::move(key), std::move(common), std::move(values), std::move(out)});
    }
    // Writes the cursor and returns the pick-list rows in the cursor's order.
    std::vector<Row> finish() {
        // Sorts row numbers and not the rows, which are heavy to move. The stable sort keeps equal
        // keys in the order added, which is also their record order in the cursor.
        std::vector<uint32_t> order(rows_.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return rows_[a].key < rows_[b].key; });
        std::vector<Row> out;
        out.reserve(rows_.size());
        Values row;  // one record's values, their storage reused from record to record
        for (uint32_t i : order) {
            R& r = rows_[i];
            // The shared part is copied, because other rows still need it, while the row's own
            // values are moved out. Together with the move of the pick-list row below, this
            // empties rows_, so finish can be called only once.
            if (r.common) {
                const size_t n = r.common->size();
                row.resize(n + r.values.size());
                std::copy(r.common->begin(), r.common->end(), row.begin());
                std::move(r.values.begin(), r.values.end(), row.begin() + static_cast<std::ptrdiff_t>(n));
            }
            cursor_.table().append(r.common ? row : r.values);
            out.push_back(std::move(r.out));
        }
        // The tag is made after the last append, so the index is built once over the full cursor
        // and not updated row by row. Its expression comes from the same key parts as the sort
        // above.
        xb::TagSpec tag;
        tag.name = "disporder";
        tag.expr = expr_;
        cursor_.indexOn(tag);
        cursor_.goTop();
        return out;
    }

private:
    // A row waiting for finish: its sort key, the shared values (null when it has none), its own
    // values and the pick-list row that goes with it.
    struct R {
        std::string key;
        std::shared_ptr<const Values> common;
        Values values;
        Row out;
    };
    // Held by reference, so the cursor must stay open until finish has run.
    xb::WorkArea& cursor_;
    // Field number and key width of each key part, in key order.
    std::vector<std::pair<int, int>> keyParts_;
    std::string expr_;
    bool asciiSame_ = false;
    std::vector<R> rows_;
};

// The gardener number and area code of the rows, or false when a row is 0 or not in its array.
bool gardenAndArea(rt::Session& s, int gardenerRow, int areaRow, double& grno, double& area) {
    // Rows count from 1, and column 2 of gr and area holds the code. On false the two results are
    // left untouched, which is why the callers start them at 0.
    if (gardenerRow <= 0 || areaRow <= 0) return false;
    const rt::VarArray& gr = s.vars.array("gr");
    const rt::VarArray& ar = s.vars.array("area");
    if (gardenerRow > gr.rows || areaRow > ar.rows) return false;
    grno = gr.at(gardenerRow, 2).asNumber();
    area = ar.at(areaRow, 2).asNumber();
    return true;
}

// The plant of PLANTNO made current in plants, which the caller has put in order plantno; false
// when it does not exist.
bool findPlant(xb::WorkArea& plants, double plantno) { return plants.seek(Value::number(plantno)); }

// Each gardens row of the gardener and area, in order grxacd.
template <class F>
void eachGardensRow(rt::Session& s, double grno, double area, F&& each) {
    xb::WorkArea& g = s.data.area("gardens");
    const std::string key = plantdata::str10(grno) + plantdata::str10(area);
    if (!seekFrom(s, g, "grxacd", key)) return;
    std::vector<double> plants;  // read first: the callers move other tables, not this one
    // The walk ends at the first row of another gardener or area; the order grxacd keeps the
    // wanted rows together. A plant with two gardens rows here is passed on twice.
    for (; !g.eof() && g.num("grno") == grno && g.num("gnareacd") == area; g.skip()) plants.push_back(g.num("plantno"));
    for (double p : plants) each(p);
}

}  // namespace

void fillplts(rt::Session& s, std::string_view genus) {
    const Value initno = s.vars.get("initno");
    xb::WorkArea& po = orderCursor(s, {{"plname", 'C', 120, 0},     {"plantno", 'N', 6, 0},
                                       {"plixname", 'C', 120, 0},   {"abrcollect", 'C', 20, 0},
                                       {"plgroup", 'C', 9, 0},      {"colour", 'C', 35, 0},
                                       {"lhaslpics", 'L', 1, 0},    {"lhaswpics", 'L', 1, 0},
                                       {"recnum", 'N', 6, 0},       {"qty", 'N', 6, 0},
                                       {"calcedcost", 'N', 10, 2},  {"calcedsell", 'N', 10, 2},
                                       {"calcedsmns", 'N', 4, 0}});
    const std::string want = xb::upperText(std::string(genus.substr(std::min(genus.find_first_not_of(' '), genus.size()))));
    xb::WorkArea& p = s.data.area("plants");
    PlnameLookups names(s);
    OrderedRows out(po, {{"plixname", 120}, {"abrcollect", 20}, {"colour", 35}});
    const int fName = out.field("plname"), fNo = out.field("plantno"), fKey = out.field("plixname"),
              fColl = out.field("abrcollect"), fGroup = out.field("plgroup"), fColour = out.field("colour"),
              fRec = out.field("recnum");
    std::set<double> genera;
    if (seekFrom(s, p, "name", want)) {
        for (; !p.eof() && rt::beginsWith(xb::upperText(p.str("genus")), want); p.skip()) {
            const uint32_t rec = p.recno();
            const std::string name = rt::cutChars(getPlname(s, PlnameSwitches::pickList(), names), 120);
            const std::string key = rt::cutChars(getPlxname(s, names), 120);
            const std::string colour = rt::cutChars(colourText(p), 35), group = groupText(p);
            genera.insert(p.num("genuscd"));
            out.add({{fName, Value::str(name)},
                     {fNo, p.get("plantno")},
                     {fKey, Value::str(key)},
                     {fColl, Value::str(rt::cutChars(p.str("collector"), 20))},
                     {fGroup, Value::str(group)},
                     {fColour, Value::str(colour)},
                     {fRec, Value::number(rec)}},
                    {xb::alltrim(name) + xb::rtrim(colour) + xb::rtrim(group), p.get("plantno"), Value::number(0)});
            p.go(rec);
        }
    }
    names.finish();
    // The quantity column of every row is 0; a public qty is left holding the last row's.
    if (!genera.empty()) plantdata::assignExisting(s, "qty", Value::number(0));
    s.vars.setLogical("hasdivs", anyDivisions(s, genera));
    setPlts(s, out.finish(), {"None", initno, Value::number(0)});
    s.data.select("plants");
}

void fillpltsCult(rt::Session& s, double genuscd) {
    const Value initno = s.vars.get("initno");
    xb::WorkArea& p = s.data.area("plants");
    PlnameLookups names(s);
    std::vector<Row> rows;
    if (seekFrom(s, p, "gcxcult", plantdata::str10(genuscd))) {
        for (; !p.eof() && p.num("genuscd") == genuscd; p.skip()) {
            const uint32_t rec = p.recno();
            const bool trade = xb::alltrim(p.str("sspcode")) == "T" && !xb::alltrim(p.str("subspecies")).empty();
            if (!trade && xb::alltrim(p.str("cultivar")).empty()) continue;
            const std::string head = trade ? p.str("subspecies") + " (Trade)  " : p.str("cultivar");
            const std::string name = getPlname(s, PlnameSwitches::pickList(), names);
            rows.push_back({head + " " + name + colourText(p) + groupText(p) + " " + photosMarker(s, p.num("plantno")),
                            p.get("plantno"), Value::number(0)});
            p.go(rec);
        }
    }
    names.finish();
    sortByText(rows, p.table());
    s.vars.setLogical("hasdivs", !rows.empty() && anyDivisions(s, {genuscd}));
    setPlts(s, rows, {"None", initno, Value::number(0)});
    s.data.select("plants");
}

// Lists the plants of one genus by common name. The rows stay in the order of the tag gcxsc and
// are not sorted again. No display name is made here, only plantpic is searched inside the loop,
// so the walk needs no return to a noted record.
void fillpltsco(rt::Session& s, double genuscd) {
    const Value initno = s.vars.get("initno");
    xb::WorkArea& p = s.data.area("plants");
    std::vector<Row> rows;
    if (seekFrom(s, p, "gcxsc", plantdata::str10(genuscd)))
        for (; !p.eof() && p.num("genuscd") == genuscd; p.skip())
            rows.push_back({p.str("comname") + colourText(p) + groupText(p, " (", ")") + " " +
                                photosMarker(s, p.num("plantno")),
                            p.get("plantno"), Value::number(0)});
    s.vars.setLogical("hasdivs", false);
    setPlts(s, rows, {"None", initno, Value::number(0)});
    s.data.select("plants");
}

void fillplts2(rt::Session& s, int gardenerRow, int areaRow) {
    const Value initno = s.vars.get("initno");
    const Row placeholder{"None", initno, Value::number(0)};
    double grno = 0, area = 0;
    if (!gardenAndArea(s, gardenerRow, areaRow, grno, area)) {
        setPlts(s, {}, placeholder);
        return;
    }
    xb::WorkArea& po = orderCursor(s, {{"plname", 'C', 120, 0},   {"plantno", 'N', 6, 0},
                                       {"plixname", 'C', 120, 0}, {"abrcollect", 'C', 20, 0},
                                       {"plgroup", 'C', 9, 0},    {"havepic", 'C', 12, 0},
                                       {"colour", 'C', 35, 0}});
    xb::WorkArea& p = s.data.area("plants");
    PlnameLookups names(s);
    OrderedRows out(po, {{"plixname", 120}, {"abrcollect", 20}, {"colour", 35}});
    const int fName = out.field("plname"), fNo = out.field("plantno"), fKey = out.field("plixname"),
              fColl = out.field("abrcollect"), fGroup = out.field("plgroup"), fPic = out.field("havepic"),
              fColour = out.field("colour");
    p.setOrder("plantno");
    eachGardensRow(s, grno, area, [&](double plantno) {
        if (!findPlant(p, plantno)) return;  // no row for a plant that does not exist
        const std::string name = rt::cutChars(getPlname(s, PlnameSwitches::pickList(), names), 120);
        const std::string key = rt::cutChars(getPlxname(s, names), 120);
        const std::string colour = rt::cutChars(colourText(p), 35), group = groupText(p);
        const std::string marker = photosMarker(s, plantno);
        out.add({{fName, Value::str(name)},
                 {fNo, p.get("plantno")},
                 {fKey, Value::str(key)},
                 {fColl, Value::str(rt::cutChars(p.str("collector"), 20))},
                 {fGroup, Value::str(group)},
                 {fPic, Value::str(marker)},
                 {fColour, Value::str(colour)}},
                {xb::alltrim(name) + xb::rtrim(colour) + xb::rtrim(group) + marker, p.get("plantno"), Value::number(0)});
    });
    names.finish();
    s.vars.setLogical("hasdivs", false);
    setPlts(s, out.finish(), placeholder);
    s.data.select("plants");
}

void fillpltsSP(rt::Session& s, int gardenerRow, int areaRow) {
    const Value initno = s.vars.get("initno");
    const Row placeholder{"None", initno, initno};
    double grno = 0, area = 0;
    if (!gardenAndArea(s, gardenerRow, areaRow, grno, area)) {
        setPlts(s, {}, placeholder);
        return;
    }
    enum RowType { Heading = 1, Specimen = 2, NoSpecimens = 3 };
    xb::WorkArea& po = orderCursor(s, {{"plname", 'M', 4, 0},      {"plantno", 'N', 6, 0},
                                       {"plixname", 'C', 120, 0},  {"abrcollect", 'C', 20, 0},
                                       {"sprecnum", 'N', 8, 0},    {"colour", 'C', 35, 0},
                                       {"rectype", 'N', 1, 0},     {"spelt", 'C', 24, 0},
                                       {"gardref", 'C', 12, 0},    {"batchref", 'C', 18, 0},
                                       {"specimende", 'C', 40, 0}, {"smnsqty", 'N', 4, 0},
                                       {"cvalue", 'C', 40, 0}});
    const bool cost = xb::alltrim(s.vars.textOr("costorsell", "")) == "C";
    OrderedRows out(po, {{"plixname", 120}, {"abrcollect", 20}, {"colour", 35}, {"spelt", 24}});
    const int fName = out.field("plname"), fNo = out.field("plantno"), fKey = out.field("plixname"),
              fColl = out.field("abrcollect"), fColour = out.field("colour"), fType = out.field("rectype"),
              fRec = out.field("sprecnum"), fSpelt = out.field("spelt"), fRef = out.field("gardref"),
              fBatch = out.field("batchref"), fDesc = out.field("specimende"), fQty = out.field("smnsqty"),
              fValue = out.field("cvalue");
    double total = 0;
    PlnameLookups names(s);
    int plantRows = 0;
    xb::WorkArea& sp = s.data.area("specimen");
    xb::WorkArea* batches = s.data.find("batches");
    const xb::Table& st = sp.table();
    const int sQty = st.requireField("smnsqty"), sPer = st.requireField(cost ? "costqty" : "sellqty"),
              sPrice = st.requireField(cost ? "cost" : "sellprice"), sBatchNo = st.requireField("batchno"),
              sOwnBatch = st.requireField("batchref"), sGardref = st.requireField("gardref"),
              sDesc = st.requireField("specimende");
    // The specimens of the area by plant, each plant's in specimen-number order (the order of pnoxsno),
    // read in one pass over the area's order instead of one search per plant.
    struct Spec {
        double plantno = 0, specimenno = 0;
        uint32_t rec = 0;
        double qty = 0, per = 0, price = 0, batchno = 0;
        std::string own, gardref, desc;
    };
    std::map<double, std::vector<Spec>> inArea;
    {
        std::vector<Spec> found;
        const int sPlant = st.requireField("plantno"), sNo = st.requireField("specimenno"),
                  sGr = st.requireField("grno"), sArea = st.requireField("gnareacd");
        // Older data folders lack this tag: its order is then built in memory, and the user's index
        // file is left as it is.
        if (!sp.table().tag("grxacd"))
            sp.table().addMemoryOrder({"grxacd", plantdata::tableDef("specimen").tag("grxacd")->expr});
        if (seekFrom(s, sp, "grxacd", plantdata::str10(grno) + plantdata::str10(area)))
            for (; !sp.eof() && sp.num(sGr) == grno && sp.num(sArea) == area; sp.skip())
                found.push_back({sp.num(sPlant), sp.num(sNo), sp.recno(), sp.num(sQty), sp.num(sPer), sp.num(sPrice),
                                 sp.num(sBatchNo), sp.str(sOwnBatch), sp.str(sGardref), sp.str(sDesc)});
        std::stable_sort(found.begin(), found.end(), [](const Spec& a, const Spec& b) {
            return a.plantno != b.plantno ? a.plantno < b.plantno : a.specimenno < b.specimenno;
        });
        for (Spec& f : found) inArea[f.plantno].push_back(std::move(f));
        sp.setOrder("pnoxsno");
    }
    xb::WorkArea& p = s.data.area("plants");
    p.setOrder("plantno");
    eachGardensRow(s, grno, area, [&](double plantno) {
        ++plantRows;
        if (!findPlant(p, plantno)) return;  // counted, but nothing to list under a missing plant
        const std::string name = getPlname(s, PlnameSwitches::all(), names);
        const std::string key = rt::cutChars(getPlxname(s, names), 120);
        const std::string collect = rt::cutChars(p.str("collector"), 20);
        const std::string colour = p.str("colour");
        const Value pno = Value::number(plantno);
        // The plant's values, shared by its rows.
        const auto common = std::make_shared<const OrderedRows::Values>(OrderedRows::Values{
            {fName, Value::str(name)}, {fNo, pno}, {fKey, Value::str(key)}, {fColl, Value::str(collect)},
            {fColour, Value::str(colour)}});
        const Row heading{xb::alltrim(name), pno, initno};
        const std::string plantKey = out.keyPart(key, 120) + out.keyPart(collect, 20) + out.keyPart(colour, 35);
        auto add = [&](RowType type, double recnum, const std::string& spelt, Row row,
                       std::vector<std::pair<int, Value>> more = {}) {
            OrderedRows::Values v;
            v.reserve(3 + more.size());
            v.push_back({fType, Value::number(type)});
            v.push_back({fRec, Value::number(recnum)});
            v.push_back({fSpelt, Value::str(spelt)});
            std::move(more.begin(), more.end(), std::back_inserter(v));
            out.add(plantKey + out.keyPart(spelt, 24), common, std::move(v), std::move(row));
        };
        int listed = 0;
        const auto mine = inArea.find(plantno);
        static const std::vector<Spec> kNone;
        for (const Spec& sr : mine == inArea.end() ? kNone : mine->second) {
            const uint32_t rec = sr.rec;
            const double qty = sr.qty, per = sr.per, price = sr.price;
            const double value = per == 0 ? 0 : roundHalfAway(price * qty / per, 2);
            total += value;
            char num[64];
            std::snprintf(num, sizeof num, "%.2f", value);
            const std::string valueText = std::string(cost ? "Tot.Cost= " : "Tot.Sell= ") + num;
            std::string batchText;
            if (const double b = sr.batchno; b > 0 && batches) {
                useOrder(*batches, "batchno");
                if (batches->seek(Value::number(b))) batchText = "Btch: " + batches->str("batchref");
            }
            const std::string& own = sr.own;
            const std::string& gardref = sr.gardref;
            const std::string spelt = (xb::alltrim(own).empty() ? std::string(5, ' ') : own) + gardref;
            const std::string ref = xb::alltrim(gardref);
            const std::string& desc = sr.desc;
            char q[32];
            std::snprintf(q, sizeof q, "%.0f", qty);
            add(Specimen, rec, spelt,
                {"   " + rt::padr(xb::rtrim(batchText), 18) + " SM: " + rt::padr(ref, 12) + " " +
                     rt::padr(rt::cutChars(desc, 15), 15) + " " + "Qty= " + q + " " + xb::alltrim(valueText),
                 pno, Value::number(rec)},
                {{fRef, Value::str(ref)},
                 {fBatch, Value::str(batchText)},
                 {fDesc, Value::str(desc)},
                 {fQty, Value::number(qty)},
                 {fValue, Value::str(valueText)}});
            if (++listed == 1) add(Heading, 0, "", heading);
        }
        if (listed == 0) {
            add(NoSpecimens, 0, "xxxxx", {"   No specimens defined", pno, initno});
            add(Heading, 0, "", heading);
        }
    });
    names.finish();
    s.vars.setNumber("npubvar1", total);
    s.vars.setNumber("npubvar2", plantRows);
    s.vars.setLogical("hasdivs", false);
    setPlts(s, out.finish(), placeholder);
    s.data.select("plants");
}

void fillpics(rt::Session& s, int gardenerRow, int areaRow) {
    const Value initno = s.vars.get("initno");
    const Value initchar = s.vars.get("initchar");
    struct Pic {
        std::string text;
        Value file, seq, picno, flag;
    };
    std::vector<Pic> rows;
    double grno = 0, area = 0;
    if (gardenAndArea(s, gardenerRow, areaRow, grno, area)) {
        xb::WorkArea& gp = s.data.area("gardpics");
        xb::WorkArea& ph = s.data.area("picheads");
        xb::WorkArea* sets = s.data.find("photoset");
        std::vector<std::pair<double, double>> found;  // seq, picno
        if (seekFrom(s, gp, "gxaxseq", plantdata::str10(grno) + plantdata::str10(area)))
            for (; !gp.eof() && gp.num("grno") == grno && gp.num("gnareacd") == area; gp.skip())
                found.emplace_back(gp.num("seq"), gp.num("picno"));
        ph.setOrder("picno");
        for (const auto& [seq, picno] : found) {
            Pic r{"", initchar, Value::number(seq), Value::number(picno), Value::str("L")};
            if (ph.seek(Value::number(picno))) {
                std::string setId(30, ' ');
                if (sets) {
                    sets->setOrder("photosetno");
                    // A blank set number (another program's empty field) is set 0: no set.
                    if (sets->seek(Value::number(ph.num("photosetno")))) setId = sets->str("photosetid");
                }
                r.text = rightIn(seq, 3) + " " + setId + " " + ph.str("phototitle") + " " + ph.str("picfname") + " " +
                         rightIn(picno, 6);
                r.file = Value::str(xb::alltrim(ph.str("picfname")));
                r.flag = ph.get("oleflag");
            } else {
                s.dialogs().waitWindow("ERROR:- Record not found in PICHEADS", 1000);
                r.text = rightIn(seq, 3) + " Record not found in PICHEADS " + rightIn(picno, 6);
            }
            rows.push_back(std::move(r));
        }
        rt::sortByCodePage(rows, ph.table().codePage(), [](const Pic& r) -> const std::string& { return r.text; });
    }
    const int n = std::max<int>(1, static_cast<int>(rows.size()));
    rt::VarArray a(n, 5);
    if (rows.empty()) {
        a.at(1, 1) = Value::str("None"), a.at(1, 2) = initchar, a.at(1, 3) = initno, a.at(1, 4) = initno;
        a.at(1, 5) = initchar;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        a.at(r, 1) = Value::str(rows[i].text), a.at(r, 2) = rows[i].file, a.at(r, 3) = rows[i].seq;
        a.at(r, 4) = rows[i].picno, a.at(r, 5) = rows[i].flag;
    }
    s.vars.declareArray("pics", a.rows, a.cols) = a;
}

}  // namespace HM004P01
