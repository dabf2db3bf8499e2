// The shared system screens: HM000S03 (system warning) and HM000S00 (system shutdown), driven by
// their buttons.
#include <QLabel>
#include <QRadioButton>
#include <QTextEdit>

#include "common/HM000S00.h"
#include "ui/HM000S03.h"
#include "common/tables.h"
#include "fixture.h"

namespace {

class ScreensTest : public RuntimeTest {
protected:
    // Sets up what HM000S03 reads when it is built: callcode names the message to show, and
    // puShowflag makes the flag visible. eflag and oflag are the flag numbers for English and the
    // other language; they differ so that flag() can tell which language is shown.
    void SetUp() override {
        RuntimeTest::SetUp();
        setText("HM999S0301", "Plumo Tavra will close the year", "Plumo Tavra cerrará el año");
        s.vars.setText("callcode", "HM999S0301");
        s.vars.setNumber("eflag", 1);
        s.vars.setNumber("oflag", 2);
        s.vars.setLogical("puShowflag", true);
    }
    void setText(const std::string& code, const std::string& english, const std::string& other) {
        rt::UseTable m(s, "messages");
        m->append({{"CALLCODE", xb::Value::str(code)}, {"MESAGE", xb::Value::str(english)},
                   {"OMESAGE", xb::Value::str(other)}, {"ALTLANGNO", xb::Value::number(1)}});
    }
    static std::string text(HM000S03& w) { return w.findChild<QTextEdit*>("mesage")->toPlainText().toStdString(); }
    static QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }
    static QRadioButton* option(QWidget& w, const char* name) { return w.findChild<QRadioButton*>(name); }
    // The number comes from the label's property; if the property were missing, toInt would give
    // 0, which is neither language here.
    static int flag(QWidget& w) { return w.findChild<QLabel*>("FLAG")->property("flagno").toInt(); }
    // Reads the table's file and not the screen, so it shows what was really saved. The first of
    // each pair is the English text, the second the other-language one.
    std::map<std::string, std::pair<std::string, std::string>> stored() {
        QJsonArray rows = readTable(sys / "messages.dbf");
        std::map<std::string, std::pair<std::string, std::string>> m;
        for (int i = 0; i < rows.size(); ++i)
            m[field(rows, i, "CALLCODE")] = {field(rows, i, "MESAGE"), field(rows, i, "OMESAGE")};
        return m;
    }
};

TEST_F(ScreensTest, YesNoAndTheCloseBox) {
    {
        HM000S03 w(s);
        w.show();
        button(w, "continu")->click();
        EXPECT_TRUE(s.vars.logical("goon"));
        EXPECT_FALSE(w.isVisible());
    }
    {
        HM000S03 w(s);
        w.show();
        button(w, "abort")->click();
        EXPECT_FALSE(s.vars.logical("goon"));
    }
    {
        // goon is set to true beforehand because the abort above left it false. Only then can the
        // check show that the close box leaves the answer as it was and does not count as a No.
        s.vars.setLogical("goon", true);
        HM000S03 w(s);
        w.show();
        w.close();
        EXPECT_TRUE(s.vars.logical("goon"));
    }
    // Users see the stored English text, read-only, without the maker's button.
    HM000S03 w(s);
    EXPECT_EQ(text(w), "Plumo Tavra will close the year");
    EXPECT_TRUE(w.findChild<QTextEdit*>("mesage")->isReadOnly());
    // The screen has not been shown, so isVisible would be false for any of its controls.
    // isVisibleTo asks whether the button would appear together with the window.
    EXPECT_FALSE(button(w, "masterEdit")->isVisibleTo(&w));
    EXPECT_EQ(option(w, "Option2")->text().toStdString(), "Español");
    EXPECT_EQ(flag(w), 1);
    // The screen has read its text and language while being built and must leave no table open
    // behind it.
    EXPECT_TRUE(s.data.aliases().empty());
    EXPECT_EQ(w.windowTitle().toStdString(), "System Warning  -  HM000S03");
}

