// Key expressions: results and widths over a fixed record, errors, raw field decoding, the key codec.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "xbase/expr.h"
#include "xbase/index.h"
#include "xbase/table.h"

using namespace xb;

namespace {

// A plants-like cursor in cp1252 with one filled record and one blank record.
struct PlantsFixture : ::testing::Test {
    // gtest builds a new fixture object for each TEST_F, so SetUp makes this cursor afresh and a
    // test may change its own copy of a record without touching another test.
    std::shared_ptr<MemCursor> t;

    void SetUp() override {
        // The lengths given here are the widths that the result table expects: genus is 20,
        // species 15 and name 10, so genus+species is 35. Changing a length or the decimals
        // changes expected values in the tests below.
        t = MemCursor::create("plants", {{"GENUS", 'C', 20, 0},
                                         {"SPECIES", 'C', 15, 0},
                                         {"PLANTNO", 'N', 10, 0},
                                         {"PRICE", 'N', 8, 2},
                                         {"PLANTED", 'D', 8, 0},
                                         {"ANNUAL", 'L', 1, 0},
                                         {"NOTES", 'M', 4, 0},
                                         {"QTY", 'I', 4, 0},
                                         {"COST", 'Y', 8, 4},
                                         {"WEIGHT", 'B', 8, 2},
                                         {"STAMP", 'T', 8, 0},
                                         {"NAME", 'C', 10, 0}});
        // This is record 1. NOTES and STAMP get no value, because the tests use these two fields
        // only to show that expressions refuse their types. The name is given as UTF-8, where é
        // takes two bytes, but it fills one byte of the field in cp1252.
        t->append({{t->requireField("GENUS"), Value::str("Rosa")},
                   {t->requireField("SPECIES"), Value::str("canina")},
                   {t->requireField("PLANTNO"), Value::number(42)},
                   {t->requireField("PRICE"), Value::number(12.5)},
                   {t->requireField("PLANTED"), Value::ymd(2023, 5, 17)},
                   {t->requireField("ANNUAL"), Value::boolean(true)},
                   {t->requireField("QTY"), Value::number(-7)},
                   {t->requireField("COST"), Value::number(3.25)},
                   {t->requireField("WEIGHT"), Value::number(1.25)},
                   {t->requireField("NAME"), Value::str("émile")}});
        t->append({});
    }

    // The image carries both the record's bytes and its number, so evaluation does not depend on
    // where the cursor stands. RECNO() gives 1 for record(1) and 2 for record(2).
    RecordImage record(uint32_t r) { return RecordImage(*t, r, t->readRecord(r)); }
    // Evaluated texts hold code page bytes, while the literals in this file are UTF-8. Expected
    // texts must pass through here before a comparison, or any letter outside ASCII would differ.
    std::string cp(const std::string& utf8) { return t->codePage().encode(utf8); }
};

// The length counts bytes, and a longer text is cut. Use it for ASCII only: "émile" is six bytes
// in UTF-8 and would come out one blank short after encoding, which is why the expected values
// with É spell out their blanks.
std::string pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

}  // namespace

