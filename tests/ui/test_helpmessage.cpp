// The help message screen HM000S01: the opening matrix (text found or not, maker's mode, other
// language, no texts, no language row), the two saves and their rules, the two builds and the
// printed topic.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTextBrowser>

#include "common/systables.h"
#include "common/text.h"
#include "support/files.h"
#include "ui/HM000S01.h"
#include "ui/report.h"
#include "uitest_support.h"
#include "xbase/workarea.h"

using uitest::N;
using uitest::S;

namespace {

// Each test builds a Help environment, seeds the language and messages tables, sets session
// variables and hands open() a callback that inspects the screen's widgets and clicks its buttons
// while it runs modally. What happened is then read back from the messages table, the collected
// dialog texts, or the print cursor and its PDF. Seeding has to come before open(), because the
// screen is both built and run inside it, and it has closed by the time open() returns. Tests that
// loop over cases make a new Help for each, so rows and dialog texts do not carry over.
struct Help : uitest::Env {
    uitest::Driver driver;
    Help() : uitest::Env({"formposn", "mycolors", "captions", "language", "flags", "errfile", "messages"}) {}
    // Number 1 is also the default of text(), so the two rows belong together. PENDINGMSG is what
    // MakerSaveRules expects to find in an empty translation after an English save.
    void language() {
        uitest::appendRow(sysDir.path(), "language",
                          {{"ALTLANGNO", N(1)}, {"OLANGNAME", S("Español")}, {"PENDINGMSG", S("Pendiente")}});
    }
    void text(const std::string& code, const std::string& en, const std::string& other, double lang = 1) {
        uitest::appendRow(sysDir.path(), "messages",
                          {{"CALLCODE", S(code)}, {"MESAGE", S(en)}, {"OMESAGE", S(other)}, {"ALTLANGNO", N(lang)}});
    }
    // The messages rows: "code|mesage|omesage" (memos with CR shown as \r).
    std::vector<std::string> rows() {
        // The table is opened afresh from its folder, not through the session, so the rows are
        // those that reached the files.
        auto t = xb::DbfTable::open(sysDir.path(), "messages");
        std::vector<std::string> out;
        // Record numbers start at 1, hence the inclusive upper bound.
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            // Only the code is trimmed, as a character field is padded to its width. The two memos
            // are compared as they are, so a stray blank or a changed line break in a saved text
            // fails the test.
            std::string line = xb::rtrim(t->get(r, t->requireField("CALLCODE")).asText()) + "|" +
                               t->get(r, t->requireField("MESAGE")).asText() + "|" +
                               t->get(r, t->requireField("OMESAGE")).asText();
            out.push_back(line);
        }
        return out;
    }
    // Returns once the modal screen has closed. ACT runs while the screen is up, so references it
    // captures to the caller's locals are still valid.
    void open(const std::string& code, const std::function<void(ui::HM000S01*)>& act,
              ui::HelpBuild build = ui::HelpBuild::Editing) {
        s.vars.setText("callcode", code);
        // The handler is copied into the driver, so the flag is shared: every copy must see that
        // ACT has already run.
        auto ran = std::make_shared<bool>(false);
        driver.onShown("HM000S01", [act, ran](ui::Screen* sc, int) {
            // The flag is raised before ACT is called, so a further showing, even one during ACT,
            // does not type and click again.
            if (*ran) return;
            *ran = true;
            act(static_cast<ui::HM000S01*>(sc));
            // A successful save closes the screen by itself; for callbacks that only look, or
            // whose save is refused, it is closed here, as runModal() would otherwise keep
            // waiting.
            if (!sc->closing()) sc->close();
        });
        (new ui::HM000S01(s, build))->runModal();
    }
};

// Plain text separates lines with \n, so texts stored with \r\n must be converted before they are
// compared with this.
QString shown(ui::HM000S01* sc) { return sc->findChild<QTextBrowser*>("Mesage")->toPlainText(); }
// Asks about visibility relative to the screen, so the answer reflects what the screen hid or
// showed and not whether its window is on display.
bool visible(ui::HM000S01* sc, const char* name) { return sc->findChild<QWidget*>(name)->isVisibleTo(sc); }