TEST_F(ScreensTest, OtherLanguageWithAndWithoutTheFlag) {
    s.vars.setLogical("PA_altlang", true);
    s.vars.setText("tavracode", "T");
    {
        HM000S03 w(s);
        // The stored text names the standard edition; edition T changes the name in the
        // translation too.
        EXPECT_EQ(text(w), "Tuskel Tavra cerrará el año");
        EXPECT_TRUE(option(w, "Option2")->isChecked());
        EXPECT_EQ(flag(w), 2);
        // The English button swaps text and flag in one step; the text carries the edition's name.
        option(w, "Option1")->click();
        EXPECT_EQ(text(w), "Tuskel Tavra will close the year");
        EXPECT_TRUE(option(w, "Option1")->isChecked());
        EXPECT_EQ(flag(w), 1);
        // A click on the flag switches to the other language, so from English it goes back to the
        // translation.
        w.flagClick();
        EXPECT_EQ(text(w), "Tuskel Tavra cerrará el año");
    }
    // Flag hidden: the English text as stored while the buttons show the other language; a save
    // in the maker's mode stores the box as the other-language text.
    s.vars.setLogical("puShowflag", false);
    s.vars.setLogical("plumoguy", true);
    HM000S03 w(s);
    EXPECT_EQ(text(w), "Plumo Tavra will close the year");
    EXPECT_TRUE(option(w, "Option2")->isChecked());
    EXPECT_FALSE(w.findChild<QLabel*>("FLAG")->isVisibleTo(&w));
    // In the maker's mode the title also carries the call code, which tells the maker which record
    // is being edited.
    EXPECT_EQ(w.windowTitle().toStdString(), "System Warning  -  HM000S03    HM999S0301");
    w.findChild<QTextEdit*>("mesage")->setPlainText("Nuevo texto");
    w.show();
    button(w, "masterEdit")->click();
    EXPECT_FALSE(s.vars.logical("goon"));
    // The language button decides which side is written. Option2 is checked, so the new words go
    // to the second field and the English text keeps its stored wording, although English was in
    // the box before.
    EXPECT_EQ(stored()["HM999S0301"], std::make_pair(std::string("Plumo Tavra will close the year"),
                                                     std::string("Nuevo texto")));
}

TEST_F(ScreensTest, MakersSaveFillsTheEmptySideWithItsPendingText) {
    s.vars.setLogical("plumoguy", true);
    setText("HM999S0302", "", "");
    s.vars.setText("callcode", "HM999S0302");
    {
        HM000S03 w(s);
        // English is the language shown at the start, so this text is saved on the English side.
        // The empty other side is then filled with a notice in its own language.
        w.findChild<QTextEdit*>("mesage")->setPlainText("English words");
        button(w, "masterEdit")->click();
    }
    EXPECT_EQ(stored()["HM999S0302"], std::make_pair(std::string("English words"), std::string("Traducción pendiente")));

    setText("HM999S0303", "", "");
    s.vars.setText("callcode", "HM999S0303");
    {
        HM000S03 w(s);
        // The language is switched before the text is typed, because the switch loads the box anew
        // and the save goes to the language then selected.
        option(w, "Option2")->click();
        w.findChild<QTextEdit*>("mesage")->setPlainText("Palabras");
        button(w, "masterEdit")->click();
    }
    EXPECT_EQ(stored()["HM999S0303"], std::make_pair(std::string("Translation pending"), std::string("Palabras")));

    // A missing call code is created on the spot with the maker's notice.
    s.vars.setText("callcode", "HM999S0304");
    HM000S03 w(s);
    EXPECT_EQ(text(w),
              "Message to PLUMO GUY\nThis record did not exist but has been created.\nEdit as required and save");
    EXPECT_TRUE(button(w, "masterEdit")->isVisibleTo(&w));
    // The record is already in the table although no save was made: building the screen is enough
    // to create it.
    EXPECT_EQ(stored().count("HM999S0304"), 1u);
}

TEST_F(ScreensTest, MakersSaveOfTextTheTableCannotHoldIsRefusedAndTheScreenStays) {
    s.vars.setLogical("plumoguy", true);
    const auto before = stored();
    HM000S03 w(s);
    w.show();
    // Four characters, of which two do not exist in code page 1252. The "ó" does, and "d" is
    // plain, so the message must name only the first and the last.
    w.findChild<QTextEdit*>("mesage")->setPlainText(QString::fromUtf8("\u0141\u00f3d\u017a"));
    button(w, "masterEdit")->click();
    ASSERT_EQ(dialogs->texts().size(), 1u);
    EXPECT_EQ(dialogs->texts()[0], "The characters \u0141, \u017a cannot be stored in this database (code page 1252)");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(text(w), "\u0141\u00f3d\u017a");
    // The refusal comes before anything is written. The text stays in the box, so the maker can
    // correct it and save again.
    EXPECT_EQ(stored(), before);
}

