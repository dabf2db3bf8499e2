// Captions in two languages and the language flag: the flag table of the list screens, the round
// trip back to the design captions, what the switch visits, long parent paths, MKcaptions, and
// both showflag variants.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "hm990.h"
#include "ui/captions.h"
#include "ui/picture.h"
#include "uitest_support.h"

namespace {

using namespace uitest;

// Adds one translation row. DAD is the dotted path of the parents, or empty for the title of the
// screen itself. No English text is given, so the way back to English has to come from the design
// captions.
void caption(const std::filesystem::path& sys, const char* screen, const char* dad, const char* control,
             const char* other, bool canvary = false) {
    appendRow(sys, "captions", {{"FORMCD", S(screen)}, {"DADNAME", S(dad)}, {"LABELNAME", S(control)},
                                {"OCAPTION", S(other)}, {"CANVARY", L(canvary)}, {"ALTLANGNO", N(1)}});
}

// Sends a left press and release straight to the widget, which works although the screen is never
// shown. sendEvent returns after the handlers have run, so results can be checked at once.
void click(QWidget* w) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// The colour of the flag picture shown (invalid when none).
QColor flagColour(ui::Screen* sc) {
    auto* flag = sc->findChild<ui::ImageBox*>("FLAG");
    return flag->picture().isNull() ? QColor() : flag->picture().toImage().pixelColor(0, 0);
}

// Plain red and plain blue, so that one pixel tells which flag picture is loaded.
const QColor kEnglish(200, 0, 0), kOther(0, 0, 200);

// Sets up a translation for most captions of HM990S01, with gaps that must leave the design
// caption alone, and flag pictures for the two languages. Tests change the session variables
// before they open a screen.
struct CaptionsTest : ::testing::Test {
    Env env;
    void SetUp() override {
        const auto& sys = env.sysDir.path();
        xb::DbfTable::create(env.dataDir.path() / "items.dbf", {{"name", 'C', 20}});
        // The titles expected below carry kVersion, 4, and not the 6 of this row.
        appendRow(sys, "proglog", {{"PROGNAME", S("HM990")}, {"OKVERSION", N(6)}});
        appendRow(sys, "flags", {{"FLAGNO", N(1)}, {"FLAGSTRPIC", xb::Value::blob(png(kEnglish))}});
        appendRow(sys, "flags", {{"FLAGNO", N(2)}, {"FLAGSTRPIC", xb::Value::blob(png(kOther))}});
        // A row that exists but has an empty picture, for the test of missing pictures.
        appendRow(sys, "flags", {{"FLAGNO", N(3)}, {"FLAGSTRPIC", xb::Value::blob("")}});
        caption(sys, "HM990S01", "", "HM990S01", "Testartikelen");
        caption(sys, "HM990S01", "HM990S01", "lblHead", "Artikelen van het testprogramma");
        caption(sys, "HM990S01", "HM990S01", "cmdOpen", "Openen");
        caption(sys, "HM990S01", "HM990S01", "cmdClose", "");  // not translated yet
        // Marked canvary: the switch must leave this caption alone, so "Status" never appears and
        // the design text stays.
        caption(sys, "HM990S01", "HM990S01", "lblStatus", "Status", true);
        caption(sys, "HM990S01", "optWhich", "optFirst", "Eerste");
        caption(sys, "HM990S01", "pgfMain", "pgDetails", "Bijzonderheden");
        // The parent path names both the tab widget and its page, while the caption of the page
        // itself two lines up hangs under the tab widget alone.
        caption(sys, "HM990S01", "pgfMain.pgDetails", "lblOnPage", "Op de pagina");
        caption(sys, "HM990S01", "cmgActions", "cmdOne", "Een");   // command group: never visited
        caption(sys, "HM990S01", "cntBox", "lblInBox", "Binnen");  // container: never visited
        // These two variables hold the FLAGNO of the English and of the other flag; zero means
        // there is none.
        env.s.vars.setNumber("eflag", 1);
        env.s.vars.setNumber("oflag", 2);
    }
    // The list screen after its load and init steps (not shown).
    hm990::HM990S01* open() {
        // Made without a parent, so the caller has to close and delete it.
        auto* sc = new hm990::HM990S01(env.s);
        EXPECT_TRUE(sc->prepare());
        return sc;
    }
    std::string text(ui::Screen* sc, const char* name) {
        QWidget* w = sc->findChild<QWidget*>(name);
        return ui::captionOf(w).toStdString();
    }
    // Title and captions by object name, for comparing whole screens. Unnamed widgets are left
    // out, as are those that belong to another window.
    std::map<std::string, std::string> allCaptions(ui::Screen* sc) {
        std::map<std::string, std::string> out{{"(title)", sc->windowTitle().toStdString()}};
        for (QWidget* w : sc->findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && ui::hasCaption(w) && w->window() == sc)
                out[w->objectName().toStdString()] = ui::captionOf(w).toStdString();
        return out;
    }
};

// The flag and the translation appear only when flags are switched on and both flag numbers are
// set. In the last three cases altlang() still reports true where PA_altlang is set, though the
// captions stay English.
TEST_F(CaptionsTest, FlagTableOfTheListScreen) {
    struct Case {
        const char* name;
        bool altlang, showflag;
        double eflag, oflag;
        bool flagShown;
        QColor colour;
        bool other;  // captions and title in the other language
    } cases[] = {
        {"other language", true, true, 1, 2, true, kOther, true},
        {"English", false, true, 1, 2, true, kEnglish, false},
        {"flags switched off", true, false, 1, 2, false, QColor(), false},
        {"no English flag", true, true, 0, 2, false, QColor(), false},
        {"no other flag", true, true, 1, 0, false, QColor(), false},
    };
    // All cases share one environment, so each sets all four variables and inherits nothing from
    // the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.s.vars.setLogical("PA_altlang", c.altlang);
        env.s.vars.setLogical("puShowflag", c.showflag);
        env.s.vars.setNumber("eflag", c.eflag);
        env.s.vars.setNumber("oflag", c.oflag);
        QPointer<hm990::HM990S01> sc = open();
        // The screen is never shown, so isVisible() would be false for every control; isVisibleTo
        // asks whether the flag would show along with it.
        EXPECT_EQ(sc->findChild<ui::ImageBox*>("FLAG")->isVisibleTo(sc), c.flagShown);
        EXPECT_EQ(flagColour(sc), c.colour);
        EXPECT_EQ(sc->altlang(), c.altlang);
        EXPECT_EQ(sc->windowTitle().toStdString(),
                  c.other ? "Testartikelen Versie 4" : "Test Items   Prog.Version:-  4");
        EXPECT_EQ(text(sc, "lblHead"), c.other ? "Artikelen van het testprogramma" : "Items of the test program");
        sc->close();
        // The QPointer becomes null if closing has already destroyed the screen, and deleting null
        // does nothing.
        delete sc.data();
    }
    // No picture file is left anywhere.
    EXPECT_FALSE(std::filesystem::exists(env.dataDir.path() / "JPGTEMP"));
}

