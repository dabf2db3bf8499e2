// Work areas: navigation in natural or key order, keyed search, field access and writes.
#include "workarea.h"

#include "fieldtext.h"
#include "utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace xb {

// ---------------------------------------------------------------------------------------------
// Text comparisons

std::string rtrim(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

std::string alltrim(std::string_view s) {
    // Only blanks are cut, on both sides; tabs and other white space stay. A text of blanks alone
    // gives an empty view here and so an empty string.
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return rtrim(s.substr(b));
}

// The comparison is not symmetric: left "ABC" equals right "AB", but left "AB" does not equal
// right "ABC". Left "AB" does equal right "AB  ", because the part of the right text beyond the
// left one holds only blanks. Swapping the arguments changes the answer.
bool textEqualsPrefix(std::string_view left, std::string_view right) {
    if (right.size() <= left.size()) return left.compare(0, right.size(), right) == 0;
    // The left text is shorter: it is taken as padded with blanks.
    if (right.compare(0, left.size(), left) != 0) return false;
    return right.find_first_not_of(' ', left.size()) == std::string_view::npos;
}

bool textEqualsWhole(std::string_view left, std::string_view right) {
    return rtrim(left) == rtrim(right);
}

namespace {

using detail::appendUtf8;
using detail::nextCodePoint;

// Maps one code point to its capital by ranges, one to one, so a letter whose capital would be
// several letters stays as it is. Whatever falls in no range is returned unchanged.
char32_t upperCodePoint(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    // The capital of this letter lies outside Latin-1, so the shift by 32 in the next test cannot
    // reach it.
    if (c == 0xFF) return 0x178;
    // 0xF7 is the division sign, which sits among the small letters and has no capital.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A: mostly pairs of capital (even) and small (odd) letters, shifted by one
        // in the ranges 0x139-0x148 and 0x179-0x17E.
        bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131) return 'I';
        // These three have no single capital in this block, and the even and odd rule below would
        // turn them into a neighbouring letter.
        if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // In the shifted ranges the small letter is the even one: 0x142 gives 0x141, while 0x141
        // stays. Outside them it is the odd one: 0x105 gives 0x104.
        if (shifted) return (c % 2 == 0) ? c - 1 : c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    // 0x3C2, the final sigma, is left alone because the position 32 below it holds no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 32;                // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

}  // namespace

std::string upperText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        // A successful decode moves i past the character. On failure the byte is copied and i
        // moves by one, so the loop gets to the end on broken input and no byte is lost.
        if (!nextCodePoint(utf8, i, cp)) {
            out += utf8[i++];  // not valid UTF-8: kept as it is
            continue;
        }
        appendUtf8(out, upperCodePoint(cp));
    }
    return out;
}

bool textEqualsNoCase(std::string_view left, std::string_view right) {
    // Both sides are upper-cased first and then compared without trailing blanks, so "abc " equals
    // "ABC". Unlike textEquals, the result does not depend on the exact setting.
    return textEqualsWhole(upperText(left), upperText(right));
}

bool textEquals(const Settings& s, std::string_view left, std::string_view right) {
    return s.exact ? textEqualsWhole(left, right) : textEqualsPrefix(left, right);
}

// ---------------------------------------------------------------------------------------------
// Dates shown and read in the settings' format

namespace {

struct DateStyle {
    const char* order;  // "DMY", "MDY", "YMD"
    char sep;
};

// Turns a format name, in either case, into the order of the parts and their separator. formatDate
// and parseDate both go through it, which keeps what is shown and what is read in step.
DateStyle styleOf(const std::string& fmt) {
    std::string f = upperAscii(fmt);
    if (f == "AMERICAN" || f == "MDY") return {"MDY", '/'};
    if (f == "USA") return {"MDY", '-'};
    if (f == "ANSI") return {"YMD", '.'};
    if (f == "JAPAN" || f == "YMD" || f == "TAIWAN") return {"YMD", '/'};
    if (f == "GERMAN") return {"DMY", '.'};
    if (f == "ITALIAN" || f == "DUTCH") return {"DMY", '-'};
    return {"DMY", '/'};  // BRITISH, FRENCH, DMY and anything unknown
}

}  // namespace