TEST(HelpMessage, OpeningMatrix) {
    struct Case {
        const char* what;
        // TEXTS and LANGUAGEROW say which rows are seeded; FOUND says whether the screen is opened
        // with the seeded code or with one that has no row.
        bool texts, languageRow, found, plumoguy, altlang;
        std::string shown;
        // CREATED means that merely opening the screen adds a row for the missing code.
        bool created, editable;
        std::vector<std::string> messages;
    };
    // The notice is only shown, not stored: the row created along with it has both texts empty.
    const std::string notice = "Message to PLUMO GUY\nThis record did not exist but has been created.\nEdit as required and save";
    const std::vector<Case> cases = {
        {"found, English", true, true, true, false, false, "Water well", false, false, {}},
        {"found, other language", true, true, true, false, true, "Riegue bien", false, false, {}},
        {"found, maker", true, true, true, true, false, "Water well", false, true, {}},
        {"missing, user", true, true, false, false, false, "", false, false, {}},
        {"missing, maker in English", true, true, false, true, false, notice, true, true, {}},
        {"missing, maker in the other language", true, true, false, true, true, "", true, true, {}},
        {"no language row: shown, not editable", true, false, true, true, false, "Water well", false, false,
         {"Record not found in Language"}},
        {"no texts at all: nothing created", false, true, false, true, false, "", false, false, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Help h;
        if (k.languageRow) h.language();
        if (k.texts) h.text("HM611S0101", "Water well", "Riegue bien");
        h.s.vars.setLogical("plumoguy", k.plumoguy);
        h.s.vars.setLogical("PA_altlang", k.altlang);
        // The seeded row is HM611S0101, so HM611S0199 is missing whether or not there are other
        // texts.
        const std::string code = k.found ? "HM611S0101" : "HM611S0199";
        h.open(code, [&](ui::HM000S01* sc) {
            EXPECT_EQ(shown(sc).toStdString(), k.shown);
            // For a reader the left side is false whatever editingAllowed() returns, so this line
            // tests it only in the maker cases.
            EXPECT_EQ(sc->editingAllowed() && k.plumoguy, k.editable);
            EXPECT_EQ(!sc->findChild<QTextBrowser*>("Mesage")->isReadOnly(), k.editable);
            EXPECT_EQ(visible(sc, "masterEdit"), k.editable);
            EXPECT_EQ(sc->windowTitle().toStdString(),
                      "Help Message  -  HM000S01" + (k.editable ? "    " + code : std::string()));
            // The translation box and its save button stay hidden because puShowBoth is not set in
            // this test.
            EXPECT_FALSE(visible(sc, "oMesage"));
            EXPECT_FALSE(visible(sc, "cmdChange2"));
        });
        // The whole list is compared, so an unexpected dialog fails a case as surely as a missing
        // one.
        EXPECT_EQ(h.dialogs->texts(), k.messages);
        const auto rows = h.rows();
        // One seeded row plus one created: 2 for a maker with a missing code, 1 for a reader with
        // the same code, 0 when there are no texts at all.
        EXPECT_EQ(rows.size(), (k.texts ? 1u : 0u) + (k.created ? 1u : 0u));
        if (k.created) {
            EXPECT_EQ(rows.back(), "HM611S0199||");
        }
    }
}

TEST(HelpMessage, MakerSaveRules) {
    struct Case {
        const char* what;
        std::string mesage, omesage;
        bool flagOther;  // the flag shows the other language when saving
        std::string after;
    };
    // The typed text goes to the language the flag names, and the opposite one is filled only when
    // empty: English over "" leaves Pendiente from the language row, the other language over an
    // empty English leaves Translation pending, while Viejo is kept.
    const std::vector<Case> cases = {
        {"English over an empty translation", "Old", "", false, "HM611S0101|New text|Pendiente"},
        {"other language over an empty English", "", "Viejo", true, "HM611S0101|Translation pending|New text"},
        {"a non-empty opposite text stays", "Old", "Viejo", false, "HM611S0101|New text|Viejo"},
        {"line breaks keep their kind", "One\r\nTwo", "x", false, "HM611S0101|New text|x"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Help h;
        h.language();
        h.text("HM611S0101", k.mesage, k.omesage);
        h.s.vars.setLogical("plumoguy", true);
        h.open("HM611S0101", [&](ui::HM000S01* sc) {
            // Changed after the screen has loaded its text, so the flag at the moment of saving
            // decides which memo is written.
            sc->setProperty("altlang", k.flagOther);
            sc->findChild<QTextBrowser*>("Mesage")->setPlainText("New text");
            h.s.vars.setText("callcode", "HM999S9999");  // saves by the code it was opened with
            sc->findChild<QAbstractButton*>("masterEdit")->click();
            EXPECT_TRUE(sc->closing());
        });
        // A single row also shows that nothing was added under the code put into callcode
        // meanwhile.
        EXPECT_EQ(h.rows(), (std::vector<std::string>{k.after}));
        EXPECT_EQ(h.dialogs->texts(), (std::vector<std::string>{"Message Text has been saved"}));
        // The fallback is true, so this passes only if goon exists and holds false.
        EXPECT_FALSE(h.s.vars.logicalOr("goon", true));
    }
    // The box yields \n, but the memo was stored with \r\n: the save must write that kind for the
    // old break and for the newly typed one alike.
    Help h;
    h.language();
    h.text("HM611S0101", "One\r\nTwo", "x");
    h.s.vars.setLogical("plumoguy", true);
    h.open("HM611S0101", [&](ui::HM000S01* sc) {
        sc->findChild<QTextBrowser*>("Mesage")->setPlainText("One\nTwo\nThree");
        sc->findChild<QAbstractButton*>("masterEdit")->click();
    });
    EXPECT_EQ(h.rows(), (std::vector<std::string>{"HM611S0101|One\r\nTwo\r\nThree|x"}));
}

TEST(HelpMessage, TranslatorSaveSideBySide) {
    Help h;
    h.language();
    h.text("HM611S0101", "Water well", "");
    // plumoguy is not set: showing both languages is enough to save a translation.
    h.s.vars.setLogical("puShowBoth", true);
    h.open("HM611S0101", [&](ui::HM000S01* sc) {
        EXPECT_TRUE(visible(sc, "oMesage"));
        EXPECT_TRUE(visible(sc, "cmdChange2"));
        EXPECT_EQ(shown(sc), "Water well");
        auto* other = sc->findChild<QPlainTextEdit*>("oMesage");
        // Clicked while the translation is still empty, which must bring the first dialog and
        // leave the screen open for another try.
        sc->findChild<QAbstractButton*>("cmdChange2")->click();
        EXPECT_FALSE(sc->closing());
        // The surrounding blanks must be gone from the stored translation.
        other->setPlainText("  Riegue bien ");
        h.s.vars.setText("callcode", "HM999S9999");
        sc->findChild<QAbstractButton*>("cmdChange2")->click();
        EXPECT_TRUE(sc->closing());
    });
    EXPECT_EQ(h.dialogs->texts(), (std::vector<std::string>{"Enter your translation text and try again", "Message Text has been saved"}));
    EXPECT_EQ(h.rows(), (std::vector<std::string>{"HM611S0101|Water well|Riegue bien"}));
}

TEST(HelpMessage, TextTheCodePageLacksIsRefusedByBothSaves) {
    // Two kinds of character outside code page 1252: one of two UTF-8 bytes, and one of four that
    // QString holds as a surrogate pair.
    for (const char* bad : {"\xC5\x81opata", "Water \xF0\x9F\x8C\xB1"}) {
        SCOPED_TRACE(bad);
        Help h;
        h.language();
        h.text("HM611S0101", "Water well", "Riegue");
        h.s.vars.setLogical("plumoguy", true);
        h.s.vars.setLogical("puShowBoth", true);
        h.open("HM611S0101", [&](ui::HM000S01* sc) {
            sc->findChild<QTextBrowser*>("Mesage")->setPlainText(QString::fromUtf8(bad));
            sc->findChild<QAbstractButton*>("masterEdit")->click();
            // A refused save keeps the screen open, which lets the second save be tried in the
            // same run.
            EXPECT_FALSE(sc->closing());
            sc->findChild<QPlainTextEdit*>("oMesage")->setPlainText(QString::fromUtf8(bad));
            sc->findChild<QAbstractButton*>("cmdChange2")->click();
            EXPECT_FALSE(sc->closing());
        });
        const auto texts = h.dialogs->texts();
        ASSERT_EQ(texts.size(), 2u);
        for (const auto& t : texts) EXPECT_NE(t.find("cannot be stored in this database (code page 1252)"), std::string::npos) << t;
        EXPECT_EQ(h.rows(), (std::vector<std::string>{"HM611S0101|Water well|Riegue"}));
    }
}

TEST(HelpMessage, PlainBuildLeavesTheHostAsItWas) {
    Help h;
    h.language();
    h.text("HM611S0101", "Water well", "Riegue bien");
    h.s.vars.setLogical("plumoguy", true);
    h.s.vars.setLogical("puShowBoth", true);
    // The plain build uses the session variable mesage while it is open, so the host's own value
    // is set first to see it come back.
    h.s.vars.setText("mesage", "The shutdown text");
    h.open("HM611S0101", [&](ui::HM000S01* sc) {
        // Maker's mode is switched off only while the screen is up; the checks after open() expect
        // it on again.
        EXPECT_FALSE(h.s.vars.logical("plumoguy"));
        EXPECT_FALSE(visible(sc, "masterEdit"));
        EXPECT_EQ(sc->findChild<QAbstractButton*>("masterEdit")->text(), "Change");
        EXPECT_EQ(h.s.vars.text("mesage"), "Riegue bien");
        sc->findChild<QPlainTextEdit*>("oMesage")->setPlainText("Typed");
        // The variable follows the translation box as it is typed in, without a save.
        EXPECT_EQ(h.s.vars.text("mesage"), "Typed");
    }, ui::HelpBuild::Plain);
    EXPECT_TRUE(h.s.vars.logical("plumoguy"));
    EXPECT_EQ(h.s.vars.text("mesage"), "The shutdown text");
    // The build is chosen by the program name in progname.
    h.s.vars.setText("progname", "HM618/2");
    EXPECT_EQ(ui::helpBuildOf(h.s), ui::HelpBuild::Plain);
    h.s.vars.setText("progname", "HM611/8");
    EXPECT_EQ(ui::helpBuildOf(h.s), ui::HelpBuild::Editing);
}

}  // namespace

namespace {

// The stored text's white space, on screen and in print, for the reader and for the maker; its web
// addresses are links that leave the text as it is.
TEST(HelpMessage, WhiteSpaceIsKeptOnScreenAndInPrint) {
    // Holds runs of blanks, a tab, an indented line, an empty line and an address with a character
    // that must be escaped in a link.
    const std::string stored = "Code    Meaning\r\nA\tAnnual\r\n    indented line\r\n\r\nsee http://example.org/a|b  twice";
    for (const bool plumoguy : {false, true}) {
        SCOPED_TRACE(plumoguy ? "maker" : "reader");
        Help h;
        h.language();
        h.text("HM611S0101", stored, "");
        h.s.vars.setLogical("PA_altlang", false);
        h.s.vars.setLogical("plumoguy", plumoguy);
        h.s.vars.setLogical("puPrintPdf", true);
        h.open("HM611S0101", [&](ui::HM000S01* sc) {
            EXPECT_EQ(shown(sc).toStdString(), rt::replaceAll(stored, "\r\n", "\n"));
            if (!plumoguy) {
                const QString html = sc->findChild<QTextBrowser*>("Mesage")->toHtml();
                // Only the link target is escaped, | becoming %7C; the comparison above shows that
                // the visible text keeps the |.
                EXPECT_TRUE(html.contains("href=\"http://example.org/a%7Cb\"")) << html.toStdString();
            }
            sc->findChild<QAbstractButton*>("cmdPRINT")->click();
        });
        // The print cursor remains open after the screen has closed, so it can be read here.
        xb::WorkArea& p = h.s.data.area("printtop");
        p.goTop();
        EXPECT_EQ(p.str("helpdets"), stored);
    }
}

TEST(HelpMessage, PrintsTheShownTextUnderTheScreenCode) {
    Help h;
    h.language();
    h.text("HM611S0101", "Water well\r\nevery morning", "Riegue bien");
    h.s.vars.setLogical("PA_altlang", false);
    h.s.vars.setLogical("puPrintPdf", true);
    h.open("HM611S0101", [&](ui::HM000S01* sc) { sc->findChild<QAbstractButton*>("cmdPRINT")->click(); });
    xb::WorkArea& p = h.s.data.area("printtop");
    p.goTop();
    // The topic names the screen, not the message: HM611S0101 is printed as HM611S01.
    EXPECT_EQ(p.str("helptopic"), "Help Content for screen:-HM611S01");
    EXPECT_EQ(p.str("helpdets"), "Water well\r\nevery morning");
    const auto pdf = ui::reportPdfFile(h.s, "HM000R01");
    const std::string text = testsupport::capture("pdftotext -layout " + pdf.string() + " - 2>&1");
    EXPECT_NE(text.find("Help Content for screen:-HM611S01"), std::string::npos) << text;
    EXPECT_NE(text.find("every morning"), std::string::npos) << text;
}

// Help texts of a messages table in code page 1250 print (the print cursor takes its code page); a
// text typed in that the table cannot hold is refused by Print with the one message, nothing printed.
TEST(HelpMessage, PrintsTextsOfTheMessagesCodePageAndRefusesOthers) {
    struct Case {
        const char* typed;  // typed over the shown text (maker's mode), or null
        bool printed;
    };
    const Case cases[] = {{nullptr, true}, {"Water \xF0\x9F\x8C\xB1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "as stored");
        Help h;
        // Help has already made a messages table, so its table, memo and index files go before one
        // in code page 1250 is created, and only then are rows added.
        for (const char* ext : {".dbf", ".fpt", ".cdx"}) std::filesystem::remove(h.sysDir.path() / (std::string("messages") + ext));
        rt::createSystemTable(h.sysDir.path(), "messages", 1250);
        h.language();
        h.text("HM611S0101", "Podlewaj \xC5\x82\xC4\x85k\xC4\x99 rano", "");
        h.s.vars.setLogical("puPrintPdf", true);
        // Typing over the text needs maker's mode; the stored text is printed as a reader.
        h.s.vars.setLogical("plumoguy", c.typed != nullptr);
        h.open("HM611S0101", [&](ui::HM000S01* sc) {
            if (c.typed) sc->findChild<QTextBrowser*>("Mesage")->setPlainText(QString::fromUtf8(c.typed));
            sc->findChild<QAbstractButton*>("cmdPRINT")->click();
            EXPECT_FALSE(sc->closing());
        });
        const auto pdf = ui::reportPdfFile(h.s, "HM000R01");
        EXPECT_EQ(std::filesystem::exists(pdf), c.printed);
        EXPECT_EQ(h.s.data.used("printtop"), c.printed);
        if (c.printed) {
            EXPECT_EQ(h.s.data.area("printtop").table().codePage().number(), 1250);
            const std::string text = testsupport::capture("pdftotext -layout " + pdf.string() + " - 2>&1");
            EXPECT_NE(text.find("Podlewaj \xC5\x82\xC4\x85k\xC4\x99 rano"), std::string::npos) << text;
        } else {
            EXPECT_EQ(h.dialogs->texts(),
                      std::vector<std::string>{"The character \xF0\x9F\x8C\xB1 cannot be stored in this database (code page 1250)"});
        }
        // Neither a print nor a refusal may leave a row in the error table.
        EXPECT_EQ(xb::DbfTable::open(h.sysDir.path(), "errfile")->recordCount(), 0u);
    }
}

}  // namespace