TEST_F(CaptionsTest, RoundTripBackToTheDesignCaptions) {
    env.s.vars.setLogical("puShowflag", true);
    QPointer<hm990::HM990S01> sc = open();
    // Taken before the first switch, as the reference for both returns to English.
    const auto design = allCaptions(sc);
    auto* flag = sc->findChild<ui::ImageBox*>("FLAG");
    click(flag);  // to the other language
    EXPECT_TRUE(sc->altlang());
    EXPECT_EQ(flagColour(sc), kOther);
    EXPECT_EQ(sc->windowTitle().toStdString(), "Testartikelen Versie 4");
    // Names that keep their design text after the switch: cmdClose has a blank translation,
    // lblStatus is canvary, optSecond has no row, and cmdOne and lblInBox sit in groups that are
    // not visited.
    const std::map<std::string, std::string> switched{
        {"lblHead", "Artikelen van het testprogramma"}, {"cmdOpen", "Openen"}, {"cmdClose", "Close"},
        {"lblStatus", "Status at design"}, {"optFirst", "Eerste"}, {"optSecond", "Second"},
        {"pgDetails", "Bijzonderheden"}, {"lblOnPage", "Op de pagina"}, {"cmdOne", "One"}, {"lblInBox", "Inside a container"}};
    for (const auto& [name, want] : switched) EXPECT_EQ(text(sc, name.c_str()), want) << name;
    // The screen changes two captions at run time: the canvary one is never touched again.
    sc->findChild<QLabel*>("lblStatus")->setText("Busy");
    // Unlike the canvary label, this caption is written again by the switch: "Openen..." must give
    // way to the design text "Open", not survive.
    sc->findChild<QPushButton*>("cmdOpen")->setText("Openen...");
    click(flag);  // back to English
    EXPECT_FALSE(sc->altlang());
    EXPECT_EQ(flagColour(sc), kEnglish);
    auto back = allCaptions(sc);
    EXPECT_EQ(back["lblStatus"], "Busy");
    // Only lblStatus may differ from the design. Once that is checked it is put back, so that one
    // comparison covers all the rest.
    back["lblStatus"] = design.at("lblStatus");
    EXPECT_EQ(back, design);
    sc->close();
    delete sc.data();
    // A second instance of the screen switches there and back just as the first.
    QPointer<hm990::HM990S01> second = open();
    auto* secondFlag = second->findChild<ui::ImageBox*>("FLAG");
    click(secondFlag);
    EXPECT_EQ(text(second, "cmdOpen"), "Openen");
    EXPECT_EQ(second->windowTitle().toStdString(), "Testartikelen Versie 4");
    click(secondFlag);
    EXPECT_EQ(allCaptions(second), design);
    second->close();
    delete second.data();
}

