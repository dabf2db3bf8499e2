// Every question that would delete, merge, recode or discard, in the four programs, the notes
// editor and the paste board, defaults to No: one table of cases over the real screens, each reached the way the user
// reaches it, answered No, with nothing written afterwards. A question whose default became Yes
// (a slip of the default button's number) fails here whatever the screen.
#include <QPlainTextEdit>
#include <QPointer>

#include "common/systables.h"

#include "HM611/hm611_support.h"
#include "HM618/hm618_support.h"
#include "HM620/hm620_screens.h"
#include "HM641/hm641_support.h"
#include "programs/HM641/HM641S01.h"
#include "ui/linkedit.h"

namespace {

// What a case saw: the first question asked, and whether the data folder kept every byte.
struct Seen {
    std::vector<rt::MessageSpec> messages;
    bool unchanged = false;
};

// Runs ACT with No queued for the first question; the data folder compared before and after.
template <class E>
Seen answeredNo(E& e, const std::function<void()>& act) {
    const progtest::Files before(e.data());
    e.dialogs->answer(rt::Answer::No);
    act();
    return {e.dialogs->messages(), before.unchanged()};
}

Seen hm620Delete(bool withGenera) {
    hm620test::Env e;
    uitest::appendRow(e.sysDir.path(), "proglog", {{"PROGNAME", uitest::S("HM620")}, {"OKVERSION", uitest::N(6)}});
    e.family("Rosaceae", 1);
    e.genus(withGenera ? "Rosa" : "Pinus", withGenera ? "U  1" : "U  2");
    e.driver.onShown("HM620S02", [](ui::Screen* sc, int) {
        progtest::click(sc, "DELETE");
        if (!sc->closing()) progtest::click(sc, "cmdClose");
    });
    return answeredNo(e, [&] { hm620test::runScreen(e, "HM620S02"); });
}

Seen hm620NotesEditor(bool closeBox) {
    hm620test::Env e;
    e.family("Rosaceae", 1);
    e.genus("Rosa", "U  1");
    e.driver.onShown("HM100S09", [closeBox, &e](ui::Screen* sc, int) {
        QPointer<ui::Screen> p(sc);
        sc->findChild<ui::LinkEdit*>("INFO")->insertPlainText("more ");
        if (closeBox)
            sc->close();
        else
            progtest::click(sc, "cmdClose");
        if (p && !p->closing()) {  // still open after No: let it go unsaved
            e.dialogs->answer(rt::Answer::Yes);
            p->close();
        }
    });
    return answeredNo(e, [&] { hm620test::runScreen(e, "HM100S09"); });
}

// The paste board, opened from the notes editor, closed on text its table cannot hold: the refusal,
// then the question whether to close without saving.
Seen pasteBoardClose() {
    hm620test::Env e;
    e.family("Rosaceae", 1);
    e.genus("Rosa", "U  1");
    rt::createSystemTable(e.sysDir.path(), "surfbord");
    e.driver.onShown("HM100S09", [](ui::Screen* sc, int n) {
        if (n != 1) return;
        QPointer<ui::Screen> p(sc);
        progtest::click(sc, "cmdSurfBord");
        if (p && !p->closing()) p->close();
    });
    e.driver.onShown("SURFBORD", [](ui::Screen* sc, int) {
        QPointer<ui::Screen> p(sc);
        auto* box = sc->findChild<QPlainTextEdit*>("surfdata");
        box->insertPlainText(QString::fromUtf8("\u0141 "));
        progtest::click(sc, "cmdClose");
        if (p && !p->closing()) {  // back to edit after No: put right, it closes
            box->setPlainText("fixed");
            p->close();
        }
    });
    return answeredNo(e, [&] { hm620test::runScreen(e, "HM100S09"); });
}

Seen hm618Question(const char* button) {
    hm618test::Env e;
    e.type("SHRUB", "Shrubs");
    e.plant("Rosa", "SHRUB");
    e.driver.onShown("HM618S02", [button](ui::Screen* sc, int) {
        if (std::string(button) == "CHANGE") progtest::type(sc, "group", "BUSH");
        progtest::click(sc, button);
        if (!sc->closing()) sc->close();
    });
    auto* list = e.openList();
    Seen seen = answeredNo(e, [&] {
        progtest::selectRow(list, "BMindx", 1);
        progtest::click(list, "cmdEdit");
    });
    list->close();
    return seen;
}

Seen hm611Delete() {
    hm611test::Env e;
    e.culture("A", "Water");
    return answeredNo(e, [&] { e.work("A", [](hm611::HM611S02* sc) { progtest::click(sc, "cmdDelete"); }); });
}

Seen hm611Merge() {
    hm611test::Env e;
    e.culture("A", "Water");
    e.culture("B", "Feed");
    e.row("tasks", {{"culturecd", uitest::S("A")}, {"taskno", uitest::N(1)}});
    return answeredNo(e, [&] {
        e.program([&](hm611::HM611S01* list) {
            e.driver.onShown("HM611S03", [](ui::Screen* sc, int) {
                auto* targets = progtest::ctl<QListWidget>(sc, "cultsx");
                emit targets->itemClicked(targets->item(0));
                progtest::click(sc, "cmdMerge");
                if (!sc->closing()) sc->close();
            });
            progtest::selectRow(list, "BMindx", 2);  // Water: the rows sort Feed, Water
            progtest::click(list, "cmdMerge");
        });
    });
}

Seen hm641Delete() {
    hm641test::Env e;
    e.origin(1, "Nursery");
    e.plant(1, "Abies");
    e.specimen(1, "A1", 1);
    e.driver.onShown("HM641S02", [](ui::Screen* sc, int) {
        progtest::click(sc, "cmdDELETE");
        if (!sc->closing()) sc->close();
    });
    auto* list = e.openList();
    Seen seen = answeredNo(e, [&] { progtest::click(list, "cmdEDIT"); });
    list->close();
    return seen;
}

TEST(Questions, EveryDeleteMergeOrDiscardQuestionDefaultsToNo) {
    struct Case {
        const char* what;
        std::function<Seen()> reach;
        std::string question;  // its first line
        size_t at = 0;         // the question's place among the messages shown
    };
    const std::vector<Case> cases = {
        {"HM620S02 delete, genera using the family", [] { return hm620Delete(true); },
         "There are 1 Genera using this Family description"},
        {"HM620S02 delete, no genera", [] { return hm620Delete(false); },
         "Are you sure you wish to delete this record ?"},
        {"HM618S02 delete, plants using the type", [] { return hm618Question("DELETE"); },
         "There are 1 plants using this Plant type"},
        {"HM618S02 code change recoding plants", [] { return hm618Question("CHANGE"); },
         "There are 1 plants to be changed"},
        {"HM611S02 delete", hm611Delete, "Do you wish to delete this Profile"},
        {"HM611S03 merge", hm611Merge, "Do you wish to MERGE the following classifications"},
        {"HM641S02 delete, specimens using the origin", hm641Delete, "There are 1 Specimens using this Origin"},
        {"notes editor Close with changed notes", [] { return hm620NotesEditor(false); }, "Discard changes?"},
        {"notes editor close box with changed notes", [] { return hm620NotesEditor(true); },
         "Your changes have not been saved"},
        {"paste board closed on text its table cannot hold", pasteBoardClose, "The text has not been saved", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen seen = c.reach();
        ASSERT_GT(seen.messages.size(), c.at);
        const rt::MessageSpec& q = seen.messages[c.at];
        EXPECT_EQ(q.text.substr(0, q.text.find('\n')), c.question);
        EXPECT_EQ(q.buttons, rt::Buttons::YesNo);
        EXPECT_EQ(q.defaultButton, 2);  // No
        EXPECT_EQ(q.icon, rt::Icon::Question);
        EXPECT_EQ(q.title, "Warning");
        EXPECT_EQ(q.timeoutMs, 0);
        EXPECT_TRUE(seen.unchanged) << "answered No, something was written";
    }
}

}  // namespace
