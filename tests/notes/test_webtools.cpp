// The rules of the notes editor's tools, as tables: finding a web address, picking a word, reading a
// source reference, inserting a file name, the search request, the help targets.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "notes/webtools.h"
#include "ui/linkedit.h"

namespace {

using notes::Span;

// Pins down which address is chosen for a caret. The search looks back from the caret for a
// complete scheme and, when there is none before it, goes round to the last address and reports
// wrapped.
TEST(WebToolsTest, AddressExtractionTable) {
    struct Case {
        const char* what;
        QString notes;
        int caret;
        QString address;  // empty: none found
        bool wrapped;
    };
    const QString two = "see http://a.org/x and http://b.org/y end";
    const std::vector<Case> cases = {
        {"caret after the second address's scheme", two, 30, "http://b.org/y", false},
        {"caret inside the second scheme: the first one", two, 25, "http://a.org/x", false},
        {"caret before every address wraps to the last", two, 2, "http://b.org/y", true},
        {"caret at the start counts as the end", two, 0, "http://b.org/y", false},
        {"https is found", "go https://secure.example/p now", 31, "https://secure.example/p", false},
        {"upper-case scheme is found", "HTTP://UPPER.EXAMPLE", 0, "HTTP://UPPER.EXAMPLE", false},
        {"mixed case https", "x HtTpS://m.example/a", 0, "HtTpS://m.example/a", false},
        {"ends at a blank", "http://a.b c", 0, "http://a.b", false},
        {"ends at a CR", "http://a.b\rnext", 0, "http://a.b", false},
        {"ends at an LF", "http://a.b\nnext", 0, "http://a.b", false},
        {"ends at CR LF", "http://a.b\r\nnext", 0, "http://a.b", false},
        {"runs to the end", "text http://a.b/c?d=1", 0, "http://a.b/c?d=1", false},
        {"a tab does not end it", "http://a.b\tc d", 0, "http://a.b\tc", false},
        {"none found", "no address here, only http:/ broken", 0, "", true},
        {"empty notes", "", 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = notes::findWebAddress(c.notes, c.caret);
        // With no address there is no result to ask about wrapping, so for these rows only the
        // absence is checked.
        if (c.address.isEmpty()) {
            EXPECT_FALSE(f.has_value());
            continue;
        }
        ASSERT_TRUE(f.has_value());
        // Cutting the span out of the notes checks start and length together, with the address's
        // own upper and lower case kept.
        EXPECT_EQ(c.notes.mid(f->span.start, f->span.length), c.address);
        EXPECT_EQ(f->wrapped, c.wrapped);
    }
}

TEST(WebToolsTest, LinkSpansFollowTheSameRule) {
    const auto spans = ui::webAddresses("a http://x.y b\nHTTPS://z.w/\tq\r\nhttp://end http://no\thost");
    // The spans are indexed next, so a wrong count has to stop the test here.
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].start, 2);
    EXPECT_EQ(spans[0].length, 10);
    EXPECT_EQ(spans[1].length, 14);  // the tab belongs to the address (and opens as %09)
    EXPECT_EQ(spans[2].length, 10);
    // A tab in the host: one address by the rule, which cannot open, so it is not shown as a link.
}