TEST_F(PlantsFixture, ResultsAndWidthsOverOneRecord) {
    struct Case {
        const char* text;
        Value want;  // texts as UTF-8, compared after encoding into the table's code page
        // It is the greatest length the result can have, not the length of the text at hand:
        // TRIM(species) gives 6 bytes but has width 15. For the other kinds the 0 is a filler that
        // is not compared.
        int width;   // expected width of a text result
    };
    const std::string rosa = pad("Rosa", 20);
    const std::string canina = pad("canina", 15);
    // Some results need working out. genus-species moves the 16 blanks after "Rosa" to the end, so
    // the width stays 35. STR(123.456,5,2) would need six places for 123.46, so one decimal is
    // dropped and 123.5 remains. SUBSTR(genus,19,5) has only bytes 19 and 20 to take. The
    // remainder takes the divisor's sign, so -7%3 is 2. Powers group from the left, (2^3)^2 = 64,
    // and bind tighter than a minus sign in front, so -2**2 is -4.
    const Case cases[] = {
        // fields, qualified names, case of names
        {"genus", Value::str(rosa), 20},
        {"Plants.Genus", Value::str(rosa), 20},
        {"PLANTS->GENUS", Value::str(rosa), 20},
        {"plantno", Value::number(42), 0},
        {"price", Value::number(12.5), 0},
        {"qty", Value::number(-7), 0},
        {"cost", Value::number(3.25), 0},
        {"weight", Value::number(1.25), 0},
        {"planted", Value::ymd(2023, 5, 17), 0},
        {"annual", Value::boolean(true), 0},
        // + and - on texts, composite keys
        {"UPPER(genus)+STR(plantno,10)", Value::str(pad("ROSA", 20) + "        42"), 30},
        {"genus+species", Value::str(rosa + canina), 35},
        {"genus-species", Value::str("Rosa" + canina + std::string(16, ' ')), 35},
        {"STR(plantno,10)+STR(qty,10)", Value::str("        42        -7"), 20},
        {"genus+''", Value::str(rosa), 20},
        // case functions use the code page's tables
        {"UPPER(name)", Value::str("ÉMILE     "), 10},
        {"LOWER(genus)", Value::str(pad("rosa", 20)), 20},
        {"UPPE(name)", Value::str("ÉMILE     "), 10},
        // STR: default length 10, half away from zero, decimals give way, asterisks when too long
        {"STR(price)", Value::str("        13"), 10},
        {"STR(price,8,2)", Value::str("   12.50"), 8},
        {"STR(-2.5)", Value::str("        -3"), 10},
        {"STR(2.675,5,2)", Value::str(" 2.68"), 5},
        {"STR(123.456,5,2)", Value::str("123.5"), 5},
        {"STR(1234567,5)", Value::str("*****"), 5},
        {"STR(-0.4,3)", Value::str("  0"), 3},
        {"STR(99999999999,11)", Value::str("99999999999"), 11},
        {"STR(plantno,2+1)", Value::str(" 42"), 3},
        // padding, cutting and trimming
        {"PADR(species,3)", Value::str("can"), 3},
        {"PADR(genus,plantno)", Value::str(pad("Rosa", 42)), 0},  // a length from the record: not fixed
        {"PADR('ab',4,'*')", Value::str("ab**"), 4},
        {"PADL('ab',5)", Value::str("   ab"), 5},
        {"PADC('ab',5)", Value::str(" ab  "), 5},
        {"LEFT(genus,2)", Value::str("Ro"), 2},
        {"LEFT(genus,50)", Value::str(rosa), 20},
        {"RIGHT(genus,3)", Value::str("   "), 3},
        {"RIGHT(TRIM(genus),3)", Value::str("osa"), 3},
        {"SUBSTR(genus,2,3)", Value::str("osa"), 3},
        {"SUBS(genus,3)", Value::str(pad("sa", 18)), 18},
        {"SUBSTR(genus,19,5)", Value::str("  "), 2},
        {"ALLTRIM('  a b  ')", Value::str("a b"), 7},
        {"ALLT(genus)", Value::str("Rosa"), 20},
        {"LTRIM('  a ')", Value::str("a "), 4},
        {"RTRIM(' a  ')", Value::str(" a"), 4},
        {"TRIM(species)", Value::str("canina"), 15},
        // dates
        {"DTOS(planted)", Value::str("20230517"), 8},
        {"DTOS(planted+14)", Value::str("20230531"), 8},
        {"DTOS(1+planted)", Value::str("20230518"), 8},
        {"DTOS(planted-17)", Value::str("20230430"), 8},
        {"planted-planted", Value::number(0), 0},
        // VAL, IIF, record functions, EMPTY
        {"VAL('  12.5xyz')", Value::number(12.5), 0},
        {"VAL('abc')", Value::number(0), 0},
        {"VAL(STR(plantno))+1", Value::number(43), 0},
        {"IIF(annual,'A','P')", Value::str("A"), 1},
        {"IIF(plantno>40,genus,species)", Value::str(rosa), 20},
        {"DELETED()", Value::boolean(false), 0},
        {"DELE()", Value::boolean(false), 0},
        {"RECNO()", Value::number(1), 0},
        {"RECN()", Value::number(1), 0},
        {".NOT.DELETED()", Value::boolean(true), 0},
        {"!DELETED()", Value::boolean(true), 0},
        {"not deleted()", Value::boolean(true), 0},
        {"EMPTY(species)", Value::boolean(false), 0},
        {"EMPTY('   ')", Value::boolean(true), 0},
        {"EMPT(0)", Value::boolean(true), 0},
        {"EMPTY(planted)", Value::boolean(false), 0},
        // arithmetic and precedence
        {"1+2*3", Value::number(7), 0},
        {"(1+2)*3", Value::number(9), 0},
        {"10/4", Value::number(2.5), 0},
        {"7%3", Value::number(1), 0},
        {"-7%3", Value::number(2), 0},
        {"2^3^2", Value::number(64), 0},
        {"-2**2", Value::number(-4), 0},
        {"2^-1", Value::number(0.5), 0},
        {"-plantno", Value::number(-42), 0},
        {"- -plantno", Value::number(42), 0},
        {".5+1", Value::number(1.5), 0},
        {"5.", Value::number(5), 0},
        // comparisons: exact off for =, byte equality for ==
        {"genus='Ro'", Value::boolean(true), 0},
        {"genus=''", Value::boolean(true), 0},
        {"'Ro'=genus", Value::boolean(false), 0},
        {"genus=='Rosa'", Value::boolean(false), 0},
        {"TRIM(genus)=='Rosa'", Value::boolean(true), 0},
        {"genus<>'Rosa'", Value::boolean(false), 0},
        {"genus#'X'", Value::boolean(true), 0},
        {"genus!='X'", Value::boolean(true), 0},
        {"genus>'Q'", Value::boolean(true), 0},
        {"genus<'Rosb'", Value::boolean(true), 0},
        {"genus<'r'", Value::boolean(true), 0},  // machine order: capitals first
        {"'os'$genus", Value::boolean(true), 0},
        {"'x'$genus", Value::boolean(false), 0},
        {"plantno>=42", Value::boolean(true), 0},
        {"plantno<42", Value::boolean(false), 0},
        {"planted<planted+1", Value::boolean(true), 0},
        {"annual=.T.", Value::boolean(true), 0},
        // logical operators, their precedence, keyword spellings
        {".T. .AND. .F.", Value::boolean(false), 0},
        {".F. .OR. .T.", Value::boolean(true), 0},
        {".T. .OR. .T. .AND. .F.", Value::boolean(true), 0},
        {".NOT. .F. .AND. .F.", Value::boolean(false), 0},
        {"NOT .T. OR .T.", Value::boolean(true), 0},
        {".t. and .y.", Value::boolean(true), 0},
        {"plantno=42.AND.annual", Value::boolean(true), 0},
        {"plantno=42 AND NOT annual", Value::boolean(false), 0},
        // literals
        {"[a'b]", Value::str("a'b"), 3},
        {"\"x\"", Value::str("x"), 1},
        {"'é'", Value::str("é"), 1},
    };
    RecordImage rec = record(1);
    for (const Case& c : cases) {
        // The cases share the same assertion lines, so a failure message needs the expression's
        // text to show which case it belongs to.
        SCOPED_TRACE(c.text);
        std::unique_ptr<Expr> e;
        // The pointer is declared outside because the macro puts its statement in a block of its
        // own. A failure here leaves the whole test, since the lines below would use a null
        // pointer.
        ASSERT_NO_THROW(e = Expr::compile(c.text, *t));
        EXPECT_EQ(e->text(), c.text);
        // The kind must be known from compiling alone, before a record has been evaluated. The
        // next lines then check that evaluation keeps to it.
        EXPECT_EQ(e->kind(), c.want.kind);
        Value got = e->eval(rec);
        // This must stop the test on a mismatch: the switch goes by the expected kind and would
        // otherwise compare a member that the result did not fill.
        ASSERT_EQ(got.kind, c.want.kind);
        switch (c.want.kind) {
            case Kind::Text:
                EXPECT_EQ(got.text, cp(c.want.text));
                EXPECT_EQ(e->width(), c.width);
                break;
            case Kind::Number: EXPECT_DOUBLE_EQ(got.num, c.want.num); break;
            case Kind::Date: EXPECT_EQ(got.jdn, c.want.jdn); break;
            case Kind::Logical: EXPECT_EQ(got.logical, c.want.logical); break;
            // A case whose kind has no comparison above must fail here, or it would pass without
            // its value having been looked at.
            default: FAIL();
        }
    }
}

