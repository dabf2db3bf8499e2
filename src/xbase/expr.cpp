// Key and FOR expressions of index tags: a small lexer, a recursive-descent parser that checks
// kinds and fixed widths while it builds a tree, constant folding, and evaluation over the stored
// bytes of one record.
//
// Precedence, loosest first: .OR., .AND., .NOT., comparisons (= == <> # != < <= > >= $),
// + -, * / %, unary + -, ** ^. Text comparisons inside an expression use the "exact off" rules of
// xbaseTextEquals (the run time's default); == is byte-for-byte equality.
//
// Widths (the key length of a character tag): a field gives its width; + and - the sum; UPPER,
// LOWER, LTRIM, RTRIM, TRIM and ALLTRIM keep their argument's width (keys are padded to the
// expression's full width, so a trimmed key is padded back with blanks); STR its length (10 by
// default); PADR/PADL/PADC their length; LEFT/RIGHT their count, SUBSTR its length (never more than
// the argument's width); DTOS 8; IIF the wider branch; a text literal its byte length. A count or
// length that is not a constant gives the argument's width where it bounds the result (LEFT, RIGHT,
// SUBSTR) and 0 ("not fixed") elsewhere (STR, PADR...).
#include "expr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "codepage.h"
#include "error.h"

namespace xb {

namespace {

// Guards against input that would make evaluation unbounded (the FOR clause of a damaged index
// file, a fuzzer): texts longer than this, and trees deeper than this, are refused.
constexpr size_t kMaxText = 65535;
// Bounds the depth of the finished tree, which eval descends recursively. A chain such as
// A+B+C+... is parsed by a loop, so it adds no parser nesting, yet each operator puts one more
// level on top of the tree. With leaves at height 1, a chain over fields may hold 199 operators.
constexpr int kMaxHeight = 200;
// Bounds the parser's own recursion, counted by Parser::Nest. It has to act while parsing, because
// a long run of "(" or "-" would use up the stack before any node exists whose height could be
// tested.
constexpr int kMaxNesting = 200;

// ---------------------------------------------------------------------------------------------
// Numbers as text, independent of the C locale (a GUI program may have set a decimal comma).

// Reads the leading number of S after blanks: sign, digits, decimal point, digits and an optional
// exponent. Anything else ends the number; no digits at all gives 0 (VAL() and numeric fields).
double leadingNumber(std::string_view s) {
    // Traced on "  -12.5e1x": the blanks are skipped, the sign is noted, "12.5e1" is scanned and
    // "x" ends the number, so the result is -125. NUL bytes count as leading blanks too, so a
    // field holding nothing but NULs reads as 0.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\0')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    // The conversion starts after the sign because std::from_chars does not accept a leading '+'.
    // The minus is applied on return.
    size_t numStart = i;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while "-" or "."
    // alone falls out as 0 below.
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is looked at through a second index and joins the number only if a digit
        // follows. "12e" and "12e+" therefore both read as 12 instead of failing the conversion.
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            end = j;
        }
    }
    double v = 0.0;
    auto r = std::from_chars(s.data() + numStart, s.data() + end, v);
    if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
    else if (r.ec != std::errc()) v = 0.0;
    return neg ? -v : v;
}

// |V| in fixed notation with DEC decimals, rounded half away from zero on the value's 15
// significant decimal digits (so 2.675 rounds to 2.68 as it reads, not as its binary form lies).
std::string fixedRounded(double v, int dec, bool& negative) {
    // Needs a finite value and a DEC that is not negative: infinities and NaN have no digits to
    // pick apart. formatStr screens both before it calls.
    negative = v < 0;
    v = std::fabs(v);
    char buf[64];
    // Precision 14 gives one digit before the point and 14 after it, the 15 significant digits
    // that the rounding works on. 2.675 is stored slightly below that value, but prints here as
    // 2.67500000000000e+00, which makes the digit after 2.67 a 5.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));  // d.dddddddddddddde[+-]xx
    size_t epos = sci.find('e');
    std::string sig;
    sig += sci[0];
    if (epos > 2) sig.append(sci.substr(2, epos - 2));
    int exp = 0;
    std::string_view es = sci.substr(epos + 1);
    // std::from_chars reads a minus sign but rejects a plus, so the '+' of an exponent such as
    // e+05 has to go first.
    if (!es.empty() && es[0] == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp);
    // Digit sig[i] has weight 10^(exp - i). Positions kept: weights hi .. -dec.
    int hi = std::max(exp, 0);
    // One slot for each kept digit, from weight hi down to -dec. Since hi is at least 0, a value
    // below 1 still gets its zero before the point. For 2.675 with two decimals hi is 0, count is
    // 3 and the slots receive 2, 6 and 7.
    int count = hi + dec + 1;
    std::vector<int> d(static_cast<size_t>(count), 0);
    // Weights outside the 15 known digits read as 0. That supplies the leading zeros of small
    // values (0.05 has exp -2, so weight 0 asks for sig[-2]) and the trailing zeros of values
    // above 15 digits.
    auto digitAt = [&](int weight) -> int {
        int i = exp - weight;
        return (i >= 0 && i < static_cast<int>(sig.size())) ? sig[static_cast<size_t>(i)] - '0' : 0;
    };
    for (int k = 0; k < count; ++k) d[static_cast<size_t>(k)] = digitAt(hi - k);
    // Only the first dropped digit decides the rounding. The carry runs leftwards through nines:
    // 9.96 with one decimal holds 9 and 9, the dropped 6 turns both into 0, and k ends at -1, so a
    // new leading 1 gives 10.0.
    if (digitAt(-dec - 1) >= 5) {
        int k = count - 1;
        while (k >= 0) {
            if (++d[static_cast<size_t>(k)] < 10) break;
            d[static_cast<size_t>(k)] = 0;
            --k;
        }
        if (k < 0) d.insert(d.begin(), 1);
    }
    // Taken from the size of d rather than from hi, because the carry may just have added a digit
    // in front.
    int intDigits = static_cast<int>(d.size()) - dec;
    std::string out;
    int k = 0;
    while (k < intDigits - 1 && d[static_cast<size_t>(k)] == 0) ++k;  // leading zeros, keep one
    for (; k < intDigits; ++k) out += static_cast<char>('0' + d[static_cast<size_t>(k)]);
    if (dec > 0) {
        out += '.';
        for (int j = intDigits; j < static_cast<int>(d.size()); ++j) out += static_cast<char>('0' + d[static_cast<size_t>(j)]);
    }
    // A value that rounds to zero loses its sign, so -0.004 with two decimals is "0.00" and not
    // "-0.00".
    bool allZero = std::all_of(d.begin(), d.end(), [](int x) { return x == 0; });
    if (allZero) negative = false;
    return out;
}

