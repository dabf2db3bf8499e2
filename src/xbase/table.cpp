// The table base: field encoding and decoding, record writes with index maintenance, record
// images, table locks and the field layout of new tables.
#include "table.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "bytes.h"
#include "fieldtext.h"
#include "index.h"

namespace xb {

using detail::getLe32;
using detail::getLe64;
using detail::putLe32;
using detail::putLe64;

namespace {

// Fields whose bytes are binary (zeros when blank) rather than text (blanks when blank).
bool binaryStorage(const FieldDef& f) {
    // For types with two forms the width decides: an M field of 4 bytes holds a binary pointer and
    // is blank as zeros, one of 10 bytes holds digits and is blank as spaces.
    switch (f.type) {
        case 'I': case 'Y': case 'T': case '@': case '+': case 'O': case '0': case 'Q': return true;
        case 'B': return f.len == 8;
        case 'M': case 'G': case 'P': case 'W': return f.len == 4;
        default: return false;
    }
}

// The shortest text that reads back as the same double, so 0.1 shows as 0.1. It serves error
// messages only, not stored data.
std::string shortest(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
}

// Gives for example "PRICE (N8,2)"; the decimals are left out when there are none.
std::string fieldLabel(const FieldDef& f) {
    std::string s = f.name + " (" + f.type + std::to_string(f.len);
    if (f.dec) s += "," + std::to_string(f.dec);
    return s + ")";
}

// Whether a number is stored as STORED without losing a digit: equal but for the noise of binary
// arithmetic (0.1 + 0.2 is stored as 0.30).
bool keptExactly(double v, double stored) {
    // The tolerance is relative. 0.1 + 0.2 differs from 0.30 by about 5.5e-17, well below 3e-15,
    // and passes; 0.305 against 0.31 differs by 0.005 and does not.
    return v == stored || std::fabs(v - stored) <= std::max(std::fabs(v), std::fabs(stored)) * 1e-14;
}

Error tooPrecise(double v, const FieldDef& f) {
    return Error(err::NumericOverflow, "Value " + shortest(v) + " has more decimals than field " + fieldLabel(f) +
                                           " keeps; nothing written");
}

// Right-aligned decimal text with DEC decimals, rounded half away from zero on the value's
// shortest decimal form where that drops only the noise of binary arithmetic (0.1 + 0.2 gives 0.30).
// Throws NumericOverflow when it does not fit LEN or has more decimals than DEC.
std::string formatNumber(double v, const FieldDef& f) {
    int len = f.len, dec = f.dec;
    auto overflow = [&] {
        return Error(err::NumericOverflow,
                     "Numeric overflow: " + shortest(v) + " does not fit field " + fieldLabel(f) + "; nothing written");
    };
    if (!std::isfinite(v)) throw overflow();
    // Fixed form has no exponent, so the largest doubles take 309 digits before the point; 400
    // characters hold any finite value.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) throw overflow();
    std::string s(buf, r.ptr);
    bool neg = false;
    if (!s.empty() && s[0] == '-') {
        neg = true;
        s.erase(0, 1);
    }
    std::string ip, fp;
    size_t dot = s.find('.');
    if (dot == std::string::npos) {
        ip = s;
    } else {
        ip = s.substr(0, dot);
        fp = s.substr(dot + 1);
    }
    // Rounding works on the decimal digits, not on the double. 0.7 + 0.1 comes out as
    // 0.7999999999999999; with two decimals the kept digits are 79 and the next one is 9, so the
    // carry below makes them 80.
    bool up = false;
    if (static_cast<int>(fp.size()) > dec) {
        up = fp[dec] >= '5';
        fp.resize(dec);
    }
    fp.resize(dec, '0');
    if (up) {
        // The carry runs leftwards through the nines. With no decimals the loop does not run and i
        // is already -1, so the carry goes straight to the integer part.
        int i = dec - 1;
        for (; i >= 0; --i) {
            if (fp[i] == '9') {
                fp[i] = '0';
            } else {
                ++fp[i];
                break;
            }
        }
        if (i < 0) {
            // Nines all through the decimals: 9.999999999999998 with two decimals turns 99 into 00
            // and 9 into 0, and a new leading 1 gives 10.00.
            int j = static_cast<int>(ip.size()) - 1;
            for (; j >= 0; --j) {
                if (ip[j] == '9') {
                    ip[j] = '0';
                } else {
                    ++ip[j];
                    break;
                }
            }
            if (j < 0) ip.insert(0, "1");
        }
    }
    size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "0" : ip.substr(nz);
    // A negative zero is stored without its sign.
    bool zero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
    std::string out = (neg && !zero) ? "-" : "";
    // "0.50" may lose its leading zero to fit (".50"); the value is unchanged.
    bool dropZero = dec > 0 && ip == "0" && static_cast<int>(out.size() + 2 + dec) > len;
    // For 0.5 in a field 3 wide with 2 decimals, "0.50" needs 4 places, so ".50" is stored.
    if (!dropZero) out += ip;
    if (dec > 0) out += "." + fp;
    // Width is tested before precision, so a value that fails both is reported as an overflow.
    if (static_cast<int>(out.size()) > len) throw overflow();
    // The finished text is read back and compared with the value: digits that were really lost in
    // the rounding above are refused here, while noise passes.
    if (!keptExactly(v, std::strtod(out.c_str(), nullptr))) throw tooPrecise(v, f);
    return std::string(len - out.size(), ' ') + out;
}

// The leading number of a numeric field's text; nothing when there is none (blank field).
// Tolerates padding with blanks, NULs or '*', a decimal comma and trailing garbage ("0   .").
}  // namespace

// Used by decodeField() and, for text the quick parser does not take, by decodeNumber(). Padding
// is cut at the ends only; a blank inside ends the number, so "12 3" gives 12.
std::optional<double> parseNumberText(std::string_view s) {
    size_t b = 0, e = s.size();
    auto pad = [](char c) { return c == ' ' || c == '\0' || c == '*'; };
    while (b < e && pad(s[b])) ++b;
    while (e > b && pad(s[e - 1])) --e;
    if (b == e) return std::nullopt;
    size_t i = b;
    bool neg = false;
    if (s[i] == '+') ++i;
    else if (s[i] == '-') neg = true, ++i;
    // Up to 15 digits without exponent (the usual case): the integer of the digits over a power
    // of ten is exact and correctly rounded, as from_chars would give.
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // The integer digits, then those after a decimal point or comma; the 16th digit stops both.
    int64_t mant = 0;
    // Leading zeros count as digits too. "-12.50" gives mant 1250, digits 4 and frac 2, and so
    // -(1250 / 100) = -12.5.
    int digits = 0, frac = 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (; i < e && isDigit(s[i]); ++i) {
        // At the 16th digit mant is incomplete and no longer used: the slower way below starts
        // again from the first character.
        if (++digits > 15) break;
        mant = mant * 10 + (s[i] - '0');
    }
    if (digits <= 15 && i < e && (s[i] == '.' || s[i] == ',')) {
        for (++i; i < e && isDigit(s[i]); ++i) {
            if (++digits > 15) break;
            mant = mant * 10 + (s[i] - '0');
            ++frac;
        }
    }
    // A lone sign or point has no digit and is no number, whereas ".5" has one and is read.
    if (digits == 0) return std::nullopt;
    if (digits <= 15 && (i >= e || (s[i] != 'e' && s[i] != 'E'))) {
        double v = static_cast<double>(mant);
        if (frac > 0) v /= kPow10[frac];
        return (neg && mant != 0) ? -v : v;
    }
    // Long numbers and exponents: the text of the number, read by from_chars.
    char buf[400];
    // The digit loops stop 16 places before the end of buf, which leaves room for the point and an
    // exponent of at most 6 characters.
    size_t n = 0;
    i = b;
    // from_chars accepts no leading plus and knows only the point, so the plus is skipped here and
    // a comma becomes a point below.
    if (s[i] == '+') ++i;
    else if (s[i] == '-') buf[n++] = s[i++];
    while (i < e && n < sizeof buf - 16 && s[i] >= '0' && s[i] <= '9') buf[n++] = s[i++];
    if (i < e && (s[i] == '.' || s[i] == ',')) {
        buf[n++] = '.';
        ++i;
        while (i < e && n < sizeof buf - 16 && s[i] >= '0' && s[i] <= '9') buf[n++] = s[i++];
    }
    if (i + 1 < e && (s[i] == 'e' || s[i] == 'E')) {
        size_t k = i + 1;
        char ex[8];
        size_t m = 0;
        ex[m++] = 'e';
        if (s[k] == '+' || s[k] == '-') ex[m++] = s[k++];
        size_t d0 = k;
        while (k < e && k - d0 < 4 && s[k] >= '0' && s[k] <= '9') ex[m++] = s[k++];
        // An e without digits after it is trailing garbage: "5ex" gives 5.
        if (k > d0) {
            for (size_t q = 0; q < m; ++q) buf[n++] = ex[q];
        }
    }
    double v = 0;
    auto r = std::from_chars(buf, buf + n, v);
    // A number beyond the range of a double, such as 1e999, counts as no number.
    if (r.ec != std::errc()) return std::nullopt;
    return v;
}

namespace {

// True for empty text as well.
bool allBlank(std::string_view s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

// For these fields the bytes are kept as they are, without code page conversion, and a memo is
// returned as a blob.
bool binaryFlag(const FieldDef& f) { return (f.flags & 0x04) != 0 || f.type == 'G' || f.type == 'P' || f.type == 'W'; }

// What a write does to one tag. An empty before means there is no old key to remove, an empty
// after that no key is added. The tag pointer is borrowed from the table's list, so a plan must
// not outlive a change of that list.
struct KeyChange {
    IndexTag* tag;
    std::optional<std::string> before, after;
};

// The key changes of a write (no index is read): the tags whose key of the record changes.
std::vector<KeyChange> planKeys(Table& t, const std::vector<std::shared_ptr<IndexTag>>& tags, uint32_t recno,
                                const std::string* before, const std::string& after) {
    std::vector<KeyChange> plan;
    if (tags.empty()) return plan;
    plan.reserve(tags.size());
    RecordImage afterView(t, recno, after);
    for (const auto& tag : tags) {
        KeyChange k{tag.get(), std::nullopt, std::nullopt};
        // An append passes no earlier image, so before stays empty and nothing is removed for it.
        if (before) k.before = tag->keyFor(RecordImage(t, recno, *before));
        k.after = tag->keyFor(afterView);
        // Only an update drops unchanged tags. An append keeps an entry for each tag, even one
        // that gives no key for the record, so a table with tags takes the index lock for it.
        if (before && k.before == k.after) continue;
        plan.push_back(std::move(k));
    }
    return plan;
}

// A candidate key must be unique among all records: refused before anything is written (under
// the index lock, so that no other writer takes the key meanwhile).
void checkCandidates(const std::vector<KeyChange>& plan, uint32_t recno) {
    for (const auto& k : plan) {
        if (!k.after || !k.tag->info().spec.candidate) continue;
        std::optional<KeyEntry> e = k.tag->seek(*k.after);
        // The entry found counts only when its key is equal and it belongs to another record; the
        // record's own entry is no clash. The caller holds the index lock, so the answer stays
        // true until the keys are applied.
        if (e && e->key == *k.after && e->recno != recno)
            throw Error(err::UniquenessViolated, "Uniqueness of index " + k.tag->name() + " is violated (record " +
                                                 std::to_string(e->recno) + " holds the key); nothing written");
    }
}

// Applies the key changes; when one fails (index damage found under the lock) the changes made
// so far are taken back (as far as the index allows) and the failure passes on.
void applyKeys(const std::vector<KeyChange>& plan, uint32_t recno) {
    // Counts the changes completed, and after a failure is the position of the change that failed.
    size_t done = 0;
    bool removed = false;  // the current change's old key is already out
    try {
        for (; done < plan.size(); ++done) {
            const auto& k = plan[done];
            // Reset for each change, so that a failure in remove() itself does not make the
            // handler put back a key that was never taken out.
            removed = false;
            if (k.before) {
                k.tag->remove(*k.before, recno);
                removed = true;
            }
            if (k.after) k.tag->insert(*k.after, recno);
        }
    } catch (...) {
        try {
            // Undoes the half-done change first, then the completed ones from last to first. If
            // the third tag fails on its insert, its old key goes back in, then the second and the
            // first tag lose their new key and regain the old one. takeBack() gets true for a key
            // that was inserted and false for one that was removed.
            if (removed && plan[done].before) plan[done].tag->takeBack(*plan[done].before, recno, false);
            while (done-- > 0) {
                const auto& k = plan[done];
                if (k.after) k.tag->takeBack(*k.after, recno, true);
                if (k.before) k.tag->takeBack(*k.before, recno, false);
            }
        } catch (...) {
            // The index is damaged: it refuses writes until rebuilt; the record is restored.
        }
        throw;
    }
}

}  // namespace

// The locks of one write, released in reverse order. Taken in the one order of every write:
// header (by the caller), record (an append's new record too), index; the memo lock is taken
// inside memo writes, last.
class TableWriteLocks {
public:
    // Holds a reference, so the table must outlive this object. Nothing is locked until record()
    // or index() is called.
    explicit TableWriteLocks(Table& t) : t_(t) {}
    TableWriteLocks(const TableWriteLocks&) = delete;
    TableWriteLocks& operator=(const TableWriteLocks&) = delete;
    ~TableWriteLocks() {
        if (index_) t_.unlockIndexForWrite();
        if (record_) t_.unlockRecordForWrite(record_);
    }
    // To be called once per object: a second call would overwrite the number the destructor
    // releases. The number is kept only after the lock is taken, so a refused lock is not
    // released; 0 means no record lock.
    void record(uint32_t recno) {
        t_.lockRecordForWrite(recno);
        record_ = recno;
    }
    // The index lock, then every tag current (refused when the index is known to be damaged).
    void index() {
        if (index_) return;
        t_.lockIndexForWrite();
        // Set before syncIndexes(), which may throw: the destructor then still releases the index
        // lock.
        index_ = true;
        t_.syncIndexes();
    }

private:
    Table& t_;
    uint32_t record_ = 0;
    bool index_ = false;
};

// ---------------------------------------------------------------------------------------------
// Table

Table::~Table() = default;

// A search from the front that ignores ASCII case and gives -1 when nothing matches. The result is
// a position in fields_, not in rawFields_, which also describes the null flags.
int Table::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (iequalsAscii(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

int Table::requireField(std::string_view name) const {
    int i = fieldIndex(name);
    if (i < 0) throw Error(err::FieldNotFound, "Field '" + upperAscii(name) + "' is not found in " + name_);
    return i;
}

// Reads the whole record for one value. For several fields of a record, one RecordImage saves the
// repeated reads.
Value Table::get(uint32_t recno, int field) {
    RecordImage img(*this, recno, readRecord(recno));
    return img.value(field);
}

// The first byte of a record is its deletion mark, which is why field offsets start at 1. An empty
// image counts as not deleted.
bool Table::isDeleted(uint32_t recno) {
    std::string r = readRecord(recno);
    return !r.empty() && r[0] == '*';
}

// Bit n is bit n % 8 of byte n / 8 in the null flags field: number 10 is bit 2 of byte 1. A field
// without a bit, or a bit outside the flags or the image, reads as not null.
bool Table::nullBit(std::string_view image, int field) const {
    const FieldDef& f = fields_[field];
    if (f.nullBit < 0 || nullFlagsField_ < 0) return false;
    const FieldDef& nf = rawFields_[nullFlagsField_];
    size_t byte = nf.offset + static_cast<size_t>(f.nullBit) / 8;
    if (byte >= image.size() || static_cast<size_t>(f.nullBit) / 8 >= nf.len) return false;
    return (static_cast<unsigned char>(image[byte]) >> (f.nullBit % 8)) & 1;
}

// Keeps the same bounds as nullBit() and leaves the image alone outside them. A null stored in a
// field without a bit is therefore just a blank field.
void Table::setNullBit(std::string& image, int field, bool on) const {
    const FieldDef& f = fields_[field];
    if (f.nullBit < 0 || nullFlagsField_ < 0) return;
    const FieldDef& nf = rawFields_[nullFlagsField_];
    size_t byte = nf.offset + static_cast<size_t>(f.nullBit) / 8;
    if (byte >= image.size() || static_cast<size_t>(f.nullBit) / 8 >= nf.len) return;
    unsigned char c = static_cast<unsigned char>(image[byte]);
    unsigned char m = static_cast<unsigned char>(1u << (f.nullBit % 8));
    image[byte] = static_cast<char>(on ? (c | m) : (c & ~m));
}

// Four bytes are a binary little-endian number, any other width is decimal text padded with blanks
// or NULs. Blank text gives 0, which means no memo.
uint32_t Table::memoPointer(int field, std::string_view bytes) const {
    if (bytes.size() == 4) return getLe32(bytes);
    size_t b = 0, e = bytes.size();
    while (b < e && (bytes[b] == ' ' || bytes[b] == '\0')) ++b;
    while (e > b && (bytes[e - 1] == ' ' || bytes[e - 1] == '\0')) --e;
    uint64_t v = 0;
    for (size_t i = b; i < e; ++i) {
        char c = bytes[i];
        // Looking at v before the multiplication keeps the 64-bit sum from overflowing however
        // long the text is. 4294967296 passes this test at its last digit and is caught after the
        // loop.
        if (c < '0' || c > '9' || v > 0xFFFFFFFFULL)
            throw Error(err::MemoInvalid, "Memo pointer of field " + fields_[field].name + " is invalid: '" +
                                              std::string(bytes) + "'");
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFULL)
        throw Error(err::MemoInvalid, "Memo pointer of field " + fields_[field].name + " is out of range");
    return static_cast<uint32_t>(v);
}

// The reverse of memoPointer(). In a field of 10 digits, 12 becomes eight blanks and "12"; no memo
// is blank there, not "0".
std::string Table::memoPointerBytes(int field, uint32_t pointer) const {
    const FieldDef& f = fields_[field];
    if (f.len == 4) return detail::le32Bytes(pointer);
    if (pointer == 0) return std::string(f.len, ' ');
    std::string d = std::to_string(pointer);
    if (d.size() > f.len) throw Error(err::WriteFailure, "Memo pointer does not fit field " + f.name);
    return std::string(f.len - d.size(), ' ') + d;
}

// Turns a value into the bytes of the field without writing anything. encodeChanges() puts the
// result in place of the field's bytes, so it must have exactly the field's width or the fields
// after it would shift.
std::string Table::encodeField(int field, const Value& v) const {
    if (field < 0 || field >= static_cast<int>(fields_.size()))
        throw Error(err::FieldNotFound, "Field number " + std::to_string(field) + " is not in " + name_);
    const FieldDef& f = fields_[field];
    auto mismatch = [&] {
        return Error(err::TypeMismatch, "Data type mismatch: field " + fieldLabel(f) + " cannot take this value");
    };
    std::string out;
    if (f.isMemo()) {
        // The content goes to the memo file in put/append; here the value is only checked.
        if (v.kind == Kind::Text) {
            if (!binaryFlag(f)) codePage_->encode(v.text);
        } else if (v.kind != Kind::Blob && v.kind != Kind::Null) {
            throw mismatch();
        }
        // An empty pointer as placeholder: zeros in the binary form, blanks in the text form.
        // storeMemos() sets the real one.
        return f.len == 4 ? std::string(4, '\0') : std::string(f.len, ' ');
    }
    switch (f.type) {
        case 'N':
        case 'F':
            if (v.kind == Kind::Null) return std::string(f.len, ' ');
            if (v.kind != Kind::Number) throw mismatch();
            return formatNumber(v.num, f);
        case 'L':
            if (v.kind == Kind::Null) return " ";
            if (v.kind != Kind::Logical) throw mismatch();
            return v.logical ? "T" : "F";
        case 'D': {
            if (v.kind == Kind::Null) return std::string(8, ' ');
            if (v.kind != Kind::Date && v.kind != Kind::DateTime) throw mismatch();
            // Day number 0 is the empty date and is stored as blanks, like a null.
            if (v.jdn == 0) return std::string(8, ' ');
            int y, m, d;
            civilDate(v.jdn, y, m, d);
            // The text has four digits for the year, so years outside 1 to 9999 cannot be stored.
            if (v.jdn < 0 || y < 1 || y > 9999)
                throw Error(err::InvalidArgument, "Date is out of range for field " + f.name);
            return dtos(v.jdn);
        }
        case 'T':
        case '@': {
            out.assign(8, '\0');
            if (v.kind == Kind::Null) return out;
            if (v.kind != Kind::Date && v.kind != Kind::DateTime) throw mismatch();
            if (v.jdn == 0) return out;
            // A plain date is stored as midnight of that day.
            int32_t ms = v.kind == Kind::DateTime ? v.ms : 0;
            if (v.jdn < 0 || ms < 0 || ms >= 86400000)
                throw Error(err::InvalidArgument, "Date-time is out of range for field " + f.name);
            // Two little-endian 32-bit numbers, the day number and then the milliseconds since
            // midnight; noon is 43200000.
            putLe32(out.data(), static_cast<uint32_t>(v.jdn));
            putLe32(out.data() + 4, static_cast<uint32_t>(ms));
            return out;
        }
        case 'I': {
            out.assign(4, '\0');
            if (v.kind == Kind::Null) return out;
            if (v.kind != Kind::Number) throw mismatch();
            double r = std::round(v.num);
            // The range is tested before the cast below, because converting a double outside the
            // range of int32_t is undefined.
            if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0)
                throw Error(err::NumericOverflow, "Numeric overflow: " + shortest(v.num) + " does not fit field " +
                                                      fieldLabel(f) + "; nothing written");
            // 2.5 rounds to 3 and is refused, while 2.9999999999999996 is 3 but for noise and is
            // stored as 3.
            if (!keptExactly(v.num, r)) throw tooPrecise(v.num, f);
            putLe32(out.data(), static_cast<uint32_t>(static_cast<int32_t>(r)));
            return out;
        }
        case 'Y': {
            out.assign(8, '\0');
            if (v.kind == Kind::Null) return out;
            if (v.kind != Kind::Number) throw mismatch();
            // Stored as a whole number of ten-thousandths: 12.34 becomes 123400. 12.34567 would be
            // 123456.7, which rounds to 123457 and is refused by the precision test.
            double r = std::round(v.num * 10000.0);
            // The limit lies a little below the largest int64_t (about 9.22e18), so the cast that
            // follows is always defined.
            if (!std::isfinite(r) || std::fabs(r) >= 9.2e18)
                throw Error(err::NumericOverflow, "Numeric overflow: " + shortest(v.num) + " does not fit field " +
                                                      fieldLabel(f) + "; nothing written");
            if (!keptExactly(v.num * 10000.0, r)) throw tooPrecise(v.num, f);
            putLe64(out.data(), static_cast<uint64_t>(static_cast<int64_t>(r)));
            return out;
        }
        case 'B':
        case 'O': {
            out.assign(8, '\0');
            if (v.kind == Kind::Null) return out;
            if (v.kind != Kind::Number) throw mismatch();
            uint64_t bits;
            // The double's bit pattern is stored as it is, so no digit is lost and no rounding is
            // needed.
            std::memcpy(&bits, &v.num, 8);
            putLe64(out.data(), bits);
            return out;
        }
        case 'C':
            break;
        default:
            // Kinds read as raw text (varchar, autoincrement, unknown ones) are never written:
            // their bytes carry meaning this engine does not keep.
            throw Error(err::InvalidArgument, "Field " + fieldLabel(f) + " cannot be written by this engine; nothing written");
    }
    // C and the kinds stored as text.
    if (v.kind == Kind::Null) return std::string(f.len, ' ');
    if (v.kind == Kind::Blob) {
        out = v.text;
    } else if (v.kind == Kind::Text) {
        // A field flagged 0x04 takes the bytes unchanged; other text is converted to the table's
        // code page, and the width is then checked on the converted bytes.
        out = (f.flags & 0x04) ? v.text : codePage_->encode(v.text);
    } else {
        throw mismatch();
    }
    // Blanks past the field's width are the field's own padding; any other character is refused.
    if (out.size() > f.len && out.find_first_not_of(' ', f.len) != std::string::npos)
        throw Error(err::StringTooLong, "Text is too long for field " + fieldLabel(f) + ": " +
                                              std::to_string(out.size()) + " bytes; nothing written");
    // Fills up with blanks or cuts off surplus ones: in a field 3 wide "A" becomes "A" and two
    // blanks, and "ABC" with two blanks becomes "ABC".
    out.resize(f.len, ' ');
    return out;
}


// A blank N or F field gives 0 here, where decodeField() gives null: a caller that needs the
// difference must use that one. A wrong field number throws std::out_of_range from at(), not
// Error.
double Table::decodeNumber(int field, std::string_view bytes) const {
    const FieldDef& f = fields_.at(static_cast<size_t>(field));
    if (f.type == 'N' || f.type == 'F') {
        double v;
        // The quick parser handles plain text; whatever it declines goes through the tolerant one.
        if (detail::parsePlainNumber(bytes, f.dec, v)) return v;
        return parseNumberText(bytes).value_or(0.0);
    }
    return decodeField(field, bytes).asNumber();
}

int32_t Table::decodeDate(int field, std::string_view bytes) const {
    const FieldDef& f = fields_.at(static_cast<size_t>(field));
    if (f.type == 'D') {
        // Eight digits with a year from 1, a month of 1 to 12 and a day within the month's usual
        // length: the day number directly; any other text (29 February too) goes through parseDtos.
        if (int32_t jdn = detail::plainDate(bytes); jdn >= 0) return jdn;
        // Text that parseDtos() answers with a negative number becomes 0, the empty date.
        return std::max<int32_t>(0, parseDtos(bytes));
    }
    return decodeField(field, bytes).asDate();
}

// The short way applies only to character fields without the 0x04 flag; other fields go through a
// Value.
std::string Table::decodeText(int field, std::string_view bytes) const {
    const FieldDef& f = fields_.at(static_cast<size_t>(field));
    if (f.type == 'C' && !(f.flags & 0x04)) return codePage_->decode(bytes);
    return decodeField(field, bytes).asText();
}

// Gives the text of decodeText() in storage the caller keeps, which saves an allocation per record
// in a scan. Memos are handled apart, so they too avoid a Value.
void Table::decodeTextInto(int field, std::string_view bytes, std::string& out) const {
    const FieldDef& f = fields_.at(static_cast<size_t>(field));
    if (f.type == 'C' && !(f.flags & 0x04)) return codePage_->decodeInto(bytes, out);
    if (f.isMemo()) {
        decodeMemoInto(field, bytes, out);
        return;
    }
    out = decodeField(field, bytes).asText();
}

// Returns true when OUT holds decoded text and false when it holds raw bytes. An empty memo
// follows the field's own kind, since there is no block to ask.
bool Table::decodeMemoInto(int field, std::string_view bytes, std::string& out) const {
    const FieldDef& f = fields_.at(static_cast<size_t>(field));
    if (!f.isMemo()) throw Error(err::TypeMismatch, "Field " + f.name + " is not a memo field");
    uint32_t p = memoPointer(field, bytes);
    bool binary = binaryFlag(f);
    if (p == 0) {
        out.clear();
        return !binary;
    }
    bool blockBinary = false;
    // The block goes into memoBuffer_, a member shared by all decodes of this table, so two of
    // them must not run at the same time.
    const_cast<Table*>(this)->readMemoInto(p, blockBinary, memoBuffer_);
    if (binary || blockBinary) {
        // Swapping hands the data over without a copy, and OUT's old storage becomes the buffer
        // for the next memo.
        out.swap(memoBuffer_);
        return false;
    }
    codePage_->decodeInto(memoBuffer_, out);
    return true;
}

Value Table::decodeField(int field, std::string_view bytes) const {
    if (field < 0 || field >= static_cast<int>(fields_.size()))
        throw Error(err::FieldNotFound, "Field number " + std::to_string(field) + " is not in " + name_);
    const FieldDef& f = fields_[field];
    if (f.isMemo()) {
        uint32_t p = memoPointer(field, bytes);
        bool bin = binaryFlag(f);
        // Pointer 0 is an empty memo, not a null. Nulls are told apart by the null bit, which
        // RecordImage::value() looks at first.
        if (p == 0) return bin ? Value::blob({}) : Value::str({});
        bool blockBinary = false;
        std::string data = const_cast<Table*>(this)->readMemo(p, blockBinary);
        // Either the field or the block can make the value binary: a text memo field whose pointer
        // leads to a binary block gives a blob, since those bytes are in no code page.
        if (bin || blockBinary) return Value::blob(std::move(data));
        return Value::str(codePage_->decode(data));
    }
    switch (f.type) {
        case 'N':
        case 'F': {
            auto n = parseNumberText(bytes);
            // A blank or unreadable number is null, not 0.
            return n ? Value::number(*n) : Value::null();
        }
        case 'L': {
            char c = bytes.empty() ? ' ' : bytes[0];
            if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return Value::boolean(true);
            if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return Value::boolean(false);
            // Anything but the letters above, a blank or a question mark for instance, means not
            // set.
            return Value::null();
        }
        case 'D': {
            int32_t j = parseDtos(bytes);
            return j > 0 ? Value::date(j) : Value::null();
        }
        case 'T':
        case '@': {
            // Some records hold blanks here instead of zeros; eight blanks would otherwise read as
            // day 538976288.
            if (bytes.size() < 8 || allBlank(bytes)) return Value::null();
            int32_t day = static_cast<int32_t>(getLe32(bytes));
            int32_t ms = static_cast<int32_t>(getLe32(bytes, 4));
            // Zeros are what encodeField() stores for a null or an empty date, so they come back
            // as null.
            if (day <= 0) return Value::null();
            return Value::datetime(day, ms);
        }
        case 'I':
        case '+':
            if (bytes.size() < 4) return Value::null();
            // The cast to a signed number comes first: FF FF FF FF is -1, not 4294967295.
            return Value::number(static_cast<int32_t>(getLe32(bytes)));
        case 'Y':
            if (bytes.size() < 8) return Value::null();
            // The stored ten-thousandths are scaled back: 123400 gives 12.34.
            return Value::number(static_cast<double>(static_cast<int64_t>(getLe64(bytes))) / 10000.0);
        case 'B':
        case 'O': {
            if (bytes.size() < 8) return Value::null();
            uint64_t bits = getLe64(bytes);
            double d;
            std::memcpy(&d, &bits, 8);
            return Value::number(d);
        }
        case '0':
        case 'Q':
            return Value::blob(std::string(bytes));
        default:
            break;
    }
    if (f.flags & 0x04) return Value::blob(std::string(bytes));
    return Value::str(codePage_->decode(bytes));
}

// Starts as blanks throughout, which also leaves the first byte as "not deleted". It goes through
// rawFields_ so that the null flags are zeroed as well; blanks there would mark fields as null.
std::string Table::blankImage() const {
    std::string img(recordLength_, ' ');
    for (const FieldDef& f : rawFields_) {
        if (binaryStorage(f) && f.offset + f.len <= img.size()) std::fill_n(img.begin() + f.offset, f.len, '\0');
    }
    return img;
}

// Builds the new image in memory and collects the memos apart, so a refused value leaves the file
// untouched. Until storeMemos() runs, the image still holds the old memo pointers.
std::string Table::encodeChanges(const std::string& before, const std::vector<std::pair<int, Value>>& changes,
                                 std::vector<PendingMemo>& memos) {
    std::string after = before;
    for (const auto& [field, v] : changes) {
        if (field < 0 || field >= static_cast<int>(fields_.size()))
            throw Error(err::FieldNotFound, "Field number " + std::to_string(field) + " is not in " + name_);
        const FieldDef& f = fields_[field];
        if (f.isMemo()) {
            std::string bytes;
            bool bin = false;
            if (v.kind == Kind::Text) {
                bin = binaryFlag(f);
                bytes = bin ? v.text : codePage_->encode(v.text);
            } else if (v.kind == Kind::Blob) {
                bin = true;
                bytes = v.text;
            } else if (v.kind != Kind::Null) {
                throw Error(err::TypeMismatch, "Data type mismatch: memo field " + f.name + " takes text");
            }
            // The pointer comes from the image before the write. MemoFile::write() uses it only to
            // keep an object block's type, so losing a damaged one does no harm to the new memo.
            uint32_t old = 0;
            try {
                old = memoPointer(field, std::string_view(before).substr(f.offset, f.len));
            } catch (const Error&) {
                old = 0;  // a damaged pointer: the new memo goes to the end
            }
            // When a field is given twice the last value counts: its earlier pending memo is
            // dropped, so only one is written.
            memos.erase(std::remove_if(memos.begin(), memos.end(), [&, fld = field](const PendingMemo& m) { return m.field == fld; }),
                        memos.end());
            // The pointer field must be able to hold the new pointer (checked with the largest).
            if (!bytes.empty()) memoPointerBytes(field, 0xFFFFFFF0u);
            memos.push_back({field, old, std::move(bytes), bin});
            setNullBit(after, field, v.kind == Kind::Null && f.nullBit >= 0);
            continue;
        }
        std::string bytes = encodeField(field, v);
        after.replace(f.offset, f.len, bytes);
        // Also clears the bit when a null field gets a value.
        setNullBit(after, field, v.kind == Kind::Null);
    }
    return after;
}

// Must run before the record is written, since it puts the new pointers into the image. When a
// memo fails, the exception leaves the stored record with its old pointers.
void Table::storeMemos(std::string& image, const std::vector<PendingMemo>& memos) {
    for (const PendingMemo& m : memos) {
        // An empty memo takes no blocks and becomes pointer 0.
        uint32_t p = m.bytes.empty() ? 0 : writeMemo(m.oldPointer, m.bytes, m.binary);
        const FieldDef& f = fields_[m.field];
        image.replace(f.offset, f.len, memoPointerBytes(m.field, p));
    }
}

// Every write follows one order, so that a refusal changes nothing and a kill at any moment
// leaves a state every reader agrees on:
//   1. its locks (header or record, then index);
//   2. every refusal: values, the table's room, candidate keys, known index damage;
//   3. changed memos into new blocks (no committed record points to them);
//   4. the record, its memo pointers with it;
//   5. the index keys; when they fail, the record is put back as it was (and the header's date
//      of the last update is left as it was);
//   6. the header's date.
void Table::put(uint32_t recno, const std::vector<std::pair<int, Value>>& changes) {
    checkWritable();
    TableWriteLocks locks(*this);
    locks.record(recno);
    // Read under the record's lock, so no other writer can change the record between this image
    // and the write below.
    std::string before = readRecordForWrite(recno);
    std::vector<PendingMemo> memos;
    std::string after = encodeChanges(before, changes, memos);
    // A memo written again with the same text is left where it is.
    memos.erase(std::remove_if(memos.begin(), memos.end(),
                               [&](const PendingMemo& m) {
                                   // No memo before and none now: nothing to store.
                                   if (m.oldPointer == 0) return m.bytes.empty();
                                   try {
                                       bool bin = false;
                                       // The kind must match as well as the bytes, or a change
                                       // from text to binary would be lost. An old memo that
                                       // cannot be read counts as different, so writing it anew
                                       // replaces a damaged one.
                                       return readMemo(m.oldPointer, bin) == m.bytes && bin == m.binary;
                                   } catch (const Error&) {
                                       return false;
                                   }
                               }),
                memos.end());
    // Without a change there is no write, and the date of the last update stays as it is.
    if (after == before && memos.empty()) return;
    auto plan = planKeys(*this, tags_, recno, &before, after);
    if (!plan.empty()) {
        locks.index();
        checkCandidates(plan, recno);
    }
    // Comes after the checks for duplicate keys, so a refused write adds no blocks to the memo
    // file.
    storeMemos(after, memos);
    writeRecordImage(recno, after);
    try {
        applyKeys(plan, recno);
    } catch (...) {
        // Done while the record and index locks are still held. The old pointers lead to memos
        // that are still intact, since new ones go to new blocks.
        writeRecordImage(recno, before);
        throw;
    }
    stampUpdate();
}

uint32_t Table::append(const std::vector<std::pair<int, Value>>& values) {
    checkWritable();
    // Refused before any lock is taken, because encodeField() cannot produce the field's next
    // number.
    for (const FieldDef& f : fields_) {
        if (f.type == '+')
            throw Error(err::InvalidArgument, "Table " + name_ + " numbers its records itself (autoincrementing field " +
                                                  f.name + "): appending is not supported; nothing written");
    }
    // Declared before the other locks, so it is released after them: the table stays locked until
    // the record and its keys are complete.
    TableLock lock(*this);
    TableWriteLocks locks(*this);
    std::vector<PendingMemo> memos;
    // Encoded before a record number is reserved, so a value that does not fit costs nothing.
    std::string image = encodeChanges(blankImage(), values, memos);
    uint32_t recno = reserveAppend();
    // The new record's lock too, as the format's other engines take it: a program holding the
    // whole-file lock keeps appends out.
    locks.record(recno);
    // The null pointer marks a new record: there are no old keys to compare or remove.
    auto plan = planKeys(*this, tags_, recno, nullptr, image);
    if (!plan.empty()) {
        locks.index();
        checkCandidates(plan, recno);
    }
    storeMemos(image, memos);
    // The key step is handed over as a function, so that appendRecordImage() controls when the
    // keys go in relative to its own writes. A failing key throws out of that call.
    appendRecordImage(recno, image, [&](uint32_t r) { applyKeys(plan, r); });
    return recno;
}

void Table::setDeleted(uint32_t recno, bool deleted) {
    checkWritable();
    TableWriteLocks locks(*this);
    locks.record(recno);
    std::string before = readRecordForWrite(recno);
    std::string after = before;
    // Only the first byte changes, so the image must not be empty. The fields and memos stay,
    // which is what lets a record be recalled later.
    after[0] = deleted ? '*' : ' ';
    // A record already in the wanted state is left alone, with no write and no new date.
    if (after == before) return;
    // Tags are touched only where the key differs between the two images, for instance when it
    // depends on the deletion mark. Recalling a record can bring a key back, so candidates are
    // checked here too.
    auto plan = planKeys(*this, tags_, recno, &before, after);
    if (!plan.empty()) {
        locks.index();
        checkCandidates(plan, recno);
    }
    writeRecordImage(recno, after);
    try {
        applyKeys(plan, recno);
    } catch (...) {
        // As in put(): the record goes back to its old state, so that it agrees with the keys
        // applyKeys() has restored.
        writeRecordImage(recno, before);
        throw;
    }
    stampUpdate();
}

// Two separate reasons stop a write. A read-only table is reported first, with the text of
// writeBlock_ in brackets when there is one; a writable table with such a text gives
// KeyNotComputable.
void Table::checkWritable() const {
    if (readOnly())
        throw Error(err::ReadOnly, "Cannot update the table " + name_ + ": it is read-only" +
                                       (writeBlock_.empty() ? std::string() : " (" + writeBlock_ + ")"));
    if (!writeBlock_.empty()) throw Error(err::KeyNotComputable, writeBlock_);
}

// Handles only the keys: the record itself is neither locked nor written here, and on a failure
// putting it right is left to the caller.
void Table::indexInsert(uint32_t recno, const std::string& image) {
    TableWriteLocks locks(*this);
    auto plan = planKeys(*this, tags_, recno, nullptr, image);
    if (plan.empty()) return;
    locks.index();
    checkCandidates(plan, recno);
    applyKeys(plan, recno);
}

// The same for a changed record. Both images must be complete records, since keys may depend on
// any field.
void Table::indexUpdate(uint32_t recno, const std::string& before, const std::string& after) {
    TableWriteLocks locks(*this);
    auto plan = planKeys(*this, tags_, recno, &before, after);
    if (plan.empty()) return;
    locks.index();
    checkCandidates(plan, recno);
    applyKeys(plan, recno);
}

// Two passes, because tags_ may hold the stored tag ahead of the memory order. Gives null when
// neither matches.
std::shared_ptr<IndexTag> Table::tag(std::string_view name) const {
    // An in-memory order of the name comes before a stored tag of the same name.
    for (const auto& t : tags_)
        if (t->isMemory() && iequalsAscii(t->name(), name)) return t;
    for (const auto& t : tags_)
        if (iequalsAscii(t->name(), name)) return t;
    return nullptr;
}

// The order is built before the old one is removed, so a failure while building it leaves the old
// one in place. A stored tag of the same name stays, hidden behind this one in tag(). Whoever
// still holds the replaced order keeps it alive through its shared pointer.
std::shared_ptr<IndexTag> Table::addMemoryOrder(const TagSpec& spec) {
    auto order = std::make_shared<MemoryOrder>(*this, spec);
    tags_.erase(std::remove_if(tags_.begin(), tags_.end(),
                               [&](const std::shared_ptr<IndexTag>& t) {
                                   return t->isMemory() && iequalsAscii(t->name(), spec.name);
                               }),
                tags_.end());
    tags_.push_back(order);
    return order;
}

std::shared_ptr<IndexTag> Table::addTag(const TagSpec& spec) { return addMemoryOrder(spec); }

// ---------------------------------------------------------------------------------------------
// TableLock

TableLock::TableLock(Table& t) : table_(&t) { t.lock(); }

// The source is emptied, so its destructor does not release the lock that has moved here.
TableLock::TableLock(TableLock&& o) noexcept : table_(o.table_) { o.table_ = nullptr; }

TableLock& TableLock::operator=(TableLock&& o) noexcept {
    if (this != &o) {
        // The lock held so far is released first, or it would stay held with nobody left to
        // release it.
        if (table_) table_->unlock();
        table_ = o.table_;
        o.table_ = nullptr;
    }
    return *this;
}

TableLock::~TableLock() {
    if (table_) table_->unlock();
}

RecordLock::RecordLock(Table& t, uint32_t recno)
    : table_(t), recno_(recno), taken_(recno != 0 && t.lockRecord(recno)) {}

// Releases only what the constructor took. Record 0 is never asked for, and a refused lock leaves
// taken_ false, so a caller must look at that before relying on the lock.
RecordLock::~RecordLock() {
    if (taken_) table_.unlockRecord(recno_);
}

// ---------------------------------------------------------------------------------------------
// RecordImage

void RecordImage::throwNoField(int field) const {
    throw Error(err::FieldNotFound, "Field number " + std::to_string(field) + " is not in " + table_->name());
}

// The null bit is looked at before decoding, so a null memo field costs no read of the memo file
// and its bytes need not be valid.
Value RecordImage::value(int field) const {
    std::string_view r = raw(field);
    if (isNull(field)) return Value::null();
    return table_->decodeField(field, r);
}

// ---------------------------------------------------------------------------------------------
// Field layout of new tables

uint16_t layoutFields(const std::vector<FieldSpec>& specs, std::vector<FieldDef>& out, bool memo4Bytes,
                      size_t longestName) {
    // OUT is refilled from the start; on a refusal it keeps the fields laid out so far, so a
    // caller must not use it after an exception.
    out.clear();
    if (specs.empty()) throw Error(err::InvalidArgument, "A table needs at least one field");
    if (specs.size() > 255) throw Error(err::InvalidArgument, "A table has at most 255 fields");
    std::set<std::string> names;
    // Byte 0 is the deletion mark. A C field of 10 and an N field of 8 get the offsets 1 and 11,
    // and the record is 19 bytes long.
    uint32_t offset = 1;
    for (const FieldSpec& s : specs) {
        FieldDef f;
        f.name = upperAscii(s.name);
        // toupper() is undefined for negative values, which a plain char above 0x7F can be; hence
        // the cast.
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(s.type)));
        auto bad = [&](const std::string& why) {
            return Error(err::InvalidArgument, "Invalid field " + (s.name.empty() ? std::string("''") : s.name) +
                                                   ": " + why);
        };
        if (f.name.empty() || f.name.size() > longestName)
            throw bad("a name has 1 to " + std::to_string(longestName) + " characters");
        if (!((f.name[0] >= 'A' && f.name[0] <= 'Z') || f.name[0] == '_')) throw bad("a name starts with a letter");
        for (char c : f.name)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) throw bad("letters, digits and _ only");
        // Names are compared in upper case, so "Id" and "ID" clash, in line with fieldIndex(),
        // which ignores case.
        if (!names.insert(f.name).second) throw bad("the name is used twice");
        switch (f.type) {
            case 'C':
                if (s.len < 1 || s.len > 254) throw bad("a character field is 1 to 254 wide");
                f.len = static_cast<uint16_t>(s.len);
                break;
            case 'N':
            case 'F':
                if (s.len < 1 || s.len > 20) throw bad("a numeric field is 1 to 20 wide");
                // Decimals need the point and one digit before it: a field 5 wide has at most 3.
                if (s.dec < 0 || s.dec > 15 || (s.dec > 0 && s.dec > s.len - 2)) throw bad("decimals do not fit the width");
                f.len = static_cast<uint16_t>(s.len);
                f.dec = static_cast<uint8_t>(s.dec);
                break;
            case 'L': f.len = 1; break;
            case 'D':
            case 'T':
            case 'Y': f.len = 8; break;
            case 'I': f.len = 4; break;
            // The flag chooses between two layouts: B is then an 8-byte binary number, or else a
            // pointer of 10 digits, just as M and G are 4 binary bytes or 10 digits.
            case 'B': f.len = memo4Bytes ? 8 : 10; break;
            case 'M':
            case 'G': f.len = memo4Bytes ? 4 : 10; break;
            default: throw bad(std::string("unknown type '") + f.type + "'");
        }
        f.offset = offset;
        offset += f.len;
        // The sum is kept in 32 bits and checked after each field, so the final cast to 16 bits
        // loses nothing.
        if (offset > 65535) throw Error(err::InvalidArgument, "The record is longer than 65535 bytes");
        out.push_back(f);
    }
    return static_cast<uint16_t>(offset);
}

}  // namespace xb