TEST_F(PlantsFixture, BlankAndMalformedFieldsDecodeAsTheEmptyValue) {
    // Each call compiles the text again and evaluates it against the record passed in, so one
    // expression can be tried on the blank record and on the altered image.
    auto eval = [&](const char* text, const RecordView& rec) { return Expr::compile(text, *t)->eval(rec); };
    RecordImage blank = record(2);
    EXPECT_EQ(eval("plantno", blank).num, 0);
    EXPECT_EQ(eval("DTOS(planted)", blank).text, std::string(8, ' '));
    EXPECT_EQ(eval("DTOS(planted+1)", blank).text, std::string(8, ' '));  // the empty date stays empty
    EXPECT_TRUE(eval("EMPTY(planted)", blank).logical);
    EXPECT_FALSE(eval("annual", blank).logical);
    EXPECT_EQ(eval("genus", blank).text, std::string(20, ' '));
    EXPECT_EQ(eval("RECNO()", blank).num, 2);

    // Bytes as another program may have left them.
    std::string image = t->readRecord(1);
    // Padding the bytes to the field's length keeps the record the same size, so the offsets of
    // the fields after it still hold. A longer text is cut to the field. Only the local copy
    // changes, not the cursor.
    auto put = [&](const char* field, std::string bytes) {
        const FieldDef& f = t->fields()[t->requireField(field)];
        bytes.resize(f.len, ' ');
        image.replace(f.offset, f.len, bytes);
    };
    // Byte 0 of a record is the deletion mark, ahead of the first field, and an asterisk there
    // makes DELETED() true.
    image[0] = '*';
    // Digits, blanks and then a point do not form a number, so the field reads as 0 instead of
    // raising an error. The same leniency turns month 13 below into the empty date, whose day
    // number is 0.
    put("PLANTNO", "0   .");
    put("PRICE", "  -12.50");
    put("PLANTED", "20231301");
    put("ANNUAL", "y");
    RecordImage odd(*t, 1, image);
    EXPECT_EQ(eval("plantno", odd).num, 0);
    EXPECT_EQ(eval("price", odd).num, -12.5);
    EXPECT_EQ(eval("planted", odd).jdn, 0);
    EXPECT_TRUE(eval("annual", odd).logical);
    EXPECT_TRUE(eval("DELETED()", odd).logical);
}

