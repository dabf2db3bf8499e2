// The demo database generator, second half: gardeners and their garden areas, origins, seed
// batches, specimens and plantings; care classifications, care plans, planned tasks with their dates
// and the specimens still to do, recorded events, growing conditions; the configuration rows, the
// system parameters, photo types and sets, suppliers, pot styles and label layouts.
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "plantdata/catalog.h"
#include "plantdata/demo_internal.h"
#include "xbase/value.h"

namespace plantdata::demo {

using xb::Value;

namespace {

// Resolves the plant's genus and species positions, which are zero-based indexes into the flora's
// vectors and not database numbers. The reference points into the flora itself, so it holds only
// while those vectors are left unchanged. The code returned is the key into placesByType and
// planRules.
const std::string& typeOf(const Context& c, const PlantRec& p) {
    return c.flora.genera[static_cast<size_t>(p.genus)].species[static_cast<size_t>(p.species)].type;
}
// Task plans match on this name as well as on the type code, so "Malus" can select apples while
// "FRUIT" would select more.
const std::string& genusOf(const Context& c, const PlantRec& p) {
    return c.flora.genera[static_cast<size_t>(p.genus)].name;
}

// One row of the gardener table, which holds private gardeners and trading suppliers alike; an
// empty string means there is nothing to enter.
struct Person {
    int grno;
    const char *first, *surname, *addr1, *addr2, *addr3, *addr4, *postcode, *phone, *email, *web, *profile;
    bool main, sysitem;
};

// The grno values are referred to by number elsewhere: kAreas gives areas to 1, 2, 4 and 6, and
// writeGardens puts selling prices on specimens standing with gardener 4. Renumbering a person
// here means changing those places too.
const Person kPeople[] = {
    {1, "Margaret", "Hollis", "Orchard Cottage", "Mill Lane", "Lower Bramley", "Westshire", "WB7 4QT",
     "01632 960123", "margaret.hollis@example.org", "", "G", true, false},
    {2, "Tom", "Hollis", "Orchard Cottage", "Mill Lane", "Lower Bramley", "Westshire", "WB7 4QT", "01632 960123",
     "tom.hollis@example.org", "", "G", false, false},
    {3, "Greenacre", "Nurseries", "Unit 4", "Station Road", "Bramley", "Westshire", "WB7 2AA", "01632 960555",
     "sales@greenacre.example.com", "https://greenacre.example.com", "P", false, false},
    {4, "Ruth", "Okafor", "12 Kingsmead", "", "Kingsmead", "", "WB9 1RT", "01632 960777",
     "ruth.okafor@example.net", "", "B", false, false},
    {5, "Hillside", "Alpines", "Fell End", "", "Kirkby Fell", "Northshire", "NT4 8HF", "01632 960999",
     "plants@hillside-alpines.example.com", "https://hillside-alpines.example.com", "P", false, false},
    {6, "Dev", "Patel", "Flat 3", "27 Riverside", "Bramley", "Westshire", "WB7 3DP", "01632 960321",
     "dev.patel@example.org", "", "G", false, false},
    {7, "Seed", "Exchange", "", "", "", "", "", "", "", "", "P", false, true},
};

// A garden area as it will be written, built from kAreas with the heading mark stripped and the
// numbers worked out.
struct Area {
    // The code counts from 1 within one gardener, so it identifies an area only together with
    // grno.
    int grno, code;
    std::string name;
    bool section;
    // Display position: ten times the code, which leaves gaps for insertions, or 999 for the area
    // not yet put in order.
    int seq;
};

// The garden areas in display order; "#" marks a section heading.
const std::pair<int, const char*> kAreas[] = {
    {1, "#Front garden"}, {1, "Rose bed"}, {1, "Mixed border"}, {1, "Gravel garden"}, {1, "Front hedge"},
    {1, "#Back garden"}, {1, "Herbaceous border"}, {1, "Shrub border"}, {1, "Woodland shade"},
    {1, "Pond and bog garden"}, {1, "Rock garden"}, {1, "Lawn and trees"}, {1, "Fern walk"},
    {1, "#Kitchen garden"}, {1, "Vegetable beds"}, {1, "Fruit cage"}, {1, "Herb bed"}, {1, "Orchard"},
    {1, "#Under glass"}, {1, "Greenhouse"}, {1, "Cold frame"}, {1, "Conservatory"},
    {2, "#Allotment"}, {2, "Plot 14"}, {2, "Plot 15"}, {2, "Shed border"}, {2, "Soft fruit row"},
    {4, "Nursery beds"}, {4, "Polytunnel"}, {4, "Stock plants"},
    {6, "Balcony pots"}, {6, "Window boxes"},
};

// Where plants of a type are planted (area names of the lists above).
const std::map<std::string, std::vector<std::string>>& placesByType() {
    // A repeated name makes that area likelier to be drawn: "Rose bed" fills three of the five
    // places for ROSE. Names must match kAreas exactly, without the "#", or areaNamed throws; a
    // plant type with no entry here makes the lookup in writeGardens throw.
    static const std::map<std::string, std::vector<std::string>> m = {
        {"ROSE", {"Rose bed", "Rose bed", "Rose bed", "Mixed border", "Shed border"}},
        {"TREE", {"Lawn and trees", "Woodland shade", "Lawn and trees"}},
        {"SHRUB", {"Shrub border", "Mixed border", "Front hedge", "Woodland shade", "Stock plants"}},
        {"PEREN", {"Herbaceous border", "Mixed border", "Gravel garden", "Woodland shade", "Stock plants",
                   "Nursery beds", "Shed border"}},
        {"ANNUA", {"Mixed border", "Cold frame", "Balcony pots", "Window boxes", "Polytunnel"}},
        {"BIENN", {"Herbaceous border", "Cold frame", "Mixed border"}},
        {"BULB", {"Mixed border", "Herbaceous border", "Lawn and trees", "Gravel garden", "Window boxes"}},
        {"CLIMB", {"Shrub border", "Mixed border", "Conservatory"}},
        {"FERN", {"Fern walk", "Woodland shade", "Fern walk"}},
        {"GRASS", {"Gravel garden", "Herbaceous border", "Pond and bog garden"}},
        {"ALPIN", {"Rock garden", "Gravel garden", "Rock garden"}},
        {"AQUAT", {"Pond and bog garden"}},
        {"CONIF", {"Lawn and trees", "Front hedge", "Rock garden"}},
        {"FRUIT", {"Fruit cage", "Orchard", "Soft fruit row", "Orchard"}},
        {"VEG", {"Vegetable beds", "Plot 14", "Plot 15", "Polytunnel"}},
        {"HERB", {"Herb bed", "Balcony pots", "Herb bed"}},
        {"SUCCU", {"Greenhouse", "Conservatory"}},
        {"ORCHD", {"Conservatory", "Greenhouse"}},
        {"HOUSE", {"Conservatory"}},
        {"PALM", {"Conservatory", "Gravel garden"}},
        {"BAMBO", {"Woodland shade", "Shrub border"}},
    };
    return m;
}

// A way of acquiring a plant, with the caption its date goes under.
struct Origin {
    int cd;
    const char *de, *caption;
    // When showdate is false, writeGardens gives the specimen no acquisition date, whatever day
    // was drawn for it.
    bool showdate, seed;
};
// Codes must run from 1 without gaps in this order, because writeGardens finds the row of an
// origin as kOrigins[origin - 1]. The codes are also written out as plain numbers in originFor,
// describe and the cost rules, so a new origin belongs at the end.
const Origin kOrigins[] = {
    {1, "Nursery", "Date bought", true, false},         {2, "Garden centre", "Date bought", true, false},
    {3, "Mail order", "Date delivered", true, false},   {4, "Seed packet", "Date sown", true, true},
    {5, "Collected seed", "Date sown", true, true},     {6, "Cutting", "Date rooted", true, false},
    {7, "Division", "Date divided", true, false},       {8, "Plant fair", "Date bought", true, false},
    {9, "Gift from a friend", "Date received", true, false}, {10, "Self-sown seedling", "", false, false},
    {11, "Plant swap", "Date swapped", true, false},    {12, "Layering", "Date separated", true, false},
};

// Draws an origin that suits the plant. A collected form is settled first and uses no random
// number; the other branches each draw from the shared generator, so adding or removing a draw
// here shifts everything generated afterwards for the same seed.
int originFor(Rng& rng, const std::string& type, bool collected) {
    if (collected) return 5;
    if (type == "ANNUA" || type == "VEG" || type == "BIENN") return rng.chance(85) ? 4 : 2;
    // Repeats in the list act as weights: codes 1 and 3 hold two of the six places each, 2 and 9
    // one each.
    if (type == "TREE" || type == "FRUIT" || type == "ROSE" || type == "CONIF")
        return rng.pick(std::vector<int>{1, 1, 3, 3, 2, 9});
    // Code 4 and code 10 are in this list, so perennials, grasses and ferns can also be
    // seed-raised or self-sown, which changes their price, batch and description later on.
    if (type == "PEREN" || type == "GRASS" || type == "FERN")
        return rng.pick(std::vector<int>{1, 2, 3, 7, 8, 9, 11, 4, 10});
    if (type == "SHRUB" || type == "CLIMB") return rng.pick(std::vector<int>{1, 2, 3, 6, 8, 12});
    return rng.pick(std::vector<int>{1, 2, 3, 8, 9});
}

// Unit prices in pence, by type.
int unitPrice(Rng& rng, const std::string& type) {
    // The amount is for one plant, and writeGardens multiplies it by the quantity.
    if (type == "TREE" || type == "CONIF" || type == "PALM") return rng.range(2500, 7500);
    if (type == "FRUIT" || type == "ROSE") return rng.range(1299, 2999);
    if (type == "SHRUB" || type == "CLIMB" || type == "BAMBO") return rng.range(799, 2499);
    // Priced per single bulb, which is why the range is so low: 10 bulbs at 60 pence come to 6.00.
    if (type == "BULB") return rng.range(25, 120);
    if (type == "ORCHD" || type == "HOUSE") return rng.range(699, 2499);
    return rng.range(399, 1199);
}

// Picks a description in order of precedence: how the plant was acquired, then its genus, then its
// type. The order matters, since a rose raised from a cutting must read "Rooted cutting" and not
// "Bare-root bush". The texts are literals, so the returned pointer stays valid.
const char* describe(Rng& rng, const std::string& type, const std::string& genus, int origin) {
    if (origin == 4 || origin == 5) return rng.chance(50) ? "Seed-raised" : "Pricked out into modules";
    if (origin == 6) return "Rooted cutting";
    if (origin == 7) return "Division from an established clump";
    if (origin == 10) return "Self-sown seedling, moved";
    // Tested by genus because the rootstocks named here belong to apples and pears, while the type
    // code would cover other fruit as well.
    if (genus == "Malus" || genus == "Pyrus")
        return rng.pick(std::vector<const char*>{"Maiden on M26 rootstock", "Cordon on M9 rootstock",
                                                 "Bush on MM106 rootstock", "Espalier on Quince A"});
    if (type == "TREE") return rng.chance(50) ? "Bare-root standard" : "Container-grown, 12 litre";
    if (type == "ROSE") return rng.chance(60) ? "Bare-root bush" : "Container-grown rose";
    if (type == "BULB") return "Dry bulbs";
    if (type == "CLIMB") return "Planted against the south wall";
    if (type == "ALPIN") return "9cm pot";
    return rng.pick(std::vector<const char*>{"2 litre pot", "3 litre pot", "9cm pot", "Plug plant",
                                             "Bare-root", "1 litre pot"});
}

}  // namespace

// Fills the gardener, area, origin, batch, specimen and planting tables. The flora must be
// complete beforehand. It also records the specimens in c.specimens, which writeCare reads, so it
// has to run before writeCare. Random numbers are drawn in a fixed order, and moving a draw
// changes the data produced by a given seed.
void writeGardens(Context& c) {
    Flora& f = c.flora;
    // Gardeners and suppliers.
    {
        Rows* t = c.rows("gardener");
        for (const auto& p : kPeople) {
            t->add({{"grno", Value::number(p.grno)}, {"firstname", Value::str(p.first)},
                    {"surname", Value::str(p.surname)}, {"addr1", Value::str(p.addr1)},
                    {"addr2", Value::str(p.addr2)}, {"addr3", Value::str(p.addr3)}, {"addr4", Value::str(p.addr4)},
                    {"postcode", Value::str(p.postcode)}, {"phone", Value::str(p.phone)},
                    {"email", Value::str(p.email)}, {"webaddr", Value::str(p.web)},
                    {"profilecd", Value::str(p.profile)}, {"maingr", Value::boolean(p.main)},
                    {"sysitem", Value::boolean(p.sysitem)}});
            ++c.summary.gardeners;
        }
    }
    // Garden areas: display order in seq; one area added lately still carries 999.
    std::vector<Area> areas;
    {
        // A missing key starts at 0, so the first area of each gardener gets code 1.
        std::map<int, int> next;
        // Headings take a code and a position like ordinary areas. For gardener 1, "#Front garden"
        // becomes code 1 at position 10, and "Rose bed" code 2 at position 20.
        for (const auto& [grno, text] : kAreas) {
            int code = ++next[grno];
            bool section = text[0] == '#';
            areas.push_back({grno, code, section ? text + 1 : text, section, code * 10});
        }
        // Gardener 1 has 22 entries in kAreas, so this one gets code 23, but position 999 where
        // the usual rule would give 230. No list in placesByType names it, so it stays empty of
        // plants.
        areas.push_back({1, ++next[1], "Bog bed extension", false, 999});
        Rows* t = c.rows("gnareas");
        // The notes of an area are its name with a full stop; a heading has none.
        for (const auto& a : areas) {
            t->add({{"grno", Value::number(a.grno)}, {"gnareacd", Value::number(a.code)},
                    {"areadesc", Value::str(a.name)}, {"seq", Value::number(a.seq)},
                    {"sectioner", Value::boolean(a.section)},
                    {"areanotes", Value::str(a.section ? "" : a.name + ".")}});
            ++c.summary.areas;
        }
    }
    // Finds an area by name and takes the first match, so names should be unique across gardeners.
    // An unknown name throws, which turns a misspelling in placesByType into an error and not a
    // misplaced plant. The result refers into the areas vector, which must not grow from here on.
    auto areaNamed = [&](const std::string& name) -> const Area& {
        for (const auto& a : areas)
            if (a.name == name) return a;
        throw std::logic_error("demo: no garden area " + name);
    };
    // Origins.
    {
        // The position of a row in kOrigins is its code less one, so the table comes out in code
        // order.
        Rows* t = c.rows("origins");
        for (const auto& o : kOrigins)
            t->add({{"originCd", Value::number(o.cd)}, {"originDe", Value::str(o.de)},
                    {"oCaption", Value::str(o.caption)}, {"showadate", Value::boolean(o.showdate)},
                    {"seeditem", Value::boolean(o.seed)}});
    }
    // Which plants have specimens, and how many.
    const size_t want = c.opt.specimens ? c.opt.specimens : f.plants.size() * 3 / 2;
    // Positions of the plants, to be shuffled so that the plants without specimens are scattered
    // over the flora and not gathered at its end.
    std::vector<int> order(f.plants.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // A Fisher-Yates shuffle: going down from the end, each place is swapped with a random one at
    // or before it. With no plant or a single one the loop does not run and no number is drawn.
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[static_cast<size_t>(c.rng.range(0, static_cast<int>(i) - 1))]);
    // Indexed by the plant's position in the flora, not by its plantno.
    std::vector<int> count(f.plants.size(), 0);
    // At most 85 in 100 plants get a specimen, so the database also has plants that are not grown.
    // With 3,000 plants and 4,500 specimens wanted, 2,550 plants get one first; if only 1,000 are
    // wanted, 1,000 plants get one each and nothing is left over.
    const size_t held = std::min(want, order.size() * 85 / 100);
    for (size_t i = 0; i < held; ++i) count[static_cast<size_t>(order[i])] = 1;
    // Hands the remainder to plants that already have one, here 4,500 less 2,550, or 1,950 more.
    // The test on held covers a flora so small that 85 in 100 rounds down to zero: there is then
    // no plant to choose from and no specimen is made.
    for (size_t i = held; i < want && held > 0; ++i)
        ++count[static_cast<size_t>(order[static_cast<size_t>(c.rng.range(0, static_cast<int>(held) - 1))])];

    // Specimens in plant order, their plantings and seed batches.
    Rows* sp = c.rows("specimen");
    Rows* bt = c.rows("batches");
    std::map<std::pair<int, std::string>, std::pair<int, std::string>> batches;  // (year, type) -> no, ref
    std::map<int, int> serial;                                                   // accession numbers by year
    // The sum of the specimens of one plant in one area, gathered while the specimens are written.
    struct Planting {
        // In first, 0 means that no day has been entered yet; it cannot be mistaken for a real
        // day, because the earliest day drawn is in 2012 and days count from the start of 2010.
        int qty = 0, first = 0;
    };
    // Keyed by gardener, area code and plantno. Being an ordered map, it also fixes the row order
    // of the gardens table, whatever order the specimens were placed in.
    std::map<std::tuple<int, int, int>, Planting> plantings;
    // Days are counted from 1 January 2010, which the conversion back to a calendar date below
    // depends on.
    const int from = baseDays(2012, 3, 1), to = baseDays(2024, 11, 30);
    for (size_t pi = 0; pi < f.plants.size(); ++pi) {
        const PlantRec& p = f.plants[pi];
        const std::string& type = typeOf(c, p);
        // Looked up for plants without specimens too, so a type missing from placesByType throws
        // even when none of its plants is grown.
        const auto& places = placesByType().at(type);
        // Specimen numbers start again at 1 for each plant; plantno and specimenno together
        // identify a specimen.
        for (int n = 1; n <= count[pi]; ++n) {
            const Area& a = areaNamed(c.rng.pick(places));
            const int origin = originFor(c.rng, type, !p.collector.empty());
            const int day = c.rng.range(from, to);
            int year = 0, month = 0, mday = 0;
            // Adds the base date back on to obtain the calendar year, which goes into both the
            // accession reference and the seed batch.
            xb::civilDate(xb::julianDay(2010, 1, 1) + day, year, month, mday);
            // Bulbs come in handfuls of 5 to 25 and vegetables and annuals in 3 to 12; other
            // plants are mostly single, with an occasional two or three.
            const int qty = type == "BULB" ? c.rng.range(5, 25)
                            : (type == "VEG" || type == "ANNUA") ? c.rng.range(3, 12)
                            : c.rng.chance(20) ? c.rng.range(2, 3) : 1;
            // Collected seed, cuttings, divisions, gifts, seedlings, swaps and layers cost nothing.
            const bool free = origin >= 5 && origin != 8;
            // In pence. For origin 4 this is the price of one seed packet and not of a plant; for
            // a free origin no number is drawn.
            const int price = free ? 0 : (origin == 4 ? c.rng.range(199, 399) : unitPrice(c.rng, type));
            // A packet costs the same however many plants came from it: 299 pence and 8 plants
            // give 2.99. Bought plants are multiplied out: 3 at 1,299 pence give 38.97. The
            // costqty below follows suit, with 1 for the packet, the quantity for bought plants
            // and 0 when nothing was paid.
            const double cost = origin == 4 ? price / 100.0 : price * qty / 100.0;
            // Batch 0 with an empty reference marks a specimen that was not raised from seed.
            int batchno = 0;
            std::string batchref;
            if (origin == 4 || origin == 5) {
                // Seed of the same type sown in the same year shares one batch, whether it came
                // from a packet or was collected.
                auto key = std::make_pair(year, type);
                auto it = batches.find(key);
                if (it == batches.end()) {
                    // Entries are never removed from the map, so its size plus one is the next
                    // free number. Batches are therefore numbered in the order they are first
                    // needed, not by year.
                    int no = static_cast<int>(batches.size()) + 1;
                    // For vegetables of 2019 this gives "S2019-VEG"; year and type make it unique,
                    // just like the key.
                    std::string ref = "S" + std::to_string(year) + "-" + type;
                    it = batches.emplace(key, std::make_pair(no, ref)).first;
                    // The batch row is written once, at its first use, and dated 15 March of the
                    // year whatever day the specimen itself drew.
                    bt->add({{"batchno", Value::number(no)}, {"batchref", Value::str(ref)},
                             {"batchde", Value::str("Seed sown " + std::to_string(year) + ", " +
                                                    std::string(type == "VEG" ? "vegetables" : "flowers"))},
                             {"batchdt", Value::ymd(year, 3, 15)}});
                }
                batchno = it->second.first;
                batchref = it->second.second;
            }
            char ref[16];
            // Numbers run from 0001 within a year, in plant order and not by date, for example
            // "2019-0007". The four digits are a minimum: the ten-thousandth of a year simply
            // takes five, which still fits the buffer.
            std::snprintf(ref, sizeof ref, "%d-%04d", year, ++serial[year]);
            // The description and the selling price draw random numbers inside this braced list.
            // C++ evaluates such a list from left to right, so the order of the fields is part of
            // what makes the output repeatable.
            sp->add({{"plantno", Value::number(p.plantno)}, {"specimenno", Value::number(n)},
                     {"grno", Value::number(a.grno)}, {"gnareacd", Value::number(a.code)},
                     {"gardref", Value::str(ref)},
                     {"specimende", Value::str(describe(c.rng, type, genusOf(c, p), origin))},
                     {"batchno", Value::number(batchno)}, {"batchref", Value::str(batchref)},
                     {"smnsqty", Value::number(qty)}, {"cost", Value::number(cost)},
                     {"costqty", Value::number(cost > 0 ? (origin == 4 ? 1 : qty) : 0)},
                     {"sellprice", Value::number(a.grno == 4 ? c.rng.range(350, 1200) / 100.0 : 0)},
                     {"sellqty", Value::number(a.grno == 4 ? 1 : 0)}, {"origincd", Value::number(origin)},
                     {"origindt", kOrigins[origin - 1].showdate ? dayValue(day) : Value::date(0)}});
            // Stores the plant's position in the flora, not its plantno; writeCare uses it as an
            // index.
            c.specimens.push_back({static_cast<int>(pi), n, a.grno, a.code});
            Planting& pl = plantings[{a.grno, a.code, p.plantno}];
            pl.qty += qty;
            // Keeps the earliest day, since specimens of one plant in an area are not drawn in
            // date order.
            pl.first = pl.first == 0 ? day : std::min(pl.first, day);
            ++c.summary.specimens;
        }
    }
    // One row per plant and area: two specimens of a plant with 3 and 5 pieces in the same bed
    // become a single planting of 8, dated by the earlier one.
    Rows* gd = c.rows("gardens");
    for (const auto& [key, pl] : plantings)
        gd->add({{"grno", Value::number(std::get<0>(key))}, {"gnareacd", Value::number(std::get<1>(key))},
                 {"plantno", Value::number(std::get<2>(key))}, {"qty", Value::number(pl.qty)},
                 {"planteddt", dayValue(pl.first)}});
}

namespace {

// A kind of care, worded once as a job to do and once as a job done.
struct Culture {
    const char *cd, *todo, *done;
    // Written to PHtrigger, hm629in and hm629out in that order.
    bool pot, in, out;
};
// Codes are case-sensitive: "A" and "a" are different kinds of care. The codes in planRules,
// taskPlans and the events without a task are taken from this table, so removing a row here would
// leave them without a description.
const Culture kCultures[] = {
    {"A", "Prune", "Pruned", false, false, false},
    {"B", "Feed", "Fed", false, false, false},
    {"C", "Water", "Watered", false, false, false},
    {"D", "Repot", "Repotted", true, false, false},
    {"E", "Mulch", "Mulched", false, false, false},
    {"F", "Deadhead", "Deadheaded", false, false, false},
    {"G", "Divide", "Divided", false, false, false},
    {"H", "Sow seed", "Seed sown", false, false, false},
    {"I", "Take cuttings", "Cuttings taken", false, false, false},
    {"J", "Spray", "Sprayed", false, false, false},
    {"K", "Plant out", "Planted out", false, false, false},
    {"L", "Lift and store", "Lifted and stored", false, false, false},
    {"M", "Stake", "Staked", false, false, false},
    {"N", "Tie in", "Tied in", false, false, false},
    {"P", "Pot on", "Potted on", true, false, false},
    {"Q", "*Put into a container", "*Put into a container", false, true, false},
    {"R", "*Take out of a container", "*Taken out of a container", false, false, true},
    {"S", "Harvest", "Harvested", false, false, false},
    {"T", "Check for pests", "Checked for pests", false, false, false},
    {"U", "Top-dress", "Top-dressed", false, false, false},
    {"W", "Protect from frost", "Protected from frost", false, false, false},
    {"a", "Scarify the lawn", "Lawn scarified", false, false, false},
};

// A yearly care step for a plant type; the month counts from 1.
struct PlanRule {
    const char* cd;
    int month;
    const char* text;
};
// Keyed by plant type, with the same types as placesByType. A type without an entry would not be
// an error here: writeCare passes over its plants.
const std::map<std::string, std::vector<PlanRule>>& planRules() {
    static const std::map<std::string, std::vector<PlanRule>> m = {
        {"ROSE", {{"A", 3, "Prune to an outward-facing bud"}, {"B", 4, "Rose fertiliser"}, {"F", 7, "Deadhead weekly"},
                  {"J", 6, "Spray against black spot"}}},
        {"FRUIT", {{"A", 1, "Winter pruning"}, {"B", 3, "Sulphate of potash"}, {"S", 9, "Pick when ripe"}}},
        {"PEREN", {{"E", 2, "Mulch with garden compost"}, {"M", 5, "Stake before flowering"}, {"G", 10, "Divide if congested"}}},
        {"BULB", {{"B", 4, "Feed after flowering"}, {"L", 7, "Lift and dry off"}}},
        {"SHRUB", {{"A", 6, "Prune after flowering"}, {"E", 2, "Mulch"}}},
        {"CLIMB", {{"N", 6, "Tie in new shoots"}, {"A", 2, "Prune"}}},
        {"ANNUA", {{"H", 3, "Sow under glass"}, {"K", 5, "Plant out after the last frost"}, {"F", 7, "Deadhead"}}},
        {"VEG", {{"H", 4, "Sow"}, {"K", 5, "Plant out"}, {"S", 8, "Harvest"}}},
        {"HERB", {{"A", 8, "Trim after flowering"}, {"S", 6, "Pick regularly"}}},
        {"SUCCU", {{"D", 4, "Repot if pot-bound"}, {"W", 10, "Move under glass"}}},
        {"ORCHD", {{"D", 4, "Repot after flowering"}, {"B", 6, "Weak orchid feed"}}},
        {"HOUSE", {{"D", 4, "Repot"}, {"B", 6, "Liquid feed monthly"}}},
        {"ALPIN", {{"U", 3, "Top-dress with grit"}}},
        {"TREE", {{"T", 5, "Check ties and stakes"}}},
        {"CONIF", {{"A", 8, "Trim lightly"}}},
        {"FERN", {{"A", 3, "Remove old fronds"}}},
        {"GRASS", {{"A", 2, "Cut back"}}},
        {"AQUAT", {{"G", 5, "Divide"}, {"A", 10, "Cut back dying foliage"}}},
        {"PALM", {{"W", 11, "Wrap the crown"}}},
        {"BAMBO", {{"A", 4, "Thin out old canes"}}},
        {"BIENN", {{"H", 6, "Sow for next year"}}},
    };
    return m;
}

// A job in the calendar, carried out on several specimens at once, where a PlanRule belongs to a
// single plant.
struct TaskPlan {
    const char *cd, *text;
    std::vector<std::string> match;  // plant types or genera
    int month;
    // Days of the month. There must be at least one, and the earliest comes first, because the
    // first entry becomes the start date of the task.
    std::vector<int> days;
};
const std::vector<TaskPlan>& taskPlans() {
    // Each entry can become one task in each of the two years, with one date per day listed:
    // "Deadhead roses" has three. The order of the list decides the task numbers.
    static const std::vector<TaskPlan> v = {
        {"A", "Prune roses", {"ROSE"}, 3, {5, 20}},
        {"B", "Feed roses", {"ROSE"}, 4, {10}},
        {"F", "Deadhead roses", {"ROSE"}, 7, {1, 15, 29}},
        {"J", "Spray roses against black spot", {"ROSE"}, 6, {12}},
        {"A", "Winter-prune apples and pears", {"Malus", "Pyrus"}, 1, {15}},
        {"S", "Pick apples", {"Malus"}, 9, {20}},
        {"L", "Lift dahlia tubers", {"Dahlia"}, 11, {5}},
        {"K", "Plant out dahlias", {"Dahlia"}, 5, {25}},
        {"E", "Mulch the borders", {"PEREN"}, 2, {20}},
        {"G", "Divide perennials", {"PEREN"}, 10, {10}},
        {"D", "Repot greenhouse plants", {"SUCCU", "ORCHD", "HOUSE"}, 4, {2}},
        {"H", "Sow vegetables", {"VEG"}, 4, {1, 15}},
        {"K", "Plant out vegetables", {"VEG"}, 5, {20}},
        {"A", "Trim lavender", {"Lavandula"}, 8, {25}},
        {"N", "Tie in climbers", {"CLIMB"}, 6, {10}},
        {"A", "Prune clematis", {"Clematis"}, 2, {15}},
        {"U", "Top-dress alpines", {"ALPIN"}, 3, {15}},
        {"W", "Protect tender plants", {"PALM", "SUCCU", "BAMBO"}, 11, {15}},
    };
    return v;
}

// Draws a remark that suits the kind of care. A code without a list, such as "M", gets "Done." and
// uses up no random number, so giving it a list later would shift the data that follows.
const char* remarkFor(Rng& rng, const std::string& cd) {
    static const std::map<std::string, std::vector<const char*>> m = {
        {"A", {"Pruned hard; good strong buds.", "Light prune only.", "Removed dead wood and crossing stems."}},
        {"B", {"Fed with general fertiliser.", "Liquid feed.", "Fish, blood and bone worked in."}},
        {"C", {"Watered well in dry spell.", "Soaked the roots."}},
        {"D", {"Repotted into fresh compost.", "Moved up one pot size."}},
        {"E", {"Mulched with garden compost.", "Bark mulch."}},
        {"F", {"Deadheaded.", "Cut back spent flower stems."}},
        {"G", {"Divided into three.", "Split and replanted the young outer parts."}},
        {"H", {"Sown in modules.", "Sown direct in drills."}},
        {"J", {"Sprayed in the evening.", "Sprayed after rain."}},
        {"K", {"Planted out, hardened off first.", "Planted out in the rain."}},
        {"L", {"Lifted and stored in dry compost.", "Lifted, dried and boxed."}},
        {"N", {"Tied in new shoots.", "Tied in with soft twine."}},
        {"S", {"Good crop.", "Small crop this year.", "Picked and stored."}},
        {"T", {"No pests seen.", "Aphids on young growth; squashed."}},
        {"U", {"Top-dressed with grit."}},
        {"W", {"Covered with fleece.", "Wrapped in hessian."}},
    };
    auto it = m.find(cd);
    if (it == m.end()) return "Done.";
    return rng.pick(it->second);
}

}  // namespace

// Writes the kinds of care, care plans, tasks with their dates, events and growing conditions. It
// depends on c.specimens as left by writeGardens: without specimens there would be no care plans,
// tasks or events, only the fixed tables and the conditions.
void writeCare(Context& c) {
    Flora& f = c.flora;
    {
        Rows* t = c.rows("cultures");
        for (const auto& k : kCultures)
            t->add({{"culturecd", Value::str(k.cd)}, {"culturede", Value::str(k.todo)},
                    {"culturedea", Value::str(k.done)}, {"PHtrigger", Value::boolean(k.pot)},
                    {"hm629in", Value::boolean(k.in)}, {"hm629out", Value::boolean(k.out)}});
    }
    // Care plans and care notes of the flora's plants that are grown here.
    {
        // Marks plants by position, so that a plant with several specimens still gets its care
        // plan once.
        std::vector<bool> grown(f.plants.size(), false);
        for (const auto& s : c.specimens) grown[static_cast<size_t>(s.plant)] = true;
        Rows* cp = c.rows("careplan");
        Rows* cd = c.rows("cultdata");
        // Stops at floraPlants, so plants further along the list get no care plan even when they
        // are grown; the second test keeps the index within the vector.
        for (size_t pi = 0; pi < f.floraPlants && pi < f.plants.size(); ++pi) {
            if (!grown[pi]) continue;
            const PlantRec& p = f.plants[pi];
            auto it = planRules().find(typeOf(c, p));
            if (it == planRules().end()) continue;
            for (const auto& r : it->second) {
                cp->add({{"plantno", Value::number(p.plantno)}, {"culturecd", Value::str(r.cd)},
                         {"planmonth", Value::number(r.month)}, {"careplande", Value::str(r.text)}});
                // The comparison goes through std::string because comparing two char pointers
                // would compare addresses. It stands before the chance so that a number is drawn
                // only for code "A"; swapping the two would change all later random data. The line
                // break in the note gives the database a text of more than one line.
                if (std::string(r.cd) == "A" && c.rng.chance(15))
                    cd->add({{"culturecd", Value::str(r.cd)}, {"plantno", Value::number(p.plantno)},
                              {"cultnotes", Value::str(std::string(r.text) + ".\r\nUse clean, sharp secateurs.")}});
            }
        }
    }
    // Tasks of last year and this year: dates before the demo's today are done (with their events),
    // the others still to do for the specimens they name.
    Rows* tk = c.rows("tasks");
    Rows* th = c.rows("taskheds");
    Rows* tdt = c.rows("taskdats");
    Rows* todo = c.rows("tasktodo");
    Rows* ev = c.rows("spevents");
    // In the same day count as the task dates, so the two can be compared directly. It is a fixed
    // date, as reading the clock would make the output differ from day to day.
    const int today = baseDays(kTodayY, kTodayM, kTodayD);
    // Runs on through both years, so a job repeated in the second year is a new task with its own
    // number.
    int taskno = 0;
    for (int year : {2024, 2025}) {
        for (const auto& plan : taskPlans()) {
            // Pointers into c.specimens, which stay valid because nothing is added to that vector
            // in this function.
            std::vector<const SpecimenRef*> who;
            for (const auto& s : c.specimens) {
                const PlantRec& p = f.plants[static_cast<size_t>(s.plant)];
                // Stops at the first match, so a specimen that fits by type and by genus is listed
                // once.
                for (const auto& m : plan.match)
                    if (m == typeOf(c, p) || m == genusOf(c, p)) {
                        who.push_back(&s);
                        break;
                    }
                // Limits a task to the first 30 matching specimens in plant order, which keeps the
                // event tables small even for a database of many thousands of specimens.
                if (who.size() >= 30) break;
            }
            // Comes before the number is taken, so a job that nobody needs leaves no gap in the
            // task numbers.
            if (who.empty()) continue;
            ++taskno;
            const std::string de = std::string(plan.text) + " " + std::to_string(year);
            // Stays true only if all dates of the task lie in the past; it is needed after the
            // loop for the flag of the heading.
            bool allDone = true;
            for (size_t d = 0; d < plan.days.size(); ++d) {
                const int day = baseDays(year, plan.month, plan.days[d]);
                // A date falling exactly on the demo's today counts as still to do.
                const bool done = day < today;
                allDone = allDone && done;
                // Dates are numbered from 1 within the task, and "F" marks a finished one. Events
                // and open jobs refer back to this row by taskno and taskdateno.
                tdt->add({{"taskno", Value::number(taskno)}, {"taskdateno", Value::number(static_cast<double>(d + 1))},
                          {"taskdt", dayValue(day)}, {"flag", Value::str(done ? "F" : "")}});
                for (const SpecimenRef* s : who) {
                    const PlantRec& p = f.plants[static_cast<size_t>(s->plant)];
                    if (done) {
                        // A finished date leaves one event per specimen, up to three days after
                        // the planned day: 3 dates for 30 roses give 90 events. The day is drawn
                        // before the remark, in the order of the fields.
                        ev->add({{"plantno", Value::number(p.plantno)}, {"specimenno", Value::number(s->specimenno)},
                                 {"eventdt", dayValue(day + c.rng.range(0, 3))}, {"culturecd", Value::str(plan.cd)},
                                 {"taskno", Value::number(taskno)}, {"taskdateno", Value::number(static_cast<double>(d + 1))},
                                 {"remarks", Value::str(remarkFor(c.rng, plan.cd))}});
                        ++c.summary.events;
                    } else {
                        // An open date names its specimens here instead, with gardener and area
                        // copied from the specimen. Once a date is done it has events and no rows
                        // in this table, so the two never overlap.
                        todo->add({{"plantno", Value::number(p.plantno)}, {"specimenno", Value::number(s->specimenno)},
                                   {"taskno", Value::number(taskno)}, {"taskdateno", Value::number(static_cast<double>(d + 1))},
                                   {"grno", Value::number(s->grno)}, {"gnareacd", Value::number(s->gnareacd)}});
                    }
                }
            }
            // Plant and specimen are 0 because the task covers a group, whose members are found
            // through its events or open jobs. The description carries the year, as in "Prune
            // roses 2025", while the heading below leaves it out.
            tk->add({{"taskno", Value::number(taskno)}, {"culturecd", Value::str(plan.cd)}, {"taskde", Value::str(de)},
                     {"plantno", Value::number(0)}, {"specimenno", Value::number(0)}});
            // The heading is finished only when every date is; a task with one date past and one
            // to come keeps an empty flag.
            th->add({{"taskno", Value::number(taskno)}, {"culturecd", Value::str(plan.cd)},
                     {"flag", Value::str(allDone ? "F" : "")}, {"taskhedde", Value::str(plan.text)},
                     {"startdt", dayValue(baseDays(year, plan.month, plan.days.front()))}});
            ++c.summary.tasks;
        }
    }
    // Events recorded without a task.
    {
        // Ends the day before the demo's today, so these events all lie in the past.
        const int from = baseDays(2024, 3, 1), to = today - 1;
        size_t n = 0;
        for (const auto& s : c.specimens) {
            if (!c.rng.chance(5)) continue;
            // Caps these events at 2,000 so that a large benchmark database is not swamped; the
            // next specimen chosen ends the loop before anything is written for it.
            if (++n > 2000) break;
            const std::string cd = c.rng.pick(std::vector<std::string>{"C", "B", "T", "E"});
            // Task 0 and date 0 mark an event that was recorded on its own.
            ev->add({{"plantno", Value::number(f.plants[static_cast<size_t>(s.plant)].plantno)},
                     {"specimenno", Value::number(s.specimenno)}, {"eventdt", dayValue(c.rng.range(from, to))},
                     {"culturecd", Value::str(cd)}, {"taskno", Value::number(0)}, {"taskdateno", Value::number(0)},
                     {"remarks", Value::str(remarkFor(c.rng, cd))}});
            ++c.summary.events;
        }
    }
    // Growing conditions.
    {
        struct Cond {
            const char *cd, *de;
        };
        const Cond conds[] = {{"FS", "Full sun"},        {"PS", "Partial shade"},   {"SH", "Full shade"},
                              {"DR", "Dry soil"},        {"MO", "Moist soil"},      {"WE", "Wet soil"},
                              {"AC", "Acid soil"},       {"AL", "Alkaline soil"},   {"CL", "Heavy clay"},
                              {"SA", "Light sandy soil"}, {"EX", "Exposed site"},   {"SE", "Sheltered site"},
                              {"CO", "Coastal"}};
        Rows* t = c.rows("conds");
        // Rises by ten per row, from 10 for full sun to 130 for coastal, leaving room to insert
        // others.
        int seq = 0;
        for (const auto& k : conds)
            t->add({{"condcd", Value::str(k.cd)}, {"condde", Value::str(k.de)}, {"seq", Value::number(seq += 10)}});
        Rows* cl = c.rows("condclas");
        for (const auto& k : {Cond{"LI", "Light"}, Cond{"SO", "Soil type"}, Cond{"MS", "Moisture"}, Cond{"SI", "Site"}})
            cl->add({{"condclas", Value::str(k.cd)}, {"condclasde", Value::str(k.de)}});
        Rows* cdd = c.rows("conddata");
        // Covers the flora's plants whether or not they are grown, unlike the care plans above.
        for (size_t pi = 0; pi < f.floraPlants && pi < f.plants.size(); ++pi) {
            const PlantRec& p = f.plants[pi];
            const std::string& type = typeOf(c, p);
            // Types with clear needs get a fixed list and draw nothing. The remaining types draw
            // light and then moisture, so turning a type from one kind into the other shifts the
            // random data after it.
            std::vector<std::string> list;
            if (type == "FERN") list = {"SH", "MO"};
            else if (type == "ALPIN") list = {"FS", "DR", "SA"};
            else if (type == "AQUAT") list = {"FS", "WE"};
            else if (type == "SUCCU") list = {"FS", "DR"};
            else if (type == "ROSE") list = {"FS", "CL"};
            else if (type == "TREE") list = {"FS", "EX"};
            else list = {c.rng.chance(60) ? "FS" : "PS", c.rng.chance(50) ? "MO" : "DR"};
            // Added on top of the list for the type, so a shrub of this family may end up with
            // full sun, moist soil and acid soil.
            if (f.genera[static_cast<size_t>(p.genus)].family == "Ericaceae") list.push_back("AC");
            for (const auto& cd : list)
                cdd->add({{"plantno", Value::number(p.plantno)}, {"condcd", Value::str(cd)}});
        }
    }
}

// Writes fixed rows only. It draws no random numbers and reads neither flora nor specimens, so its
// place among the writers does not affect what the others generate.
void writeConfig(Context& c) {
    {
        Rows* t = c.rows("grconfig");
        // The everyday settings, and the one row marked main. The trade bits include their own
        // spacing: the first starts with a blank.
        t->add({{"opmode", Value::str("STANDARD")}, {"main", Value::boolean(true)},
                {"configde", Value::str("Standard settings")}, {"pufullname", Value::boolean(false)},
                {"tradebit1", Value::str(" (")}, {"tradebit2", Value::str(")")},
                {"showpbr", Value::boolean(true)}, {"showdiv", Value::boolean(true)},
                {"showagm", Value::boolean(true)}, {"showsymbol", Value::boolean(true)},
                {"uomsystem", Value::str("M")}, {"hemisphere", Value::str("N")}, {"costorsell", Value::str("C")},
                {"confnotes", Value::str("Settings for everyday use.")}, {"logpots", Value::boolean(false)},
                {"picdupwarn", Value::boolean(true)}, {"pictaker", Value::str("Margaret Hollis")},
                {"sebit1", Value::str("")}, {"sebit2", Value::str("")}, {"strtfolder", Value::str("")}});
        // A second set to switch to, differing in full names, symbols, units and the cost or sell
        // choice. It names fewer columns than the row above.
        t->add({{"opmode", Value::str("SHOW")}, {"main", Value::boolean(false)},
                {"configde", Value::str("Full names for show labels")}, {"pufullname", Value::boolean(true)},
                {"tradebit1", Value::str(" (")}, {"tradebit2", Value::str(")")},
                {"showpbr", Value::boolean(true)}, {"showdiv", Value::boolean(true)},
                {"showagm", Value::boolean(true)}, {"showsymbol", Value::boolean(false)},
                {"uomsystem", Value::str("I")}, {"hemisphere", Value::str("N")}, {"costorsell", Value::str("S")},
                {"logpots", Value::boolean(false)}, {"picdupwarn", Value::boolean(true)}});
    }
    c.rows("parametr")->add({{"sysissue", Value::str("")}, {"userfont", Value::str("")},
                             {"dbname", Value::str("Orchard Cottage garden")}});
    {
        Rows* t = c.rows("phototyp");
        struct P {
            const char* t;
            bool main, video;
        };
        // JPG alone is marked as the main type. Just the first entry spells out P: the compiler
        // deduces the list type from it, and the bare braces after it are converted. The lists
        // below rely on the same rule.
        for (P p : {P{"JPG", true, false}, {"JPEG", false, false}, {"PNG", false, false}, {"TIF", false, false},
                    {"GIF", false, false}, {"MP4", false, true}, {"MOV", false, true}, {"AVI", false, true}})
            t->add({{"phototyp", Value::str(p.t)}, {"maintyp", Value::boolean(p.main)},
                    {"videotype", Value::boolean(p.video)}});
    }
    {
        Rows* t = c.rows("photoset");
        struct S {
            int no;
            const char *id, *type;
        };
        // The sets cover type "P", type "T" and one with an empty type, so that all three cases
        // occur in the data.
        for (S s : {S{1, "Garden views", "P"}, {2, "Plant portraits", "P"}, {3, "Before and after", "P"},
                    {4, "Talk: Winter colour", "T"}, {5, "Talk: Old roses", "T"}, {6, "Flower show 2024", ""}})
            t->add({{"photosetno", Value::number(s.no)}, {"photosetid", Value::str(s.id)},
                    {"settype", Value::str(s.type)}});
    }
    {
        Rows* t = c.rows("supplier");
        struct S {
            int no;
            const char *name, *town, *country, *cd, *web;
        };
        // The first two are also entered as gardeners 3 and 5 in kPeople, with the same web
        // addresses. Nothing links the two tables here, so a change to one has to be repeated in
        // the other.
        for (S s : {S{1, "Greenacre Nurseries", "Bramley", "England", "GRN", "https://greenacre.example.com"},
                    {2, "Hillside Alpines", "Kirkby Fell", "England", "HSA", "https://hillside-alpines.example.com"},
                    {3, "Northwind Seeds", "Aberlady", "Scotland", "NWS", "https://northwind-seeds.example.com"},
                    {4, "Riverside Roses", "Upton Ferrers", "England", "RVR", ""},
                    {5, "Valley Fruit Trees", "Llanfair Dyffryn", "Wales", "VFT", "https://valleyfruit.example.com"}})
            t->add({{"suppno", Value::number(s.no)}, {"suppname", Value::str(s.name)}, {"town", Value::str(s.town)},
                    {"country", Value::str(s.country)}, {"suppcd", Value::str(s.cd)}, {"website", Value::str(s.web)}});
    }
    {
        Rows* t = c.rows("styles");
        int no = 0;
        // Numbers follow from the order of the list, so a new style belongs at the end if the
        // existing numbers are to stay.
        for (const char* s : {"Terracotta", "Glazed stoneware", "Plastic", "Wooden half barrel", "Zinc trough"})
            t->add({{"styleno", Value::number(++no)}, {"stylede", Value::str(s)}});
    }
    {
        Rows* t = c.rows("labelcds");
        for (auto [cd, de] : {std::pair{"STD", "Standard plant label"}, {"POT", "Pot label"}, {"TREE", "Tree tag"},
                              {"SHOW", "Show card"}})
            t->add({{"labelcd", Value::str(cd)}, {"labelde", Value::str(de)}});
    }
}

}  // namespace plantdata::demo
