// Work areas: comparisons, keyed search semantics, deleted records, navigation and new numbers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "support/files.h"
#include "xbase/workarea.h"

using namespace xb;
namespace fs = std::filesystem;

namespace {

struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("xbwa") {}
};

// A cursor of plants-like rows: genus code, species code, name.
WorkArea& plantsCursor(Workspace& ws) {
    // The area belongs to the caller's workspace and is returned by reference, so the workspace
    // has to outlive its use. Tests make their own workspace and so start from the default
    // settings.
    WorkArea& wa = ws.createCursor("wfplants", {{"GENUSCD", 'N', 6, 0}, {"SPECIESCD", 'N', 6, 0}, {"GENUS", 'C', 20, 0}});
    struct Row { int g, s; const char* genus; };
    // The rows become records 1 to 6 in this order, and tests refer to them by number. Genus 7 has
    // its species as 12, 1, 2, so reading by an order differs from reading by record, and
    // "rosmarinus" is in small letters so that UPPER in a key matters.
    for (Row r : {Row{7, 12, "Rosa"}, Row{7, 1, "Rosa"}, Row{42, 3, "Salvia"}, Row{7, 2, "Rosa"},
                  Row{100, 1, "rosmarinus"}, Row{8, 1, "Rosaceae"}}) {
        wa.append({{"GENUSCD", Value::number(r.g)}, {"SPECIESCD", Value::number(r.s)}, {"GENUS", Value::str(r.genus)}});
    }
    return wa;
}

}  // namespace

