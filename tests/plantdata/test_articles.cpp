// The articles of a plant: every source kind, missing and deleted articles, the empty case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "pd_fixture.h"
#include "plantdata/articles.h"
#include "xbase/workarea.h"

using xb::Value;

namespace {

// Compares, line by line, the whole array K6COMMON::fillARTS builds from the articles linked to
// the current plant and to its genus. SetUp creates and opens four tables in the session's data
// folder and adds two plants. Each test then adds sources, articles and links, moves the record
// pointer of plants, and calls lines(), which flattens the array into strings. The pointer chooses
// the plant, so it must be set before lines() is called.
struct Articles : ::testing::Test {
    pdtest::HostSession h;
    rt::Session& s = h.s;
    void SetUp() override {
        for (const char* t : {"plants", "artap1", "articles", "artsourc"}) {
            plantdata::createTable(h.data, plantdata::tableDef(t));
            s.data.use(h.data, t);
        }
        auto& p = s.data.area("plants");
        p.append({{"PLANTNO", Value::number(1)}, {"GENUS", Value::str("Acer")}, {"SPECIES", Value::str("palmatum")}});
        p.append({{"PLANTNO", Value::number(2)}, {"GENUS", Value::str("Zelkova")}});
    }
    // Turns each array row into "text|second|third"; rows count from 1. Only trailing blanks of
    // the text are cut, so padding inside a row still counts in the comparison.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        rt::VarArray a = K6COMMON::fillARTS(s);
        for (int r = 1; r <= a.rows; ++r)
            out.push_back(xb::rtrim(a.at(r, 1).text) + "|" + rt::numText(a.at(r, 2).num) + "|" + rt::numText(a.at(r, 3).num));
        return out;
    }
    void source(double no, const char* kind, const char* abr) {
        s.data.area("artsourc").append({{"BOOKMAGNO", Value::number(no)}, {"BOOKORMAG", Value::str(kind)},
                                        {"ABRCODE", Value::str(abr)}});
    }
    // Append order matters: the second column of a result row is the record number in articles,
    // not ARTNO. Article 10, added first, is expected as 1.
    void article(double no, double source, const char* desc, double page, double yy = 0, double mm = 0) {
        s.data.area("articles").append({{"ARTNO", Value::number(no)}, {"BOOKMAGNO", Value::number(source)},
                                        {"ARTDE", Value::str(desc)}, {"PAGENO", Value::number(page)},
                                        {"ISSUEYY", Value::number(yy)}, {"ISSUEMM", Value::number(mm)}});
    }
    void link(double art, double plantno, const char* genus) {
        s.data.area("artap1").append({{"ARTNO", Value::number(art)}, {"PLANTNO", Value::number(plantno)},
                                      {"GENUS", Value::str(genus)}});
    }
};

// Parentheses are needed here: braces would choose the initializer-list constructor and give two
// characters instead of a rule of 100 or 30 dashes.
const std::string kLong(100, '-'), kShort(30, '-');

TEST_F(Articles, NoArticlesGivesEightLines) {
    s.data.area("plants").go(1);
    // Two blocks of four rows, one for the plant and one for the genus: long rule, heading, short
    // rule, placeholder.
    EXPECT_EQ(lines(), (std::vector<std::string>{kLong + "|0|0", "Articles linked to this Plant|0|0", kShort + "|0|0",
                                                 "There are no articles for this plant|0|0", kLong + "|0|0",
                                                 "Articles linked to this Genus|0|0", kShort + "|0|0",
                                                 "There are no articles linked to this Genus|0|0"}));
}

TEST_F(Articles, EverySourceKind) {
    source(1, "B", "RHS");
    source(2, "M", "GW");
    source(3, "X", "WEB");
    article(10, 1, "Maples for small gardens", 7);                  // record 1
    article(11, 2, "Autumn colour", 12, 2024, 3);                   // record 2
    article(12, 3, "A web page", 0);                                // record 3
    // No source 9 exists; the article must still be listed, as "(Other)" with no abbreviation
    // after it.
    article(13, 9, "Source gone", 1);                               // record 4
    article(14, 1, "Deleted one", 2);                               // record 5
    auto& a = s.data.area("articles");
    a.go(5);
    a.deleteRecord();
    link(10, 1, "");
    link(11, 1, "");
    link(99, 1, "");  // no such article
    link(14, 1, "");  // deleted
    link(12, 0, "Acer");
    link(13, 0, "Aceriphyllum");  // begins with the plant's genus
    // Article 10 must not show up a second time under the genus, since Betula does not match Acer.
    link(10, 0, "Betula");
    s.data.area("plants").go(1);
    // Descriptions fill 80 columns, so the source kind starts at the same column in every article
    // row.
    auto desc = [](const char* d) { return rt::padr(d, 80); };
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           kLong + "|0|0", "Articles linked to this Plant|0|0", kShort + "|0|0",
                           desc("Maples for small gardens") + " (Book) Page:- 7 RHS|1|0",
                           desc("Autumn colour") + " (Magazine) Issue:-2024/ 3  Page   12 GW|2|0", kLong + "|0|0",
                           "Articles linked to this Genus|0|0", kShort + "|0|0", desc("A web page") + " (Other) WEB|3|0",
                           desc("Source gone") + " (Other)|4|0"}));
    // The call leaves artap1 in its GENUS order; code that uses the area afterwards meets that
    // order.
    EXPECT_EQ(s.data.area("artap1").orderName(), "GENUS");
    // A plant whose genus has no links: the genus placeholder only.
    s.data.area("plants").go(2);
    auto got = lines();
    // Stops the test before got[7] could read past the end of a shorter result.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[7], "There are no articles linked to this Genus|0|0");
}

}  // namespace

TEST_F(Articles, NoCurrentPlantHasNoArticles) {
    article(12, 0, "A genus article", 0);
    link(12, 0, "Acer");  // a genus-only link: its plant number is 0, as an empty plant's is
    link(12, 0, "");      // a link with neither
    auto& p = s.data.area("plants");
    // Skipping from the last record moves to end of file, where fields read as empty: number 0 and
    // a blank genus. A plain lookup with those values would find both links above, yet the
    // placeholders are expected.
    p.goBottom();
    p.skip();
    ASSERT_TRUE(p.eof());
    EXPECT_EQ(lines(), (std::vector<std::string>{kLong + "|0|0", "Articles linked to this Plant|0|0", kShort + "|0|0",
                                                 "There are no articles for this plant|0|0", kLong + "|0|0",
                                                 "Articles linked to this Genus|0|0", kShort + "|0|0",
                                                 "There are no articles linked to this Genus|0|0"}));
}