std::string formatDate(const Settings& s, int32_t jdn) {
    DateStyle st = styleOf(s.dateFormat);
    int yw = s.century ? 4 : 2;
    // The empty date keeps the width and separators of a real one: with DMY and century on it is
    // two blanks, a slash, two blanks, a slash and four blanks. parseDate reads this form back as
    // 0.
    if (jdn == 0) {
        std::string blank;
        for (int i = 0; i < 3; ++i) {
            if (i) blank += st.sep;
            blank += std::string(st.order[i] == 'Y' ? yw : 2, ' ');
        }
        return blank;
    }
    int y, m, d;
    civilDate(jdn, y, m, d);
    std::string out;
    char buf[8];
    for (int i = 0; i < 3; ++i) {
        if (i) out += st.sep;
        switch (st.order[i]) {
            case 'D': std::snprintf(buf, sizeof buf, "%02d", d); break;
            case 'M': std::snprintf(buf, sizeof buf, "%02d", m); break;
            default:
                // With century off only the last two digits are written, so the century is lost:
                // 1926 shows as 26, and parseDate reads that as 2026.
                if (s.century) std::snprintf(buf, sizeof buf, "%04d", y);
                else std::snprintf(buf, sizeof buf, "%02d", y % 100);
        }
        out += buf;
    }
    return out;
}

// Collects up to three runs of digits in one pass, then assigns them to day, month and year by the
// order of the format. Returns 0 for an empty date and -1 for text that is not a date.
int32_t parseDate(const Settings& s, std::string_view text) {
    DateStyle st = styleOf(s.dateFormat);
    int parts[3] = {0, 0, 0};
    int idx = 0, digits = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // A digit after a third separator means a fourth part, which no date has.
            if (idx > 2) return -1;
            parts[idx] = parts[idx] * 10 + (c - '0');
            ++digits;
            any = true;
        } else if (c == ' ' && !any) {
            // Blanks are skipped only before the first digit. Later on a blank ends a part like
            // any other non-digit, so "27 12 2026" is read as 27/12/2026.
            continue;
        } else {
            // A separator with no digits before it is an error once a digit has been seen, as in
            // "27//2026". Before the first digit the format's own separator returns 0 at once,
            // which is how the blank date form with its slashes reads as empty.
            if (digits == 0) return any ? -1 : (c == st.sep ? (++idx, 0) : -1);
            ++idx;
            digits = 0;
        }
    }
    if (!any) return 0;  // blank: the empty date
    // Exactly two separators and a last part with digits are required, so "27/12" and "27/12/"
    // both fail.
    if (idx != 2 || digits == 0) return -1;
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        if (st.order[i] == 'D') d = parts[i];
        else if (st.order[i] == 'M') m = parts[i];
        else y = parts[i];
    }
    // Years below 100 get a century with the turn at 50: 49 becomes 2049 and 50 becomes 1950.
    if (y < 100) y += (y < 50 ? 2000 : 1900);
    if (m < 1 || m > 12 || d < 1 || d > 31) return -1;
    // The range test above lets 30/02/2026 through. Converting to a day number and back can only
    // yield a real calendar date, so a day its month lacks comes back different and is refused.
    int32_t j = julianDay(y, m, d);
    int yy, mm, dd;
    civilDate(j, yy, mm, dd);
    if (yy != y || mm != m || dd != d) return -1;
    return j;
}

// ---------------------------------------------------------------------------------------------
// WorkArea

WorkArea::WorkArea(std::string alias, std::shared_ptr<Table> table, Settings& settings)
    : alias_(std::move(alias)), table_(std::move(table)), settings_(settings) {
    goTop();
}

std::string WorkArea::orderName() const { return order_ ? order_->name() : std::string(); }

