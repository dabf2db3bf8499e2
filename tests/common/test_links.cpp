// Addresses handed to the desktop (hypug), the shortcut menu, and the public variable store.
#include "common/errors.h"
#include "common/links.h"
#include "fixture.h"

namespace {

class LinksTest : public RuntimeTest {};

TEST_F(LinksTest, OnlyWebAddressesAndLocalDocumentsAreOpened) {
    // Both files are really written, so the refusal of setup.sh rests on what kind of file it is;
    // missing.pdf covers the path that does not exist.
    const fs::path guide = root / "guide.html";
    const fs::path script = root / "setup.sh";
    std::ofstream(guide) << "<p>guide</p>";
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

TEST_F(LinksTest, HypugOpensOrRaisesAHyperlinkError) {
    // With a handler installed, an error raised in hypug is logged and the call returns; the later
    // lines of the test depend on that.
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
    // Two addresses, not three: the failed opening did reach the desktop and was recorded, while
    // the javascript address was stopped before it got there.
    EXPECT_EQ(dialogs->addresses().size(), 2u);
    EXPECT_EQ(quits, 0);
}

TEST_F(LinksTest, ShortMenuGivesTheChosenBar) {
    dialogs->menuBar(3);
    // The separator "\\-" is passed as a prompt like the others and takes a number, so "User
    // Guide-Local" is bar 3 and three prompts are recorded.
    EXPECT_EQ(rt::shortMenu(s, {"User Guide-Online", "\\-", "User Guide-Local"}), 3);
    EXPECT_EQ(dialogs->records().back().prompts.size(), 3u);
}

TEST(PublicVars, CaseInsensitiveTypedAndNotDefinedIsAState) {
    rt::PublicVars v;
    EXPECT_FALSE(v.exists("windowshade"));
    EXPECT_THROW(v.get("windowshade"), xb::Error);
    // The fallback form answers for a variable that does not exist, where get throws.
    EXPECT_TRUE(v.logicalOr("windowshade", true));
    v.declare("WindowShade");
    EXPECT_TRUE(v.exists("WINDOWSHADE"));
    EXPECT_FALSE(v.logical("windowshade"));  // a declared variable starts false
    v.declare("windowshade", xb::Value::boolean(true));  // declaring again keeps the value
    EXPECT_FALSE(v.logical("windowshade"));
    v.setText("callcode", "HM611S0101");
    EXPECT_EQ(v.text("CALLCODE"), "HM611S0101");
    EXPECT_THROW(v.number("callcode"), xb::Error);
    // The fallback also covers a variable of the wrong type: callcode exists but holds text, so
    // number throws and numberOr gives 7.
    EXPECT_EQ(v.numberOr("callcode", 7), 7);
    v.release("CallCode");
    EXPECT_FALSE(v.exists("callcode"));

    rt::VarArray& a = v.declareArray("pfrms", 2, 2);
    a.at(2, 2) = xb::Value::str("x");
    // Growing the array must keep elements by row and column. Counted row by row, (2, 2) is the
    // 4th of a 2 by 2 array but the 5th of a 3 by 3 one, so merely lengthening the storage would
    // move "x" elsewhere.
    a.resize(3, 3);
    EXPECT_EQ(a.at(2, 2).text, "x");
    EXPECT_EQ(v.array("PFRMS").rows, 3);
    EXPECT_THROW(v.array("nosuch"), xb::Error);
}

}  // namespace
