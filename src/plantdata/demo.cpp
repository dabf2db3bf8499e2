// The demo database generator: the driver, the parsing of the compact flora lines, and the tables
// of plants and their names (plant types, subspecies types, families, genera, species, divisions,
// plants). Gardens, specimens, care and configuration are in demo_garden.cpp.
#include "plantdata/demo.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

#include "common/text.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "plantdata/demo_internal.h"
#include "xbase/error.h"
#include "xbase/value.h"

namespace plantdata {

namespace demo {

namespace fs = std::filesystem;
using xb::Value;

// ---- helpers -----------------------------------------------------------------------------------

void Rows::add(std::initializer_list<std::pair<std::string_view, Value>> values) {
    // Copies the braced list into a vector so both overloads share one path through the field
    // lookup below.
    add(std::vector<std::pair<std::string_view, Value>>(values));
}

void Rows::add(const std::vector<std::pair<std::string_view, Value>>& values) {
    std::vector<std::pair<int, Value>> row;
    row.reserve(values.size());
    for (const auto& [name, v] : values) {
        auto it = index_.find(name);
        if (it == index_.end()) it = index_.emplace(std::string(name), t_->fieldIndex(name)).first;
        if (it->second < 0) continue;
        // The generated names are cut to their fields' widths here (the engine cuts nothing).
        const xb::FieldDef& f = t_->fields()[static_cast<size_t>(it->second)];
        if (f.type == 'C' && v.kind == xb::Kind::Text && rt::charCount(v.text) > f.len)
            row.emplace_back(it->second, Value::str(rt::cutChars(v.text, f.len)));
        else
            row.emplace_back(it->second, v);
    }
    t_->append(row);
}

// Hands out the writer of a table, opening the file on first use and keeping it under its
// upper-case name, so "plants" and "PLANTS" share one writer. The Context keeps ownership. The
// result is null when the chosen structure has no such table, which is why callers test it for
// optional tables.
Rows* Context::rows(const std::string& name) {
    std::string key = xb::upperAscii(name);
    auto it = tables.find(key);
    if (it != tables.end()) return it->second.get();
    const TableDef& def = tableDef(name);
    if (!present(def, opt.structure)) return nullptr;
    auto t = xb::DbfTable::open(folder, def.name);
    return tables.emplace(key, std::make_unique<Rows>(std::move(t))).first->second.get();
}

// Dates are handled as day offsets from 1 January 2010: that day is 0 and baseDays(2012, 1, 1) is
// 730. The same base day must stay in dayValue, which turns an offset back into a date.
int baseDays(int y, int m, int d) { return xb::julianDay(y, m, d) - xb::julianDay(2010, 1, 1); }
Value dayValue(int days) { return Value::date(xb::julianDay(2010, 1, 1) + days); }

namespace {

// Cuts at each separator and keeps empty pieces: "a||b" cut at '|' gives three pieces, and an
// empty input gives one empty piece. The field counts checked in buildFlora depend on this. The
// pieces are views into the input, so that text must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // The index runs one past the last character so that the final piece is pushed as well; the
    // end test comes before s[i] is read.
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Strips spaces and no other white space, so a tab or line break in a flora line would stay in the
// name. Text made of spaces alone becomes empty, because the two ends meet.
std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// Searches for substrings, not whole words, and does not fold case itself: the text must already
// be in lower case and the words written so.
bool containsAny(const std::string& lowerText, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (lowerText.find(w) != std::string::npos) return true;
    return false;
}

// substr stops at the end of the text, so a text shorter than the prefix just compares unequal.
bool beginsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The length is counted in bytes; a shorter text comes back whole.
std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

std::string capitalised(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// The colour a cultivar's name suggests; empty when it suggests none.
std::string colourOf(const std::string& name) {
    // The order of the rows decides, since the first row with a matching word wins: "White Rose"
    // matches both "white" and "rose" and becomes white, because that row stands before pink. The
    // words match inside longer ones, so "Firebird" counts as red through "fire".
    static const std::pair<std::vector<const char*>, const char*> kColours[] = {
        {{"atropurpure", "purpurea", "purple", "plum", "violet", "diabolo", "royalty"}, "purple"},
        {{"nigra", "black", "chocolate", "ebony"}, "dark purple"},
        {{"alba", "album", "white", "snow", "nivea", "nivalis", "ghost", "iceberg", "bride", "shirotae",
          "blanc", "ivory"}, "white"},
        {{"rubra", "rubrum", "red", "scarlet", "crimson", "fire", "flame", "coccine", "sanguine", "ruby",
          "cardinal", "lucifer"}, "red"},
        {{"rosea", "pink", "rose", "blush", "salmon"}, "pink"},
        {{"aurea", "aureum", "gold", "yellow", "lutea", "lutescens", "lemon", "citrin", "flava", "jaune",
          "primrose", "butter", "sunburst", "canary"}, "yellow"},
        {{"orange", "tangerine", "apricot", "mandarin", "copper", "amber", "flamingo"}, "orange"},
        {{"blue", "azure", "caerule", "sky", "sapphire", "lavender"}, "blue"},
        {{"cream", "vanilla"}, "cream"},
        {{"green", "viridi", "lime"}, "green"},
    };
    std::string l = lower(name);
    for (const auto& [words, colour] : kColours)
        for (const char* w : words)
            if (l.find(w) != std::string::npos) return colour;
    return {};
}

// One plant token of a species entry (see demo_flora.h).
PlantRec parseToken(const GenusRec& g, std::string_view token) {
    // Works from the outside in: first the markers at the end, then the form of the name, then the
    // traits read from its words. For example "f. alba/Snow*" gives the award, code F, subspecies
    // "alba", cultivar "Snow" and the colour white. The genus must already have its divisions, and
    // the caller fills in the genus and species indexes.
    PlantRec p;
    std::string t = trim(token);
    // The markers at the end, in either order: "<ABR>" (division) and "*" (award).
    for (bool more = true; more && !t.empty();) {
        // Each pass removes one marker or ends the loop, so it stops once the text no longer ends
        // in '>' or '*'.
        more = false;
        if (t.back() == '>') {
            size_t lt = t.rfind('<');
            if (lt == std::string::npos) throw std::logic_error("demo flora: bad division in '" + t + "'");
            // The length leaves out both brackets: in "Foo <ABR>" the '<' is at 4 and the size is
            // 9, so three characters are taken from position 5.
            std::string abr = t.substr(lt + 1, t.size() - lt - 2);
            t = trim(t.substr(0, lt));
            // The code is the position in the genus's list plus one, leaving 0 to mean no
            // division. writeNames numbers the division rows in the same way, so the two must
            // change together.
            for (size_t i = 0; i < g.divisions.size(); ++i)
                if (g.divisions[i].first == abr) p.divcd = static_cast<int>(i) + 1;
            if (p.divcd == 0) throw std::logic_error("demo flora: " + g.name + " has no division " + abr);
            more = true;
        } else if (t.back() == '*') {
            p.agm = true;
            t = trim(t.substr(0, t.size() - 1));
            more = true;
        }
    }
    // A token made of markers alone, such as "*", ends here.
    if (t.empty()) throw std::logic_error("demo flora: " + g.name + ": a plant without a name");
    std::string sub;
    // The '=' form is tested first: the left side is a trade designation, kept in the subspecies
    // field with code T, and the right side is the cultivar. A '/' left in either half is not
    // split here, but the markup check in buildFlora rejects it.
    if (size_t eq = t.find('='); eq != std::string::npos) {
        p.subspecies = trim(t.substr(0, eq));
        p.cultivar = trim(t.substr(eq + 1));
        p.sspcode = "T";
        p.pbr = true;
    } else {
        // With a '/' the left part must be a subspecies or group and the right part is the
        // cultivar. Without one, the whole token is a subspecies or group if it has the right
        // prefix or ending, and otherwise a cultivar. The size test guards the subtraction of 6,
        // which would wrap round for a shorter text.
        if (size_t sl = t.find('/'); sl != std::string::npos) {
            sub = trim(t.substr(0, sl));
            p.cultivar = trim(t.substr(sl + 1));
        } else if (beginsWith(t, "var. ") || beginsWith(t, "subsp. ") || beginsWith(t, "f. ") ||
                   (t.size() > 6 && t.compare(t.size() - 6, 6, " Group") == 0)) {
            sub = t;
        } else {
            p.cultivar = t;
        }
        // For V, S and F the prefix is cut off and lives on in the code alone; the numbers 5, 7
        // and 3 are the lengths of "var. ", "subsp. " and "f. ". A group keeps the word "Group" in
        // its text. The letters must match the rows written to ssptypes.
        if (!sub.empty()) {
            if (beginsWith(sub, "var. ")) {
                p.sspcode = "V";
                p.subspecies = trim(sub.substr(5));
            } else if (beginsWith(sub, "subsp. ")) {
                p.sspcode = "S";
                p.subspecies = trim(sub.substr(7));
            } else if (beginsWith(sub, "f. ")) {
                p.sspcode = "F";
                p.subspecies = trim(sub.substr(3));
            } else if (sub.size() > 6 && sub.compare(sub.size() - 6, 6, " Group") == 0) {
                p.sspcode = "G";
                p.subspecies = sub;
            } else {
                // Reached from the '/' form alone, because the branch without a '/' has already
                // tested for the same prefixes and ending.
                throw std::logic_error("demo flora: '" + sub + "' is not a subspecies or group");
            }
        }
    }
    // Both name parts are searched for flower form and leaf markings, so a telling word counts
    // wherever it stands. A division whose description begins with "Double" also marks the plant
    // as double.
    const std::string whole = lower(p.subspecies + " " + p.cultivar);
    p.doublefl = containsAny(whole, {"plena", "pleno", "plenum", "pleniflora", "double", "multiplex"}) ||
                 (p.divcd > 0 && beginsWith(g.divisions[static_cast<size_t>(p.divcd - 1)].second, "Double"));
    p.variegated = containsAny(whole, {"variegat", "tricolor", "picta", "marginat", "argenteo"});
    // The cultivar takes precedence over the subspecies: "f. alba/Ruby" is red, not white.
    p.colour = colourOf(p.cultivar.empty() ? p.subspecies : p.cultivar);
    return p;
}

}  // namespace

Flora buildFlora(Rng& rng, size_t want, int codePage) {
    const xb::CodePage& cp = xb::CodePage::forNumber(codePage);
    auto held = [&cp](std::string_view text) {
        try {
            cp.encode(text);
            return true;
        } catch (const xb::Error&) {
            return false;
        }
    };
    Flora f;
    for (const auto& fam : flora::families()) {
        FamilyRec r;
        r.name = fam.name;
        r.common = fam.common;
        r.notes = fam.notes;
        r.famno = static_cast<int>(f.families.size()) + 1;
        f.families.push_back(std::move(r));
    }
    auto famIndex = [&](std::string_view name) -> FamilyRec& {
        for (auto& r : f.families)
            if (r.name == name) return r;
        throw std::logic_error("demo flora: unknown family " + std::string(name));
    };
    const std::span<const flora::Genus> parts[] = {flora::generaA(), flora::generaB(), flora::generaC(),
                                                   flora::generaD(), flora::generaE(), flora::generaF(),
                                                   flora::generaG(), flora::generaH(), flora::generaI(),
                                                   flora::generaJ(), flora::generaK()};
    for (const auto& part : parts) {
        for (const auto& src : part) {
            GenusRec g;
            g.name = src.genus;
            if (beginsWith(g.name, "x ")) {
                g.hybrid = true;
                g.name = g.name.substr(2);
            }
            for (const auto& other : f.genera)
                if (other.name == g.name) throw std::logic_error("demo flora: genus twice: " + g.name);
            g.common = src.common;
            g.type = src.type;
            g.family = src.family;
            g.notes = src.notes ? src.notes : "";
            FamilyRec& fam = famIndex(g.family);
            fam.genera.push_back(g.name);
            g.familycd = "M" + strN(fam.famno, 3);
            g.code = static_cast<int>(f.genera.size()) + 1;
            g.species.push_back({"", g.common, g.type, false, 1});
            for (const auto& d : flora::divisions()) {
                if (g.name != d.genus) continue;
                for (auto item : split(d.list, ';')) {
                    auto kv = split(item, '=');
                    if (kv.size() != 2) throw std::logic_error("demo flora: bad division " + std::string(item));
                    g.divisions.emplace_back(trim(kv[0]), trim(kv[1]));
                }
            }
            const int gi = static_cast<int>(f.genera.size());
            f.genera.push_back(std::move(g));
            GenusRec& gr = f.genera.back();
            for (auto entry : split(src.species, ';')) {
                auto fields = split(entry, '|');
                if (fields.size() != 3)
                    throw std::logic_error("demo flora: " + gr.name + ": bad entry '" + std::string(entry) + "'");
                std::string epithet = trim(fields[0]);
                int si = 0;
                if (!epithet.empty()) {
                    SpeciesRec sp;
                    if (size_t at = epithet.find('@'); at != std::string::npos) {
                        sp.type = epithet.substr(at + 1);
                        epithet = epithet.substr(0, at);
                    } else {
                        sp.type = gr.type;
                    }
                    if (beginsWith(epithet, "x ")) {
                        sp.hybrid = true;
                        epithet = epithet.substr(2);
                    }
                    sp.epithet = epithet;
                    sp.common = trim(fields[1]);
                    sp.code = static_cast<int>(gr.species.size()) + 1;
                    gr.species.push_back(sp);
                    si = static_cast<int>(gr.species.size()) - 1;
                    PlantRec p;
                    p.genus = gi;
                    p.species = si;
                    f.plants.push_back(p);
                }
                for (auto token : split(fields[2], ',')) {
                    if (trim(token).empty() || !held(token)) continue;
                    PlantRec p = parseToken(gr, token);
                    p.genus = gi;
                    p.species = si;
                    f.plants.push_back(std::move(p));
                    ++gr.cultivars;
                }
            }
        }
    }
    // The flora's own checks: every name fits its field and no plant is there twice.
    {
        std::string problems;
        auto fits = [&](const std::string& what, const std::string& text) {
            if (text.size() > 30) problems += "\n  longer than 30: " + what + " '" + text + "'";
            if (text.find_first_of("<>*=|@;/") != std::string::npos)
                problems += "\n  markup left in the " + what + " '" + text + "'";
        };
        std::set<std::string> seen;
        for (const auto& g : f.genera) {
            fits("genus", g.name);
            fits("common name", g.common);
            for (const auto& sp : g.species) {
                fits("species", sp.epithet);
                fits("common name", sp.common);
            }
        }
        for (const auto& p : f.plants) {
            const GenusRec& g = f.genera[static_cast<size_t>(p.genus)];
            fits("subspecies", p.subspecies);
            fits("cultivar", p.cultivar);
            std::string key = g.name + "|" + g.species[static_cast<size_t>(p.species)].epithet + "|" +
                              p.subspecies + "|" + p.cultivar;
            if (!seen.insert(key).second) problems += "\n  plant twice: " + key;
        }
        if (!problems.empty()) throw std::logic_error("demo flora:" + problems);
    }
    f.floraPlants = f.plants.size();
    // Collected forms: a species raised from wild-collected seed under a collector's number.
    static const std::vector<std::string> kCollectors = {"KWJ", "SBH", "MGR", "PTA", "HRW", "CLM",
                                                         "DJE", "FHW", "NMS", "ORT", "AGB", "LRT"};
    std::vector<std::pair<int, int>> wild;
    for (size_t gi = 0; gi < f.genera.size(); ++gi)
        for (size_t si = 1; si < f.genera[gi].species.size(); ++si)
            wild.emplace_back(static_cast<int>(gi), static_cast<int>(si));
    int number = 100;
    while (f.plants.size() < want && !wild.empty()) {
        auto [gi, si] = rng.pick(wild);
        PlantRec p;
        p.genus = gi;
        p.species = si;
        p.collector = rng.pick(kCollectors) + " " + std::to_string(number);
        number += rng.range(1, 7);
        f.plants.push_back(std::move(p));
    }
    for (size_t i = 0; i < f.plants.size(); ++i) f.plants[i].plantno = static_cast<int>(i) + 1;
    return f;
}

namespace {

struct TypeInfo {
    const char* code;
    const char* name;
    bool annual;
    int hmin, hmax, smin, smax, fmin, fmax;  // millimetres; fmax 0: not grown for its flowers
};

// Every type code used in the flora text needs a row here, since typeInfo throws on others. The
// size limits feed sizesFor; three zeros-free pairs are not required, as a row with fmax 0 gets no
// flower size.
const TypeInfo kTypes[] = {
    {"TREE", "Trees", false, 4000, 20000, 3000, 12000, 0, 0},
    {"SHRUB", "Shrubs", false, 500, 4000, 500, 3000, 10, 80},
    {"PEREN", "Perennials", false, 200, 1800, 200, 900, 10, 120},
    {"ANNUA", "Annuals", true, 150, 900, 150, 500, 10, 80},
    {"BIENN", "Biennials", false, 300, 1500, 200, 600, 10, 60},
    {"BULB", "Bulbs, corms, tubers", false, 100, 1200, 50, 300, 20, 150},
    {"CLIMB", "Climbers", false, 2000, 10000, 1000, 4000, 20, 150},
    {"FERN", "Ferns", false, 200, 1500, 300, 1200, 0, 0},
    {"GRASS", "Grasses and sedges", false, 200, 2500, 200, 1500, 0, 0},
    {"ALPIN", "Alpines", false, 30, 250, 100, 500, 5, 40},
    {"AQUAT", "Aquatic and marginal", false, 100, 1500, 300, 2000, 20, 200},
    {"CONIF", "Conifers", false, 500, 25000, 500, 8000, 0, 0},
    {"FRUIT", "Fruit", false, 300, 4000, 300, 4000, 10, 50},
    {"VEG", "Vegetables", true, 200, 2000, 200, 800, 0, 0},
    {"HERB", "Herbs", false, 150, 1200, 150, 800, 5, 30},
    {"ROSE", "Roses", false, 400, 6000, 400, 3000, 30, 120},
    {"SUCCU", "Succulents and cacti", false, 30, 1000, 50, 600, 10, 80},
    {"ORCHD", "Orchids", false, 150, 700, 150, 500, 30, 120},
    {"HOUSE", "House plants", false, 150, 1500, 150, 1000, 0, 0},
    {"PALM", "Palms and cycads", false, 1000, 8000, 1000, 4000, 0, 0},
    {"BAMBO", "Bamboos", false, 1000, 6000, 500, 3000, 0, 0},
};

// The reference points into the static table, so callers can hold on to it.
const TypeInfo& typeInfo(const std::string& code) {
    for (const auto& t : kTypes)
        if (code == t.code) return t;
    throw std::logic_error("demo flora: unknown plant type " + code);
}

// Cultivation, propagation and pest notes by plant type.
const char* cultureNote(const std::string& type) {
    static const std::map<std::string, const char*> m = {
        {"TREE", "Plant bare-root trees from November to March; stake low and water through the first two summers."},
        {"SHRUB", "Most shrubs need little pruning: remove dead and crossing wood, and shorten flowered shoots after flowering."},
        {"PEREN", "Cut back in late autumn or leave the stems for winter structure; divide congested clumps every few years."},
        {"ANNUA", "Sow under glass in early spring and plant out after the last frost, or sow direct where they are to flower."},
        {"BIENN", "Sow in early summer, grow on in a nursery bed and plant out in autumn to flower the following year."},
        {"BULB", "Plant at two to three times the depth of the bulb; let the foliage die down naturally after flowering."},
        {"CLIMB", "Give a support before planting; tie in new growth regularly and prune to keep within bounds."},
        {"FERN", "Grow in moist, humus-rich soil in shade; remove old fronds in early spring before new ones unfurl."},
        {"GRASS", "Cut deciduous grasses to the ground in late winter; comb out dead leaves of evergreen kinds."},
        {"ALPIN", "Needs sharp drainage: grow in gritty soil, a raised bed or a trough, with a collar of grit."},
        {"AQUAT", "Plant in aquatic baskets at the right depth; divide every three or four years in late spring."},
        {"CONIF", "Most conifers do not regrow from old wood: trim lightly and often rather than cutting back hard."},
        {"FRUIT", "Feed with a balanced fertiliser in late winter and mulch; thin heavy crops for better fruit."},
        {"VEG", "Sow little and often for a continuous supply; rotate crops to avoid a build-up of soil pests."},
        {"HERB", "Most herbs prefer sun and well-drained soil; pick regularly to keep plants bushy."},
        {"ROSE", "Plant with the graft union just below soil level; feed in spring and after the first flush."},
        {"SUCCU", "Water freely in summer and keep almost dry in winter; protect from frost."},
        {"ORCHD", "Grow in a free-draining bark compost; water with rain water and feed weakly while in growth."},
        {"HOUSE", "Bright, indirect light; water when the top of the compost is dry and feed monthly in summer."},
        {"PALM", "Shelter from cold winds; wrap the crown in severe winters."},
        {"BAMBO", "Confine running kinds with a root barrier; thin out old canes in spring."},
    };
    // A type without a note gives an empty text rather than an error. The notes are string
    // literals, so the returned pointer stays valid.
    auto it = m.find(type);
    return it == m.end() ? "" : it->second;
}

const char* propagationNote(const std::string& type) {
    static const std::map<std::string, const char*> m = {
        {"TREE", "Seed sown in autumn in a cold frame; named forms by grafting or budding."},
        {"SHRUB", "Softwood cuttings in early summer, semi-ripe cuttings in late summer, hardwood cuttings in autumn."},
        {"PEREN", "Division in spring or autumn; basal cuttings in spring; seed of species."},
        {"ANNUA", "Seed."},
        {"BIENN", "Seed in early summer."},
        {"BULB", "Offsets lifted when dormant; seed of species takes several years to flower."},
        {"CLIMB", "Layering in spring; semi-ripe cuttings in summer."},
        {"FERN", "Division in spring; spores sown on sterile compost."},
        {"GRASS", "Division in spring as growth begins."},
        {"ALPIN", "Seed sown in autumn and left outside for the winter; rosettes or cuttings in summer."},
        {"AQUAT", "Division in late spring."},
        {"CONIF", "Semi-ripe cuttings with a heel in late summer; seed of species."},
        {"FRUIT", "Grafting onto a rootstock; runners or hardwood cuttings for soft fruit."},
        {"VEG", "Seed."},
        {"HERB", "Seed, softwood cuttings or division."},
        {"ROSE", "Hardwood cuttings in autumn; budding onto a rootstock in summer."},
        {"SUCCU", "Leaf or stem cuttings left to callus before potting; offsets."},
        {"ORCHD", "Division when repotting; back bulbs."},
        {"HOUSE", "Stem or leaf cuttings; division."},
        {"PALM", "Fresh seed with bottom heat."},
        {"BAMBO", "Division in spring."},
    };
    auto it = m.find(type);
    return it == m.end() ? "" : it->second;
}

const char* pestNote(const std::string& type) {
    static const std::map<std::string, const char*> m = {
        {"TREE", "Watch for honey fungus and for bark damage by rabbits and deer on young trees."},
        {"SHRUB", "Aphids on young shoots; vine weevil in containers."},
        {"PEREN", "Slugs and snails on young growth; powdery mildew in dry summers."},
        {"ANNUA", "Slugs, aphids and damping off of seedlings."},
        {"BULB", "Bulb rots in wet soil; squirrels dig up newly planted bulbs."},
        {"FRUIT", "Codling moth, aphids and birds; canker and scab in wet seasons."},
        {"VEG", "Slugs, carrot fly, cabbage white caterpillars; clubroot on brassicas."},
        {"ROSE", "Black spot, powdery mildew and rust; aphids in spring."},
        {"SUCCU", "Mealybugs and vine weevil; rot if kept wet in winter."},
        {"HOUSE", "Red spider mite, mealybugs and scale insects in dry warm air."},
    };
    // Types left out of the map, such as FERN, get the general sentence instead of an empty note.
    auto it = m.find(type);
    return it == m.end() ? "Generally trouble free." : it->second;
}

// All zeros means that no sizes are recorded; writeNames tests h1 for this.
struct Sizes {
    int h1 = 0, h2 = 0, s1 = 0, s2 = 0, f1 = 0, f2 = 0;
};

// Rounds to the nearest multiple of the step but not below one step: 1234 with step 100 gives
// 1200, and 3 with step 10 gives 10 instead of 0, which would read as no size.
int roundTo(int v, int step) { return std::max(step, (v + step / 2) / step * step); }

// Draws a lower size and derives the upper one from it by a percentage of at least 100, so the
// range cannot be reversed. The rounding step follows the type's maximum: a shrub (4000) is
// rounded to 100, a perennial (1800) to 10. With h1 at 1000 and a factor of 130, h2 is 1300.
Sizes sizesFor(Rng& rng, const TypeInfo& t) {
    Sizes z;
    if (!rng.chance(85)) return z;
    z.h1 = roundTo(rng.range(t.hmin, t.hmax), t.hmax >= 2000 ? 100 : 10);
    z.h2 = roundTo(z.h1 * rng.range(100, 150) / 100, t.hmax >= 2000 ? 100 : 10);
    z.s1 = roundTo(rng.range(t.smin, t.smax), t.smax >= 2000 ? 100 : 10);
    z.s2 = roundTo(z.s1 * rng.range(100, 140) / 100, t.smax >= 2000 ? 100 : 10);
    // The test of fmax comes first, so types without flower sizes take no random draw here.
    // Changing the number or order of draws changes all the values drawn after them.
    if (t.fmax > 0 && rng.chance(70)) {
        z.f1 = rng.range(t.fmin, t.fmax);
        // The addition is at most a quarter of the type's maximum and is not capped: a shrub's 80
        // can become 80 to 100.
        z.f2 = z.f1 + rng.range(0, t.fmax / 4);
    }
    return z;
}

// Picks the unit code from the size in millimetres: 1000 and more gives DM, 10 to 999 gives DC, 1
// to 9 gives Dm, and 0, no size, falls back to DC.
const char* lengthUnit(int mm) { return mm >= 1000 ? "DM" : (mm >= 10 || mm == 0 ? "DC" : "Dm"); }

// The sizes are stored unconverted; the unit is a separate code, chosen from the upper size so
// that both ends of a range share it. Flower sizes have their own rule, with Dm for 1 to 9 and DC
// for the rest.
void addSizes(std::vector<std::pair<std::string_view, Value>>& row, const Sizes& z) {
    row.insert(row.end(), {{"height1", Value::number(z.h1)}, {"height2", Value::number(z.h2)},
                           {"spread1", Value::number(z.s1)}, {"spread2", Value::number(z.s2)},
                           {"flowersiz1", Value::number(z.f1)}, {"flowersiz2", Value::number(z.f2)},
                           {"heightuom", Value::str(lengthUnit(z.h2))}, {"spreaduom", Value::str(lengthUnit(z.s2))},
                           {"flsizeuom", Value::str(z.f2 > 0 && z.f2 < 10 ? "Dm" : "DC")}});
}

// A plant of a species grows to about the species' sizes.
Sizes near(Rng& rng, const Sizes& z) {
    // Zero stays zero, so a size missing for the species is missing for the plant too. The step
    // depends on the species' value, not the varied one: 1200 at 110 percent is 1320, rounded to
    // 1300 with step 50. Below 100 nothing is rounded, so 45 at 90 percent gives 40.
    auto vary = [&](int v) {
        if (v == 0) return 0;
        const int w = v * rng.range(85, 115) / 100;
        return v < 100 ? std::max(1, w) : roundTo(w, v >= 1000 ? 50 : 10);
    };
    // Lower sizes are settled first, because each upper one is varied on its own and may fall
    // below its partner. With 1200 to 1300, factors of 115 and 85 give 1400 and 1100, and h2 is
    // then raised to 1400.
    Sizes out{vary(z.h1), 0, vary(z.s1), 0, vary(z.f1), 0};
    out.h2 = std::max(out.h1, vary(z.h2));
    out.s2 = std::max(out.s1, vary(z.s2));
    out.f2 = std::max(out.f1, vary(z.f2));
    return out;
}

}  // namespace

// Writes the name tables from the flora that buildFlora has put into the Context. Species must be
// written before plants, because their sizes are drawn on the way and the plants' sizes are varied
// from them.
void writeNames(Context& c) {
    Flora& f = c.flora;
    std::vector<std::vector<Sizes>> speciesSizes(f.genera.size());
    // Plant types, every one the flora uses.
    {
        Rows* t = c.rows("plantgrp");
        for (const auto& ty : kTypes)
            t->add({{"group", Value::str(ty.code)}, {"groupname", Value::str(ty.name)},
                    {"Lasts1year", Value::boolean(ty.annual)}});
        // Called for its exception alone: an unknown type stops the run here, before the species
        // and plants that look it up again.
        for (const auto& g : f.genera)
            for (const auto& sp : g.species) (void)typeInfo(sp.type);
    }
    // Reference sources: books and magazines that notes cite as " [n]".
    if (Rows* t = c.rows("artsourc")) {
        struct Src {
            int no;
            const char *title, *author, *kind, *publisher;
            int year;
            const char* abr;  // shown after each article of the source
        };
        // The numbers have gaps and must stay as they are, since notes cite them. Naming Src on
        // the first element gives the list its element type; the other rows follow it.
        for (Src r : {Src{1, "The Well-Tempered Garden", "Lloyd, C.", "B", "Collins", 1970, "WTG"},
                      {2, "Trees and Shrubs Hardy in the British Isles", "Bean, W.J.", "B", "John Murray", 1914, "TSH"},
                      {3, "The Garden Magazine", "Various", "M", "Garden Press", 1998, "GM"},
                      {7, "Climbing Roses Old and New", "Thomas, G.S.", "B", "Dent", 1965, "CRON"},
                      {9, "Alpine Plants of Europe", "Farrer, R.", "B", "Arnold", 1913, "APE"},
                      {10, "Bulbs for the Home Gardener", "Bryan, J.E.", "B", "Timber", 1989, "BHG"},
                      {12, "Perennial Garden Plants", "Thomas, G.S.", "B", "Dent", 1976, "PGP"},
                      {100, "Plant Life Quarterly", "Various", "M", "Botanic Press", 2004, "PLQ"}})
            t->add({{"bookmagno", Value::number(r.no)}, {"title", Value::str(r.title)},
                    {"author", Value::str(r.author)}, {"bookormag", Value::str(r.kind)},
                    {"publisher", Value::str(r.publisher)}, {"pubyear", Value::number(r.year)},
                    {"abrcode", Value::str(r.abr)}});
    }
    // Subspecies types (newer folders only).
    if (Rows* t = c.rows("ssptypes")) {
        struct S {
            const char *code, *type;
            bool part, dot;
        };
        // The codes are the letters parseToken puts into sspcode.
        for (S s : {S{"S", "subsp", true, true}, {"V", "var", true, true}, {"F", "f", true, true},
                    {"G", "Group", false, false}, {"T", "Trade designation", false, false}})
            t->add({{"sspcode", Value::str(s.code)}, {"ssptype", Value::str(s.type)},
                    {"partofname", Value::boolean(s.part)}, {"addadot", Value::boolean(s.dot)}});
    }
    // Families, with their notes and the genera the database holds of them.
    {
        Rows* t = c.rows("families");
        for (const auto& fam : f.families) {
            std::string notes = capitalised(fam.common) + ".\r\n" + fam.notes;
            // A family to which no genus was assigned keeps its notes without the list. The genera
            // appear in the order buildFlora met them.
            if (!fam.genera.empty()) {
                notes += "\r\n\r\nGenera in this database: ";
                for (size_t i = 0; i < fam.genera.size(); ++i) notes += (i ? ", " : "") + fam.genera[i];
                notes += ".";
            }
            t->add({{"family", Value::str(fam.name)}, {"famno", Value::number(fam.famno)},
                    {"ucode", Value::str("M")}, {"famnotes", Value::str(notes)}});
            ++c.summary.families;
        }
    }
    // Genera, species and divisions.
    {
        Rows* gd = c.rows("gendata");
        Rows* sd = c.rows("specdata");
        Rows* gs = c.rows("genstru");
        // Counts the plants of each genus in advance, collected forms included, for the sentence
        // in its notes.
        std::vector<size_t> named(f.genera.size(), 0);
        for (const auto& p : f.plants) ++named[static_cast<size_t>(p.genus)];
        for (size_t gi = 0; gi < f.genera.size(); ++gi) {
            const GenusRec& g = f.genera[gi];
            const FamilyRec* fam = nullptr;
            for (const auto& r : f.families)
                if (r.name == g.family) fam = &r;
            std::string notes = (g.hybrid ? "x " : "") + g.name + " (" + g.common + ") belongs to the " +
                                g.family + ", the " + (fam ? fam->common : std::string("?")) + ".";
            if (!g.notes.empty()) notes += "\r\n" + g.notes;
            std::string species;
            // Lists at most twelve epithets, starting after the placeholder. As the placeholder
            // counts in size(), "and others" needs a size above 13: with 13 real species, twelve
            // are named and the count below still says 13.
            for (size_t si = 1; si < g.species.size() && si <= 12; ++si)
                species += (si > 1 ? ", " : "") + std::string(g.species[si].hybrid ? "x " : "") + g.species[si].epithet;
            if (g.species.size() > 13) species += " and others";
            notes += "\r\n\r\nIn this database: " + std::to_string(g.species.size() - 1) + " species";
            if (!species.empty()) notes += " (" + species + ")";
            notes += " and " + std::to_string(named[gi]) + " plants.";
            gd->add({{"genuscd", Value::number(g.code)}, {"genus", Value::str(g.name)},
                     {"comname", Value::str(cut(capitalised(g.common), 30))}, {"familycd", Value::str(g.familycd)},
                     {"genusrem", Value::str(notes)}, {"culture", Value::str(cultureNote(g.type))},
                     {"proponotes", Value::str(propagationNote(g.type))},
                     {"pestdiseas", Value::str(pestNote(g.type))}, {"hybridg", Value::str(g.hybrid ? "x" : "")}});
            ++c.summary.genera;
            for (const auto& sp : g.species) {
                std::vector<std::pair<std::string_view, Value>> row = {
                    {"genuscd", Value::number(g.code)}, {"speciescd", Value::number(sp.code)},
                    {"species", Value::str(sp.epithet)}, {"group", Value::str(sp.type)},
                    {"hybridsp", Value::str(sp.hybrid ? "x" : "")}};
                Sizes z;
                // The placeholder species gets a row too, so that plants without an epithet have a
                // species code to point to, but it has no note or sizes and is left out of the
                // summary.
                if (!sp.epithet.empty()) {
                    row.emplace_back("spknowledg", Value::str(capitalised(sp.common) + "."));
                    z = sizesFor(c.rng, typeInfo(sp.type));
                    addSizes(row, z);
                    ++c.summary.species;
                }
                // Pushed for the placeholder as well, with zeros, so that the position here equals
                // the species index used by the plants.
                speciesSizes[gi].push_back(z);
                sd->add(row);
            }
            // soncd is the position plus one, the value parseToken stores as divcd. seq runs 10,
            // 20, 30 in the same order.
            for (size_t d = 0; d < g.divisions.size(); ++d)
                gs->add({{"genuscd", Value::number(g.code)}, {"soncd", Value::number(static_cast<double>(d + 1))},
                         {"dadcd", Value::number(0)}, {"abrdesc", Value::str(g.divisions[d].first)},
                         {"divdesc", Value::str(g.divisions[d].second)},
                         {"seq", Value::number(static_cast<double>((d + 1) * 10))}});
        }
    }
    // Plants.
    {
        Rows* t = c.rows("plants");
        // Day offsets for dayValue, giving each plant a random date between 2012 and 2024.
        const int from = baseDays(2012, 1, 1), to = baseDays(2024, 12, 31);
        for (const auto& p : f.plants) {
            const GenusRec& g = f.genera[static_cast<size_t>(p.genus)];
            const SpeciesRec& sp = g.species[static_cast<size_t>(p.species)];
            // The type comes from the species and not the genus, so an '@' override reaches its
            // plants.
            const TypeInfo& ty = typeInfo(sp.type);
            // The values are evaluated from top to bottom, which fixes the order of the random
            // draws. The one for aas happens only for an annual with a cultivar name, the one for
            // plantdt every time. The common name falls back to the genus's when the species has
            // none.
            std::vector<std::pair<std::string_view, Value>> row = {
                {"plantno", Value::number(p.plantno)},
                {"genuscd", Value::number(g.code)},
                {"speciescd", Value::number(sp.code)},
                {"genus", Value::str(g.name)},
                {"species", Value::str(sp.epithet)},
                {"subspecies", Value::str(p.subspecies)},
                {"cultivar", Value::str(p.cultivar)},
                {"sspcode", Value::str(p.sspcode)},
                {"comname", Value::str(cut(capitalised(sp.common.empty() ? g.common : sp.common), 30))},
                {"colour", Value::str(p.colour)},
                {"group", Value::str(ty.code)},
                {"collector", Value::str(p.collector)},
                {"divcd", Value::number(p.divcd)},
                {"pbr", Value::boolean(p.pbr)},
                {"agm", Value::boolean(p.agm)},
                {"aas", Value::str(ty.annual && !p.cultivar.empty() && c.rng.chance(8) ? "A" : "")},
                {"doublefl", Value::boolean(p.doublefl)},
                {"variegated", Value::boolean(p.variegated)},
                {"male", Value::boolean(false)},
                {"female", Value::boolean(false)},
                {"fruit", Value::boolean(std::string(ty.code) == "FRUIT")},
                {"plantdt", dayValue(c.rng.range(from, to))},
            };
            // A positive h1 shows that the species was given sizes, and the plant then varies
            // them. Otherwise, as for the placeholder species, fresh sizes are drawn from the
            // type, and these may again be all zero.
            const Sizes& z = speciesSizes[static_cast<size_t>(p.genus)][static_cast<size_t>(p.species)];
            addSizes(row, z.h1 > 0 ? near(c.rng, z) : sizesFor(c.rng, ty));
            t->add(row);
            ++c.summary.plants;
        }
    }
}

}  // namespace demo

bool ensureDemoDatabase(const std::filesystem::path& folder, const DemoOptions& opt) {
    // Only into a folder without tables: a partial database is the user's, and opening it tells
    // which table is missing.
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty listing instead of an exception,
    // so control goes on to the creation step. The extension is compared without regard to case,
    // so "PLANTS.DBF" counts as a table.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (xb::iequalsAscii(e.path().extension().string(), ".dbf")) return false;
    makeDemoDatabase(folder, opt);
    return true;
}

DemoSummary makeDemoDatabase(const std::filesystem::path& folder, const DemoOptions& opt) {
    xb::CodePage::forNumber(opt.codePage);  // an unknown code page is refused before anything is written
    DbCreateOptions co;
    co.structure = opt.structure;
    co.codePage = opt.codePage;
    std::vector<std::filesystem::path> files = createDatabase(folder, co);
    demo::Context c(folder, opt);
    c.flora = demo::buildFlora(c.rng, std::max(opt.plants, kDemoMinPlants), opt.codePage);
    demo::writeNames(c);
    demo::writeGardens(c);
    demo::writeCare(c);
    demo::writeConfig(c);
    demo::writeMedia(c);
    demo::writeArticles(c);
    c.closeAll();
    for (const auto& f : files) stampLastUpdate(f, opt.stampYear, opt.stampMonth, opt.stampDay);
    c.summary.files = files;
    return c.summary;
}

}  // namespace plantdata
