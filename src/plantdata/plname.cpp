// The plant display name and sort key (see plname.h).
#include "plantdata/plname.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "common/session.h"
#include "common/text.h"
#include "plantdata/catalog.h"
#include "xbase/workarea.h"

namespace HM004P01 {

namespace {

// The tables one name is built from: the user's own or the master's.
struct Sources {
    const char* plants;
    const char* gendata;
    const char* specdata;
    const char* ssptypes;
    const char* genstru;
};

constexpr Sources kOwn{"plants", "gendata", "specdata", "ssptypes", "genstru"};
constexpr Sources kMaster{"mplants", "mgendata", "mspecdata", "mssp", "mgenstru"};

// The 21 fields a name is made of, in the order they are copied.
constexpr const char* kNameFields[] = {
    "genuscd", "speciescd", "genus",  "sspcode", "species",  "subspecies", "cultivar",
    "comname", "colour",    "group",  "oddname", "collector", "divcd",     "agm",
    "aas",     "pbr",       "doublefl", "variegated", "male", "female",    "fruit"};

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Whether a one-letter code field holds LETTER.
bool holds(std::string_view field, char letter) { return xb::alltrim(field) == std::string(1, letter); }

// The name of the first field of TABLE whose name begins with PREFIX (the probe of the newer
// fields), empty when there is none.
std::string probeField(xb::WorkArea& wa, std::string_view prefix) {
    std::string up = xb::upperAscii(prefix);
    for (const auto& f : wa.table().fields())
        if (f.name.compare(0, up.size(), up) == 0) return f.name;
    return {};
}

// Keyed searches that always compare as far as the search key reaches, whatever the caller's exact
// setting, and restore it afterwards.
class PrefixSeek {
public:
    explicit PrefixSeek(xb::Settings& s) : s_(s), was_(s.exact) { s_.exact = false; }
    ~PrefixSeek() { s_.exact = was_; }
    PrefixSeek(const PrefixSeek&) = delete;
    PrefixSeek& operator=(const PrefixSeek&) = delete;

private:
    xb::Settings& s_;
    bool was_;
};

// The numbers of the name's fields in the plant table.
struct PlantFields {
    int genuscd, speciescd, divcd, genus, sspcode, species, subspecies, cultivar, comname, colour, group,
        oddname, collector, aas, agm, pbr, doublefl, variegated, male, female, fruit;

    explicit PlantFields(const xb::Table& t)
        : genuscd(t.requireField("genuscd")), speciescd(t.requireField("speciescd")), divcd(t.requireField("divcd")),
          genus(t.requireField("genus")), sspcode(t.requireField("sspcode")), species(t.requireField("species")),
          subspecies(t.requireField("subspecies")), cultivar(t.requireField("cultivar")),
          comname(t.requireField("comname")), colour(t.requireField("colour")), group(t.requireField("group")),
          oddname(t.requireField("oddname")), collector(t.requireField("collector")), aas(t.requireField("aas")),
          agm(t.requireField("agm")), pbr(t.requireField("pbr")), doublefl(t.requireField("doublefl")),
          variegated(t.requireField("variegated")), male(t.requireField("male")), female(t.requireField("female")),
          fruit(t.requireField("fruit")) {}
};

// The plant's fields read once.
struct Plant {
    double genuscd = 0, speciescd = 0, divcd = 0;
    std::string genus, sspcode, species, subspecies, cultivar, comname, colour, group, oddname,
        collector, aas;
    bool agm = false, pbr = false, doublefl = false, variegated = false, male = false,
         female = false, fruit = false;

    Plant(const xb::WorkArea& p, const PlantFields& f) {
        genuscd = p.get(f.genuscd).asNumber();
        speciescd = p.get(f.speciescd).asNumber();
        divcd = p.get(f.divcd).asNumber();
        genus = p.get(f.genus).asText();
        sspcode = p.get(f.sspcode).asText();
        species = p.get(f.species).asText();
        subspecies = p.get(f.subspecies).asText();
        cultivar = p.get(f.cultivar).asText();
        comname = p.get(f.comname).asText();
        colour = p.get(f.colour).asText();
        group = p.get(f.group).asText();
        oddname = p.get(f.oddname).asText();
        collector = p.get(f.collector).asText();
        aas = p.get(f.aas).asText();
        agm = p.get(f.agm).asBool();
        pbr = p.get(f.pbr).asBool();
        doublefl = p.get(f.doublefl).asBool();
        variegated = p.get(f.variegated).asBool();
        male = p.get(f.male).asBool();
        female = p.get(f.female).asBool();
        fruit = p.get(f.fruit).asBool();
    }
};

// Copies the name fields into the public variables NAMES (those of the 21 that exist).
void copyToVariables(rt::Session& s, xb::WorkArea& p, const std::vector<const char*>& names) {
    for (const char* f : names) {
        xb::Value v = p.get(f);
        if (std::string_view(f) == "oddname" && !blank(v.text)) v = xb::Value::str(xb::rtrim(v.text));
        s.vars.set(f, v);
    }
}

std::vector<const char*> existingVariables(const rt::Session& s) {
    std::vector<const char*> names;
    for (const char* f : kNameFields)
        if (s.vars.exists(f)) names.push_back(f);
    return names;
}

struct Options {
    bool pufullname, showpbr, showdiv, showagm, showsymbol;
    std::string tradebit1, tradebit2;

