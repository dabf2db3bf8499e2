// Demo database: articles in the reference sources (books and magazines, one without its source) and
// the links of articles to plants and to genera, so that the articles of a plant have lines of
// every kind to show.
#include <map>
#include <string>
#include <vector>

#include "plantdata/demo_internal.h"

namespace plantdata::demo {

using xb::Value;

namespace {

struct Article {
    int no, source;
    const char* desc;
    int page, year, month;
    const char* genus;    // linked to the genus (empty: not)
    int plantsOfGenus;    // linked to this many plants of the genus as well
};

// Sources (written with the plant names): 2 a book on trees and shrubs, 3 and 100 magazines, 7 a
// book on climbing roses, 9 a book on alpines; 0 an article noted without its source.
const Article kArticles[] = {
    {1, 2, "Maples for every garden: a choice of forty", 112, 0, 0, "Acer", 3},
    {2, 3, "Autumn colour: maples and their companions", 34, 2023, 10, "Acer", 1},
    {3, 7, "Pruning climbing and rambling roses", 7, 0, 0, "Rosa", 2},
    {4, 3, "Roses that shrug off black spot", 18, 2024, 6, "Rosa", 0},
    {5, 9, "Saxifrages for the trough garden", 52, 0, 0, "Saxifraga", 1},
    {6, 0, "Propagating clematis from internodal cuttings", 0, 0, 0, "Clematis", 1},
    {7, 2, "Birches with the whitest bark", 64, 0, 0, "Betula", 2},
    {8, 100, "Hostas without slugs", 41, 2021, 5, "Hosta", 0},
};

}  // namespace

void writeArticles(Context& c) {
    Rows* articles = c.rows("articles");
    Rows* links = c.rows("artap1");
    if (!articles || !links) return;
    // The first plants of each genus, in the order the flora lists them.
    std::map<std::string, std::vector<int>> plantsOf;
    for (const PlantRec& p : c.flora.plants) plantsOf[c.flora.genera[static_cast<size_t>(p.genus)].name].push_back(p.plantno);
    for (const Article& a : kArticles) {
        articles->add({{"artno", Value::number(a.no)}, {"bookmagno", Value::number(a.source)},
                       {"artde", Value::str(a.desc)}, {"pageno", Value::number(a.page)},
                       {"issueyy", Value::number(a.year)}, {"issuemm", Value::number(a.month)}});
        links->add({{"artno", Value::number(a.no)}, {"plantno", Value::number(0)}, {"genus", Value::str(a.genus)}});
        const std::vector<int>& plants = plantsOf[a.genus];
        for (int i = 0; i < a.plantsOfGenus && i < static_cast<int>(plants.size()); ++i)
            links->add({{"artno", Value::number(a.no)}, {"plantno", Value::number(plants[static_cast<size_t>(i)])},
                        {"genus", Value::str("")}});
    }
    // A link whose article has gone: the list passes over it.
    links->add({{"artno", Value::number(99)}, {"plantno", Value::number(plantsOf["Acer"].empty() ? 0 : plantsOf["Acer"][0])},
                {"genus", Value::str("")}});
}

}  // namespace plantdata::demo