// The full path here has 25 + 1 + 26 + 1 + 23 = 76 characters, well over the 40 that the match
// uses.
TEST_F(CaptionsTest, LongParentPathsAreMatchedByTheirLastFortyCharacters) {
    QDialog form;
    form.setObjectName("HM990S11");
    auto* frame = new QTabWidget(&form);
    frame->setObjectName("pgfAVeryLongPageFrameName");
    auto* page = new QWidget;
    page->setObjectName("pgAnotherQuiteLongPageName");
    // Qt puts the page inside an inner stack of the tab widget. The path expected below leaves
    // that stack out.
    frame->addTab(page, "Page");
    auto* group = new QGroupBox(page);
    group->setObjectName("optTheGroupWithLongName");
    new QVBoxLayout(group);
    auto* x = new QRadioButton("Choice", group);
    x->setObjectName("optX");
    group->layout()->addWidget(x);
    const std::string path = ui::parentPath(&form, x);
    ASSERT_EQ(path, "pgfAVeryLongPageFrameName.pgAnotherQuiteLongPageName.optTheGroupWithLongName");
    // Starts at character 36, which leaves "uiteLongPageName.optTheGroupWithLongName": the cut
    // falls in the middle of a name.
    caption(env.sysDir.path(), "HM990S11", path.substr(path.size() - 40).c_str(), "optX", "Keuze");
    K6COMMON::getcaptions(env.s, &form, 'o');
    EXPECT_EQ(x->text(), "Keuze");
    // The row holds no English caption, so "Choice" must come from what was kept when the switch
    // to 'o' replaced it.
    K6COMMON::getcaptions(env.s, &form, 'e');
    EXPECT_EQ(x->text(), "Choice");
    // captions is closed again when the switch opened it; wfcaptions stays, selected.
    EXPECT_FALSE(env.s.data.used("captions"));
    EXPECT_EQ(env.s.data.current().alias(), "WFCAPTIONS");
}