// A word lies between blanks or line breaks, and the caret may stand at either end of it as well
// as inside.
TEST(WebToolsTest, WordPickTable) {
    struct Case {
        const char* what;
        QString notes;
        int caret;
        QString word;  // empty: nothing picked
    };
    // In "alpha beta gamma" the word beta covers offsets 6 to 10, and carets 6, 8 and 10 all pick
    // it. In "a b" LF "cd" the LF at 3 is nearer to caret 5 than the blank at 1, so the word
    // starts at 4.
    const std::vector<Case> cases = {
        {"inside a word", "alpha beta gamma", 8, "beta"},
        {"at a word's start", "alpha beta gamma", 6, "beta"},
        {"at a word's end picks that word", "alpha beta gamma", 10, "beta"},
        {"first word", "alpha beta", 2, "alpha"},
        {"after a CR", "one\rtwo three", 5, "two"},
        {"ends before a CR", "one two\rthree", 5, "two"},
        {"after CR LF: starts after the LF", "one\r\ntwo", 6, "two"},
        {"ends before CR LF", "one two\r\nthree", 5, "two"},
        {"lone LF ends the word too", "one two\nthree", 5, "two"},
        {"LF before the caret wins over an earlier blank", "a b\ncd", 5, "cd"},
        {"an address is one word", "see http://a.b/c now", 9, "http://a.b/c"},
        {"trailing blanks are not part of the notes", "word   ", 6, "word"},
        {"on a blank between words: nothing", "ab  cd", 3, ""},
        {"empty notes", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto w = notes::pickWord(c.notes, c.caret);
        if (c.word.isEmpty()) {
            // The text after << is built only when the check fails, and that is when w holds a
            // value, so reading it here is valid.
            EXPECT_FALSE(w.has_value()) << c.notes.mid(w->start, w->length).toStdString();
            continue;
        }
        ASSERT_TRUE(w.has_value());
        EXPECT_EQ(c.notes.mid(w->start, w->length), c.word);
    }
}

// The digits are the first unbroken run in the text and stay text, so leading zeros survive: "007"
// gives " [007]", while the number 7 gives " [7]". The reference form starts with a blank to stand
// apart from the word before it.
TEST(WebToolsTest, ReferenceDigitsAndForm) {
    EXPECT_EQ(notes::referenceDigits("text [007] more"), "007");
    EXPECT_EQ(notes::referenceDigits("p12x34"), "12");
    EXPECT_EQ(notes::referenceDigits("no digits"), "");
    EXPECT_EQ(notes::referenceText(7), " [7]");
    EXPECT_EQ(notes::referenceText(QStringLiteral("007")), " [007]");
    EXPECT_EQ(notes::referenceText(1234), " [1234]");
}

// The name goes in at the caret with a CR after it. Caret 0 is the exception: the name then goes
// at the end of the notes, without a CR.
TEST(WebToolsTest, FileNameInsertionTable) {
    struct Case {
        QString notes;
        int caret;
        QString result;
        int caretAfter;
    };
    // "/f.txt" has 6 characters, so caret 3 becomes 3 + 6 + 1 = 10, past the CR. At caret 0 in
    // "abc  " the result is 5 + 6 = 11, with no CR to count.
    const std::vector<Case> cases = {
        {"abc def", 3, "abc/f.txt\r def", 10},
        {"abc def   ", 4, "abc /f.txt\rdef", 11},       // the rest loses its trailing blanks
        {"abc\r\ndef", 5, "abc\r\n/f.txt\rdef", 12},
        {"abc  ", 0, "abc  /f.txt", 11},                // at the very start: appended at the end
        {"", 0, "/f.txt", 6},
        {"end", 3, "end/f.txt\r", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes.toStdString());
        EXPECT_EQ(notes::insertFileName(c.notes, c.caret, "/f.txt"), c.result);
        // The new caret is worked out from the notes and caret as they were before the insertion,
        // so both calls get the same arguments.
        EXPECT_EQ(notes::caretAfterFileName(c.notes, c.caret, "/f.txt"), c.caretAfter);
    }
}

TEST(WebToolsTest, SearchRequestTable) {
    struct Case {
        QString text;
        QString q;  // as encoded in the request
    };
    // Characters with a meaning of their own in a request must be escaped, or they would cut the
    // text short or change it: & starts the next field, # starts the fragment, and + is often read
    // as a blank. Other letters go as their UTF-8 bytes, so Ä becomes %C3%84.
    const std::vector<Case> cases = {
        {"a&b", "a%26b"},
        {"c#d", "c%23d"},
        {"1+1", "1%2B1"},
        {"two words", "two%20words"},
        {QString::fromUtf8("Äpfel"), "%C3%84pfel"},
        {QString::fromUtf8("薔薇"), "%E8%96%94%E8%96%87"},
        {"a=b?c/d", "a%3Db%3Fc%2Fd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString r = notes::searchRequest("http://127.0.0.1:8080", c.text);
        EXPECT_EQ(r, "http://127.0.0.1:8080/search?q=" + c.q + "&ie=UTF-8&oe=UTF-8&hl=en&meta=");
        // Read back as a query, the value of q is the text whole.
        const QUrlQuery back(QUrl(r, QUrl::StrictMode));
        EXPECT_EQ(back.queryItemValue("q", QUrl::FullyDecoded), c.text);
    }
    // A host setting that ends in a slash must not give a double slash before "search".
    EXPECT_EQ(notes::searchRequest("https://search.example/", "x"),
              "https://search.example/search?q=x&ie=UTF-8&oe=UTF-8&hl=en&meta=");
    // An empty result is how the function refuses a host: no text, another scheme, a scheme
    // without a host, or a host without a scheme.
    for (const char* bad : {"", "ftp://a.b", "javascript:alert(1)", "http://", "search.example"})
        EXPECT_TRUE(notes::searchRequest(bad, "x").isEmpty()) << bad;
}

TEST(WebToolsTest, HelpTargetsTable) {
    // The controls fall into two groups by code, HM100S09 and HM007S11, each followed by its own
    // two-digit count starting at 01.
    const std::vector<std::pair<const char*, const char*>> targets = {
        {"GetLast", "HM100S0901"},    {"GetSource", "HM100S0902"},  {"ShowSource", "HM100S0903"},
        {"INFO", "HM100S0904"},       {"Text1", "HM100S0905"},      {"GetWebAddr", "HM007S1102"},
        {"hyperbutWP", "HM007S1103"}, {"GetHTML", "HM007S1104"},    {"ViewDOCS", "HM007S1105"},
        {"PASTEADDR", "HM007S1106"},  {"cmdFINDbak", "HM007S1107"}, {"cmdFINDfwd", "HM007S1108"},
        {"cmdPasteFind", "HM007S1109"}, {"cmdGoogle", "HM007S1110"}, {"txtFind", "HM007S1111"},
    };
    for (const auto& [name, code] : targets) EXPECT_EQ(notes::helpCallCode(name), std::string(code)) << name;
    // Controls without a help target, a bare code prefix and the empty name must give no value
    // rather than a default code.
    for (const char* other : {"CHANGE", "cmdClose", "PrintInfo", "cmdFont8", "cmdBold", "cmdSurfBord", "chkLinks",
                              "TUT", "HELP30PD", "FLAG", "PLNAME", "DATAMODE", "COLOUR", "WebAddr", "HM100S09", ""})
        EXPECT_FALSE(notes::helpCallCode(other).has_value()) << other;
}

}  // namespace