TEST(Comparisons, PrefixWholeAndCaseBlind) {
    struct Case { const char* left; const char* right; bool prefix, whole, nocase; };
    // The prefix test lets the right text be a beginning of the left one, while the other two need
    // the whole text. All three ignore blanks at the end, and the case-blind one also pairs É with
    // é, which plain ASCII folding would not do.
    const Case cases[] = {
        {"Rosaceae", "Ros", true, false, false},
        {"Rosaceae", "", true, false, false},
        {"", "", true, true, true},
        {"Ros", "Rosaceae", false, false, false},
        {"Rosa  ", "Rosa", true, true, true},
        {"Rosa", "Rosa  ", true, true, true},
        {"ROSA", "rosa", false, false, true},
        {"Émile", "émile", false, false, true},
        {"Rosa", "Rosb", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(textEqualsPrefix(c.left, c.right), c.prefix);
        EXPECT_EQ(textEqualsWhole(c.left, c.right), c.whole);
        EXPECT_EQ(textEqualsNoCase(c.left, c.right), c.nocase);
    }
}

TEST(Comparisons, ExactGuardSwitchesBackOffOnEveryWayOut) {
    Settings s;
    // A new Settings has exact off, so a prefix matches. This is the state the guard has to bring
    // back.
    EXPECT_TRUE(textEquals(s, "Rosaceae", "Ros"));
    try {
        ExactOn on(s);
        EXPECT_FALSE(textEquals(s, "Rosaceae", "Ros"));
        // Leaving the block by an exception runs the guard's destructor before the handler is
        // entered, so the setting is already off again when the checks below read it.
        throw Error(err::FileInUse, "boom");
    } catch (const Error&) {
    }
    EXPECT_FALSE(s.exact);
    EXPECT_TRUE(textEquals(s, "Rosaceae", "Ros"));
}

TEST(Dates, FormatAndParseByTheSettings) {
    Settings s;
    // Day 27 cannot be a month, so a format that swapped day and month could not go unnoticed when
    // the text is parsed back.
    int32_t d = julianDay(2026, 12, 27);
    struct Case { const char* fmt; const char* text; };
    for (Case c : {Case{"BRITISH", "27/12/2026"}, Case{"AMERICAN", "12/27/2026"}, Case{"ANSI", "2026.12.27"},
                   Case{"GERMAN", "27.12.2026"}}) {
        s.dateFormat = c.fmt;
        EXPECT_EQ(formatDate(s, d), c.text) << c.fmt;
        EXPECT_EQ(parseDate(s, c.text), d) << c.fmt;
    }
    s.dateFormat = "BRITISH";
    // The two outcomes must be kept apart: -1 means the text is not a date, as with 31 February,
    // and 0 is the empty date, which an unfilled entry gives. Formatting 0 gives that same
    // unfilled entry back.
    EXPECT_EQ(parseDate(s, "31/02/2026"), -1);
    EXPECT_EQ(parseDate(s, "  /  /    "), 0);
    EXPECT_EQ(formatDate(s, 0), "  /  /    ");
}

TEST(Seek, CompositeKeyOfRightAlignedNumbers) {
    Workspace ws;
    WorkArea& wa = plantsCursor(ws);
    // STR fills with blanks on the left, so the digits line up and byte order follows the numbers.
    // Without this, species 12 would sort before species 2.
    wa.indexOn({"gcxsc", "STR(GENUSCD,10)+STR(SPECIESCD,10)"});
    // Genus 7 and species 12 is nine blanks and 7, then eight blanks and 12.
    std::string key = std::string(9, ' ') + "7" + std::string(8, ' ') + "12";
    EXPECT_TRUE(wa.seek(Value::str(key)));
    EXPECT_EQ(wa.num("SPECIESCD"), 12);

    // A leading part finds the first row of the genus; reading on while it matches lists them all.
    EXPECT_TRUE(wa.seek(Value::str(std::string(9, ' ') + "7")));
    std::vector<double> species;
    // The end of the table is tested first, so that no field is compared once the area has run
    // past the last row. The loop visits records 2, 4 and 1, giving species 1, 2 and 12.
    while (!wa.eof() && wa.num("GENUSCD") == 7) {
        species.push_back(wa.num("SPECIESCD"));
        wa.skip();
    }
    EXPECT_EQ(species, (std::vector<double>{1, 2, 12}));

    // With exact comparison on, a leading part is not a match.
    {
        ExactOn on(ws.settings);
        // The key given is 10 bytes and the stored key 20. The rest holds the species number and
        // not blanks, so the two are not equal as whole texts.
        EXPECT_FALSE(wa.seek(Value::str(std::string(9, ' ') + "7")));
    }
}

TEST(Seek, NearAndExactTable) {
    struct Case { bool exact, nearOn; const char* key; bool found; const char* at; };  // at: "" = eof
    // The keys in order are ROSA three times, ROSACEAE, ROSMARINUS and SALVIA. RP falls after
    // ROSMARINUS, so with near on the area stops at Salvia, and ROSAB falls between ROSA and
    // ROSACEAE. ZZ has no key after it and ends at eof. In each near case the search still reports
    // not found; only the position differs.
    const Case cases[] = {
        {false, false, "ROS", true, "Rosa"},
        {false, false, "ROSAC", true, "Rosaceae"},
        {true, false, "ROSA", true, "Rosa"},
        {true, false, "ROS", false, ""},
        {false, false, "RP", false, ""},
        {false, true, "RP", false, "Salvia"},
        {false, true, "ZZ", false, ""},
        {false, true, "A", false, "Rosa"},
        {true, true, "ROSAB", false, "Rosaceae"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.exact ? " exact" : "") + (c.nearOn ? " near" : ""));
        // A new workspace for each case keeps settings, position and the found state of one case
        // from reaching the next.
        Workspace ws;
        WorkArea& wa = plantsCursor(ws);
        wa.indexOn({"genus", "UPPER(GENUS)"});
        ws.settings.exact = c.exact;
        ws.settings.near = c.nearOn;
        EXPECT_EQ(wa.seek(Value::str(c.key)), c.found);
        EXPECT_EQ(wa.found(), c.found);
        if (*c.at) {
            // This has to stop the test, because the name is only worth comparing when the area
            // stands on a record.
            ASSERT_FALSE(wa.eof());
            EXPECT_EQ(rtrim(wa.str("GENUS")), c.at);
        } else {
            EXPECT_TRUE(wa.eof());
        }
    }
}