// Records a caption, translates and deletes the row, then records it once more and lets the switch
// use it.
TEST_F(CaptionsTest, MKcaptionsRecordsARowTheSwitchFinds) {
    QDialog form;
    form.setObjectName("HM990S12");
    auto* label = new QLabel("New label", &form);
    label->setObjectName("lblNew");
    env.s.data.use(env.sysDir.path(), "captions");
    K6COMMON::MKcaptions(env.s, "HM990S12", label);
    xb::WorkArea& cap = env.s.data.area("captions");
    // The label sits directly on the form, so the form's own name serves as the parent part of the
    // key.
    ASSERT_TRUE(cap.seek(S(ui::captionKey("HM990S12", "HM990S12", "lblNew"))));
    EXPECT_EQ(xb::rtrim(cap.str("ecaption")), "New label");
    // A new row starts with the English text in both columns, so an untranslated label still reads
    // sensibly after a switch.
    EXPECT_EQ(xb::rtrim(cap.str("ocaption")), "New label");
    cap.replace("ocaption", S("Nieuw label"));
    cap.deleteRecord();
    // Recorded again while deleted: recalled, the translation kept.
    label->setText("New label 2");
    // With deleted rows hidden, a plain search would miss the row. MKcaptions has to find it all
    // the same, and must hand the setting back unchanged.
    env.s.data.settings.deletedHidden = true;
    K6COMMON::MKcaptions(env.s, "HM990S12", label);
    EXPECT_TRUE(env.s.data.settings.deletedHidden);
    ASSERT_TRUE(cap.seek(S(ui::captionKey("HM990S12", "HM990S12", "lblNew"))));
    EXPECT_FALSE(cap.deleted());
    // The English text is the new one, while the translation entered above survives, as the switch
    // then shows.
    EXPECT_EQ(xb::rtrim(cap.str("ecaption")), "New label 2");
    K6COMMON::getcaptions(env.s, &form, 'o');
    EXPECT_EQ(label->text(), "Nieuw label");
}

// The two variants differ in what they do with the flags table: the first closes it in any case,
// the second only when it opened the table itself.
TEST_F(CaptionsTest, ShowflagVariantsAndMissingPictures) {
    hm990::HM990S01* sc = new hm990::HM990S01(env.s);
    ASSERT_TRUE(sc->prepare());
    K6COMMON::showflag(env.s, sc, 2);
    EXPECT_EQ(flagColour(sc), kOther);
    K6COMMON::showflag(env.s, sc, 3);  // empty picture: the flag stays
    K6COMMON::showflag(env.s, sc, 9);  // no such flag: the flag stays
    EXPECT_EQ(flagColour(sc), kOther);
    // Opened beforehand, to show that the first variant closes a table it did not open.
    env.s.data.use(env.sysDir.path(), "flags");
    K6COMMON::showflag(env.s, sc, 1);
    EXPECT_FALSE(env.s.data.used("flags"));  // closed even when it was open
    EXPECT_EQ(flagColour(sc), kEnglish);
    env.s.data.use(env.sysDir.path(), "flags");
    HM004P01::showflag(env.s, sc, 2);
    EXPECT_TRUE(env.s.data.used("flags"));   // left open: this call did not open it
    EXPECT_EQ(flagColour(sc), kOther);
    // Closed so that the next call has to open the table, and therefore also has to close it.
    env.s.data.close("flags");
    HM004P01::showflag(env.s, sc, 1);
    EXPECT_FALSE(env.s.data.used("flags"));
    EXPECT_EQ(flagColour(sc), kEnglish);
    sc->close();
    delete sc;
}

}  // namespace

namespace {

TEST(CaptionsMissing, AMissingCaptionsTableGoesToTheHandlerAndTheScreenGoesOn) {
    // The captions table is not among those set up here, so the first switch fails to open it.
    uitest::Env env{{"flags", "formposn"}};
    std::vector<rt::ErrorInfo> errors;
    // Records each error and tells the session to go on, so the click returns normally and the
    // test can look at the screen afterwards.
    env.s.installHandler("recorder", [&](rt::Session&, const rt::ErrorInfo& e) {
        errors.push_back(e);
        return rt::ErrorOutcome::GoOn;
    });
    QPointer<ui::Screen> sc = new hm990::ChainScreen(env.s, "HM990S03", nullptr);
    ASSERT_TRUE(sc->prepare());
    auto* flag = sc->findChild<ui::ImageBox*>("FLAG");
    click(flag);
    // Exactly one error: the missing table must not be reported again for each control.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, xb::err::FileNotFound);
    EXPECT_EQ(errors[0].statement, "HM990S03.FLAG.Click");
    // A failed switch leaves the design caption in place.
    EXPECT_EQ(sc->findChild<QPushButton*>("cmdOpen")->text(), "Open");
    sc->close();
    delete sc.data();
}

}  // namespace