TEST_F(ScreensTest, TheWarningTakesTheUsersFontChoice) {
    s.vars.setLogical("pucanusefiles", true);
    s.vars.setNumber("pufontsize", 14);
    s.vars.setText("puuserfont", "DejaVu Serif");
    HM000S03 w(s);
    for (const char* name : {"mesage", "continu", "abort"}) {
        SCOPED_TRACE(name);
        QWidget* c = w.findChild<QWidget*>(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->font().pointSize(), 14);
        // family() gives the name that was asked for, so this check does not need the font to be
        // installed.
        EXPECT_EQ(c->font().family(), "DejaVu Serif");
    }
}

TEST_F(ScreensTest, MissingLanguageTurnsEditingOff) {
    {
        rt::UseTable l(s, "language");
        // The record pointer is set first because deleteRecord acts on the current record. The
        // screen built below then finds no language record.
        l->goTop();
        l->deleteRecord();
    }
    s.vars.setLogical("plumoguy", true);
    HM000S03 w(s);
    ASSERT_EQ(dialogs->texts().size(), 1u);
    EXPECT_EQ(dialogs->texts()[0], "Record not found in Language");
    EXPECT_EQ(option(w, "Option2")->text().toStdString(), "ERROR");
    // plumoguy is on, which would normally show this button; the failed lookup overrides it, so no
    // text can be saved for an unknown language.
    EXPECT_FALSE(button(w, "masterEdit")->isVisibleTo(&w));
    EXPECT_TRUE(w.findChild<QTextEdit*>("mesage")->isReadOnly());
}

TEST_F(ScreensTest, WarningRegistersWhenActivatedAndStoresItsLayout) {
    QWidget main;
    main.setObjectName("MAINFORM");
    // The registry is reduced to the main form, so a newly registered screen must be the second
    // entry.
    s.pfrms = {{"MAINFORM", false, &main}};
    {
        HM000S03 w(s);
        w.show();
        w.activateWindow();
        // The screen joins the registry when it is activated, not when it is built, and activation
        // arrives as an event. Without processEvents the size check could come too early.
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        ASSERT_EQ(s.pfrms.size(), 2u);
        EXPECT_EQ(s.pfrms[1].name, "HM000S03");
        // Leaving the screen stores its layout. The block ends before formposn is read, so the
        // window is already gone by then.
        button(w, "abort")->click();
    }
    QJsonArray rows = readTable(sys / "formposn.dbf");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(field(rows, 0, "FORMNAME"), "HM000S03");
}

TEST_F(ScreensTest, ShutdownScreenShowsMesageWithLinksAndWorksWithEveryTableClosed) {
    s.vars.setText("mesage", "Line one\nSee https://plantsuite.example.org/a?b=1&c=2");
    // The screen takes its text from the public variable mesage, so it can still appear when no
    // table can be used.
    s.data.closeAll();
    HM000S00 w(s);
    auto* box = w.findChild<QTextBrowser*>("mesage");
    EXPECT_EQ(box->toPlainText().toStdString(), "Line one\nSee https://plantsuite.example.org/a?b=1&c=2");
    // In HTML the "&" of the address is written "&amp;", while the plain text above shows it
    // unchanged. Without that step the link could lead to a different address.
    EXPECT_NE(box->toHtml().indexOf("href=\"https://plantsuite.example.org/a?b=1&amp;c=2\""), -1);
    // The signals are sent directly, in place of mouse clicks. Both addresses take the same path,
    // but only the web address reaches the desktop; the javascript one is refused.
    emit box->anchorClicked(QUrl("https://plantsuite.example.org/a?b=1&c=2"));
    emit box->anchorClicked(QUrl("javascript:alert(1)"));
    EXPECT_EQ(dialogs->addresses(), (std::vector<std::string>{"https://plantsuite.example.org/a?b=1&c=2"}));
    w.show();
    button(w, "cmdExit")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle().toStdString(), "System shutdown screen  -  HM000S00");
}

}  // namespace