    explicit Options(const rt::Session& s)
        : pufullname(s.vars.logicalOr("pufullname", false)),
          showpbr(s.vars.logicalOr("showpbr", false)),
          showdiv(s.vars.logicalOr("showdiv", false)),
          showagm(s.vars.logicalOr("showagm", false)),
          showsymbol(s.vars.logicalOr("showsymbol", false)),
          tradebit1(s.vars.textOr("tradebit1", "")),
          tradebit2(s.vars.textOr("tradebit2", "")) {}
};

// What a name takes from its subspecies type row.
struct SspRow {
    bool partofname = false, addadot = false;
    std::string ssptype;
};

// The four lookups of a name. Each is a keyed search that leaves its table on the tag and record it
// reached, and its result depends on its key alone.

// A hybrid mark: the field beginning with PREFIX of the row of TABLE that KEY finds in order TAG;
// empty when the table is not open, has no such field or row, or the mark is blank.
std::string hybridMark(rt::Session& s, const char* table, const char* tag, const xb::Value& key,
                       std::string_view prefix) {
    xb::WorkArea* t = s.data.find(table);
    if (!t) return {};
    PrefixSeek ps(s.data.settings);
    t->setOrder(tag);
    if (!t->seek(key)) return {};
    std::string f = probeField(*t, prefix);
    return !f.empty() && !blank(t->str(f)) ? t->str(f) : std::string();
}

std::string genusMark(rt::Session& s, const Sources& src, double genuscd) {
    return hybridMark(s, src.gendata, "genuscd", xb::Value::number(genuscd), "hybridg");
}

// The species mark with its leading blank; KEY holds the genus and species codes.
std::string speciesMark(rt::Session& s, const Sources& src, const std::string& key) {
    std::string mark = hybridMark(s, src.specdata, "gcxsc", xb::Value::str(key), "hybridsp");
    return mark.empty() ? mark : " " + mark;
}

// The row of the subspecies type CODE (right-trimmed, not blank); none when the table is not open
// or has no row for it. Leaves the table in order sspcode.
std::optional<SspRow> sspType(rt::Session& s, const Sources& src, const std::string& code) {
    xb::WorkArea* t = s.data.find(src.ssptypes);
    if (!t) return std::nullopt;
    PrefixSeek ps(s.data.settings);
    t->setOrder("sspcode");
    bool found = t->seek(xb::Value::str(code));
    if (!found || t->eof() || xb::rtrim(t->str("sspcode")) != code) return std::nullopt;
    return SspRow{t->logical("partofname"), t->logical("addadot"), t->str("ssptype")};
}

// The division text " <abbreviation>" (table genstru open): a near search; the record reached must
// be the genus and division searched for. Empty when there is none.
std::string divisionText(rt::Session& s, const Sources& src, double genuscd, double divcd) {
    xb::WorkArea& d = s.data.area(src.genstru);
    PrefixSeek ps(s.data.settings);
    d.setOrder("gcxsonxde");
    d.seek(xb::Value::str(plantdata::str10(genuscd) + plantdata::str10(divcd)));
    if (!d.eof() && d.num("genuscd") == genuscd && d.num("soncd") == divcd)
        return " <" + xb::alltrim(d.str("abrdesc")) + ">";
    return {};
}

}  // namespace

// The results found so far by the key searched, and the last key searched in each table.
struct PlnameLookups::Impl {
    rt::Session& s;
    const Sources& src = kOwn;
    const Options options;
    const std::vector<const char*> variables;
    std::map<double, std::string> genusMarks;
    std::map<std::string, std::string> speciesMarks;
    std::map<std::string, std::optional<SspRow>> sspRows;
    std::map<std::pair<double, double>, std::string> divisions;
    std::optional<double> lastGenus;
    std::optional<std::string> lastSpecies, lastSsp;
    std::optional<std::pair<double, double>> lastDivision;
    std::optional<PlantFields> fields;  // read with the first name
    bool named = false;      // a name was made: ssptypes is put in order sspcode
    uint32_t lastPlant = 0;  // the record of the last plant named