TEST_F(PlantsFixture, ErrorsCarryTheirNumbers) {
    // The text is a std::string here and not a const char*, because the long cases are put
    // together at run time and the table must own them.
    struct Case {
        std::string text;
        int number;
    };
    // This makes 501 operands joined by 500 plus signs, 3005 bytes without one bracket. A long
    // flat chain must be refused with the same number as 300 nested brackets or 300 minus signs in
    // a row.
    std::string longSum = "genus";
    for (int i = 0; i < 500; ++i) longSum += "+genus";
    // The numbers follow a pattern: an unknown function name is a syntax error, a wrong count,
    // kind or range of arguments is an invalid argument, and operands that do not fit their
    // operator are a type mismatch. 1/0 and STR(1,0) are refused already at compile time, as their
    // values are constants.
    const Case cases[] = {
        {"nosuch", err::VariableNotFound},
        {"genus+nosuch", err::VariableNotFound},
        {"other.genus", err::AliasNotFound},
        {"other->genus", err::AliasNotFound},
        {"FOO(genus)", err::Syntax},
        {"UPP(genus)", err::Syntax},  // abbreviations need four letters
        {"UPPER(", err::Syntax},
        {"UPPER(genus", err::Syntax},
        {"genus+", err::Syntax},
        {"1 2", err::Syntax},
        {"'abc", err::Syntax},
        {"[abc", err::Syntax},
        {"genus @ 1", err::Syntax},
        {"", err::Syntax},
        {"   ", err::Syntax},
        {"()", err::Syntax},
        {"plants.", err::Syntax},
        {"UPPER(genus))", err::Syntax},
        {std::string(300, '(') + "1" + std::string(300, ')'), err::Syntax},
        {std::string(300, '-') + "1", err::Syntax},
        {longSum, err::Syntax},
        {"SUBSTR(genus)", err::InvalidArgument},
        {"STR()", err::InvalidArgument},
        {"STR(1,2,3,4)", err::InvalidArgument},
        {"DELETED(1)", err::InvalidArgument},
        {"UPPER(plantno)", err::InvalidArgument},
        {"STR(genus)", err::InvalidArgument},
        {"DTOS(genus)", err::InvalidArgument},
        {"IIF(annual,'a',1)", err::InvalidArgument},
        {"IIF(genus,'a','b')", err::InvalidArgument},
        {"STR(1,0)", err::InvalidArgument},
        {"SUBSTR(genus,0)", err::InvalidArgument},
        {"PADR(genus,100000)", err::InvalidArgument},
        {"genus+plantno", err::TypeMismatch},
        {"plantno-genus", err::TypeMismatch},
        {"genus*2", err::TypeMismatch},
        {"-genus", err::TypeMismatch},
        {"genus=1", err::TypeMismatch},
        {"planted+planted", err::TypeMismatch},
        {".NOT.genus", err::TypeMismatch},
        {"annual.AND.1", err::TypeMismatch},
        {"notes", err::TypeMismatch},
        {"stamp", err::TypeMismatch},
        {"1/0", err::NumericOverflow},
        {"'Ω'", err::CharNotInCodePage},
    };
    for (const Case& c : cases) {
        // Only the first 60 bytes are shown, since the longest case would put 3005 bytes into each
        // message.
        SCOPED_TRACE(c.text.substr(0, 60));
        try {
            // Nothing is evaluated here, so each of these errors has to come from compiling. A
            // text that compiles reaches the next line, which records a failure and lets the loop
            // go on to the other cases.
            Expr::compile(c.text, *t);
            ADD_FAILURE() << "compiled";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.number) << e.what();
            EXPECT_STRNE(e.what(), "");
        }
    }
}

