// The plant display name and sort key (see plname.h).
#include "plantdata/plname.h"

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

// The plant's fields read once.
struct Plant {
    double genuscd = 0, speciescd = 0, divcd = 0;
    std::string genus, sspcode, species, subspecies, cultivar, comname, colour, group, oddname,
        collector, aas;
    bool agm = false, pbr = false, doublefl = false, variegated = false, male = false,
         female = false, fruit = false;

    explicit Plant(xb::WorkArea& p) {
        genuscd = p.num("genuscd");
        speciescd = p.num("speciescd");
        divcd = p.num("divcd");
        genus = p.str("genus");
        sspcode = p.str("sspcode");
        species = p.str("species");
        subspecies = p.str("subspecies");
        cultivar = p.str("cultivar");
        comname = p.str("comname");
        colour = p.str("colour");
        group = p.str("group");
        oddname = p.str("oddname");
        collector = p.str("collector");
        aas = p.str("aas");
        agm = p.logical("agm");
        pbr = p.logical("pbr");
        doublefl = p.logical("doublefl");
        variegated = p.logical("variegated");
        male = p.logical("male");
        female = p.logical("female");
        fruit = p.logical("fruit");
    }
};

// Copies the name fields into the public variables of the same names that exist.
void copyToVariables(rt::Session& s, xb::WorkArea& p) {
    for (const char* f : kNameFields) {
        if (!s.vars.exists(f)) continue;
        xb::Value v = p.get(f);
        if (std::string_view(f) == "oddname" && !blank(v.text)) v = xb::Value::str(xb::rtrim(v.text));
        s.vars.set(f, v);
    }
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

// The row of the plant's subspecies type, or null when the code is blank, the table is not open or
// has no row for it. Leaves the table in order sspcode.
xb::WorkArea* findSspType(rt::Session& s, const Sources& src, const std::string& sspcode) {
    if (blank(sspcode)) return nullptr;
    xb::WorkArea* t = s.data.find(src.ssptypes);
    if (!t) return nullptr;
    PrefixSeek ps(s.data.settings);
    t->setOrder("sspcode");
    bool found = t->seek(xb::Value::str(xb::rtrim(sspcode)));
    if (!found || t->eof() || xb::rtrim(t->str("sspcode")) != xb::rtrim(sspcode)) return nullptr;
    return t;
}

std::string buildName(rt::Session& s, const Sources& src, const PlnameSwitches& sw) {
    xb::WorkArea& pa = s.data.area(src.plants);
    const Plant p(pa);
    copyToVariables(s, pa);
    const Options o(s);

    // The subspecies types are put in their order on every call.
    if (xb::WorkArea* t = s.data.find(src.ssptypes)) t->setOrder("sspcode");

    std::string name;
    std::string divtext;
    if (blank(p.genus)) {
        name = xb::alltrim(p.comname);
    } else {
        std::string subpart = p.subspecies;
        std::string cvpart = blank(p.cultivar) ? std::string() : "'" + xb::alltrim(p.cultivar) + "'";

        // Hybrid marks, from the newer fields only where the data folder has them.
        std::string gmark, smark;
        if (xb::WorkArea* g = s.data.find(src.gendata)) {
            PrefixSeek ps(s.data.settings);
            g->setOrder("genuscd");
            if (g->seek(xb::Value::number(p.genuscd))) {
                std::string f = probeField(*g, "hybridg");
                if (!f.empty() && !blank(g->str(f))) gmark = g->str(f);
            }
        }
        if (xb::WorkArea* sp = s.data.find(src.specdata)) {
            PrefixSeek ps(s.data.settings);
            sp->setOrder("gcxsc");
            if (sp->seek(xb::Value::str(plantdata::str10(p.genuscd) + plantdata::str10(p.speciescd)))) {
                std::string f = probeField(*sp, "hybridsp");
                if (!f.empty() && !blank(sp->str(f))) smark = " " + sp->str(f);
            }
        }

        // Subspecies type, trade designation, group.
        std::string typetext;
        if (xb::WorkArea* t = findSspType(s, src, p.sspcode)) {
            if (t->logical("partofname")) {
                typetext = " " + xb::alltrim(t->str("ssptype"));
                if (t->logical("addadot")) typetext += ".";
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

        // Division: a near search; the record reached must be the plant's genus and division.
        if (p.divcd != 0 && sw.allowdiv && o.showdiv) {
            if (xb::WorkArea* d = s.data.find(src.genstru)) {
                PrefixSeek ps(s.data.settings);
                d->setOrder("gcxsonxde");
                d->seek(xb::Value::str(plantdata::str10(p.genuscd) + plantdata::str10(p.divcd)));
                if (!d->eof() && d->num("genuscd") == p.genuscd && d->num("soncd") == p.divcd)
                    divtext = " <" + xb::alltrim(d->str("abrdesc")) + ">";
            }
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

std::string buildKey(rt::Session& s, const Sources& src) {
    xb::WorkArea& pa = s.data.area(src.plants);
    const std::string genus = pa.str("genus");
    if (blank(genus)) return xb::upperText(pa.str("comname"));

    const Options o(s);
    const std::string sspcode = pa.str("sspcode");
    const std::string subspecies = pa.str("subspecies");
    const std::string cultivar = pa.str("cultivar");
    std::string subpart = subspecies;
    std::string cvpart = blank(cultivar) ? cultivar : "'" + xb::alltrim(cultivar) + "'";

    if (!blank(sspcode) && findSspType(s, src, sspcode) && holds(sspcode, 'T') && !blank(subspecies)) {
        subpart.clear();
        if (o.pufullname) {
            cvpart = xb::rtrim(subspecies) + o.tradebit1 + xb::alltrim(cultivar) + o.tradebit2;
            if (pa.logical("pbr") && o.showpbr) cvpart += "PBR";
        } else {
            cvpart = subspecies;
        }
    }

    std::string key = genus;
    if (std::string species = pa.str("species"); !blank(species)) key += species;
    if (!blank(subpart)) key += subpart;
    if (std::string folded = xfrmcuname(cvpart); !folded.empty()) key += folded;

    s.data.select(src.plants);
    return xb::upperText(key);
}

void makeOrderCursor(rt::Session& s, const std::vector<xb::FieldSpec>& fields) {
    xb::WorkArea& wa = s.data.createCursor("plorder", fields);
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