    explicit Impl(rt::Session& session) : s(session), options(session), variables(existingVariables(session)) {}

    template <class Map, class Key, class Find>
    typename Map::mapped_type lookup(Map& found, std::optional<Key>& last, const Key& key, Find&& find) {
        last = key;
        auto it = found.find(key);
        if (it == found.end()) it = found.emplace(key, find()).first;
        return it->second;
    }
};

PlnameLookups::PlnameLookups(rt::Session& s) : impl_(std::make_unique<Impl>(s)) {}
PlnameLookups::~PlnameLookups() = default;

void PlnameLookups::finish() {
    Impl& c = *impl_;
    rt::Session& s = c.s;
    if (c.named)
        if (xb::WorkArea* t = s.data.find(c.src.ssptypes)) t->setOrder("sspcode");
    if (c.lastGenus) genusMark(s, c.src, *c.lastGenus);
    if (c.lastSpecies) speciesMark(s, c.src, *c.lastSpecies);
    if (c.lastSsp) sspType(s, c.src, *c.lastSsp);
    if (c.lastDivision) divisionText(s, c.src, c.lastDivision->first, c.lastDivision->second);
    xb::Table& plants = s.data.area(c.src.plants).table();
    if (c.lastPlant != 0 && c.lastPlant <= plants.recordCount()) {
        for (const char* f : c.variables) {
            xb::Value v = plants.get(c.lastPlant, plants.requireField(f));
            if (std::string_view(f) == "oddname" && !blank(v.text)) v = xb::Value::str(xb::rtrim(v.text));
            s.vars.set(f, v);
        }
    }
    s.data.select(c.src.plants);
}

namespace {

// The lookups of one name: searched each time, or through the lookups of a list.
class NameLookups {
public:
    NameLookups(rt::Session& s, const Sources& src, PlnameLookups::Impl* list) : s_(s), src_(src), list_(list) {}