int WorkArea::fieldOrThrow(std::string_view field) const { return table_->requireField(field); }

void WorkArea::setEof() {
    // The four members change together: at the end there is neither a record image nor an order
    // entry, and recno_ is one past the last record. The readers test eof_ or current_ before they
    // touch the image.
    eof_ = true;
    entry_.reset();
    current_.reset();
    recno_ = table_->recordCount() + 1;
}

// A positioning read takes the record from the file (what another program wrote shows at once);
// only the next record of a forward scan (SCAN) may come from the table's read-ahead.
void WorkArea::loadCurrent(bool scan) {
    // setEof drops the image, so it is created again here before the load. recno_ must already
    // hold the wanted record number, as both reloads take it from there.
    if (!current_) current_.emplace(*table_, recno_, std::string());
    if (scan) current_->reload(recno_);
    else current_->reloadFresh(recno_);
}

// Positions on E or the first visible entry after (forward) / before it; false when none.
bool WorkArea::positionOnEntry(std::optional<KeyEntry> e, bool forward, bool scan) {
    while (e) {
        // An order may hold entries beyond the record count known here; they are passed over like
        // hidden deleted records. Callers refresh the count first where new records must be seen.
        if (e->recno >= 1 && e->recno <= table_->recordCount()) {
            recno_ = e->recno;
            loadCurrent(scan);
            // The deleted flag is known only after the record is loaded, so recno_ and current_
            // have already moved when an entry is rejected. After a false result they may stand on
            // a hidden record, and the caller has to set a position itself.
            if (!settings_.deletedHidden || !current_->deleted()) {
                entry_ = std::move(e);
                eof_ = bof_ = false;
                return true;
            }
        }
        e = forward ? order_->next(*e) : order_->prev(*e);
    }
    return false;
}

// The first (TOP) or last visible record in the current order; eof and bof when there is none.
void WorkArea::goEdge(bool top) {
    // The count comes first because both branches depend on it: the order branch to judge entries,
    // the natural one for its loop.
    table_->refreshRecordCount();
    bof_ = false;
    found_ = false;
    if (order_) {
        order_->refresh();
        if (!positionOnEntry(top ? order_->first() : order_->last(), top)) {
            setEof();
            bof_ = true;
        }
        return;
    }
    const uint32_t n = table_->recordCount();
    for (uint32_t i = 0; i < n; ++i) {
        // With three records, top tries 1, 2, 3 and bottom tries 3, 2, 1. In an empty table the
        // loop does not run and the area ends with both eof and bof set.
        recno_ = top ? i + 1 : n - i;
        loadCurrent();
        if (!settings_.deletedHidden || !current_->deleted()) {
            eof_ = false;
            return;
        }
    }
    setEof();
    bof_ = true;
}

void WorkArea::goTop() { goEdge(true); }

void WorkArea::goBottom() { goEdge(false); }

void WorkArea::go(uint32_t recno) {
    uint32_t n = table_->refreshRecordCount();
    // The check stands before any member is changed, so a failed call leaves the old position
    // intact. A deleted record can be reached by number even while the setting hides such records.
    if (recno < 1 || recno > n)
        throw Error(err::IndexProblem, "Record is out of range: " + std::to_string(recno));
    recno_ = recno;
    loadCurrent();
    eof_ = bof_ = false;
    entry_.reset();
    if (order_) {
        order_->refresh();
        // No key means the record is not in the order. entry_ then stays empty though the record
        // is current, a state that skipOther handles separately.
        if (auto key = order_->keyFor(*current_)) entry_ = order_->find(*key, recno);
    }
}

void WorkArea::skip(int64_t n) {
    // The next record of a natural-order scan that shows deleted records, from the table's
    // read-ahead when it holds the record (it holds counted records only).
    if (n == 1 && plainStep() && current_->next()) {
        ++recno_;
        bof_ = false;
        return;
    }
    skipOther(n);
}

