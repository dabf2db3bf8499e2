// The family code and the new-family rule over a real families table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "common/session.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "plantdata/families.h"
#include "xbase/workarea.h"

namespace fs = std::filesystem;

// The number is right-aligned in three places behind the letter, so 7 gives "U  7" and 999 gives
// "M999". A blank letter still keeps its place: 3 without one gives "   3", four characters.
TEST(FamilyCode, Formatting) {
    struct Case { const char* ucode; double famno; const char* code; } cases[] = {
        {"U", 7, "U  7"}, {"U", 12, "U 12"}, {"M", 999, "M999"}, {"M", 1, "M  1"}, {"", 3, "   3"},
    };
    for (const auto& c : cases) EXPECT_EQ(plantdata::familyCode(c.ucode, c.famno), c.code) << c.famno;
}

TEST(AddFamily, NumbersLettersAndTheLimit) {
    const fs::path dir = fs::temp_directory_path() / ("families-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        plantdata::createTable(dir, plantdata::tableDef("families"));
        rt::Session s;
        s.data.settings.deletedHidden = false;  // the rule hides deleted families itself
        auto& f = s.data.use(dir, "families");

        auto a = plantdata::addFamily(s, f, "Rosaceae", plantdata::newFamilyLetter(s));
        EXPECT_EQ(a.famno, 1);
        EXPECT_EQ(a.code, "U  1");
        s.vars.setLogical("plumoguy", true);
        // One count runs across both letters: Aceraceae is the first M family but gets 2, because
        // Rosaceae already holds 1 under U.
        auto b = plantdata::addFamily(s, f, "Aceraceae", plantdata::newFamilyLetter(s));
        EXPECT_EQ(b.code, "M  2");
        EXPECT_EQ(f.recno(), b.recno);
        // The highest number deleted: it is given again.
        f.go(b.recno);
        f.deleteRecord();
        // With record 2 deleted the highest number left is 1, so 1 + 1 gives 2 again.
        EXPECT_EQ(plantdata::addFamily(s, f, "Other", "U").famno, 2);
        EXPECT_FALSE(s.data.settings.deletedHidden);

        // A family at 999 makes the next number 1000, which no longer fits the three places of the
        // code.
        f.append({{"FAMILY", xb::Value::str("Last")}, {"FAMNO", xb::Value::number(999)},
                  {"UCODE", xb::Value::str("U")}});
        const uint32_t count = f.recordCount();
        try {
            plantdata::addFamily(s, f, "Too many", "U");
            FAIL() << "a family number past 999 was given";
        } catch (const xb::Error& e) {
            EXPECT_EQ(e.number(), xb::err::NumericOverflow);
        }
        // The refusal comes before the append, so no half-made family stays behind.
        EXPECT_EQ(f.recordCount(), count);
    }
    // The block above ends first, so the session and its open table are gone before the folder is
    // removed.
    fs::remove_all(dir);
}