TEST(Navigation, DeletedRecordsHiddenFromEveryReadWhileTheSettingIsOn) {
    Workspace ws;
    WorkArea& wa = plantsCursor(ws);
    wa.go(1);  // Rosa 7/12
    wa.deleteRecord();
    wa.go(6);  // Rosaceae
    wa.deleteRecord();
    // The scan goes on while the callback returns true. The lambda reads the setting's effect anew
    // at each call, so the same code gives six records with the setting off and four with it on.
    auto names = [&] {
        std::vector<uint32_t> recs;
        wa.scan([&](WorkArea& w) { recs.push_back(w.recno()); return true; });
        return recs;
    };
    EXPECT_EQ(names(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    ws.settings.deletedHidden = true;
    EXPECT_EQ(names(), (std::vector<uint32_t>{2, 3, 4, 5}));
    wa.indexOn({"gcxsc", "STR(GENUSCD,10)+STR(SPECIESCD,10)"});
    // The order still holds the key of record 1, but a hidden record must count as not found. For
    // genus 8 the only row is record 6, so the prefix search has no visible row to move on to
    // either.
    EXPECT_FALSE(wa.seek(Value::str(std::string(9, ' ') + "7" + std::string(8, ' ') + "12")));
    EXPECT_FALSE(wa.seek(Value::str(std::string(9, ' ') + "8")));
    wa.goBottom();
    EXPECT_EQ(wa.num("GENUSCD"), 100);
    wa.goTop();
    EXPECT_EQ(wa.recno(), 2u);
    // Stepping back from the first visible record sets bof but leaves the area on record 2. Record
    // 1, which is deleted, must not become visible this way.
    wa.skip(-1);
    EXPECT_TRUE(wa.bof());
    EXPECT_EQ(wa.recno(), 2u);
    {
        // The guard shows deleted records for this block only. Record 6 is then found through the
        // order built while it was hidden, so the order keeps keys for deleted records too.
        // Recalling it here is what lets the last search succeed with the setting on again.
        ShowDeleted all(ws.settings);
        EXPECT_TRUE(wa.seek(Value::str(std::string(9, ' ') + "8")));
        EXPECT_TRUE(wa.deleted());
        wa.recall();
    }
    EXPECT_TRUE(ws.settings.deletedHidden);
    EXPECT_TRUE(wa.seek(Value::str(std::string(9, ' ') + "8")));
}

TEST(Navigation, OrderKeptCurrentWhenAKeyChanges) {
    Workspace ws;
    WorkArea& wa = plantsCursor(ws);
    wa.indexOn({"genus", "UPPER(GENUS)"});
    ASSERT_TRUE(wa.seek(Value::str("SALVIA")));
    // This changes the field that the active order is built on. The entry must move from SALVIA to
    // ABELIA at the top, and the old key must be gone, or the search below would still find it.
    wa.replace("GENUS", Value::str("Abelia"));
    wa.goTop();
    EXPECT_EQ(rtrim(wa.str("GENUS")), "Abelia");
    EXPECT_FALSE(wa.seek(Value::str("SALVIA")));
    // An empty name turns the order off, so the area reads by record number and the last one is 6.
    wa.setOrder("");
    wa.goBottom();
    EXPECT_EQ(wa.recno(), 6u);
    EXPECT_THROW(wa.setOrder("nosuch"), Error);
    try {
        // The order is switched off again so that the check does not depend on what the refused
        // setOrder before it left behind. FAIL below returns from the test and does not throw, so
        // the handler cannot mistake it for the expected error.
        wa.setOrder("");
        wa.seek(Value::str("X"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::NoOrder);
    }
}

TEST(Navigation, ScatterGatherKeepsFieldsNotInTheMap) {
    Workspace ws;
    WorkArea& wa = plantsCursor(ws);
    wa.go(3);
    ValueMap m = wa.scatter();
    EXPECT_EQ(m.size(), 3u);
    // Taking a field out of the map means that gather leaves it alone. Record 2 therefore keeps
    // its own genus code 7, while the species code 3 comes from record 3 and the name from the
    // changed entry.
    m.erase("GENUSCD");
    m["GENUS"] = Value::str("Salvia x");
    wa.go(2);
    wa.gather(m);
    EXPECT_EQ(wa.num("GENUSCD"), 7);
    EXPECT_EQ(rtrim(wa.str("GENUS")), "Salvia x");
    EXPECT_EQ(wa.num("SPECIESCD"), 3);
}

TEST(Navigation, StrIntoReusesTheBufferAndGivesWhatStrGives) {
    Workspace ws;
    WorkArea& wa = ws.createCursor("names", {{"NAME", 'C', 10, 0}});
    for (const char* s : {"Rosa", "Émile", "Œuf ½ ü"}) wa.append({{"NAME", Value::str(s)}});
    std::string out(64, 'x');  // longer than any field: replaced, not appended to
    // The address of the characters is kept to show that the buffer is reused: a reallocation
    // inside strInto would change it. The 64 bytes leave ample room for a field of ten letters,
    // even when they take several bytes each in UTF-8.
    const char* storage = out.data();
    int n = 0;
    for (wa.goTop(); !wa.eof(); wa.skip(1), ++n) {
        wa.strInto(0, out);
        EXPECT_EQ(out, wa.str(0));
        EXPECT_EQ(out.data(), storage);
    }
    // The count proves that the loop ran over all three rows; without it, an empty loop would
    // pass.
    EXPECT_EQ(n, 3);
    wa.goTop();
    wa.skip(1);
    wa.strInto(0, out);
    EXPECT_EQ(out, "Émile     ");
    wa.goBottom();
    wa.skip(1);
    wa.strInto(0, out);  // at eof: the empty text, as str() gives
    EXPECT_EQ(out, "");

    // Texts of the widths read word by word, with one letter outside ASCII at each place or none.
    for (int width : {7, 8, 9, 15, 16, 17, 24, 31, 32, 33}) {
        WorkArea& w = ws.createCursor("widths", {{"T", 'C', width, 0}});
        // The first round, -1, is the text with ASCII letters only. A width of 8 thus gives nine
        // rows: one plain, then é at places 0 to 7.
        for (int at = -1; at < width; ++at) {
            std::string text(static_cast<size_t>(width), 'a');
            // One letter is replaced by the two bytes of é, so the text is one byte longer than
            // the field's width but still fits, as é takes a single byte in the table's code page.
            if (at >= 0) text.replace(static_cast<size_t>(at), 1, "\xC3\xA9");  // é
            w.append({{"T", Value::str(text)}});
            w.strInto(0, out);
            EXPECT_EQ(out, text) << width << " " << at;
        }
    }
}

TEST(Workspace, AliasesAndCloseAll) {
    TempDir dir;
    DbfTable::create(dir.path / "FAMILIES.DBF", {{"FAMILYCD", 'C', 4, 0}, {"FAMILY", 'C', 30, 0}});
    Workspace ws;
    WorkArea& a = ws.use(dir.path, "families");
    WorkArea& b = ws.use(dir.path, "Families", "fam2");
    a.append({{"FAMILY", Value::str("Rosaceae")}});
    // The area is positioned again, because it was opened while the table had no records.
    b.goTop();
    EXPECT_EQ(rtrim(b.str("family")), "Rosaceae");  // the second alias sees the first's write
    // The area used last is the current one, and an alias is held in capitals however it was
    // given.
    EXPECT_EQ(ws.current().alias(), "FAM2");
    try {
        // Without an alias of its own the area would take the table's name, which the first area
        // still holds. Opening the same file twice is allowed, as fam2 shows; using one alias
        // twice is not.
        ws.use(dir.path, "families");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::AliasInUse);
    }
    try {
        ws.area("nosuch");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::AliasNotFound);
    }
    ws.closeAll();
    EXPECT_FALSE(ws.used("families"));
    EXPECT_TRUE(ws.aliases().empty());
}

TEST(NewNumbers, EmptyTableGivesOneThenHighestPlusOne) {
    TempDir dir;
    std::vector<TagSpec> tags{{"plantno", "PLANTNO"}};
    CreateOptions opt;
    // The options hold only a pointer, so the vector of tags must live until the table has been
    // created.
    opt.tags = &tags;
    DbfTable::create(dir.path / "plants.dbf", {{"PLANTNO", 'N', 10, 0}, {"GENUS", 'C', 30, 0}}, opt);
    Workspace ws;
    WorkArea& wa = ws.use(dir.path, "PLANTS");
    EXPECT_EQ(appendWithNewNumber(wa, "plantno", "plantno", {{"GENUS", Value::str("Rosa")}}), 1);
    // This number is written without the helper, leaving 2 to 40 unused. The next number must be
    // 42, the highest plus one, and not 3 as a count of the rows would give.
    wa.append({{"PLANTNO", Value::number(41)}});
    EXPECT_EQ(appendWithNewNumber(wa, "plantno", "plantno"), 42);
    EXPECT_EQ(wa.num("PLANTNO"), 42);
    EXPECT_EQ(wa.orderName(), "");  // the caller's order is kept
}

TEST(NewNumbers, TwoProcessesNeverTakeOneNumber) {
    TempDir dir;
    std::vector<TagSpec> tags{{"plantno", "PLANTNO"}};
    CreateOptions opt;
    opt.tags = &tags;
    // The table is created before the fork, so both children find it complete. Each then opens it
    // through its own workspace, so they share the file but no table object.
    DbfTable::create(dir.path / "plants.dbf", {{"PLANTNO", 'N', 10, 0}, {"NOTE", 'C', 40, 0}}, opt);
    constexpr int perProcess = 5000;
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = ::fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            int rc = 0;
            try {
                Workspace ws;
                WorkArea& wa = ws.use(dir.path, "plants");
                for (int i = 0; i < perProcess; ++i)
                    appendWithNewNumber(wa, "plantno", "plantno", {{"NOTE", Value::str("writer " + std::to_string(k))}});
            } catch (...) {
                // An exception may not leave the child, so it becomes exit code 1 for the parent
                // to see. The child then ends by _exit: returning would let it carry on with the
                // rest of the test run as a second copy.
                rc = 1;
            }
            ::_exit(rc);
        }
    }
    for (pid_t p : kids) {
        int status = 0;
        ::waitpid(p, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Workspace ws;
    WorkArea& wa = ws.use(dir.path, "plants");
    EXPECT_EQ(wa.recordCount(), 2u * perProcess);
    // A set drops repeated values, so if two rows had the same number it would be smaller than the
    // record count.
    std::set<double> numbers;
    wa.scan([&](WorkArea& w) {
        numbers.insert(w.num("PLANTNO"));
        EXPECT_EQ(rtrim(w.str("NOTE")).rfind("writer ", 0), 0u);
        return true;
    });
    EXPECT_EQ(numbers.size(), 2u * perProcess);
    // 10,000 different numbers with 10,000 as the highest mean that counting up from 1 left no
    // gap, so no number was taken and then lost.
    EXPECT_EQ(*numbers.rbegin(), 2.0 * perProcess);
}

// The typed readers' fast paths give what the general parsers give, for the usual texts and
// for the odd ones that go the general way.
TEST(Navigation, TypedReadersAgreeWithTheGeneralParsers) {
    Workspace ws;
    WorkArea& wa = ws.createCursor("nums", {{"A", 'N', 10, 2}, {"B", 'N', 8, 0}, {"C", 'N', 12, 3},
                                            {"D", 'N', 5, 1}, {"E", 'F', 20, 6}, {"DAY", 'D', 8, 0}});
    Table& t = wa.table();
    const char* texts[] = {"1.25", "-1.25", "-0.00", "0.00", "99999.99", "999999.99", "1234567.89", ".50", "-.5",
                           "12.5", "12.345", "1,25", "1.2.3", "- 1.25", "--1.25", "1.25-", "12", "0", "-0",
                           "1234567", "12345678", "123456789", "3.141592", "1e5", "*****", "", "  .  ", "007.10",
                           "\x31\x2e\x32\x35\x00", "1 .50", "12 34", "1-25", "-", "-.", " -7", "+1.25", "7.", "1.5\xB5",
                           "-9999999", "99999999", "1234.5678"};
    for (int field = 0; field < 5; ++field) {
        const FieldDef& f = t.fields()[static_cast<size_t>(field)];
        for (const char* text : texts) {
            std::string s(text);
            // Texts longer than the field are left out, since they could not be stored there:
            // "1234567.89" has 10 bytes and fits A but not B, which has 8. Shorter ones are moved
            // to the right with blanks in front, as numbers are stored.
            if (s.size() > f.len) continue;
            s.insert(0, f.len - s.size(), ' ');
            // A text that the general parser refuses counts as 0, so the fast path has to give 0
            // for it as well.
            const double want = parseNumberText(s).value_or(0.0);
            const double got = t.decodeNumber(field, s);
            EXPECT_EQ(got, want) << f.name << " \"" << s << '"';
            // The sign is compared separately because -0.0 equals 0.0, so a fast path that lost
            // the minus of "-0.00" would otherwise pass.
            EXPECT_EQ(std::signbit(got), std::signbit(want)) << f.name << " \"" << s << '"';
        }
    }
    for (int y : {1, 4, 100, 1600, 1899, 1900, 1999, 2000, 2024, 2100, 9999}) {
        for (int m = 1; m <= 12; ++m) {
            // Each month is tried up to day 31, so days that do not exist, such as 31 April, are
            // covered too. The years include 1900 and 2100, which are not leap years, and 1600 and
            // 2000, which are.
            for (int d = 1; d <= 31; ++d) {
                char s[16];
                std::snprintf(s, sizeof s, "%04d%02d%02d", y, m, d);
                // The general parser gives a negative result for a text that is no date, while the
                // field reader gives the empty date. Raising the result to at least 0 makes the
                // two comparable.
                EXPECT_EQ(t.decodeDate(5, s), std::max<int32_t>(0, parseDtos(s))) << s;
            }
        }
    }
    for (const char* s : {"20230229", "20240229", "00000101", "20231301", "20230001", "2023 101", "        ", "2023010"})
        EXPECT_EQ(t.decodeDate(5, s), std::max<int32_t>(0, parseDtos(s))) << s;

    // Through the work area's current record.
    for (double v : {1.25, -3.5, 0.0, 123.45, 99999.99}) {
        wa.append({{"A", Value::number(v)}, {"C", Value::number(v)}, {"DAY", Value::date(julianDay(2024, 2, 29))}});
    }
    for (wa.goTop(); !wa.eof(); wa.skip(1)) {
        EXPECT_EQ(wa.num(0), wa.get(0).asNumber());
        EXPECT_EQ(wa.num(2), wa.get(2).asNumber());
        EXPECT_EQ(wa.date(5), julianDay(2024, 2, 29));
    }
}

// Two work areas on one table share its read-ahead: each keeps showing its own record while the
// other reads on into further chunks, a copied image keeps its record, and a record changed
// through one area reads changed in both once they come to it.
TEST(Navigation, AreasOnOneTableKeepTheirRecordsWhileTheOtherReadsOn) {
    TempDir dir;
    {
        // The block ends this table's use before the workspace opens the file. A record has 1 byte
        // for the deletion mark, 200 for the name and 8 for the number, 209 in all.
        auto t = DbfTable::create(dir.path / "SCAN.DBF", {{"NAME", 'C', 200, 0}, {"N", 'N', 8, 0}});
        for (int i = 1; i <= 3000; ++i)  // about 1,300 records of 209 bytes to a chunk
            t->append({{0, Value::str("r" + std::to_string(i))}, {1, Value::number(i)}});
    }
    Workspace ws;
    WorkArea& a = ws.use(dir.path, "SCAN", "A");
    WorkArea& b = ws.use(dir.path, "SCAN", "B");
    // Both aliases must share one table object, or the rest of the test would not exercise the
    // shared read-ahead.
    ASSERT_EQ(&a.table(), &b.table());
    auto name = [](const WorkArea& w) { return rtrim(w.str(0)); };
    for (int i = 0; i < 9; ++i) a.skip(1);
    ASSERT_EQ(a.recno(), 10u);
    std::optional<RecordImage> copy = a.image();
    uint32_t seen = 0;
    for (b.goTop(); !b.eof(); b.skip(1)) {
        // The field N holds the record's own number, so a row taken from the wrong place in a
        // chunk shows at once.
        ASSERT_EQ(b.num(1), b.recno());
        ++seen;
    }
    EXPECT_EQ(seen, 3000u);
    EXPECT_EQ(name(a), "r10");
    EXPECT_EQ(a.num(1), 10);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::string(copy->raw(0).substr(0, 3)), "r10");

    // Both scanning, one twice as fast, across the chunks' ends at different moments.
    b.goTop();
    // B moves two records in each round and A one. B passes 1, 3 and so on to 2999, which is 1500
    // rounds, so A goes from 10 to 1510. B's second step is guarded, as the first may already
    // reach the end.
    while (!b.eof()) {
        ASSERT_EQ(b.num(1), b.recno());
        ASSERT_EQ(name(b), "r" + std::to_string(b.recno()));
        if (!a.eof()) {
            ASSERT_EQ(a.num(1), a.recno());
            a.skip(1);
        }
        b.skip(1);
        if (!b.eof()) b.skip(1);
    }
    EXPECT_EQ(a.recno(), 1510u);

    // A record changed through B: A reads the new value when it comes to it, B at once.
    b.go(1600);
    // A stands 90 records before this one, so it may already have the old bytes in its read-ahead.
    // The write has to replace or drop those, and must leave the neighbour, 1601, as it was.
    b.replace("NAME", Value::str("changed"));
    EXPECT_EQ(name(b), "changed");
    while (a.recno() < 1600) a.skip(1);
    EXPECT_EQ(name(a), "changed");
    a.skip(1);
    EXPECT_EQ(name(a), "r1601");

    // The file cut short by another program under the scans: the records of the chunk in hand
    // read as they were, then a numbered error where the file ends; the area stays usable.
    const fs::path file = dir.path / "SCAN.DBF";
    // This removes 1300 records of 209 bytes, 271,700 bytes in all, and leaves about 1700. The
    // table object is not told, so it finds the shorter file only at its next read.
    fs::resize_file(file, fs::file_size(file) - 1300 * 209);
    int error = 0;
    try {
        while (!a.eof()) {
            ASSERT_EQ(a.num(1), a.recno());
            a.skip(1);
        }
    } catch (const Error& e) {
        error = e.number();
    }
    EXPECT_EQ(error, err::TableCorrupt);
    // A got beyond the file's new end because its chunk had been read before the cut. The two
    // reads below show that fields can still be asked for after the error, and goTop that the area
    // can be moved to a record that still exists.
    EXPECT_GT(a.recno(), 1700u);
    (void)a.str(0);
    (void)a.num(1);
    a.goTop();
    EXPECT_EQ(name(a), "r1");
}
