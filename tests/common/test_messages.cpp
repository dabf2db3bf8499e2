// Message texts by call code: the edition rewrite, the lookups and their table handling.
#include "common/messages.h"
#include "common/tables.h"
#include "fixture.h"

namespace {

TEST(EditionRewrite, NamesTheProductByEdition) {
    struct Case {
        const char* edition;
        const char* text;
        const char* expected;
    };
    // Edition T exchanges the first word of the name, and P adds " Pro" unless it is already there
    // as a whole word: "Products" merely begins with those letters, so " Pro" is put in before it.
    // The name is matched with its exact case, and other edition codes leave the text alone.
    const Case cases[] = {
        {"T", "Plumo Tavra and Plumo Tavra again", "Tuskel Tavra and Tuskel Tavra again"},
        {"P", "Welcome to Plumo Tavra.", "Welcome to Plumo Tavra Pro."},
        {"P", "Stored as PlumoTavraPro here", "Stored as Plumo Tavra Pro here"},
        // A text that names the Pro edition already keeps its name (no second " Pro").
        {"P", "Plumo Tavra Pro and Plumo Tavra", "Plumo Tavra Pro and Plumo Tavra Pro"},
        {"P", "Plumo Tavra Products", "Plumo Tavra Pro Products"},
        {"P", "plumo tavra in lower case", "plumo tavra in lower case"},
        {"T", "plumo tavra in lower case", "plumo tavra in lower case"},
        {"M", "Plumo Tavra stays", "Plumo Tavra stays"},
        {"X", "Plumo Tavra stays", "Plumo Tavra stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HMPROCS::rewriteEdition(c.text, c.edition), c.expected) << c.edition << ": " << c.text;
}

class MessagesTest : public RuntimeTest {
protected:
    void addText(const std::string& code, const std::string& english, const std::string& other) {
        rt::UseTable m(s, "messages");
        m->append({{"CALLCODE", xb::Value::str(code)}, {"MESAGE", xb::Value::str(english)},
                   {"OMESAGE", xb::Value::str(other)}, {"ALTLANGNO", xb::Value::number(1)}});
    }
};

TEST_F(MessagesTest, GetMESGByLanguageAndEdition) {
    addText("HM999S0101", "Plumo Tavra keeps notes", "");
    addText("HM999S0102", "English", "Otro Plumo Tavra");
    s.vars.setText("tavracode", "T");
    // getMESG takes its code from the public variable callcode and not from an argument, so the
    // variable must be set before each call.
    s.vars.setText("callcode", "HM999S0101");
    EXPECT_EQ(HMPROCS::getMESG(s), "Tuskel Tavra keeps notes");
    // The other language with an empty omesage gives an empty text, not the English one.
    EXPECT_EQ(HMPROCS::getMESG(s, true), "");
    s.vars.setText("callcode", "HM999S0102");
    // The edition rewrite is applied to the other-language text as well.
    EXPECT_EQ(HMPROCS::getMESG(s, true), "Otro Tuskel Tavra");
    // A shorter code is not a prefix of a longer one.
    s.vars.setText("callcode", "HM999S01");
    s.vars.setText("tavracode", "P");
    EXPECT_EQ(HMPROCS::getMESG(s),
              "Your HELP file is out of date\n\nPlease visit the Plumo Tavra Pro Product Support page\n"
              "and download the latest version");
    EXPECT_EQ(s.vars.text("tavraname"), "Plumo Tavra Pro");
    // With no tavracode defined the lookup must still work and set tavraname to the plain product
    // name. Its returned text is not checked here, as only that side effect matters.
    s.vars.release("tavracode");
    s.vars.setText("callcode", "");
    HMPROCS::getMESG(s);
    EXPECT_EQ(s.vars.text("tavraname"), "Plumo Tavra");
    // Opened for the lookup and closed again.
    EXPECT_FALSE(s.data.used("messages"));
}

TEST_F(MessagesTest, LookupsLeaveAnOpenTableOpenAndCurrent) {
    addText("HM999S0101", "One", "Uno");
    s.data.use(sys, "proglog");
    s.data.use(sys, "messages");
    // proglog is made current on purpose. The lookup leaves messages selected, in CALLCODE order,
    // so a caller that needs its own table afterwards must select it again.
    s.data.select("proglog");
    s.vars.setLogical("PA_altlang", true);
    EXPECT_EQ(HMPROCS::GetMesage(s, "default", "HM999S0101"), "Uno");
    // A code without a record gives back the caller's own default, unlike getMESG, which answers
    // with a fixed notice.
    EXPECT_EQ(HMPROCS::GetMesage(s, "default", "HM999S0199"), "default");
    EXPECT_TRUE(s.data.used("messages"));
    EXPECT_EQ(s.data.current().alias(), "MESSAGES");
    EXPECT_EQ(xb::upperAscii(s.data.current().orderName()), "CALLCODE");
    s.vars.setLogical("PA_altlang", false);
    EXPECT_EQ(HMPROCS::GetMesage(s, "default", "HM999S0101"), "One");
    // zzzGetMesage does not follow PA_altlang: it returns the other-language text although the
    // flag was just set to false.
    EXPECT_EQ(HMPROCS::zzzGetMesage(s, "default", "HM999S0101"), "Uno");
}

TEST_F(MessagesTest, ShowmesageReadsTheTableOnlyInTheOtherLanguage) {
    addText("HM999S0101", "Title", "Título");
    addText("HM999S0102", "Text", "");
    s.vars.setLogical("PA_altlang", true);
    // The first two texts are the English ones and also the fallback; the two codes find their
    // translations. The last argument is the timeout in milliseconds.
    HMPROCS::showmesage(s, "Title", "Text", "HM999S0101", "HM999S0102", 400);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_EQ(dialogs->messages()[0].title, "Título");
    EXPECT_EQ(dialogs->messages()[0].text, "Text");  // empty other-language text: the English stays
    EXPECT_EQ(dialogs->messages()[0].icon, rt::Icon::Question);
    EXPECT_EQ(dialogs->messages()[0].timeoutMs, 400);

    // With PA_altlang false the table is not touched: it need not even exist.
    s.vars.setLogical("PA_altlang", false);
    // With the file gone, any attempt to open the table would raise an error, so the message that
    // still appears proves that it was not read.
    fs::remove(sys / "messages.dbf");
    HMPROCS::showmesage(s, "Title", "Text", "HM999S0101", "HM999S0102", 0);
    EXPECT_EQ(dialogs->messages().back().title, "Title");
}

TEST_F(MessagesTest, GetcaptionNeedsCaptionsOpen) {
    // Unlike the message lookups, getcaption does not open its table; the caller must have
    // captions open first, or the call throws.
    EXPECT_THROW(HMPROCS::getcaption(s, "HM611S01", "cmdClose"), xb::Error);
    {
        rt::UseTable c(s, "captions");
        c->append({{"FORMCD", xb::Value::str("HM611S01")}, {"DADNAME", xb::Value::str("HM611S01")},
                   {"LABELNAME", xb::Value::str("cmdClose")}, {"ECAPTION", xb::Value::str("Close")},
                   {"OCAPTION", xb::Value::str("Cerrar")}});
    }
    s.data.use(sys, "captions");
    // Form and label names match whatever their case, although the record holds them as "HM611S01"
    // and "cmdClose".
    EXPECT_EQ(HMPROCS::getcaption(s, "hm611s01", "CMDCLOSE"), "Close");
    s.vars.setLogical("PA_altlang", true);
    EXPECT_EQ(HMPROCS::getcaption(s, "HM611S01", "cmdClose"), "Cerrar");
    // "XXXXX" is the answer for a label without a record, so a missing caption shows on the screen
    // and raises no error.
    EXPECT_EQ(HMPROCS::getcaption(s, "HM611S01", "cmdOther"), "XXXXX");
}

}  // namespace