// STR(n, len, dec): right-aligned in LEN; when the decimals do not fit they are rounded away one by
// one; when the integer part does not fit, LEN asterisks.
std::string formatStr(double n, int len, int dec) {
    if (!std::isfinite(n)) return std::string(static_cast<size_t>(len), '*');
    // LEN must not be negative, or the bounds of the clamp would cross. strLength guarantees at
    // least 1.
    dec = std::clamp(dec, 0, std::min(len, 18));
    // Each try rounds the original number again, not the text of the try before, so rounding
    // errors do not add up. 123.456 in length 5 with 3 decimals gives "123.456" (7), "123.46" (6)
    // and then "123.5", which fits. The minus sign counts towards the length: -12345 does not fit
    // in 5 and becomes asterisks.
    for (int d = dec; d >= 0; --d) {
        bool neg = false;
        std::string s = fixedRounded(n, d, neg);
        if (neg) s.insert(s.begin(), '-');
        if (static_cast<int>(s.size()) <= len) return std::string(static_cast<size_t>(len) - s.size(), ' ') + s;
    }
    return std::string(static_cast<size_t>(len), '*');
}

// The blanks of EMPTY(). This set is wider than that of the trim functions, which remove only the
// space character, so a text of tabs is empty but is not shortened by ALLTRIM().
bool isBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// Returns a view into the argument, as trimRight does, so the caller must keep the text alive
// while it uses the result.
std::string_view trimLeft(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string_view() : s.substr(b);
}

std::string_view trimRight(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// Three-way comparison of code-page texts: exact off compares the left text over the right's
// length (a shorter left text taken as padded with blanks); exact on pads the shorter with blanks.
int compareText(std::string_view l, std::string_view r, bool exact) {
    // The loop length carries the exact-off rule. "ABC" against "AB" looks at two bytes and is
    // equal, whereas "AB" against "ABC" compares a blank with "C" and is less. An empty right text
    // makes n 0 and so equals any left text. The order of the operands therefore matters.
    size_t n = exact ? std::max(l.size(), r.size()) : r.size();
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so that code-page characters from 128 up sort after the
        // ASCII range whatever the signedness of char.
        unsigned char a = i < l.size() ? static_cast<unsigned char>(l[i]) : ' ';
        unsigned char b = i < r.size() ? static_cast<unsigned char>(r[i]) : ' ';
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Text: return "character";
        case Kind::Number: return "numeric";
        case Kind::Logical: return "logical";
        case Kind::Date: return "date";
        default: return "other";
    }
}

// ---------------------------------------------------------------------------------------------
// The tree

struct Node {
    // The kind is settled while parsing and is what eval returns. The operator functions rely on
    // it: they read num, text, jdn or logical without checking what they were given.
    Kind kind = Kind::Null;
    int width = -1;        // fixed text width, -1 when not fixed
    bool constant = false; // depends on no record
    // Levels in this subtree, 1 for a leaf. Parser::finish derives it from the children and tests
    // it against kMaxHeight.
    int height = 1;
    virtual ~Node() = default;
    virtual Value eval(const RecordView& rec) const = 0;
};
using NodeP = std::unique_ptr<Node>;

// A literal or a folded subtree. Parser::finish replaces each operator node whose operands are
// constant with one of these, which is why constInt may cast a node marked constant straight to
// this type.
struct ConstNode : Node {
    Value v;
    Value eval(const RecordView&) const override { return v; }
};

// Reads one field from the record's raw bytes at each evaluation. Fields are the leaves that are
// not constant, so an operator above one is kept as a node and not folded.
struct FieldNode : Node {
    int index = 0;
    char type = 'C';
    int len = 0;
    Value eval(const RecordView& rec) const override {
        std::string_view raw = rec.raw(index);
        switch (type) {
            case 'N':
            case 'F': return Value::number(leadingNumber(raw));
            // Assembled from the highest byte down, so the stored little-endian order is read
            // alike on any host. Bytes 01 02 00 00 give 0x201, which is 513, and FF FF FF FF
            // becomes -1 through the signed cast. A short field reads as 0.
            case 'I': {
                if (raw.size() < 4) return Value::number(0);
                uint32_t u = 0;
                for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(raw[static_cast<size_t>(i)]);
                return Value::number(static_cast<int32_t>(u));
            }
            // A 64-bit little-endian integer counting ten-thousandths: a stored 12345 is the
            // number 1.2345.
            case 'Y': {
                if (raw.size() < 8) return Value::number(0);
                uint64_t u = 0;
                for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(raw[static_cast<size_t>(i)]);
                return Value::number(static_cast<double>(static_cast<int64_t>(u)) / 10000.0);
            }
            // The eight bytes are first put in host order as an integer, then copied bit for bit
            // into the double. memcpy does this without breaking the aliasing rules.
            case 'B': {
                if (raw.size() < 8) return Value::number(0);
                uint64_t u = 0;
                for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(raw[static_cast<size_t>(i)]);
                double d;
                std::memcpy(&d, &u, sizeof d);
                return Value::number(d);
            }
            // A negative result of parseDtos becomes 0, the value that stands for the empty date
            // in shiftDate and fnEmpty.
            case 'D': {
                int32_t j = parseDtos(raw);
                return Value::date(j < 0 ? 0 : j);
            }
            // Any byte other than T, t, Y or y is false, and so is a field without bytes. A
            // logical that was never filled in cannot be told from .F. in an expression.
            case 'L': {
                char c = raw.empty() ? ' ' : raw[0];
                return Value::boolean(c == 'T' || c == 't' || c == 'Y' || c == 'y');
            }
            // The text keeps its trailing blanks. The concatenation A+B depends on this: the
            // second part starts at the same offset in the key for each record.
            default: return Value::str(std::string(raw));
        }
    }
};

struct OpNode;
using OpFn = Value (*)(const OpNode&, const RecordView&);

// One node type serves the operators and the functions. What differs is the function pointer,
// which gets the node itself and evaluates the operands it needs through arg(). This leaves it to
// the function whether an operand is evaluated at all, as opAnd, opOr and fnIif require.
struct OpNode : Node {
    OpFn fn = nullptr;
    std::vector<NodeP> kids;
    // Not owned. It points at the code page object of the table the expression was compiled for,
    // so that object must outlive the compiled expression.
    const CodePage* cp = nullptr;
    // Also picks the variant in fnPad and fnTrim. It has to be set before Parser::finish is
    // called, since finish may evaluate the node at once to fold it.
    char op = 0;  // the comparison of a comparison node
    Value eval(const RecordView& rec) const override { return fn(*this, rec); }
    Value arg(size_t i, const RecordView& rec) const { return kids[i]->eval(rec); }
};

// A record for folding constants: constant subtrees never read it.
struct NoRecord : RecordView {
    uint32_t recno() const override { return 0; }
    bool deleted() const override { return false; }
    std::string_view raw(int) const override { return {}; }
    Value value(int) const override { return {}; }
};

// The run-time side of the length limit. finish can refuse a text only if its width is known while
// parsing; where a width is not fixed, a concatenation that grows too long is stopped here.
Value checkedText(std::string s) {
    if (s.size() > kMaxText) throw Error(err::InvalidArgument, "String is too long");
    return Value::str(std::move(s));
}

// Turns infinity and NaN, for instance from a negative base with a fractional exponent, into an
// error instead of a key. When the operands are constant the error already appears while
// compiling, even in a branch of IIF() that would not be chosen.
Value checkedNumber(double d) {
    if (!std::isfinite(d)) throw Error(err::NumericOverflow, "Numeric overflow in expression");
    return Value::number(d);
}

