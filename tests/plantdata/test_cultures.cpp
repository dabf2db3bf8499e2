// The care classification rules over a real cultures table: free codes, unique descriptions.
#include <gtest/gtest.h>

#include <string>

#include "pd_fixture.h"
#include "plantdata/cultures.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

using xb::Value;

namespace {

// The rules work on a work area alone, so a plain session with one open table is enough and no
// host folders or variables are prepared.
struct CulturesTable : ::testing::Test {
    pdtest::TempDir dir;
    rt::Session s;
    xb::WorkArea* c = nullptr;
    void SetUp() override {
        plantdata::createTable(dir.path, plantdata::tableDef("cultures"));
        // With deleted records hidden, a deleted classification counts as gone; the reuse of its
        // code relies on this.
        s.data.settings.deletedHidden = true;
        c = &s.data.use(dir.path, "cultures");
    }
    // Appends directly, without the checks of addCulture, so a test can choose the code itself.
    void add(const std::string& code, const std::string& desc) {
        c->append({{"CULTURECD", Value::str(code)}, {"CULTUREDE", Value::str(desc)},
                   {"CULTUREDEA", Value::str(desc + " done")}});
    }
    // The records as the independent reader sees them: "code|todo|done" per line.
    std::string onDisk() {
        // dbfread drops trailing blanks from character fields but keeps leading ones, so blanks
        // left in front of a stored text would show up in the comparison.
        return pdtest::python("import dbfread\nfor r in dbfread.DBF('" + (dir.path / "cultures.dbf").string() +
                              "', char_decode_errors='replace'):\n"
                              "    print(r['CULTURECD'] + '|' + r['CULTUREDE'] + '|' + r['CULTUREDEA'])\n");
    }
};

// Fills all 52 codes: "a" is offered once A to Z are taken, and an empty string when z is taken
// too. addCulture then reports NoCode and leaves the file unchanged.
TEST_F(CulturesTable, FreeCodesRunCapitalsThenSmallLetters) {
    EXPECT_EQ(plantdata::firstFreeCultureCode(*c), "A");
    for (char ch = 'A'; ch <= 'Z'; ++ch) add(std::string(1, ch), std::string("Task ") + ch);
    EXPECT_EQ(plantdata::firstFreeCultureCode(*c), "a");
    for (char ch = 'a'; ch <= 'z'; ++ch) add(std::string(1, ch), std::string("Small ") + ch);
    EXPECT_EQ(plantdata::firstFreeCultureCode(*c), "");
    const auto before = pdtest::readBytes(dir.path / "cultures.dbf");
    EXPECT_EQ(plantdata::addCulture(*c, "One more", "Done").result, plantdata::AddCulture::NoCode);
    EXPECT_EQ(pdtest::readBytes(dir.path / "cultures.dbf"), before);
    // A deleted classification frees its code again.
    c->go(5);
    // Records were appended in code order, so the fifth one holds "E".
    c->deleteRecord();
    EXPECT_EQ(plantdata::firstFreeCultureCode(*c), "E");
}

TEST_F(CulturesTable, DescriptionsAreUniqueIgnoringCaseAndBlanksAndStoredTrimmed) {
    add("A", "Pruning");
    add("B", "Feeding");
    struct Case {
        const char* todo;
        const char* done;
        plantdata::AddCulture result;
    } cases[] = {
        {"pruning", "Pruned", plantdata::AddCulture::Duplicate},
        {"   PRUNING  ", "Pruned", plantdata::AddCulture::Duplicate},
        {"   ", "Pruned", plantdata::AddCulture::BlankTodo},
        {"Mulching", "  ", plantdata::AddCulture::BlankDone},
        {"  Mulching ", "  Mulched", plantdata::AddCulture::Added},
        {"mulching", "x", plantdata::AddCulture::Duplicate},
    };
    // The cases share one table and depend on their order. "Mulching" with a blank second text
    // must store nothing, or the next case would be a duplicate; that one is added, which makes
    // the last case a duplicate.
    for (const auto& k : cases) EXPECT_EQ(plantdata::addCulture(*c, k.todo, k.done).result, k.result) << k.todo;
    EXPECT_TRUE(plantdata::cultureDescriptionTaken(*c, " feeding"));
    EXPECT_FALSE(plantdata::cultureDescriptionTaken(*c, "Feeding", "B"));  // its own record
    EXPECT_TRUE(plantdata::cultureDescriptionTaken(*c, "Feeding", "b"));   // "b" is another code
    // The new record got "C", the first code free after A and B, and both of its texts lost their
    // outer blanks.
    EXPECT_EQ(onDisk(), "A|Pruning|Pruning done\nB|Feeding|Feeding done\nC|Mulching|Mulched\n");
}

TEST_F(CulturesTable, TextTheCodePageLacksIsRefusedBeforeAnythingIsWritten) {
    add("A", "Pruning");
    const auto before = pdtest::readBytes(dir.path / "cultures.dbf");
    for (const char* text : {"Łopata", "Water \xF0\x9F\x8C\xB1"}) {
        try {
            plantdata::addCulture(*c, text, "Done");
            // Unlike FAIL, this does not leave the test, so the file comparison and the second
            // text still run.
            ADD_FAILURE() << "written: " << text;
        } catch (const xb::Error& e) {
            EXPECT_EQ(e.number(), xb::err::CharNotInCodePage);
        }
        EXPECT_EQ(pdtest::readBytes(dir.path / "cultures.dbf"), before);
    }
    // "B" is still free, so neither refused text used up a code.
    EXPECT_EQ(plantdata::firstFreeCultureCode(*c), "B");
}

}  // namespace