void WorkArea::skipOther(int64_t n) {
    // Stepping within the known count needs no refresh. At the last known record this test fails
    // and the natural-order loop below looks for newly appended records instead.
    if (n == 1 && plainStep() && recno_ < table_->recordCount()) {
        bof_ = false;
        current_->reload(++recno_);
        return;
    }
    // A skip of zero moves nothing but reads the current record again from the file.
    if (n == 0) {
        if (!eof_) loadCurrent();
        return;
    }
    bof_ = false;
    if (order_) {
        // Each round lands on a visible record, so hidden ones do not use up steps. The walk ends
        // early when either edge is reached.
        for (int64_t i = 0; i < std::llabs(n); ++i) {
            if (n > 0) {
                if (eof_) return;
                std::optional<KeyEntry> e = entry_ ? order_->next(*entry_) : std::nullopt;
                if (!entry_ && current_) {
                    // The current record is not in the order (FOR clause): continue from the top.
                    e = order_->first();
                }
                if (!positionOnEntry(e, true, true)) {
                    setEof();
                    return;
                }
            } else {
                std::optional<KeyEntry> e;
                // From the end, one step back is the last entry. A current record without an entry
                // gives no entry here and so ends on the first visible record with bof set.
                if (eof_) e = order_->last();
                else if (entry_) e = order_->prev(*entry_);
                std::optional<KeyEntry> keep = entry_;
                uint32_t keepRec = recno_;
                bool wasEof = eof_;
                if (!positionOnEntry(e, false)) {
                    // Before the first record: stay on the first visible one with bof set.
                    if (wasEof) {
                        setEof();
                        bof_ = true;
                        return;
                    }
                    entry_ = keep;
                    recno_ = keepRec;
                    loadCurrent();
                    if (!positionOnEntry(order_->first(), true)) setEof();
                    bof_ = true;
                    return;
                }
            }
        }
        return;
    }
    // Natural order.
    int64_t steps = std::llabs(n);
    int dir = n > 0 ? 1 : -1;
    uint32_t count = table_->recordCount();
    // Being at the end counts as standing one past the last record: with 5 records r starts at 6
    // and one step back gives 5. The 64-bit type lets r fall below 1 without wrapping.
    int64_t r = eof_ ? static_cast<int64_t>(count) + 1 : recno_;
    while (steps > 0) {
        r += dir;
        if (dir > 0 && r > static_cast<int64_t>(count)) {
            count = table_->refreshRecordCount();  // another process may have appended
            if (r > static_cast<int64_t>(count)) {
                setEof();
                return;
            }
        }
        if (r < 1) {
            // goTop clears bof_, so the flag has to be set after it.
            goTop();
            bof_ = true;
            return;
        }
        recno_ = static_cast<uint32_t>(r);
        loadCurrent(dir > 0);
        // The jump leaves steps as it is. From record 1 with record 3 hidden, skip(2) goes to 2,
        // passes 3 and stops on 4.
        if (settings_.deletedHidden && current_->deleted()) continue;
        --steps;
    }
    eof_ = false;
}

void WorkArea::setOrder(std::string_view tag) {
    // Changing the order keeps the current record. An empty name returns to natural order, and
    // entry_ goes too because it belongs to the old order.
    if (tag.empty()) {
        order_.reset();
        entry_.reset();
        return;
    }
    auto t = table_->tag(tag);
    // Thrown before order_ is assigned, so the previous order stays in force when the tag is
    // absent.
    if (!t) throw Error(err::TagNotFound, "Index tag is not found: " + std::string(tag));
    order_ = t;
    entry_.reset();
    if (!eof_ && current_) {
        if (auto key = order_->keyFor(*current_)) entry_ = order_->find(*key, recno_);
    }
}

void WorkArea::indexOn(const TagSpec& spec) {
    table_->addMemoryOrder(spec);
    setOrder(spec.name);
    goTop();
}