// Whole-number argument of a length or count; ranges are checked by the callers.
long long intArg(double d) {
    // The bound is far inside the range of long long. Converting a double that does not fit is
    // undefined behaviour, so the test must come before the cast.
    if (!std::isfinite(d) || d > 1e15 || d < -1e15) throw Error(err::InvalidArgument, "Function argument value is invalid");
    return static_cast<long long>(d);  // truncates toward zero, as the run time does
}

// Negative lengths count as 0 and lengths above kMaxText are refused, so fnPad cannot be made to
// allocate an arbitrary amount.
size_t lengthArg(double d) {
    long long n = intArg(d);
    if (n < 0) return 0;
    if (static_cast<unsigned long long>(n) > kMaxText) throw Error(err::InvalidArgument, "String is too long");
    return static_cast<size_t>(n);
}

// --- operators ---

Value opConcat(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r), b = n.arg(1, r);
    a.text += b.text;
    return checkedText(std::move(a.text));
}

// The blanks at the end of the left text move behind the right text. "AB  " - "CD" gives "ABCD  ":
// the total length stays the sum of both, which is the width parseAdd records for either operator.
Value opConcatTrim(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r), b = n.arg(1, r);
    std::string_view left = trimRight(a.text);
    std::string out(left);
    out += b.text;
    out.append(a.text.size() - left.size(), ' ');
    return checkedText(std::move(out));
}

Value opAdd(const OpNode& n, const RecordView& r) { return checkedNumber(n.arg(0, r).num + n.arg(1, r).num); }
Value opSub(const OpNode& n, const RecordView& r) { return checkedNumber(n.arg(0, r).num - n.arg(1, r).num); }
Value opMul(const OpNode& n, const RecordView& r) { return checkedNumber(n.arg(0, r).num * n.arg(1, r).num); }
Value opDiv(const OpNode& n, const RecordView& r) {
    double b = n.arg(1, r).num;
    if (b == 0) throw Error(err::NumericOverflow, "Division by zero");
    return checkedNumber(n.arg(0, r).num / b);
}
Value opMod(const OpNode& n, const RecordView& r) {
    double a = n.arg(0, r).num, b = n.arg(1, r).num;
    if (b == 0) throw Error(err::NumericOverflow, "Division by zero");
    // std::fmod gives the sign of the dividend, hence the correction below. -7 % 3 starts as -1
    // and becomes 2; 7 % -3 starts as 1 and becomes -2. An exact multiple stays 0.
    double m = std::fmod(a, b);
    if (m != 0 && ((m < 0) != (b < 0))) m += b;  // the result takes the divisor's sign
    return checkedNumber(m);
}
Value opPow(const OpNode& n, const RecordView& r) { return checkedNumber(std::pow(n.arg(0, r).num, n.arg(1, r).num)); }
Value opNeg(const OpNode& n, const RecordView& r) { return Value::number(-n.arg(0, r).num); }

int32_t shiftDate(int32_t jdn, double days) {
    if (jdn == 0) return 0;  // the empty date stays empty
    // A fraction of a day is cut toward zero, so adding 1.9 moves one day ahead and adding -1.9
    // one day back.
    double j = static_cast<double>(jdn) + std::trunc(days);
    // Written as a negated range test so that NaN, which fails each comparison, is refused as
    // well. The test runs on the double, before the cast could overflow.
    if (!(j >= 1 && j <= 5373484)) throw Error(err::InvalidArgument, "Date is out of range");  // up to 9999-12-31
    return static_cast<int32_t>(j);
}
// parseAdd lets through exactly one date and one number, so if the left operand is not the date,
// the right one is.
Value opDatePlus(const OpNode& n, const RecordView& r) {  // date + number (either order)
    Value a = n.arg(0, r), b = n.arg(1, r);
    if (a.kind == Kind::Date) return Value::date(shiftDate(a.jdn, b.num));
    return Value::date(shiftDate(b.jdn, a.num));
}
Value opDateMinus(const OpNode& n, const RecordView& r) {
    return Value::date(shiftDate(n.arg(0, r).jdn, -n.arg(1, r).num));
}
// The left day number is converted first, so the subtraction runs in double and cannot overflow 32
// bits. An empty date takes part as day 0.
Value opDateDiff(const OpNode& n, const RecordView& r) {
    return Value::number(static_cast<double>(n.arg(0, r).jdn) - n.arg(1, r).jdn);
}

// The && of C++ leaves the right operand unevaluated when the left is false. With N<>0 .AND. 1/N>2
// a record whose N is 0 gives .F. and does not raise the division error. opOr likewise stops at a
// true left operand.
Value opAnd(const OpNode& n, const RecordView& r) { return Value::boolean(n.arg(0, r).logical && n.arg(1, r).logical); }
Value opOr(const OpNode& n, const RecordView& r) { return Value::boolean(n.arg(0, r).logical || n.arg(1, r).logical); }
Value opNot(const OpNode& n, const RecordView& r) { return Value::boolean(!n.arg(0, r).logical); }

// parseCompare has made sure that both sides are of one kind, so switching on the left one is
// enough. Except for == and $ on texts, each kind is reduced to a sign in c, which the second
// switch turns into the answer.
Value opCompare(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r), b = n.arg(1, r);
    int c = 0;
    switch (a.kind) {
        case Kind::Text:
            if (n.op == 'E') return Value::boolean(a.text == b.text);  // ==
            // $ asks whether the left text occurs inside the right one. An empty left text is
            // answered with false explicitly, because find would report it at position 0.
            if (n.op == '$') return Value::boolean(!a.text.empty() && b.text.find(a.text) != std::string::npos);
            c = compareText(a.text, b.text, false);
            break;
        case Kind::Number: c = a.num < b.num ? -1 : a.num > b.num ? 1 : 0; break;
        case Kind::Date: c = a.jdn < b.jdn ? -1 : a.jdn > b.jdn ? 1 : 0; break;
        // .F. sorts before .T., as 0 before 1.
        case Kind::Logical: c = static_cast<int>(a.logical) - static_cast<int>(b.logical); break;
        default: break;
    }
    // The codes come from parseCompare: 'E' is ==, '#' stands for the three spellings of not
    // equal, 'l' is <= and 'g' is >=. A new comparison needs its code in both places, or it falls
    // to the default and is false.
    switch (n.op) {
        case '=':
        case 'E': return Value::boolean(c == 0);
        case '#': return Value::boolean(c != 0);
        case '<': return Value::boolean(c < 0);
        case 'l': return Value::boolean(c <= 0);
        case '>': return Value::boolean(c > 0);
        case 'g': return Value::boolean(c >= 0);
        default: return Value::boolean(false);
    }
}

// --- functions ---

Value fnUpper(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r);
    for (char& c : a.text) c = static_cast<char>(n.cp->upper(static_cast<uint8_t>(c)));
    return a;
}
Value fnLower(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r);
    for (char& c : a.text) c = static_cast<char>(n.cp->lower(static_cast<uint8_t>(c)));
    return a;
}

