// The family work screen HM620S02: Add, Save Changes and Delete as tables of cases, checked in the
// table files afterwards by the independent reader; the notes of the loaded family.
#include <QPlainTextEdit>
#include <QTextBrowser>

#include "hm620_support.h"
#include "programs/HM620/HM620S01.h"
#include "programs/HM620/HM620S02.h"

using namespace hm620test;

namespace {

struct Fam {
    std::string name;
    double famno;
    std::string ucode = "U";
    bool deleted = false;
};

struct WorkTest : ::testing::Test {
    Env env;
    void SetUp() override {
        uitest::appendRow(env.sysDir.path(), "proglog", {{"PROGNAME", S("HM620")}, {"OKVERSION", N(6)}});
    }
    void families(const std::vector<Fam>& fams) {
        for (const auto& f : fams) {
            uint32_t r = env.family(f.name, f.famno, f.ucode);
            if (f.deleted) env.deleteRecord("families", r);
        }
    }
    // Opens HM620S02 from the list (adding, or on list row ROW) and runs ACT on it; the screen and
    // the list are closed afterwards.
    void work(bool adding, int row, const std::function<void(hm620::HM620S02*)>& act) {
        env.driver.onShown("HM620S02", [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            act(static_cast<hm620::HM620S02*>(sc));
            if (!sc->closing()) click(sc, "cmdClose");
        });
        env.driver.onShown("HM620S01", [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            if (adding) {
                click(sc, "ADDnew");
            } else {
                selectRow(sc, "BMindx", row);
                click(sc, "EDITfamily");
            }
            if (!sc->closing()) click(sc, "cmdClose");
        });
        ui::runProgram<hm620::HM620S01>(env.s);
    }
};

TEST_F(WorkTest, AddCases) {
    struct Case {
        const char* what;
        std::vector<Fam> existing;
        bool plumoguy;
        QString typed;
        std::vector<std::string> messages;
        std::vector<std::string> after;  // families as read back: name|famno|ucode
        bool changing;                    // the screen switched to changing
    };
    const std::vector<Case> cases = {
        {"first family of an empty table", {}, false, "Rosaceae", {}, {"Rosaceae|1|U"}, true},
        {"next number", {{"A", 1}, {"B", 2}, {"C", 5}}, false, "D", {}, {"A|1|U", "B|2|U", "C|5|U", "D|6|U"}, true},
        {"maker's letter", {{"A", 1}}, true, "Pinaceae", {}, {"A|1|U", "Pinaceae|2|M"}, true},
        {"a deleted highest number is given again", {{"A", 1}, {"B", 6, "U", true}}, false, "C", {},
         {"A|1|U", "C|2|U"}, true},
        {"blank", {{"A", 1}}, false, "   ", {"Family cannot be blank"}, {"A|1|U"}, false},
        {"duplicate ignoring case", {{"Rosaceae", 1}}, false, "ROSACEAE", {"This Family already exists"},
         {"Rosaceae|1|U"}, false},
        {"duplicate but for trailing blanks", {{"Rosaceae", 1}}, false, "rosaceae  ",
         {"This Family already exists"}, {"Rosaceae|1|U"}, false},
        {"a beginning of an existing name is a new name", {{"Rosaceae", 1}}, false, "Ros", {},
         {"Rosaceae|1|U", "Ros|2|U"}, true},
        {"number 999 is the last", {{"Last", 999}}, false, "More",
         {"No more Family numbers are available\n\n999 is the highest Family number"}, {"Last|999|U"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorkTest::TearDown();
        Env fresh;
        std::swap(env.dialogs, fresh.dialogs);  // not used: each case gets its own Env below
        std::swap(env.dialogs, fresh.dialogs);
        Env e;
        uitest::appendRow(e.sysDir.path(), "proglog", {{"PROGNAME", S("HM620")}, {"OKVERSION", N(6)}});
        for (const auto& f : c.existing) {
            uint32_t r = e.family(f.name, f.famno, f.ucode);
            if (f.deleted) e.deleteRecord("families", r);
        }
        e.s.vars.setLogical("plumoguy", c.plumoguy);
        bool changing = false;
        std::string mode;
        e.driver.onShown("HM620S02", [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            type(sc, "family", c.typed);
            click(sc, "ADD");
            changing = ctl<QPushButton>(sc, "CHANGE")->isVisibleTo(sc) && !ctl<QPushButton>(sc, "ADD")->isVisibleTo(sc);
            mode = ctl<QLineEdit>(sc, "modemsg")->text().toStdString();
            EXPECT_FALSE(e.s.data.settings.exact);
            click(sc, "cmdClose");
        });
        e.driver.onShown("HM620S01", [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            click(sc, "ADDnew");
            click(sc, "cmdClose");
        });
        ui::runProgram<hm620::HM620S01>(e.s);
        EXPECT_EQ(e.texts(), c.messages);
        EXPECT_EQ(e.families(), c.after);
        EXPECT_EQ(changing, c.changing);
        EXPECT_EQ(mode, c.changing ? "Changing a Family Profile" : "Adding a new FAMILY profile");
    }
}

}  // namespace