bool WorkArea::seek(const Value& key) {
    if (!order_) throw Error(err::NoOrder, "Table has no index order set");
    const TagInfo& ti = order_->info();
    std::string bytes;
    switch (ti.keyType) {
        case 'C': {
            if (key.kind != Kind::Text) throw Error(err::TypeMismatch, "Data type mismatch in seek");
            // Length is cut after encoding because the key length counts code-page bytes, not
            // UTF-8 bytes. A longer text is therefore searched by its leading part only.
            bytes = table_->codePage().encode(key.text);
            if (bytes.size() > static_cast<size_t>(ti.keyLength)) bytes.resize(ti.keyLength);
            // For a key length of 10, "AB" is searched as two bytes with exact off and matches any
            // key that begins with them. With exact on it is filled to ten with blanks and matches
            // only that whole key.
            if (settings_.exact) bytes.resize(ti.keyLength, ' ');
            break;
        }
        case 'N':
            if (key.kind != Kind::Number) throw Error(err::TypeMismatch, "Data type mismatch in seek");
            bytes = keys::number(key.num);
            break;
        case 'D':
            if (key.kind != Kind::Date && key.kind != Kind::DateTime)
                throw Error(err::TypeMismatch, "Data type mismatch in seek");
            // Only the day takes part, so the time of a DateTime value is ignored.
            bytes = keys::date(key.jdn);
            break;
        case 'L':
            if (key.kind != Kind::Logical) throw Error(err::TypeMismatch, "Data type mismatch in seek");
            bytes = key.logical ? "T" : "F";
            break;
        default:
            bytes = key.text;
    }
    return seekRaw(bytes);
}

bool WorkArea::seek(const Value& key, std::string_view tag) {
    setOrder(tag);
    return seek(key);
}

bool WorkArea::seekRaw(std::string_view keyBytes) {
    if (!order_) throw Error(err::NoOrder, "Table has no index order set");
    table_->refreshRecordCount();
    order_->refresh();
    bof_ = false;
    std::optional<KeyEntry> e = order_->seek(keyBytes);
    // Hidden deleted records are passed over before the match is judged. If the only record with
    // the key is hidden, the position moves on to the next visible entry and the comparison below
    // reports not found.
    bool positioned = positionOnEntry(e, true);
    // entry_ is read only after a successful positioning, since otherwise it may be empty or
    // belong to an earlier place. Comparing just keyBytes.size() bytes is what makes a short key a
    // leading-part search.
    found_ = positioned && entry_->key.compare(0, keyBytes.size(), keyBytes) == 0;
    if (found_) return true;
    if (!positioned || !settings_.near) setEof();
    return false;
}

Value WorkArea::get(int field) const {
    if (eof_ || !current_) return Value::null();
    return current_->value(field);
}

Value WorkArea::get(std::string_view field) const { return get(fieldOrThrow(field)); }

// The readers by name go through a Value, so a field of another kind gives the empty result, such
// as 0 from num on a text field. The readers by number work on the record's bytes instead.
std::string WorkArea::str(std::string_view field) const { return get(field).asText(); }
double WorkArea::num(std::string_view field) const { return get(field).asNumber(); }
bool WorkArea::logical(std::string_view field) const { return get(field).asBool(); }
int32_t WorkArea::date(std::string_view field) const { return get(field).asDate(); }
std::string WorkArea::str(int field) const {
    std::string out;
    strInto(field, out);
    return out;
}

const FieldDef* WorkArea::currentField(int field, std::string_view& bytes) const {
    if (eof_ || !current_) return nullptr;
    const std::vector<FieldDef>& fs = table_->fields();
    // The cast turns a negative number into a huge one, so a single test covers both ends of the
    // range.
    if (static_cast<size_t>(field) >= fs.size()) bytes = current_->raw(field);  // throws: no such field
    const FieldDef& f = fs[static_cast<size_t>(field)];
    const std::string_view image = current_->bytes();
    // A field that the image holds only in part gives a shorter view, and one beyond it an empty
    // view. The view points into the current record's image and must not be kept after the area
    // moves.
    bytes = f.offset < image.size() ? image.substr(f.offset, f.len) : std::string_view();
    if (current_->isNull(field)) return nullptr;
    return &f;
}

