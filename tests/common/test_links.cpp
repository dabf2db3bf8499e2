// Addresses handed to the desktop (hypug), the shortcut menu, and the public variable store.
#include "common/errors.h"
#include "common/links.h"
#include "fixture.h"

namespace {

// The fixture adds nothing of its own: root, sys, s, dialogs and quits come from RuntimeTest. The
// address functions are called directly, while hypug and the shortcut menu run on the session s,
// so what they do is read back from the scripted dialogs and the error table.
class LinksTest : public RuntimeTest {};

TEST_F(LinksTest, OnlyWebAddressesAndLocalDocumentsAreOpened) {
    const fs::path guide = root / "guide.html";
    const fs::path script = root / "setup.sh";
    std::ofstream(guide) << "<p>guide</p>";
    // The script is written too, so its refusal below cannot come from a file that is not there.
    // The missing.pdf of the table is not created.
    std::ofstream(script) << "rm -rf ~";
    struct Case {
        std::string address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://plantsuite.example.org/ug611s0101.html", true},
        {"HTTP://plantsuite.example.org/", true},
        {"http:///nohost", false},
        {"javascript:alert(1)", false},
        {"ftp://plantsuite.example.org/file.pdf", false},
        {"file://" + guide.string(), true},
        {guide.string(), true},
        {script.string(), false},
        {"file://" + script.string(), false},
        {(root / "missing.pdf").string(), false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::addressAllowed(c.address), c.allowed) << c.address;
}

// One rule marks and opens: every address the text shows as a link opens, with what a URL may not
// hold as it is percent-encoded; what is refused gives the reason it fails for.
TEST_F(LinksTest, WhatIsShownAsALinkOpens) {
    struct Case {
        std::string text;
        std::string link;    // the address marked in TEXT ("" none)
        std::string opened;  // the address handed to the desktop
    };
    // A space or a line break ends a link, a tab does not: "a\tb\r\nnext" marks "a\tb" and opens
    // "a%09b". A "%" before two hex digits stays as it is ("a%20b"), while the one in "100%"
    // becomes "%25". Other characters are encoded by their UTF-8 bytes, so the two bytes C3 A4
    // give "%C3%A4". The scheme is opened in lower case.
    const Case cases[] = {
        {"see http://example.org/a|b{c}^ now", "http://example.org/a|b{c}^", "http://example.org/a%7Cb%7Bc%7D%5E"},
        {"HTTPS://example.org/\"q\"<x>", "HTTPS://example.org/\"q\"<x>", "https://example.org/%22q%22%3Cx%3E"},
        {"http://example.org/100% sure", "http://example.org/100%", "http://example.org/100%25"},
        {"http://example.org/a%20b", "http://example.org/a%20b", "http://example.org/a%20b"},
        {"http://example.org/a\tb\r\nnext", "http://example.org/a\tb", "http://example.org/a%09b"},
        {"http://example.org/\xC3\xA4pfel", "http://example.org/\xC3\xA4pfel", "http://example.org/%C3%A4pfel"},
        {"http:// no host", "", ""},
        {"text without an address", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromStdString(c.text);
        const auto links = rt::linkedAddresses(text);
        if (c.link.empty()) {
            EXPECT_TRUE(links.empty());
            continue;
        }
        // An assertion that stops the test, since links[0] is read next.
        ASSERT_EQ(links.size(), 1u);
        // start and length count the units of the QString, not bytes: the a-umlaut is two bytes in
        // c.text but one unit here, so the piece must be cut from the QString.
        EXPECT_EQ(text.mid(links[0].start, links[0].length).toStdString(), c.link);
        EXPECT_EQ(links[0].url, c.opened);
        std::string url, why;
        // The marked address is checked again by itself and must give the same opened form as the
        // marking did.
        EXPECT_TRUE(rt::addressAllowed(c.link, &url, &why)) << why;
        EXPECT_EQ(url, c.opened);
        // The HTML of the text shows it whole and links the opened form.
        const std::string html = rt::linkedHtml(c.text);
        // The opened form is escaped before the search because it stands in an HTML attribute,
        // where an "&" would be written "&amp;".
        EXPECT_NE(html.find("href=\"" + QString::fromStdString(c.opened).toHtmlEscaped().toStdString() + "\""),
                  std::string::npos) << html;
    }
    struct Refusal {
        std::string address;
        std::string why;
    };
    // "http:example.org" has an accepted scheme but lacks the slashes, so it gets a reason of its
    // own and not the one for refused kinds.
    const Refusal refusals[] = {
        {"http://", "the address names no host"},
        {"javascript:alert(1)", "addresses of the kind \"javascript:\" are not opened"},
        {"http:example.org", "a web address begins with \"http://\" or \"https://\""},
        {"ftp://example.org/x.pdf", "addresses of the kind \"ftp:\" are not opened"},
    };
    for (const Refusal& r : refusals) {
        std::string why;
        // The caller may pass null for the address and ask for the reason alone.
        EXPECT_FALSE(rt::addressAllowed(r.address, nullptr, &why)) << r.address;
        EXPECT_EQ(why, r.why) << r.address;
    }
}

TEST_F(LinksTest, LinkedHtmlKeepsEveryCharacterOfTheText) {
    QTextBrowser box;
    // HTML folds runs of blanks and line breaks, so the texts hold what plain markup would lose:
    // several spaces, a tab, an indent, an empty line and blanks at the end. The second text has a
    // link between double spaces.
    for (const std::string text : {"Code    Meaning\nA\tAnnual\n    indented\n\nend  ",
                                   "a <b> & \"c\"  http://example.org/x|y  z", "CR\rLF\nCRLF\r\nlast"}) {
        box.setHtml(QString::fromStdString(rt::linkedHtml(text)));
        QString want = QString::fromStdString(text);
        // The pair must be replaced before the single "\r", or "CRLF\r\nlast" would get two line
        // breaks where the box shows one.
        want.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        EXPECT_EQ(box.toPlainText(), want);
    }
}

TEST_F(LinksTest, HypugOpensOrRaisesAHyperlinkError) {
    // The handler has to be in place first, as it is what turns the raised error into a log row
    // and a message.
    HMPROCS::installErrtrapa(s);
    rt::hypug(s, "https://plantsuite.example.org/ug");
    EXPECT_EQ(dialogs->addresses(), (std::vector<std::string>{"https://plantsuite.example.org/ug"}));
    // A refused address: error 1881, logged, "Error in hyperlink", and the program goes on.
    s.data.use(sys, "proglog");
    rt::hypug(s, "javascript:alert(1)");
    EXPECT_EQ(dialogs->texts().back(), "Error in hyperlink\n\nEdit the hyperlink");
    EXPECT_TRUE(s.vars.logical("newerror"));
    EXPECT_TRUE(s.data.used("proglog"));
    EXPECT_EQ(readTable(sys / "errfile.dbf").size(), 1);
    // The desktop failing to open an allowed address is the same error.
    dialogs->setAddressesOpen(false);
    rt::hypug(s, "https://plantsuite.example.org/ug");
    EXPECT_EQ(readTable(sys / "errfile.dbf").size(), 2);
    // Two, not three: the opening that failed was handed to the desktop, the refused address was
    // not.
    EXPECT_EQ(dialogs->addresses().size(), 2u);
    EXPECT_EQ(quits, 0);
}

TEST_F(LinksTest, ShortMenuGivesTheChosenBar) {
    dialogs->menuBar(3);
    // The separator "\\-" counts as a bar, so the third prompt is bar 3.
    EXPECT_EQ(rt::shortMenu(s, {"User Guide-Online", "\\-", "User Guide-Local"}), 3);
    EXPECT_EQ(dialogs->records().back().prompts.size(), 3u);
}

TEST(PublicVars, CaseInsensitiveTypedAndNotDefinedIsAState) {
    rt::PublicVars v;
    EXPECT_FALSE(v.exists("windowshade"));
    // Reading a name that was not declared throws, while the "Or" forms give the fallback instead.
    EXPECT_THROW(v.get("windowshade"), xb::Error);
    EXPECT_TRUE(v.logicalOr("windowshade", true));
    v.declare("WindowShade");
    EXPECT_TRUE(v.exists("WINDOWSHADE"));
    EXPECT_FALSE(v.logical("windowshade"));  // a declared variable starts false
    v.declare("windowshade", xb::Value::boolean(true));  // declaring again keeps the value
    EXPECT_FALSE(v.logical("windowshade"));
    v.setText("callcode", "HM611S0101");
    EXPECT_EQ(v.text("CALLCODE"), "HM611S0101");
    EXPECT_THROW(v.number("callcode"), xb::Error);
    // The fallback also covers a variable of another type: callcode exists but holds text, so 7
    // comes back where number() throws.
    EXPECT_EQ(v.numberOr("callcode", 7), 7);
    v.release("CallCode");
    EXPECT_FALSE(v.exists("callcode"));

    rt::VarArray& a = v.declareArray("pfrms", 2, 2);
    a.at(2, 2) = xb::Value::str("x");
    // Subscripts start at 1. Element (2, 2) is the fourth of a 2 by 2 array but the fifth of a 3
    // by 3 one, so growing has to keep values by row and column, not by their place in storage.
    a.resize(3, 3);
    EXPECT_EQ(a.at(2, 2).text, "x");
    EXPECT_EQ(v.array("PFRMS").rows, 3);
    EXPECT_THROW(v.array("nosuch"), xb::Error);
}

}  // namespace