TEST_F(PlantsFixture, ErrorsFoundWhileEvaluatingAreNumbered) {
    // Arguments that come from the record are checked when the record is evaluated.
    std::string image = t->readRecord(1);
    const FieldDef& f = t->fields()[t->requireField("PLANTNO")];
    // Nine blanks and a 0 are exactly the field's 10 bytes, so the record keeps its length. With
    // plantno 0, the same faults as in the constant cases appear only once a record is read.
    image.replace(f.offset, f.len, "         0");
    RecordImage rec(*t, 1, image);
    // It returns the error's number, or 0 when the expression compiles and evaluates. Both steps
    // are inside the try, so the number alone does not tell which of them failed.
    auto number = [&](const char* text) {
        try {
            Expr::compile(text, *t)->eval(rec);
        } catch (const Error& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number("100/plantno"), err::NumericOverflow);
    EXPECT_EQ(number("STR(1,plantno)"), err::InvalidArgument);
    EXPECT_EQ(number("SUBSTR(genus,plantno)"), err::InvalidArgument);
    // With 0+5 the length is 5 and valid, which shows that the refusals above come from the
    // computed value and not from using a field as an argument.
    EXPECT_EQ(number("STR(1,plantno+5)"), 0);
}

TEST(TextEquals, ExactOffIsPrefixExactOnIgnoresTrailingBlanks) {
    struct Case {
        const char* left;
        const char* right;
        bool exact, want;
    };
    // With exact off the right text need only begin the left one, so swapping the sides changes
    // the answer: "Rosaceae" = "Ros" holds, "Ros" = "Rosaceae" does not. Blanks at the end of the
    // right text are ignored even then, as "Rosa" against "Rosa  " shows.
    const Case cases[] = {
        {"Rosaceae", "Ros", false, true},   {"Rosaceae", "", false, true},  {"Ros", "Rosaceae", false, false},
        {"Rosa", "Rosa  ", false, true},    {"Rosa", "Rosb", false, false}, {"ROSA", "rosa", false, false},
        {"Rosaceae", "Ros", true, false},   {"Rosa  ", "Rosa", true, true}, {"Rosa", "Rosa  ", true, true},
        {"", "", true, true},               {"", "  ", true, true},         {"a", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " / " + c.right + (c.exact ? " exact" : ""));
        EXPECT_EQ(xbaseTextEquals(c.left, c.right, c.exact), c.want);
    }
}

TEST(KeyCodec, NumbersAndDatesSortByBytesAsTheirValues) {
    // The list must stay in strictly rising order, because the loop compares each key with the one
    // before it. It runs from minus to plus infinity and has tiny values on both sides of zero.
    const double numbers[] = {-HUGE_VAL, -1e300, -99999999999.0, -1234.5, -1, -0.5, -1e-300, 0, 1e-300,
                              0.25,      0.5,    1,              2.5,     42, 99999999999.0, 1e15, 1e300, HUGE_VAL};
    for (size_t i = 0; i < std::size(numbers); ++i) {
        std::string k = keys::number(numbers[i]);
        ASSERT_EQ(k.size(), 8u);
        EXPECT_EQ(keys::numberFrom(k), numbers[i]);
        if (i > 0) {
            std::string before = keys::number(numbers[i - 1]);
            // memcmp compares unsigned bytes from the left, the order an index needs. The plain
            // bits of a double would not do: negative numbers would come after positive ones, and
            // -2 after -1.
            EXPECT_LT(std::memcmp(before.data(), k.data(), 8), 0) << numbers[i - 1] << " < " << numbers[i];
        }
    }
    // The two zeros are equal as numbers but differ in their sign bit. They must share one key, or
    // a search for 0 could miss a record. The next line tests the sign bit itself, because -0.0 ==
    // 0.0 would hide a difference.
    EXPECT_EQ(keys::number(-0.0), keys::number(0.0));
    EXPECT_FALSE(std::signbit(keys::numberFrom(keys::number(-0.0))));
    // A positive number's key has the sign bit set: 0x80 leads the key of zero.
    EXPECT_EQ(keys::number(0.0), std::string("\x80\0\0\0\0\0\0\0", 8));

    // Also in rising order. The leading 0 is the empty date, so blank dates sort before the first
    // day of year 1.
    const int32_t dates[] = {0, julianDay(1, 1, 1), julianDay(1899, 12, 31), julianDay(2000, 1, 1),
                             julianDay(2023, 5, 17), julianDay(2023, 5, 18), julianDay(9999, 12, 31)};
    for (size_t i = 1; i < std::size(dates); ++i)
        EXPECT_LT(keys::date(dates[i - 1]), keys::date(dates[i])) << i;
    // A date's key is the number key of its day number, so the two share one format and one byte
    // order.
    EXPECT_EQ(keys::date(dates[3]), keys::number(dates[3]));
}

TEST(KeyCodec, ValuesBecomeKeysOfTheirType) {
    EXPECT_EQ(keys::fromValue(Value::str("Rosa"), 'C', 6), "Rosa  ");
    EXPECT_EQ(keys::fromValue(Value::str("Rosaceae"), 'C', 4), "Rosa");
    EXPECT_EQ(keys::fromValue(Value::number(-3), 'N', 8), keys::number(-3));
    EXPECT_EQ(keys::fromValue(Value::ymd(2000, 1, 1), 'D', 8), keys::date(julianDay(2000, 1, 1)));
    EXPECT_EQ(keys::fromValue(Value::boolean(true), 'L', 1), "T");
    EXPECT_EQ(keys::fromValue(Value::boolean(false), 'L', 1), "F");
    // A value of the wrong type is refused, not converted: 1 does not become "1", nor "1" the
    // number 1. The last line refuses a key of three bytes, since a number key has eight.
    EXPECT_THROW(keys::fromValue(Value::number(1), 'C', 4), Error);
    EXPECT_THROW(keys::fromValue(Value::str("1"), 'N', 8), Error);
    EXPECT_THROW(keys::numberFrom("abc"), Error);
}