// The usual case of a typed reader, without a call: a current record that holds the whole field,
// a field number of the table and no null flag; null for anything else (the reader's Other
// function then takes it).
[[gnu::always_inline]] inline const FieldDef* WorkArea::plainField(int field, std::string_view& bytes) const {
    if (eof_ || !current_) return nullptr;
    const std::vector<FieldDef>& fs = table_->fields();
    if (static_cast<size_t>(field) >= fs.size()) return nullptr;
    const FieldDef& f = fs[static_cast<size_t>(field)];
    const std::string_view image = current_->bytes();
    // A field that can be null goes to the slower reader even when it holds a value. A null
    // pointer from here therefore means only "not the quick case", while from currentField it
    // means that there is no value.
    if (f.offset + f.len > image.size() || f.nullBit >= 0) return nullptr;
    bytes = std::string_view(image.data() + f.offset, f.len);
    return &f;
}

void WorkArea::strInto(int field, std::string& out) const {
    std::string_view bytes;
    const FieldDef* f = plainField(field, bytes);
    // Character fields with flag bit 0x04 set are not decoded through the code page here;
    // strIntoOther hands them to decodeTextInto.
    if (f && f->type == 'C' && !(f->flags & 0x04)) {
        const CodePage& cp = table_->codePage();
        if (cp.asciiSame() && detail::shortAsciiInto(bytes, out)) return;
        return cp.decodeInto(bytes, out);
    }
    strIntoOther(field, out);
}

void WorkArea::strIntoOther(int field, std::string& out) const {
    std::string_view bytes;
    const FieldDef* f = currentField(field, bytes);
    if (!f) return out.clear();
    if (f->type == 'C' && !(f->flags & 0x04)) return table_->codePage().decodeInto(bytes, out);
    table_->decodeTextInto(field, bytes, out);
}

double WorkArea::num(int field) const {
    std::string_view bytes;
    const FieldDef* f = plainField(field, bytes);
    double v;
    // v is set only when the parser succeeds. Any number text it does not accept goes to numOther,
    // which tries a second parser and then the table's own decoding.
    if (f && (f->type == 'N' || f->type == 'F') && detail::plainNumberWord(bytes, f->dec, v)) return v;
    return numOther(field);
}

double WorkArea::numOther(int field) const {
    std::string_view bytes;
    const FieldDef* f = currentField(field, bytes);
    if (!f) return 0;
    double v;
    if ((f->type == 'N' || f->type == 'F') && detail::parsePlainNumber(bytes, f->dec, v)) return v;
    return table_->decodeNumber(field, bytes);
}

int32_t WorkArea::date(int field) const {
    std::string_view bytes;
    const FieldDef* f = plainField(field, bytes);
    if (f && f->type == 'D') {
        // A negative result means the bytes are not in the plain form; 0 is a valid answer, the
        // empty date.
        if (int32_t jdn = detail::plainDate(bytes); jdn >= 0) return jdn;
    }
    return dateOther(field);
}

int32_t WorkArea::dateOther(int field) const {
    std::string_view bytes;
    const FieldDef* f = currentField(field, bytes);
    if (!f) return 0;
    if (f->type == 'D') {
        if (int32_t jdn = detail::plainDate(bytes); jdn >= 0) return jdn;
    }
    return table_->decodeDate(field, bytes);
}

bool WorkArea::deleted() const { return !eof_ && current_ && current_->deleted(); }

std::optional<RecordImage> WorkArea::image() const {
    if (eof_ || !current_) return std::nullopt;
    return current_;
}

void WorkArea::refresh() {
    table_->refreshRecordCount();
    if (!eof_) {
        loadCurrent();
        // The comma expression runs the order's refresh only when an order is set and then yields
        // true, so the key is looked up in the refreshed order.
        if (order_ && (order_->refresh(), true)) {
            if (auto key = order_->keyFor(*current_)) entry_ = order_->find(*key, recno_);
            else entry_.reset();
        }
    }
}