// Constant lengths are already tested in parseCall. This check covers a length computed from the
// record, and its lower bound of 1 is what formatStr relies on.
int strLength(const OpNode& n, const RecordView& r) {
    if (n.kids.size() < 2) return 10;
    long long len = intArg(n.arg(1, r).num);
    if (len < 1 || len > static_cast<long long>(kMaxText)) throw Error(err::InvalidArgument, "STR(): length is invalid");
    return static_cast<int>(len);
}
Value fnStr(const OpNode& n, const RecordView& r) {
    double v = n.arg(0, r).num;
    int len = strLength(n, r);
    // Without a third argument there are no decimals: STR(2.5) rounds to 3, right-aligned in 10
    // characters.
    int dec = 0;
    if (n.kids.size() > 2) {
        long long d = intArg(n.arg(2, r).num);
        // Clamped while still a long long, because intArg may return values that an int cannot
        // hold.
        dec = static_cast<int>(std::clamp<long long>(d, 0, 18));
    }
    return Value::str(formatStr(v, len, dec));
}

// PADR/PADL/PADC: op 'R', 'L', 'C'. A longer text keeps its first LEN characters.
Value fnPad(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r);
    size_t len = lengthArg(n.arg(1, r).num);
    char fill = ' ';
    if (n.kids.size() > 2) {
        Value f = n.arg(2, r);
        // Only the first byte of the fill text is used, and an empty one leaves the blank in
        // place.
        if (!f.text.empty()) fill = f.text[0];
    }
    if (a.text.size() >= len) {
        a.text.resize(len);
        return a;
    }
    size_t extra = len - a.text.size();
    // For PADC an odd surplus goes to the right: "ABC" in 6 has 3 to spare, 1 on the left and 2 on
    // the right, giving " ABC  ".
    size_t left = n.op == 'R' ? 0 : n.op == 'L' ? extra : extra / 2;
    std::string out(left, fill);
    out += a.text;
    out.append(extra - left, fill);
    return Value::str(std::move(out));
}

Value fnLeft(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r);
    long long k = intArg(n.arg(1, r).num);
    if (k < 0) k = 0;
    // A count at or beyond the text's length leaves the text as it is, without padding. resize
    // alone would append NUL bytes.
    if (static_cast<size_t>(k) < a.text.size()) a.text.resize(static_cast<size_t>(k));
    return a;
}
Value fnRight(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r);
    long long k = intArg(n.arg(1, r).num);
    if (k < 0) k = 0;
    // Drops the front so that k characters remain: RIGHT("ABCDE", 2) erases three bytes and leaves
    // "DE".
    if (static_cast<size_t>(k) < a.text.size()) a.text.erase(0, a.text.size() - static_cast<size_t>(k));
    return a;
}
Value fnSubstr(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r);
    long long start = intArg(n.arg(1, r).num);
    if (start < 1) throw Error(err::InvalidArgument, "SUBSTR(): start position is invalid");
    // Without a length argument, a value above the text limit stands for "the rest", since substr
    // cuts the count to what is left. By the same rule SUBSTR("ABCDE", 4, 10) gives "DE".
    long long len = n.kids.size() > 2 ? intArg(n.arg(2, r).num) : static_cast<long long>(kMaxText) + 1;
    if (len < 0) throw Error(err::InvalidArgument, "SUBSTR(): length is invalid");
    // A start behind the end gives an empty text. The test also has to precede substr, which
    // throws its own exception type for a position past the end.
    if (static_cast<size_t>(start) > a.text.size()) return Value::str({});
    return Value::str(a.text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len)));
}

// ALLTRIM/LTRIM/RTRIM: op 'A', 'L', 'R'.
Value fnTrim(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r);
    // A view into a.text, so the copy for the result must be made while a still exists.
    std::string_view s = a.text;
    if (n.op != 'R') s = trimLeft(s);
    if (n.op != 'L') s = trimRight(s);
    return Value::str(std::string(s));
}

