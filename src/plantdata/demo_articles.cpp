// Demo database: the reference sources (books, magazines, a society's web pages), their articles,
// and the links of articles to plants and to genera, so that the articles of a plant have lines of
// every kind to show.
#include <map>
#include <string>
#include <vector>

#include "plantdata/demo_internal.h"

namespace plantdata::demo {

using xb::Value;

namespace {

struct Source {
    int no;
    const char *title, *author, *kind, *abr, *publisher;
    int year;
};

const Source kSources[] = {
    {1, "Trees and Shrubs for Small Gardens", "E. Marsh", "B", "TSSG", "Hedgerow Press", 2011},
    {2, "Garden Monthly", "", "M", "GM", "Greenleaf Publishing", 0},
    {3, "The Alpine Quarterly", "", "M", "AQ", "Alpine Circle", 0},
    {4, "Roses Old and New", "P. Ashdown", "B", "RON", "Hedgerow Press", 2018},
    {5, "Plant society web pages", "", "W", "WEB", "", 0},
};

struct Article {
    int no, source;
    const char* desc;
    int page, year, month;
    const char* genus;    // linked to the genus (empty: not)
    int plantsOfGenus;    // linked to this many plants of the genus as well
};

const Article kArticles[] = {
    {1, 1, "Maples for every garden: a choice of forty", 112, 0, 0, "Acer", 3},
    {2, 2, "Autumn colour: maples and their companions", 34, 2023, 10, "Acer", 1},
    {3, 4, "Pruning climbing and rambling roses", 7, 0, 0, "Rosa", 2},
    {4, 2, "Roses that shrug off black spot", 18, 2024, 6, "Rosa", 0},
    {5, 3, "Saxifrages for the trough garden", 52, 2022, 3, "Saxifraga", 1},
    {6, 5, "Propagating clematis from internodal cuttings", 0, 0, 0, "Clematis", 1},
    {7, 1, "Birches with the whitest bark", 64, 0, 0, "Betula", 2},
    {8, 2, "Hostas without slugs", 41, 2021, 5, "Hosta", 0},
};

}  // namespace

void writeArticles(Context& c) {
    Rows* sources = c.rows("artsourc");
    Rows* articles = c.rows("articles");
    Rows* links = c.rows("artap1");
    if (!sources || !articles || !links) return;
    for (const Source& s : kSources)
        sources->add({{"bookmagno", Value::number(s.no)}, {"title", Value::str(s.title)},
                      {"author", Value::str(s.author)}, {"bookormag", Value::str(s.kind)},
                      {"abrcode", Value::str(s.abr)}, {"publisher", Value::str(s.publisher)},
                      {"pubyear", Value::number(s.year)}});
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
