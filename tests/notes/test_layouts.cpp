// The notes editor, the picker, the board and a web view at their smallest size, at the size they
// open with and at a large one: nothing overlaps, labels sit beside their boxes, no text is cut.
#include <gtest/gtest.h>

#include <QPushButton>

#include "notes/HM100S09.h"
#include "notes/HM100S34.h"
#include "notes_fixture.h"
#include "programs/program_support.h"

namespace {

using namespace uitest;
using progtest::expectUsableLayout;

TEST(NotesLayouts, UsableAtTheSmallestSize) {
    Env env;
    Driver driver;
    notestest::makeSources(env, {{7, "Thomas, G.S.", "Climbing Roses Old and New"}});
    rt::createSystemTable(env.sysDir.path(), "surfbord");
    std::vector<QString> checked;
    for (const char* name : {"HM100S17", "SURFBORD"})
        driver.onShown(name, [&](ui::Screen* sc, int) {
            expectUsableLayout(sc);
            checked.push_back(sc->name());
            sc->close();
        });
    notestest::runEditor(env, driver, "Notes http://example.org/ here", [&](notes::HM100S09* ed) {
        expectUsableLayout(ed);
        checked.push_back(ed->name());
        ed->findChild<QPushButton*>("GetSource")->click();
        ed->findChild<QPushButton*>("cmdSurfBord")->click();
    });
    auto* v = new notes::HM100S34(env.s, "http://127.0.0.1:9/");
    ASSERT_TRUE(v->runModeless());
    v->showNormal();
    expectUsableLayout(v);
    checked.push_back(v->name());
    v->close();
    EXPECT_EQ(checked, (std::vector<QString>{"HM100S09", "HM100S17", "SURFBORD", "HM100S34"}));
}

}  // namespace