Value fnDtos(const OpNode& n, const RecordView& r) { return Value::str(dtos(n.arg(0, r).jdn)); }
Value fnVal(const OpNode& n, const RecordView& r) { return checkedNumber(leadingNumber(n.arg(0, r).text)); }
// Evaluates just the chosen branch, so an error that the other would raise for this record does
// not occur.
Value fnIif(const OpNode& n, const RecordView& r) { return n.arg(0, r).logical ? n.arg(1, r) : n.arg(2, r); }
Value fnDeleted(const OpNode&, const RecordView& r) { return Value::boolean(r.deleted()); }
Value fnRecno(const OpNode&, const RecordView& r) { return Value::number(r.recno()); }
Value fnEmpty(const OpNode& n, const RecordView& r) {
    Value a = n.arg(0, r);
    switch (a.kind) {
        // A text of length zero is empty too, since all_of holds for an empty range.
        case Kind::Text: return Value::boolean(std::all_of(a.text.begin(), a.text.end(), isBlankByte));
        case Kind::Number: return Value::boolean(a.num == 0);
        case Kind::Date: return Value::boolean(a.jdn == 0);
        case Kind::Logical: return Value::boolean(!a.logical);
        default: return Value::boolean(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Lexer

enum class Tok { End, Ident, Number, String, LParen, RParen, Comma, Dot, Arrow, Op, And, Or, Not, True, False };

struct Token {
    Tok type = Tok::End;
    std::string text;  // identifier (upper case), literal text (UTF-8), number text, operator
    // Byte offset in the expression, counted from 0. syntaxError adds 1 for the message.
    size_t pos = 0;
};

bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void syntaxError(std::string_view text, size_t pos, const std::string& what) {
    throw Error(err::Syntax, "Syntax error in expression \"" + std::string(text) + "\" at position " +
                                 std::to_string(pos + 1) + ": " + what);
}

// Splits the whole text before parsing begins. The list always ends with an End token, which lets
// the parser look at the current token without testing for the end of the vector.
std::vector<Token> lex(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    // Tests for a dotted word starting at the dot at AT, in either letter case. The closing dot is
    // required, and the length is tested first so that the index stays inside the text. Callers
    // advance by the word's length plus 2 for the dots.
    auto dotWord = [&](size_t at, std::string_view word) {
        if (at + word.size() + 2 > s.size() || s[at + word.size() + 1] != '.') return false;
        return iequalsAscii(s.substr(at + 1, word.size()), word);
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (isIdentStart(c)) {
            size_t b = i;
            while (i < s.size() && isIdentChar(s[i])) ++i;
            t.text = upperAscii(s.substr(b, i - b));
            // AND, OR and NOT are operators without their dots as well, so a field with one of
            // these names cannot be addressed in an expression.
            t.type = t.text == "AND" ? Tok::And : t.text == "OR" ? Tok::Or : t.text == "NOT" ? Tok::Not : Tok::Ident;
        } else if (isDigit(c) || (c == '.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
            // There is no exponent form here: 1E5 becomes the number 1 followed by the name E5,
            // which the parser refuses. In 1.AND. the dot is left for the operator, whereas "1."
            // followed by a blank keeps it.
            size_t b = i;
            while (i < s.size() && isDigit(s[i])) ++i;
            // A decimal point belongs to the number unless a dotted word (.AND. ...) starts there.
            if (i < s.size() && s[i] == '.' && !(i + 1 < s.size() && isIdentStart(s[i + 1]))) {
                ++i;
                while (i < s.size() && isDigit(s[i])) ++i;
            }
            t.type = Tok::Number;
            t.text = std::string(s.substr(b, i - b));
        } else if (c == '.') {
            if (dotWord(i, "AND")) t.type = Tok::And, i += 5;
            else if (dotWord(i, "OR")) t.type = Tok::Or, i += 4;
            else if (dotWord(i, "NOT")) t.type = Tok::Not, i += 5;
            else if (dotWord(i, "T") || dotWord(i, "Y")) t.type = Tok::True, i += 3;
            else if (dotWord(i, "F") || dotWord(i, "N")) t.type = Tok::False, i += 3;
            else t.type = Tok::Dot, ++i;
        } else if (c == '\'' || c == '"' || c == '[') {
            // A literal runs to the next closing mark, with no escape for that mark inside it. A
            // text containing an apostrophe has to be written in double quotes or brackets.
            char close = c == '[' ? ']' : c;
            size_t e = s.find(close, i + 1);
            if (e == std::string_view::npos) syntaxError(s, i, "unterminated text literal");
            t.type = Tok::String;
            t.text = std::string(s.substr(i + 1, e - i - 1));
            i = e + 1;
        } else if (c == '(') {
            t.type = Tok::LParen, ++i;
        } else if (c == ')') {
            t.type = Tok::RParen, ++i;
        } else if (c == ',') {
            t.type = Tok::Comma, ++i;
        } else {
            // The first match wins, so an operator must stand before any shorter one it begins
            // with. With "<" ahead of "<=", A<=B would be split into "<" and "=".
            static const char* const ops[] = {"->", "**", "==", "<>", "!=", "<=", ">=", "+", "-", "*", "/",
                                              "%",  "^",  "=",  "#",  "<",  ">",  "$",  "!"};
            std::string_view rest = s.substr(i);
            const char* found = nullptr;
            for (const char* op : ops) {
                if (rest.substr(0, std::strlen(op)) == op) {
                    found = op;
                    break;
                }
            }
            if (!found) syntaxError(s, i, "unexpected character '" + std::string(1, c) + "'");
            t.text = found;
            i += t.text.size();
            t.type = t.text == "->" ? Tok::Arrow : t.text == "!" ? Tok::Not : Tok::Op;
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.pos = s.size();
    out.push_back(end);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Parser

struct FnSpec {
    // The argument counts are the limits parseCall checks before it looks at an individual
    // argument.
    const char* name;
    int minArgs, maxArgs;
};

// An entry added here also needs a branch in parseCall, whose last line treats any name not
// handled before it as EMPTY().
const FnSpec kFunctions[] = {
    {"UPPER", 1, 1},  {"LOWER", 1, 1},   {"STR", 1, 3},     {"PADR", 2, 3},   {"PADL", 2, 3},
    {"PADC", 2, 3},   {"LEFT", 2, 2},    {"RIGHT", 2, 2},   {"SUBSTR", 2, 3}, {"ALLTRIM", 1, 1},
    {"LTRIM", 1, 1},  {"RTRIM", 1, 1},   {"TRIM", 1, 1},    {"DTOS", 1, 1},   {"VAL", 1, 1},
    {"IIF", 3, 3},    {"DELETED", 0, 0}, {"RECNO", 0, 0},   {"EMPTY", 1, 1},
};

// A name calls a function when it is the whole name or, from four letters on, its beginning.
const FnSpec* findFunction(const std::string& upperName) {
    // SUBS( finds SUBSTR, but SUB( finds nothing. Each entry is tried for both the whole name and
    // the abbreviation before the next one, so a new name that shares its first four letters with
    // another makes the table's order matter.
    for (const FnSpec& f : kFunctions) {
        std::string_view full = f.name;
        if (upperName == full) return &f;
        if (upperName.size() >= 4 && upperName.size() < full.size() && full.substr(0, upperName.size()) == upperName)
            return &f;
    }
    return nullptr;
}

// Each precedence level has its own method, which calls the next tighter level for its operands
// and loops over its own operators, so these group from left to right. Operand kinds are checked
// before a node is built. The text and the table are held by reference and must outlive the
// parser.
class Parser {
public:
    Parser(std::string_view text, const Table& table) : text_(text), table_(table), toks_(lex(text)) {}

    NodeP parse() {
        NodeP n = parseOr();
        // The grammar stops at the first token it cannot use, so without this test the tail of "A
        // B" would be ignored silently.
        if (peek().type != Tok::End) fail("unexpected " + describe(peek()));
        return n;
    }

private:
    std::string_view text_;
    const Table& table_;
    std::vector<Token> toks_;
    size_t at_ = 0;
    int nesting_ = 0;

    // Counts the recursion through parseNot, parseUnary, parseSigned and parsePrimary for as long
    // as the guard lives. Parentheses and function arguments are covered because they are reached
    // through parsePrimary. The destructor takes the level back, so operands side by side do not
    // add up.
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser) {
            if (++p.nesting_ > kMaxNesting) p.fail("expression is nested too deeply");
        }
        ~Nest() { --p.nesting_; }
    };

    const Token& peek() const { return toks_[at_]; }
    // Returns a copy and stays on the End token once it is reached, so peek() remains valid
    // however often this is called.
    Token take() { return toks_[at_ < toks_.size() - 1 ? at_++ : at_]; }
    bool isOp(const char* op) const { return peek().type == Tok::Op && peek().text == op; }

    // Reports the position of the current token. After a take() that is the token following the
    // one just consumed.
    [[noreturn]] void fail(const std::string& what) const { syntaxError(text_, peek().pos, what); }

    static std::string describe(const Token& t) {
        switch (t.type) {
            case Tok::End: return "end of expression";
            case Tok::Ident: return "name " + t.text;
            case Tok::Number: return "number " + t.text;
            case Tok::String: return "text literal";
            case Tok::LParen: return "'('";
            case Tok::RParen: return "')'";
            case Tok::Comma: return "','";
            case Tok::Dot: return "'.'";
            case Tok::Arrow: return "'->'";
            case Tok::Op: return "'" + t.text + "'";
            case Tok::And: return ".AND.";
            case Tok::Or: return ".OR.";
            case Tok::Not: return ".NOT.";
            case Tok::True: return ".T.";
            case Tok::False: return ".F.";
        }
        return "token";
    }

    [[noreturn]] static void typeError(const std::string& what) { throw Error(err::TypeMismatch, what); }

    // Finishes an operator node: height, constant-ness, folding.
    NodeP finish(std::unique_ptr<OpNode> n, bool readsRecord = false) {
        // Each operator and function node passes through here exactly when it is complete: the
        // node may be evaluated below, so its operands, width and op code must already be in
        // place.
        int h = 0;
        // RECNO() and DELETED() have no operands and would pass for constants by the loop below.
        // Their readsRecord flag prevents them from being folded to the values of NoRecord.
        bool constant = !readsRecord;
        for (const auto& k : n->kids) {
            h = std::max(h, k->height);
            constant = constant && k->constant;
        }
        n->height = h + 1;
        if (n->height > kMaxHeight) fail("expression is too long or nested too deeply");
        // Tested before folding. Three PADR("A", 30000) joined by + would be 90000 wide and are
        // refused, even if no record is ever read.
        if (n->width > static_cast<int>(kMaxText))
            throw Error(err::InvalidArgument, "Expression result is too long");
        n->constant = constant;
        if (!constant) return n;
        // The folded value replaces the whole subtree, so the node's height drops back to 1 and
        // long chains of constants do not count towards kMaxHeight.
        auto c = std::make_unique<ConstNode>();
        c->v = n->eval(NoRecord{});
        c->kind = n->kind;
        // The width comes from the expression, not from the value. TRIM("AB ") folds to the two
        // bytes "AB" but keeps width 3, the same rule as for a trimmed field.
        c->width = n->width;
        c->constant = true;
        return c;
    }

    // Builds a node but does not finish it, so that callers can still set op before they pass it
    // to finish.
    std::unique_ptr<OpNode> op(OpFn fn, Kind kind, std::vector<NodeP> kids, int width = -1) {
        auto n = std::make_unique<OpNode>();
        n->fn = fn;
        n->kind = kind;
        n->kids = std::move(kids);
        n->width = width;
        n->cp = &table_.codePage();
        return n;
    }

    // Built with push_back because an initializer list copies its elements, and a unique_ptr
    // cannot be copied.
    static std::vector<NodeP> two(NodeP a, NodeP b) {
        std::vector<NodeP> v;
        v.push_back(std::move(a));
        v.push_back(std::move(b));
        return v;
    }

    static std::vector<NodeP> one(NodeP a) {
        std::vector<NodeP> v;
        v.push_back(std::move(a));
        return v;
    }

    NodeP parseOr() {
        NodeP l = parseAnd();
        while (peek().type == Tok::Or) {
            take();
            NodeP r = parseAnd();
            if (l->kind != Kind::Logical || r->kind != Kind::Logical) typeError("Operator .OR. needs logical operands");
            l = finish(op(opOr, Kind::Logical, two(std::move(l), std::move(r))));
        }
        return l;
    }

    NodeP parseAnd() {
        NodeP l = parseNot();
        while (peek().type == Tok::And) {
            take();
            NodeP r = parseNot();
            if (l->kind != Kind::Logical || r->kind != Kind::Logical) typeError("Operator .AND. needs logical operands");
            l = finish(op(opAnd, Kind::Logical, two(std::move(l), std::move(r))));
        }
        return l;
    }

    NodeP parseNot() {
        if (peek().type == Tok::Not) {
            Nest guard(*this);
            take();
            // Calls itself, so .NOT. .NOT. A is accepted. The operand extends over a whole
            // comparison: .NOT. A = B negates the result of A = B.
            NodeP a = parseNot();
            if (a->kind != Kind::Logical) typeError("Operator .NOT. needs a logical operand");
            return finish(op(opNot, Kind::Logical, one(std::move(a))));
        }
        return parseCompare();
    }

    NodeP parseCompare() {
        NodeP l = parseAdd();
        // Comparisons may be chained and group to the left: A = B = C compares the logical result
        // of A = B with C, which must then be logical itself.
        while (peek().type == Tok::Op) {
            const std::string& t = peek().text;
            char code = t == "=" ? '=' : t == "==" ? 'E' : (t == "<>" || t == "#" || t == "!=") ? '#' : t == "<" ? '<'
                      : t == "<=" ? 'l' : t == ">" ? '>' : t == ">=" ? 'g' : t == "$" ? '$' : 0;
            if (!code) break;
            std::string shown = t;
            take();
            NodeP r = parseAdd();
            // Kinds are not converted to one another: a number compared with a text is refused
            // while compiling and not for each record.
            if (l->kind != r->kind) typeError("Operator " + shown + " compares " + kindName(l->kind) + " with " + kindName(r->kind));
            if (code == '$' && l->kind != Kind::Text) typeError("Operator $ needs character operands");
            auto n = op(opCompare, Kind::Logical, two(std::move(l), std::move(r)));
            n->op = code;
            l = finish(std::move(n));
        }
        return l;
    }

    NodeP parseAdd() {
        NodeP l = parseMul();
        while (isOp("+") || isOp("-")) {
            bool plus = peek().text == "+";
            take();
            NodeP r = parseMul();
            Kind a = l->kind, b = r->kind;
            if (a == Kind::Text && b == Kind::Text) {
                // If one side has no fixed width, neither has the sum, and the length is then
                // checked per record by checkedText.
                int w = (l->width >= 0 && r->width >= 0) ? l->width + r->width : -1;
                l = finish(op(plus ? opConcat : opConcatTrim, Kind::Text, two(std::move(l), std::move(r)), w));
            } else if (a == Kind::Number && b == Kind::Number) {
                l = finish(op(plus ? opAdd : opSub, Kind::Number, two(std::move(l), std::move(r))));
            } else if (plus && ((a == Kind::Date && b == Kind::Number) || (a == Kind::Number && b == Kind::Date))) {
                // A number may stand on either side of the + with a date, but number - date and
                // date + date fall through to the type error.
                l = finish(op(opDatePlus, Kind::Date, two(std::move(l), std::move(r))));
            } else if (!plus && a == Kind::Date && b == Kind::Number) {
                l = finish(op(opDateMinus, Kind::Date, two(std::move(l), std::move(r))));
            } else if (!plus && a == Kind::Date && b == Kind::Date) {
                l = finish(op(opDateDiff, Kind::Number, two(std::move(l), std::move(r))));
            } else {
                typeError(std::string("Operator ") + (plus ? "+" : "-") + " cannot combine " + kindName(a) + " and " +
                          kindName(b) + " values");
            }
        }
        return l;
    }

    NodeP parseMul() {
        NodeP l = parseUnary();
        while (isOp("*") || isOp("/") || isOp("%")) {
            std::string t = take().text;
            NodeP r = parseUnary();
            if (l->kind != Kind::Number || r->kind != Kind::Number) typeError("Operator " + t + " needs numeric operands");
            OpFn fn = t == "*" ? opMul : t == "/" ? opDiv : opMod;
            l = finish(op(fn, Kind::Number, two(std::move(l), std::move(r))));
        }
        return l;
    }

    // The sign applies to what parsePower returns, so the power is computed first. A plus adds no
    // node and merely insists on a numeric operand.
    NodeP parseUnary() {
        if (isOp("-") || isOp("+")) {
            Nest guard(*this);
            bool minus = take().text == "-";
            NodeP a = parseUnary();
            if (a->kind != Kind::Number) typeError("Unary minus or plus needs a numeric operand");
            if (!minus) return a;
            return finish(op(opNeg, Kind::Number, one(std::move(a))));
        }
        if (peek().type == Tok::Not) {  // NOT inside a comparison operand: a = !b
            Nest guard(*this);
            take();
            NodeP a = parseUnary();
            if (a->kind != Kind::Logical) typeError("Operator .NOT. needs a logical operand");
            return finish(op(opNot, Kind::Logical, one(std::move(a))));
        }
        return parsePower();
    }

    // ^ and ** bind tighter than unary minus (-2^2 is -4) and group left to right (2^3^2 is 64);
    // the exponent may carry a sign (2^-1).
    NodeP parsePower() {
        NodeP l = parsePrimary();
        while (isOp("**") || isOp("^")) {
            take();
            // The exponent is read by parseSigned and not by parseUnary, which would take in
            // further powers and group them to the right. 2^-3^2 is therefore (2^-3)^2, or
            // 0.015625.
            NodeP r = parseSigned();
            if (l->kind != Kind::Number || r->kind != Kind::Number) typeError("Operator ^ needs numeric operands");
            l = finish(op(opPow, Kind::Number, two(std::move(l), std::move(r))));
        }
        return l;
    }

    NodeP parseSigned() {
        if (isOp("-") || isOp("+")) {
            Nest guard(*this);
            bool minus = take().text == "-";
            NodeP a = parseSigned();
            if (a->kind != Kind::Number) typeError("Unary minus or plus needs a numeric operand");
            if (!minus) return a;
            return finish(op(opNeg, Kind::Number, one(std::move(a))));
        }
        return parsePrimary();
    }

    NodeP constant(Value v, int width = -1) {
        auto c = std::make_unique<ConstNode>();
        // The kind is read before v is moved from.
        c->kind = v.kind;
        c->width = width;
        c->constant = true;
        c->v = std::move(v);
        return c;
    }

    NodeP parsePrimary() {
        // Parentheses and arguments lead from here back to parseOr, so this guard is what limits
        // their depth.
        Nest guard(*this);
        const Token& t = peek();
        switch (t.type) {
            case Tok::Number: {
                std::string s = take().text;
                double d = 0;
                auto r = std::from_chars(s.data(), s.data() + s.size(), d);
                if (r.ec == std::errc::result_out_of_range) throw Error(err::NumericOverflow, "Number is too large: " + s);
                if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
                    if (!(s.size() > 1 && s.back() == '.')) syntaxError(text_, t.pos, "bad number " + s);  // "5." is 5
                }
                return constant(Value::number(d));
            }
            case Tok::String: {
                // The literal is converted from UTF-8 to the table's code page, so it can be
                // compared with stored bytes directly. The width is counted after that: a letter
                // taking two bytes in UTF-8 may take one in the table. The size limit applies to
                // the converted bytes as well.
                std::string bytes = table_.codePage().encode(take().text);
                if (bytes.size() > kMaxText) throw Error(err::InvalidArgument, "Text literal is too long");
                int w = static_cast<int>(bytes.size());
                return constant(Value::str(std::move(bytes)), w);
            }
            case Tok::True: take(); return constant(Value::boolean(true));
            case Tok::False: take(); return constant(Value::boolean(false));
            case Tok::LParen: {
                take();
                NodeP n = parseOr();
                if (peek().type != Tok::RParen) fail("expected ')' but found " + describe(peek()));
                take();
                return n;
            }
            case Tok::Ident: {
                Token name = take();
                // A name is a function only when a parenthesis follows, so a field called LEFT can
                // still be used by its bare name.
                if (peek().type == Tok::LParen) return parseCall(name);
                if (peek().type == Tok::Dot || peek().type == Tok::Arrow) {
                    take();
                    if (peek().type != Tok::Ident) fail("expected a field name after " + name.text);
                    Token field = take();
                    // An alias is accepted only if it is the table's own name, without regard to
                    // case. An index expression can thus not reach into another table.
                    if (!iequalsAscii(name.text, table_.name()))
                        throw Error(err::AliasNotFound, "Alias '" + name.text + "' is not found (the expression belongs to " +
                                                            upperAscii(table_.name()) + ")");
                    return fieldNode(field.text);
                }
                return fieldNode(name.text);
            }
            default: fail("unexpected " + describe(t));
        }
    }

    NodeP fieldNode(const std::string& name) {
        int idx = table_.fieldIndex(name);
        if (idx < 0) throw Error(err::VariableNotFound, "Variable '" + name + "' is not found");
        const FieldDef& f = table_.fields()[static_cast<size_t>(idx)];
        auto n = std::make_unique<FieldNode>();
        n->index = idx;
        n->type = f.type;
        n->len = f.len;
        // Must come before the switch, whose default would treat a memo field as plain text.
        if (f.isMemo()) throw Error(err::TypeMismatch, "Memo field " + f.name + " cannot be used in an index expression");
        switch (f.type) {
            case 'N': case 'F': case 'I': case 'Y': case 'B': n->kind = Kind::Number; break;
            case 'D': n->kind = Kind::Date; break;
            case 'L': n->kind = Kind::Logical; break;
            case 'T':
                throw Error(err::TypeMismatch, "Date-time field " + f.name + " cannot be used in an index expression");
            default:
                n->kind = Kind::Text;
                // The declared field length becomes the fixed width from which the key lengths of
                // larger expressions are built up.
                n->width = f.len;
                break;
        }
        return n;
    }

    // A constant numeric argument's whole value, when it is one.
    static std::optional<long long> constInt(const NodeP& n) {
        // Has the limits of intArg but gives no value instead of an error. The caller then treats
        // the width as unknown, and the bad argument is reported when intArg evaluates it.
        if (!n->constant || n->kind != Kind::Number) return std::nullopt;
        double d = static_cast<const ConstNode&>(*n).v.num;
        if (!std::isfinite(d) || d > 1e15 || d < -1e15) return std::nullopt;
        return static_cast<long long>(d);
    }

    // Each branch works in the same order: check the kinds, derive the width from constant
    // arguments, then build and finish the node. Parsing the arguments with parseOr allows a
    // complete expression in each.
    NodeP parseCall(const Token& name) {
        const FnSpec* f = findFunction(name.text);
        if (!f) syntaxError(text_, name.pos, "unknown function " + name.text + "()");
        take();  // (
        std::vector<NodeP> args;
        if (peek().type != Tok::RParen) {
            for (;;) {
                args.push_back(parseOr());
                if (peek().type != Tok::Comma) break;
                take();
            }
        }
        if (peek().type != Tok::RParen) fail("expected ')' or ',' but found " + describe(peek()));
        take();
        std::string fn = f->name;
        int argc = static_cast<int>(args.size());
        // The branches index args by position, so the count has to be verified before any of them
        // runs.
        if (argc < f->minArgs || argc > f->maxArgs)
            throw Error(err::InvalidArgument, "Function argument value, type, or count is invalid: " + fn + "() takes " +
                                                  (f->minArgs == f->maxArgs ? std::to_string(f->minArgs)
                                                                            : std::to_string(f->minArgs) + " to " + std::to_string(f->maxArgs)) +
                                                  " arguments, not " + std::to_string(argc));
        // Reads args, so the calls must come before the vector is moved into op().
        auto need = [&](int i, Kind k) {
            if (args[static_cast<size_t>(i)]->kind != k)
                throw Error(err::InvalidArgument, "Function argument value, type, or count is invalid: argument " +
                                                      std::to_string(i + 1) + " of " + fn + "() must be " + kindName(k));
        };
        // Checks the upper limit alone. What a negative value means is up to the caller: STR and
        // SUBSTR refuse it, the PAD functions, LEFT and RIGHT take it as 0.
        auto constLen = [&](int i) -> std::optional<long long> {
            auto v = constInt(args[static_cast<size_t>(i)]);
            if (v && *v > static_cast<long long>(kMaxText)) throw Error(err::InvalidArgument, fn + "(): length is too large");
            return v;
        };
        // Saved here because args is moved from in the very call that passes the width, and the
        // order in which a call's arguments are evaluated is not fixed.
        int w0 = argc > 0 ? args[0]->width : -1;

        if (fn == "UPPER" || fn == "LOWER") {
            need(0, Kind::Text);
            return finish(op(fn == "UPPER" ? fnUpper : fnLower, Kind::Text, std::move(args), w0));
        }
        if (fn == "STR") {
            need(0, Kind::Number);
            int width = 10;
            if (argc > 1) {
                need(1, Kind::Number);
                auto len = constLen(1);
                if (len && *len < 1) throw Error(err::InvalidArgument, "STR(): length must be at least 1");
                width = len ? static_cast<int>(*len) : -1;
            }
            if (argc > 2) need(2, Kind::Number);
            return finish(op(fnStr, Kind::Text, std::move(args), width));
        }
        if (fn == "PADR" || fn == "PADL" || fn == "PADC") {
            need(0, Kind::Text);
            need(1, Kind::Number);
            if (argc > 2) need(2, Kind::Text);
            auto len = constLen(1);
            int width = len ? static_cast<int>(std::max<long long>(*len, 0)) : -1;
            auto n = op(fnPad, Kind::Text, std::move(args), width);
            // The fourth letter of the name, R, L or C, is the variant code that fnPad expects.
            n->op = fn[3];
            return finish(std::move(n));
        }
        if (fn == "LEFT" || fn == "RIGHT") {
            need(0, Kind::Text);
            need(1, Kind::Number);
            auto k = constLen(1);
            // With a field of width 10, a count of 3 gives 3, a count of 20 stays at 10, and a
            // count computed from the record gives 10, its upper bound. If the argument has no
            // fixed width, a constant count is the bound.
            int width = w0;
            if (k) {
                int kk = static_cast<int>(std::max<long long>(*k, 0));
                width = w0 >= 0 ? std::min(kk, w0) : kk;
            }
            return finish(op(fn == "LEFT" ? fnLeft : fnRight, Kind::Text, std::move(args), width));
        }
        if (fn == "SUBSTR") {
            need(0, Kind::Text);
            need(1, Kind::Number);
            if (argc > 2) need(2, Kind::Number);
            // Read with constInt, not constLen, since a start beyond the text limit is legal and
            // merely yields an empty text.
            auto start = constInt(args[1]);
            if (start && *start < 1) throw Error(err::InvalidArgument, "SUBSTR(): start position must be at least 1");
            std::optional<long long> len;
            if (argc > 2) {
                len = constLen(2);
                if (len && *len < 0) throw Error(err::InvalidArgument, "SUBSTR(): length must not be negative");
            }
            // Never wider than what is left of the argument after START; LEN cuts it further.
            long long width = -1;
            if (w0 >= 0) {
                // For a field of width 10, a start of 8 leaves 10 - 8 + 1 = 3 characters, so
                // SUBSTR(F, 8, 5) is 3 wide. A start of 12 would give -1 and is held at 0. If the
                // start is not constant, the full width remains the bound.
                width = start ? std::max<long long>(0, w0 - *start + 1) : w0;
                if (len) width = std::min(width, *len);
            } else if (len) {
                width = *len;
            }
            return finish(op(fnSubstr, Kind::Text, std::move(args), static_cast<int>(width)));
        }
        if (fn == "ALLTRIM" || fn == "LTRIM" || fn == "RTRIM" || fn == "TRIM") {
            need(0, Kind::Text);
            auto n = op(fnTrim, Kind::Text, std::move(args), w0);
            // TRIM and RTRIM share the code 'R'.
            n->op = fn == "ALLTRIM" ? 'A' : fn == "LTRIM" ? 'L' : 'R';
            return finish(std::move(n));
        }
        if (fn == "DTOS") {
            need(0, Kind::Date);
            return finish(op(fnDtos, Kind::Text, std::move(args), 8));
        }
        if (fn == "VAL") {
            need(0, Kind::Text);
            return finish(op(fnVal, Kind::Number, std::move(args)));
        }
        if (fn == "IIF") {
            need(0, Kind::Logical);
            Kind k = args[1]->kind;
            // The node has one kind for all records, so it cannot depend on which branch a record
            // takes.
            if (args[2]->kind != k)
                throw Error(err::InvalidArgument, "Function argument value, type, or count is invalid: the branches of IIF() "
                                                  "must be of one type in an index expression");
            int w = -1;
            // The wider branch sets the width, but fnIif returns the chosen text as it is, so a
            // value from the narrower branch can be shorter than the width.
            if (args[1]->width >= 0 && args[2]->width >= 0) w = std::max(args[1]->width, args[2]->width);
            return finish(op(fnIif, k, std::move(args), w));
        }
        if (fn == "DELETED") return finish(op(fnDeleted, Kind::Logical, std::move(args)), true);
        if (fn == "RECNO") return finish(op(fnRecno, Kind::Number, std::move(args)), true);
        // EMPTY
        return finish(op(fnEmpty, Kind::Logical, std::move(args)));
    }
};

// Owns the finished tree together with a copy of the source text. Evaluation does not change the
// tree.
class CompiledExpr : public Expr {
public:
    CompiledExpr(std::string text, NodeP root) : root_(std::move(root)) { text_ = std::move(text); }
    Kind kind() const override { return root_->kind; }
    // Reports 0 for a text without a fixed width, and also for kinds other than text. An empty
    // text literal has width 0 too, so callers cannot tell these cases apart here.
    int width() const override { return root_->kind == Kind::Text ? std::max(root_->width, 0) : 0; }
    Value eval(const RecordView& rec) const override { return root_->eval(rec); }

private:
    NodeP root_;
};

}  // namespace

std::unique_ptr<Expr> Expr::compile(std::string_view text, const Table& table) {
    // Gives an empty expression its own message. Only spaces are trimmed here; a text of nothing
    // but tabs or line ends gets as far as the parser, which raises the same error number at the
    // End token.
    if (trimRight(trimLeft(text)).empty()) throw Error(err::Syntax, "Syntax error: the expression is empty");
    Parser p(text, table);
    NodeP root = p.parse();
    // The parser and its tokens end with this function. The tree does not refer to them, and the
    // text is copied, so the caller's buffer may go away; the table's code page may not.
    return std::make_unique<CompiledExpr>(std::string(text), std::move(root));
}

bool xbaseTextEquals(std::string_view left, std::string_view right, bool exact) {
    // With exact on, trailing blanks on either side are ignored, so "AB " equals "AB". With exact
    // off, "ABC" equals "AB" but "AB" does not equal "ABC", because the right text sets the length
    // compared.
    if (exact) return trimRight(left) == trimRight(right);
    return compareText(left, right, false) == 0;
}

}  // namespace xb