void WorkArea::replace(std::string_view field, const Value& v) { replace({{std::string(field), v}}); }

void WorkArea::replace(const std::vector<std::pair<std::string, Value>>& changes) {
    if (eof_) throw Error(err::IndexProblem, "No current record to replace (end of file)");
    std::vector<std::pair<int, Value>> idx;
    idx.reserve(changes.size());
    // All names are resolved before the write, so an unknown field throws while the record is
    // still untouched.
    for (const auto& [name, v] : changes) idx.emplace_back(fieldOrThrow(name), v);
    table_->put(recno_, idx);
    loadCurrent();
    if (order_) {
        // The write may have changed the key or taken the record out of the order, so its entry is
        // looked up again. The next skip then goes on from the record's new place.
        if (auto key = order_->keyFor(*current_)) entry_ = order_->find(*key, recno_);
        else entry_.reset();
    }
}

void WorkArea::appendBlank() { append({}); }

void WorkArea::append(const ValueMap& values) {
    std::vector<std::pair<int, Value>> idx;
    idx.reserve(values.size());
    for (const auto& [name, v] : values) idx.emplace_back(fieldOrThrow(name), v);
    uint32_t r = table_->append(idx);
    // go refreshes the count, which makes the new record number valid, and finds its entry in the
    // current order.
    go(r);
}

ValueMap WorkArea::scatter(bool withMemo) const {
    ValueMap m;
    const auto& fs = table_->fields();
    for (size_t i = 0; i < fs.size(); ++i) {
        if (!withMemo && fs[i].isMemo()) continue;
        // At the end of the table get returns Null, so the map still has an entry for each field
        // included.
        m[fs[i].name] = get(static_cast<int>(i));
    }
    return m;
}

void WorkArea::gather(const ValueMap& values) {
    std::vector<std::pair<std::string, Value>> changes;
    for (const auto& [name, v] : values) {
        // Names the table lacks are dropped here, whereas replace would throw on them. This lets a
        // map scattered from one table be gathered into another with different fields.
        if (table_->fieldIndex(name) >= 0) changes.emplace_back(name, v);
    }
    if (!changes.empty()) replace(changes);
}

void WorkArea::deleteRecord() {
    if (eof_) throw Error(err::IndexProblem, "No current record to delete (end of file)");
    table_->setDeleted(recno_, true);
    // The reload brings the new deleted flag into the image. The record stays current even when
    // deleted records are hidden; they are passed over only on the next move.
    loadCurrent();
}

void WorkArea::recall() {
    if (eof_) throw Error(err::IndexProblem, "No current record to recall (end of file)");
    table_->setDeleted(recno_, false);
    loadCurrent();
}

void WorkArea::scan(const std::function<bool(WorkArea&)>& each) {
    // The step is taken from wherever the callback leaves the area, so a callback that moves it
    // must put it back. Stopping early keeps the current record; a full run ends at eof.
    for (goTop(); !eof_; skip(1)) {
        if (!each(*this)) break;
    }
}

bool WorkArea::locate(const std::function<bool(WorkArea&)>& pred) {
    bool hit = false;
    scan([&](WorkArea& w) {
        if (pred(w)) {
            hit = true;
            return false;
        }
        return true;
    });
    // Set after the scan, because the goTop inside it clears found_. Without a match the area is
    // left at eof.
    found_ = hit;
    return hit;
}

size_t WorkArea::count(const std::function<bool(WorkArea&)>& pred) {
    size_t n = 0;
    // Counting moves the area to eof, so a caller that needs its old record must save recno first.
    // Hidden deleted records are not counted.
    scan([&](WorkArea& w) {
        if (pred(w)) ++n;
        return true;
    });
    return n;
}

// ---------------------------------------------------------------------------------------------
// Workspace