    std::string genusMark(double genuscd) {
        auto find = [&] { return HM004P01::genusMark(s_, src_, genuscd); };
        return list_ ? list_->lookup(list_->genusMarks, list_->lastGenus, genuscd, find) : find();
    }
    std::string speciesMark(double genuscd, double speciescd) {
        const std::string key = plantdata::str10(genuscd) + plantdata::str10(speciescd);
        auto find = [&] { return HM004P01::speciesMark(s_, src_, key); };
        return list_ ? list_->lookup(list_->speciesMarks, list_->lastSpecies, key, find) : find();
    }
    // None for a blank code.
    std::optional<SspRow> sspType(const std::string& sspcode) {
        if (blank(sspcode)) return std::nullopt;
        const std::string code = xb::rtrim(sspcode);
        auto find = [&] { return HM004P01::sspType(s_, src_, code); };
        return list_ ? list_->lookup(list_->sspRows, list_->lastSsp, code, find) : find();
    }
    // Empty when genstru is not open.
    std::string divisionText(double genuscd, double divcd) {
        if (!s_.data.find(src_.genstru)) return {};
        auto find = [&] { return HM004P01::divisionText(s_, src_, genuscd, divcd); };
        return list_ ? list_->lookup(list_->divisions, list_->lastDivision, std::pair(genuscd, divcd), find) : find();
    }

private:
    rt::Session& s_;
    const Sources& src_;
    PlnameLookups::Impl* list_;
};

std::string buildName(rt::Session& s, const Sources& src, const PlnameSwitches& sw,
                      PlnameLookups::Impl* list = nullptr) {
    xb::WorkArea& pa = s.data.area(src.plants);
    std::optional<PlantFields> ownFields;
    if (list && !list->fields) list->fields.emplace(pa.table());
    if (!list) ownFields.emplace(pa.table());
    const Plant p(pa, list ? *list->fields : *ownFields);
    std::optional<Options> own;
    if (list) {
        // The variables get the last plant's fields when the list is finished.
        list->named = true;
        list->lastPlant = pa.recno();
    } else {
        copyToVariables(s, pa, existingVariables(s));
        own.emplace(s);
        // The subspecies types are put in their order on every call.
        if (xb::WorkArea* t = s.data.find(src.ssptypes)) t->setOrder("sspcode");
    }
    const Options& o = list ? list->options : *own;
    NameLookups look(s, src, list);

    std::string name;
    std::string divtext;
    if (blank(p.genus)) {
        name = xb::alltrim(p.comname);
    } else {
        std::string subpart = p.subspecies;
        std::string cvpart = blank(p.cultivar) ? std::string() : "'" + xb::alltrim(p.cultivar) + "'";

        // Hybrid marks, from the newer fields only where the data folder has them.
        const std::string gmark = look.genusMark(p.genuscd);
        const std::string smark = look.speciesMark(p.genuscd, p.speciescd);

        // Subspecies type, trade designation, group.
        std::string typetext;
        if (const std::optional<SspRow> t = look.sspType(p.sspcode)) {
            if (t->partofname) {
                typetext = " " + xb::alltrim(t->ssptype);
                if (t->addadot) typetext += ".";
            }
            if (holds(p.sspcode, 'T') && !blank(p.subspecies)) {
                subpart.clear();
                if (o.pufullname && sw.allowfull)
                    cvpart = xb::rtrim(p.subspecies) + o.tradebit1 + xb::alltrim(p.cultivar) + o.tradebit2;
                else
                    cvpart = p.subspecies;
            }
            if (holds(p.sspcode, 'G') && !blank(subpart) && !blank(cvpart))
                subpart = "(" + xb::alltrim(p.subspecies) + ")";
        }

        if (p.divcd != 0 && sw.allowdiv && o.showdiv) {
            divtext = look.divisionText(p.genuscd, p.divcd);
            s.data.select(src.plants);
        }

        if (blank(p.oddname)) {
            name = gmark + xb::alltrim(p.genus) + smark;
            if (!blank(p.species)) name += " " + xb::alltrim(p.species);
            name += typetext;
            if (!blank(subpart)) name += " " + xb::alltrim(subpart);
            if (!blank(cvpart)) name += " " + xb::alltrim(cvpart);
            if (!blank(p.collector)) name += " " + xb::alltrim(p.collector);
        } else {
            std::string odd = xb::rtrim(p.oddname);
            std::string longform = odd, shortform = odd;
            if (size_t at = odd.find("***"); at != std::string::npos) {
                longform = odd.substr(0, at);
                shortform = odd.substr(at + 3);
            }
            name = gmark + xb::alltrim(p.genus) + " " +
                   xb::alltrim(o.pufullname && sw.allowfull ? longform : shortform);
        }
    }

    if (p.pbr && o.showpbr && sw.allowpbr) name += " PBR";

    std::string symbols;
    if (o.showsymbol && sw.allowsymbol) {
        const std::pair<bool, const char*> marks[] = {{p.doublefl, "d"}, {p.variegated, "v"},
                                                      {p.male, "m"},     {p.female, "f"},
                                                      {p.fruit, "F"}};
        std::string letters;
        for (const auto& [on, letter] : marks) {
            if (!on) continue;
            if (!letters.empty()) letters += "/";
            letters += letter;
        }
        if (!letters.empty()) symbols = " (" + letters + ")";
    }
    name += divtext;
    name += symbols;
    if (o.showagm && sw.allowagm) {
        if (p.agm) name += " AGM";
        if (holds(p.aas, 'A')) name += " AAS";
        if (holds(p.aas, 'G')) name += " AAS Gold Medal";
    }
    if (sw.retcolour) {
        std::string c = xb::alltrim(p.colour);
        if (rt::charCount(c) > 40) c = rt::cutChars(c, 40) + "...";
        if (!c.empty()) name += " (" + c + ")";
    }
    if (sw.retgroup && !blank(p.group)) name += " [" + xb::alltrim(p.group) + "]";

    s.data.select(src.plants);
    return name;
}

std::string buildKey(rt::Session& s, const Sources& src, PlnameLookups::Impl* list = nullptr) {
    xb::WorkArea& pa = s.data.area(src.plants);
    std::optional<PlantFields> ownFields;
    if (list && !list->fields) list->fields.emplace(pa.table());
    if (!list) ownFields.emplace(pa.table());
    const PlantFields& f = list ? *list->fields : *ownFields;
    const std::string genus = pa.get(f.genus).asText();
    if (blank(genus)) return xb::upperText(pa.get(f.comname).asText());

    std::optional<Options> own;
    if (!list) own.emplace(s);
    const Options& o = list ? list->options : *own;
    NameLookups look(s, src, list);
    const std::string sspcode = pa.get(f.sspcode).asText();
    const std::string subspecies = pa.get(f.subspecies).asText();
    const std::string cultivar = pa.get(f.cultivar).asText();
    std::string subpart = subspecies;
    std::string cvpart = blank(cultivar) ? cultivar : "'" + xb::alltrim(cultivar) + "'";

    if (!blank(sspcode) && look.sspType(sspcode) && holds(sspcode, 'T') && !blank(subspecies)) {
        subpart.clear();
        if (o.pufullname) {
            cvpart = xb::rtrim(subspecies) + o.tradebit1 + xb::alltrim(cultivar) + o.tradebit2;
            if (pa.get(f.pbr).asBool() && o.showpbr) cvpart += "PBR";
        } else {
            cvpart = subspecies;
        }
    }

    std::string key = genus;
    if (std::string species = pa.get(f.species).asText(); !blank(species)) key += species;
    if (!blank(subpart)) key += subpart;
    if (std::string folded = xfrmcuname(cvpart); !folded.empty()) key += folded;

    s.data.select(src.plants);
    return xb::upperText(key);
}

void makeOrderCursor(rt::Session& s, const std::vector<xb::FieldSpec>& fields) {
    // In the code page of the plants it lists: their names fit, and its order is the tags' order.
    xb::WorkArea* plants = s.data.find("plants");
    xb::WorkArea& wa = s.data.createCursor("plorder", fields, plants ? plants->table().codePage().number() : 1252);
    xb::TagSpec tag;
    tag.name = "disporder";
    tag.expr = "plixname+abrcollect+colour";
    wa.indexOn(tag);
    s.data.select("plorder");
}

}  // namespace

std::string getPlname(rt::Session& s, bool retcolour, bool retgroup, bool allowfull, bool allowdiv,
                      bool allowpbr, bool allowagm, bool allowsymbol) {
    return buildName(s, kOwn, {retcolour, retgroup, allowfull, allowdiv, allowpbr, allowagm, allowsymbol});
}

std::string getPlname(rt::Session& s, const PlnameSwitches& sw) { return buildName(s, kOwn, sw); }

std::string getPlxname(rt::Session& s) { return buildKey(s, kOwn); }

std::string getPlname(rt::Session& s, const PlnameSwitches& sw, PlnameLookups& lookups) {
    return buildName(s, kOwn, sw, lookups.impl_.get());
}

std::string getPlxname(rt::Session& s, PlnameLookups& lookups) { return buildKey(s, kOwn, lookups.impl_.get()); }

std::string getMPlname(rt::Session& s, bool retcolour, bool retgroup, bool allowfull, bool allowdiv,
                       bool allowpbr, bool allowagm, bool allowsymbol) {
    return buildName(s, kMaster,
                     {retcolour, retgroup, allowfull, allowdiv, allowpbr, allowagm, allowsymbol});
}

std::string getMPlname(rt::Session& s, const PlnameSwitches& sw) { return buildName(s, kMaster, sw); }

std::string getMPlxname(rt::Session& s) { return buildKey(s, kMaster); }

std::string xfrmcuname(std::string_view text) {
    std::string t = xb::rtrim(text);
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == ' ' || c == '\'' || c == '-') continue;
        // "Ô" (U+00D4) is C3 94 in UTF-8.
        if (c == '\xC3' && i + 1 < t.size() && t[i + 1] == '\x94') {
            out += 'o';
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

void mkPLORDERC(rt::Session& s) {
    makeOrderCursor(s, {{"plname", 'C', 120},
                        {"plantno", 'N', 6},
                        {"plixname", 'C', 120},
                        {"abrcollect", 'C', 20},
                        {"plgroup", 'C', 9},
                        {"colour", 'C', 35},
                        {"lhaslpics", 'L'},
                        {"lhaswpics", 'L'},
                        {"recnum", 'N', 6},
                        {"qty", 'N', 6},
                        {"calcedcost", 'N', 10, 2},
                        {"calcedsell", 'N', 10, 2},
                        {"calcedsmns", 'N', 4}});
}

void mkPLORDER(rt::Session& s) {
    makeOrderCursor(s, {{"plname", 'M'},
                        {"plantno", 'N', 6},
                        {"plixname", 'C', 120},
                        {"abrcollect", 'C', 20},
                        {"plgroup", 'C', 9},
                        {"haspics", 'C', 12},
                        {"colour", 'C', 35},
                        {"qty", 'N', 6}});
}

}  // namespace HM004P01
