#include "plantdata/articles.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/storable.h"
#include "common/text.h"
#include "xbase/workarea.h"

namespace K6COMMON {

using xb::Value;

namespace {

// Pads on the left to WIDTH, without decimals: 3 in width 2 gives " 3".
std::string rightIn(double n, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.0f", width, n);
    return buf;
}

struct Line {
    std::string text;
    double recno = 0;
};

// The line of the article that is current in ARTICLES.
std::string articleLine(xb::WorkArea& articles, xb::WorkArea& sources) {
    // These defaults stand when the source is not found. A source of a kind other than B or M also
    // keeps " (Other)", but adds its abbreviation.
    std::string where = " (Other)", abbreviation;
    sources.setOrder("bookmagno");
    if (sources.seek(articles.get("bookmagno"))) {
        abbreviation = sources.str("abrcode");
        const std::string kind = xb::alltrim(sources.str("bookormag"));
        if (kind == "B") {
            where = " (Book) Page:- " + rt::numText(articles.num("pageno"));
        } else if (kind == "M") {
            where = " (Magazine) Issue:-" + rightIn(articles.num("issueyy"), 4) + "/" +
                    rightIn(articles.num("issuemm"), 2) + "  Page " + rightIn(articles.num("pageno"), 4);
        }
    }
    return articles.str("artde") + where + " " + abbreviation;
}

// The articles of the links from the current row of LINKS on while MATCHES holds; PLACEHOLDER when
// there is none.
template <class Match>
void addArticles(std::vector<Line>& lines, xb::WorkArea& links, xb::WorkArea& articles, xb::WorkArea& sources,
                 Match matches, const char* placeholder) {
    // Headings are already in the list, so the placeholder depends on growth since this point, not
    // on an empty list.
    const size_t first = lines.size();
    for (; !links.eof() && matches(links); links.skip()) {
        // The seek relies on the order artno set by fillARTS(). Passing a link over still runs
        // links.skip(), so the loop moves on.
        if (!articles.seek(links.get("artno")) || articles.deleted()) continue;
        lines.push_back({articleLine(articles, sources), static_cast<double>(articles.recno())});
    }
    if (lines.size() == first) lines.push_back({placeholder, 0});
}

}  // namespace

rt::VarArray fillARTS(rt::Session& s) {
    xb::WorkArea& plants = s.data.area("plants");
    xb::WorkArea& links = s.data.area("artap1");
    xb::WorkArea& articles = s.data.area("articles");
    xb::WorkArea& sources = s.data.area("artsourc");
    // Without a current plant (past the last record) there is no plant: its empty number would be
    // the number the genus-only links carry.
    const bool current = !plants.eof();
    const double plantno = plants.num("plantno");
    const std::string genus = plants.str("genus");
    sources.setOrder("bookmagno");
    articles.setOrder("artno");

    std::vector<Line> lines = {{std::string(100, '-')}, {"Articles linked to this Plant"}, {std::string(30, '-')}};
    {
        xb::SearchMode mode(s.data.settings, false, false);
        links.setOrder("plantno");
        links.seek(Value::number(plantno));
    }
    addArticles(lines, links, articles, sources,
                [&](xb::WorkArea& l) { return current && l.num("plantno") == plantno; },
                "There are no articles for this plant");

    lines.push_back({std::string(100, '-')});
    lines.push_back({"Articles linked to this Genus"});
    lines.push_back({std::string(30, '-')});
    const std::string want = xb::upperText(xb::alltrim(genus));
    {
        xb::SearchMode mode(s.data.settings, false, true);
        links.setOrder("genus");
        if (want.empty()) {
            links.goBottom();
            if (!links.eof()) links.skip();
        } else {
            rt::seekText(links, genus);
        }
    }
    addArticles(lines, links, articles, sources,
                [&](xb::WorkArea& l) { return rt::beginsWith(xb::upperText(xb::alltrim(l.str("genus"))), want); },
                "There are no articles linked to this Genus");
    s.data.select("plants");

    rt::VarArray arts(static_cast<int>(lines.size()), 3);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        arts.at(r, 1) = Value::str(lines[i].text);
        arts.at(r, 2) = Value::number(lines[i].recno);
        arts.at(r, 3) = Value::number(0);
    }
    return arts;
}

}  // namespace K6COMMON