WorkArea& Workspace::use(const std::filesystem::path& folder, std::string_view name,
                         std::string_view alias, OpenOptions opt) {
    std::string key = upperAscii(alias.empty() ? std::filesystem::path(std::string(name)).stem().string()
                                               : std::string(alias));
    // Checked before the table is opened, so a taken alias costs no file access and leaves the
    // selection alone. Without an alias the key is the name without folder and extension:
    // "customer.dbf" gives CUSTOMER.
    if (areas_.count(key)) throw Error(err::AliasInUse, "Alias name is already in use: " + key);
    auto table = DbfTable::open(folder, name, opt);
    // The area keeps a reference to the workspace's settings, so a later change applies at once to
    // the areas already open. The workspace must outlive them.
    auto wa = std::make_unique<WorkArea>(key, table, settings);
    WorkArea& ref = *wa;
    areas_[key] = std::move(wa);
    selected_ = key;
    return ref;
}

WorkArea& Workspace::createCursor(std::string_view alias, const std::vector<FieldSpec>& fields, int codePage) {
    std::string key = upperAscii(alias);
    auto cur = MemCursor::create(key, fields, codePage);
    // The old area is removed only once the new cursor exists, so a failed create leaves it in
    // place. References to the replaced area are invalid from here on.
    areas_.erase(key);
    auto wa = std::make_unique<WorkArea>(key, cur, settings);
    WorkArea& ref = *wa;
    areas_[key] = std::move(wa);
    selected_ = key;
    return ref;
}

bool Workspace::used(std::string_view alias) const { return areas_.count(upperAscii(alias)) > 0; }

WorkArea* Workspace::find(std::string_view alias) {
    auto it = areas_.find(upperAscii(alias));
    return it == areas_.end() ? nullptr : it->second.get();
}

WorkArea& Workspace::area(std::string_view alias) {
    if (WorkArea* w = find(alias)) return *w;
    throw Error(err::AliasNotFound, "Alias '" + upperAscii(alias) + "' is not found");
}

void Workspace::select(std::string_view alias) {
    // Called only for its error: an unknown alias throws before selected_ changes.
    area(alias);
    selected_ = upperAscii(alias);
}

WorkArea& Workspace::current() {
    if (selected_.empty()) throw Error(err::AliasNotFound, "No table is open in the current work area");
    return area(selected_);
}

void Workspace::close(std::string_view alias) {
    std::string key = upperAscii(alias);
    areas_.erase(key);
    // Closing the selected area leaves none selected, and current() then throws until another is
    // opened or selected. An unknown alias does nothing.
    if (selected_ == key) selected_.clear();
}

void Workspace::closeAll() {
    areas_.clear();
    selected_.clear();
}

std::vector<std::string> Workspace::aliases() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : areas_) out.push_back(k);
    return out;
}

// ---------------------------------------------------------------------------------------------
// New numbers

double nextNumber(WorkArea& wa, std::string_view tag, std::string_view field) {
    std::string previous = wa.orderName();
    wa.setOrder(tag);
    wa.goBottom();
    // The last visible record in the tag's order is taken as the highest, so the tag must be
    // ordered by this field. If it holds 41 the result is 42; with no visible record it is 1.
    double n = wa.eof() ? 1.0 : wa.num(field) + 1.0;
    // Only the order is restored. The area stays on the record goBottom found, not on the one that
    // was current before the call.
    wa.setOrder(previous);
    return n;
}

double appendWithNewNumber(WorkArea& wa, std::string_view tag, std::string_view field, const ValueMap& values) {
    // Taken before the number is read and held until the function returns, so that no other holder
    // of the lock can compute the same number before this record is appended.
    TableLock lock(wa.table());
    double n = nextNumber(wa, tag, field);
    ValueMap v = values;
    // Set after the copy, so the new number replaces a value the caller passed under the same
    // upper-case name.
    v[upperAscii(field)] = Value::number(n);
    wa.append(v);
    return n;
}

}  // namespace xb
