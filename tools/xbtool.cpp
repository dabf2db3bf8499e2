// xbtool: the table engine's command line.
//
//   xbtool info FILE
//   xbtool dump FILE [--order EXPR | --tag NAME] [--deleted] [--jsonl]
//   xbtool append FILE name=value...
//   xbtool replace FILE RECNO name=value...
//   xbtool delete FILE RECNO
//   xbtool recall FILE RECNO
//   xbtool create FILE name:TYPE:LEN[:DEC]... [--version 0x30|0x03|0xF5] [--codepage N]
//                 [--tag NAME=EXPR[,for=EXPR][,unique|,candidate][,descending]]...
//   xbtool check FILE
//   xbtool reindex FILE [--tag NAME=EXPR[,for=EXPR][,unique|,candidate][,descending]]...
//   xbtool seek FILE TAG KEY
//
// Values on the command line: text as given (UTF-8); numbers in C notation; logicals T/F/Y/N
// (.T. .F. true false); dates YYYY-MM-DD or YYYYMMDD; date-times YYYY-MM-DDTHH:MM:SS[.mmm]; binary
// memos (G fields, binary memos) as base64; an empty value blanks the field.
// Exit status: 0 done, 1 check found problems or info met a tag it cannot walk (check's notes,
// "note: ..." lines, are no problems), 2 failure ("Error <number>: <message>" on stderr).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "xbase/index.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace xb;

namespace {

using Args = std::vector<std::string>;

// Returns the error instead of throwing it, so callers write "throw usage(...)" and the compiler
// sees that the path ends there. main prints it like any other Error and exits with status 2.
Error usage(const std::string& text) { return Error(err::InvalidArgument, "usage: xbtool " + text); }

// FOR_REPAIR: also when the structural index file is missing (info, check and reindex report or
// rebuild it).
std::shared_ptr<DbfTable> openTable(const std::string& file, bool readOnly, bool forRepair = false) {
    // DbfTable::open takes the folder and the file name apart. A bare name such as "specs.dbf" has
    // an empty parent path, which is turned into "." for the current folder.
    fs::path p(file);
    fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    OpenOptions opt;
    opt.readOnly = readOnly;
    opt.forRepair = forRepair;
    return DbfTable::open(folder, p.filename().string(), opt);
}

// --- base64 ---------------------------------------------------------------------------------

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every three bytes become four characters of six bits each: "Man" is 0x4D616E, which splits into
// 19, 22, 5, 46 and gives "TWFu". One or two bytes left at the end are padded with '=' to a full
// group of four.
std::string base64(std::string_view in) {
    std::string out;
    // The integer division rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters,
    // the exact length of the result.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
        // be sign-extended, and v >> 18 could then index past the end of kB64.
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += kB64[v >> 18], out += kB64[(v >> 12) & 63], out += kB64[(v >> 6) & 63], out += kB64[v & 63];
    }
    // One byte left: its 8 bits fill one character and the top 2 bits of a second, so "M" gives
    // "TQ==".
    if (i + 1 == in.size()) {
        uint32_t v = uint8_t(in[i]) << 16;
        out += kB64[v >> 18], out += kB64[(v >> 12) & 63], out += "==";
    } else if (i + 2 == in.size()) {
        // Two bytes left: 16 bits need three characters, the last holding only 4 of them, so "Ma"
        // gives "TWE=".
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += kB64[v >> 18], out += kB64[(v >> 12) & 63], out += kB64[(v >> 6) & 63], out += '=';
    }
    return out;
}

// Collects six bits per character and emits a byte whenever eight or more are waiting. For "TQ=="
// the values 19 and 16 make 12 bits; the upper 8 are 77, 'M', and the 4 left over are dropped as
// padding.
std::string unbase64(std::string_view in) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        // Padding, line breaks and blanks carry no bits and are skipped, so wrapped base64 is
        // accepted; a tab is not in this list and is refused below.
        if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
        const char* p = std::strchr(kB64, c);
        // strchr also matches the terminating NUL of kB64, so a zero byte in the input would come
        // back as position 64; it has to be refused by its own test.
        if (!p || c == '\0') throw Error(err::TypeMismatch, "Data type mismatch: not base64");
        // Old bits run out at the top of the unsigned accumulator, which is well defined. At most
        // 6 bits wait between characters, so at most 12 are ever needed here.
        acc = (acc << 6) | static_cast<uint32_t>(p - kB64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// --- JSON output ------------------------------------------------------------------------------

// Bytes that JSON text cannot hold as they are: control characters, DEL, quote and backslash.
struct EscapeTable {
    // Indexed by the byte as unsigned char, so 256 entries cover every value. Entries from 0x80 up
    // stay false, which lets multi-byte UTF-8 sequences pass through unchanged.
    bool needs[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 0x20; ++c) needs[c] = true;
        needs[0x7F] = needs['"'] = needs['\\'] = true;
    }
};
constexpr EscapeTable kEscape;

// Appends S as a quoted JSON string to OUT without clearing it. Stretches that need no escape are
// copied in one piece: for a"b the quote at index 1 first copies "a", then writes its escape, and
// the last append adds "b".
void jsonString(std::string& out, std::string_view s) {
    out += '"';
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < s.size(); ++i) {
        // A plain char may be negative and would then index before the start of the table.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (!kEscape.needs[c]) continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
        }
    }
    // Copies what follows the last escape, or the whole text when nothing needed one.
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

// The shortest text that reads back as D, without an exponent in the usual range.
std::string numberText(double d) {
    char buf[400];
    double a = d < 0 ? -d : d;
    // The overload without a format picks whichever notation is shorter and would write 100000 as
    // 1e+05, so the usual range asks for fixed notation. Zero is tested by itself because it lies
    // below the 1e-6 limit.
    auto r = (a == 0 || (a >= 1e-6 && a < 1e21)) ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed)
                                                 : std::to_chars(buf, buf + sizeof buf, d);
    // to_chars writes no terminator; r.ptr marks the end of the text.
    return std::string(buf, r.ptr);
}

// YYYY-MM-DD of a day number, appended to OUT.
void appendIsoDate(std::string& out, int32_t jdn) {
    int y, m, d;
    civilDate(jdn, y, m, d);
    // The digit arithmetic below yields exactly four year digits, so a year outside 0 to 9999 goes
    // through snprintf, which widens the field as needed.
    if (y < 0 || y > 9999) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        out += buf;
        return;
    }
    // Each digit is cut out by division: 2024 gives 2024/1000 = 2, 20 % 10 = 0, 202 % 10 = 2 and
    // 2024 % 10 = 4. This avoids a snprintf call for every date of a dump. The buffer has no
    // terminator and is appended by its size.
    char buf[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10), '-',
                    char('0' + m / 10),   char('0' + m % 10),       '-',
                    char('0' + d / 10),   char('0' + d % 10)};
    out.append(buf, sizeof buf);
}

std::string isoDate(int32_t jdn) {
    std::string out;
    appendIsoDate(out, jdn);
    return out;
}

// MS counts milliseconds since midnight: 45296789 is 45296 whole seconds, giving T12:34:56, and
// the remainder is added as .789.
std::string isoDateTime(int32_t jdn, int32_t ms) {
    char buf[48];
    int s = ms / 1000;
    std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    std::string out = isoDate(jdn) + buf;
    // The fraction is written only when there is one, so whole seconds keep the short form.
    if (ms % 1000) {
        std::snprintf(buf, sizeof buf, ".%03d", ms % 1000);
        out += buf;
    }
    return out;
}

// Appends V as one JSON value. Day number 0 stands for an empty date and becomes null, since it
// has no calendar form; blobs go out as base64 because their bytes need not be valid text.
void jsonValue(std::string& out, const Value& v) {
    switch (v.kind) {
        case Kind::Null: out += "null"; break;
        case Kind::Text: jsonString(out, v.text); break;
        case Kind::Number: out += numberText(v.num); break;
        case Kind::Logical: out += v.logical ? "true" : "false"; break;
        case Kind::Date:
            if (v.jdn == 0) out += "null";
            else jsonString(out, isoDate(v.jdn));
            break;
        case Kind::DateTime:
            if (v.jdn == 0) out += "null";
            else jsonString(out, isoDateTime(v.jdn, v.ms));
            break;
        case Kind::Blob: jsonString(out, base64(v.text)); break;
    }
}

// The counterpart of jsonValue for the tab-separated output of dump and seek: null and an empty
// date both give an empty text, and text is passed on without quotes or escapes.
std::string plainValue(const Value& v) {
    switch (v.kind) {
        case Kind::Null: return "";
        case Kind::Text: return v.text;
        case Kind::Number: return numberText(v.num);
        case Kind::Logical: return v.logical ? "T" : "F";
        case Kind::Date: return v.jdn ? isoDate(v.jdn) : "";
        case Kind::DateTime: return v.jdn ? isoDateTime(v.jdn, v.ms) : "";
        case Kind::Blob: return base64(v.text);
    }
    // Reached only by a kind that the switch does not list.
    return "";
}

// --- values from the command line --------------------------------------------------------------

int32_t parseIsoDate(std::string_view s) {
    // Separators are dropped first, so 2024-05-01, 2024/05/01 and 20240501 all reach parseDtos as
    // 20240501.
    std::string digits;
    for (char c : s)
        if (c != '-' && c != '/') digits += c;
    int32_t j = parseDtos(digits);
    // Day number 0 means an empty date elsewhere, so it must not pass as the result of a text that
    // was given. Callers that allow an empty date test for empty text before calling.
    if (j <= 0) throw Error(err::TypeMismatch, "Data type mismatch: not a date: " + std::string(s));
    return j;
}

// Turns command line text into a Value that suits the field's type. FIELD must be a valid index
// into t.fields(); parseAssignments gets it from requireField. Text that does not fit the type
// throws TypeMismatch, so it never reaches the table.
Value parseValue(const Table& t, int field, const std::string& text) {
    const FieldDef& f = t.fields()[field];
    bool binary = f.type == 'G' || f.type == 'P' || f.type == 'W' || (f.flags & 0x04);
    // Memos are settled before the switch on the type, and binary ones are decoded from base64.
    // Empty text gives an empty memo value here, not a null.
    if (f.isMemo()) return binary ? Value::blob(unbase64(text)) : Value::str(text);
    switch (f.type) {
        case 'N': case 'F': case 'I': case 'Y': case 'B': case 'O': case '+': {
            if (text.empty()) return Value::null();
            double d = 0;
            const char* b = text.data();
            // from_chars does not accept a leading plus sign, so it is stepped over. Reading *b is
            // fine because empty text has already returned.
            if (*b == '+') ++b;
            auto r = std::from_chars(b, text.data() + text.size(), d);
            // from_chars stops at the first character it cannot use: "12x" parses as 12 with r.ptr
            // at the 'x'. Only a parse that reaches the end of the text counts as a number.
            if (r.ec != std::errc() || r.ptr != text.data() + text.size())
                throw Error(err::TypeMismatch, "Data type mismatch: not a number: " + text);
            return Value::number(d);
        }
        case 'L': {
            if (text.empty()) return Value::null();
            std::string u = upperAscii(text);
            if (u == "T" || u == "Y" || u == ".T." || u == "TRUE" || u == ".Y.") return Value::boolean(true);
            if (u == "F" || u == "N" || u == ".F." || u == "FALSE" || u == ".N.") return Value::boolean(false);
            throw Error(err::TypeMismatch, "Data type mismatch: not a logical value: " + text);
        }
        case 'D':
            if (text.empty()) return Value::null();
            return Value::date(parseIsoDate(text));
        case 'T':
        case '@': {
            if (text.empty()) return Value::null();
            // The date ends at a 'T' or a blank. Without either, sep is npos, substr takes the
            // whole text and the time stays at midnight.
            size_t sep = text.find_first_of("T ");
            int32_t j = parseIsoDate(text.substr(0, sep));
            int32_t ms = 0;
            if (sep != std::string::npos) {
                int h = 0, m = 0, s = 0, frac = 0;
                char dot = 0;
                // n counts the parts that were read: "12:30" gives 2 and leaves the seconds at 0,
                // "12:30:15" gives 3. Fewer than 2 means there is no usable time.
                int n = std::sscanf(text.c_str() + sep + 1, "%d:%d:%d%c%d", &h, &m, &s, &dot, &frac);
                if (n < 2 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
                    throw Error(err::TypeMismatch, "Data type mismatch: not a date-time: " + text);
                // Milliseconds since midnight: 1:02:03 gives ((1 * 60 + 2) * 60 + 3) * 1000 =
                // 3723000. The ranges checked above keep the result far inside int32_t.
                ms = ((h * 60 + m) * 60 + s) * 1000 + (n == 5 && dot == '.' ? frac % 1000 : 0);
            }
            return Value::datetime(j, ms);
        }
        default:
            if (f.flags & 0x04) return Value::blob(text);
            return Value::str(text);
    }
}

// Reads every argument from index FROM on as name=value. The whole list is built before the caller
// hands it to append or put, so a bad value in the last argument stops the command before anything
// is written.
std::vector<std::pair<int, Value>> parseAssignments(const Table& t, const Args& args, size_t from) {
    std::vector<std::pair<int, Value>> out;
    for (size_t i = from; i < args.size(); ++i) {
        // Only the first '=' separates, so a value may contain more of them: "NOTE=a=b" sets NOTE
        // to "a=b". An '=' at position 0 would leave no field name.
        size_t eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0) throw usage("... name=value (got '" + args[i] + "')");
        int field = t.requireField(args[i].substr(0, eq));
        out.emplace_back(field, parseValue(t, field, args[i].substr(eq + 1)));
    }
    return out;
}

// from_chars into an unsigned type takes no sign and no leading blanks, and reports a number
// beyond 32 bits as an error. Record numbers start at 1, so 0 is refused too.
uint32_t parseRecno(const std::string& s) {
    uint32_t r = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), r);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || r == 0)
        throw Error(err::InvalidArgument, "Invalid record number: " + s);
    return r;
}

// --- commands ---------------------------------------------------------------------------------

int cmdInfo(const Args& a) {
    if (a.size() != 1) throw usage("info FILE");
    auto t = openTable(a[0], false, true);  // not opened read-only, so that "read-only" tells the file's state
    char buf[64];
    std::printf("file: %s\n", t->path().string().c_str());
    std::snprintf(buf, sizeof buf, "0x%02X", t->version());
    std::printf("version: %s\n", buf);
    std::printf("code page: %d\n", t->codePage().number());
    std::printf("records: %u\n", t->recordCount());
    std::printf("record length: %u\n", t->recordLength());
    std::printf("structural index: %s\n", t->hasStructuralIndex() ? "yes" : "no");
    std::printf("read-only: %s\n", t->readOnly() ? "yes" : "no");
    if (!t->writeBlockReason().empty()) std::printf("writes refused: %s\n", t->writeBlockReason().c_str());
    std::printf("fields: %zu\n", t->fields().size());
    for (const FieldDef& f : t->fields()) {
        std::printf("  %-10s %c %3u %2u", f.name.c_str(), f.type, f.len, f.dec);
        if (f.nullBit >= 0) std::printf(" nullable");
        if (f.flags & 0x04) std::printf(" binary");
        std::printf("\n");
    }
    std::printf("tags: %zu\n", t->tags().size());
    bool damaged = false;
    for (const auto& tag : t->tags()) {
        const TagInfo& ti = tag->info();
        std::printf("  %-10s key=%s", ti.spec.name.c_str(), ti.spec.expr.c_str());
        if (!ti.spec.forExpr.empty()) std::printf(" for=%s", ti.spec.forExpr.c_str());
        std::printf(" type=%c len=%d", ti.keyType, ti.keyLength);
        if (ti.spec.descending) std::printf(" descending");
        if (ti.spec.unique) std::printf(" unique");
        if (ti.spec.candidate) std::printf(" candidate");
        if (tag->isMemory()) std::printf(" memory");
        if (!tag->maintainable()) std::printf(" not-maintainable");
        // A tag that cannot be walked is reported, and the others still listed.
        try {
            // keyCount() runs before printf prints anything, so when it throws, the line is still
            // open and the handler below completes it with "keys=?".
            std::printf(" keys=%zu\n", tag->keyCount());
        } catch (const Error& e) {
            std::printf(" keys=?\n    cannot be walked: Error %d: %s\n", e.number(), e.what());
            damaged = true;
        }
    }
    return damaged ? 1 : 0;
}

int cmdDump(const Args& a) {
    if (a.empty()) throw usage("dump FILE [--order EXPR|--tag NAME] [--deleted] --jsonl");
    std::string order, tagName;
    bool deleted = false, jsonl = false;
    for (size_t i = 1; i < a.size(); ++i) {
        // All options are read before the table is opened, so a misspelled one fails without
        // touching the file. A trailing --order or --tag without its value also ends in the usage
        // error.
        if (a[i] == "--deleted") deleted = true;
        else if (a[i] == "--jsonl") jsonl = true;
        else if (a[i] == "--order" && i + 1 < a.size()) order = a[++i];
        else if (a[i] == "--tag" && i + 1 < a.size()) tagName = a[++i];
        else throw usage("dump FILE [--order EXPR|--tag NAME] [--deleted] --jsonl");
    }
    auto t = openTable(a[0], true);
    std::shared_ptr<IndexTag> tag;
    // --order takes precedence when both options are given. Its order is built in memory, which is
    // why it works on a table opened read-only.
    if (!order.empty()) {
        TagSpec spec;
        spec.name = "XBTOOL_ORD";
        spec.expr = order;
        tag = t->addMemoryOrder(spec);
    } else if (!tagName.empty()) {
        tag = t->tag(tagName);
        if (!tag) throw Error(err::TagNotFound, "Index tag is not found: " + tagName);
    }
    const auto& fields = t->fields();
    // Text, memos and dates are written straight from the record's bytes; every other field
    // through its Value. The lines gather in one buffer written out in large pieces.
    enum class Kind_ { Text, Memo, Date, Other };
    // The way each field is written is settled once here, so the loop over the records only looks
    // it up.
    std::vector<Kind_> kinds;
    std::vector<std::string> names;  // ,"NAME": of every field
    for (const FieldDef& f : fields) {
        bool binary = (f.flags & 0x04) || f.type == 'G' || f.type == 'P' || f.type == 'W';
        kinds.push_back(f.isMemo()                  ? Kind_::Memo
                        : f.type == 'C' && !binary ? Kind_::Text
                        : f.type == 'D'            ? Kind_::Date
                                                   : Kind_::Other);
        // The comma can be part of every name because _recno and _deleted always come before the
        // first field.
        std::string n = ",";
        jsonString(n, f.name);
        names.push_back(n + ":");
    }
    std::string out, text;
    auto flush = [&] {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    // Empty until the first record, because a RecordImage is built from a record already read;
    // after that, the same object is reloaded for each further one.
    std::optional<RecordImage> rec;
    auto emit = [&](uint32_t recno) {
        if (rec) rec->reload(recno);
        else rec.emplace(*t, recno, t->readRecord(recno));
        // Applies to both output formats: deleted records appear only with --deleted, where they
        // are marked by _deleted or by an asterisk.
        if (rec->deleted() && !deleted) return;
        if (jsonl) {
            out += "{\"_recno\":";
            out += std::to_string(recno);
            out += rec->deleted() ? ",\"_deleted\":true" : ",\"_deleted\":false";
            for (size_t i = 0; i < fields.size(); ++i) {
                const int fi = static_cast<int>(i);
                out += names[i];
                // Only the kinds written straight from the bytes need this test; the others go
                // through jsonValue, which writes null itself.
                if (kinds[i] != Kind_::Other && rec->isNull(fi)) {
                    out += "null";
                } else if (kinds[i] == Kind_::Text) {
                    t->decodeTextInto(fi, rec->raw(fi), text);
                    jsonString(out, text);
                } else if (kinds[i] == Kind_::Memo) {
                    // A false result means the memo's content is not text; its bytes are then in
                    // the buffer and go out as base64.
                    if (t->decodeMemoInto(fi, rec->raw(fi), text)) jsonString(out, text);
                    else jsonString(out, base64(text));
                } else if (kinds[i] == Kind_::Date) {
                    int32_t jdn = t->decodeDate(fi, rec->raw(fi));
                    if (jdn == 0) {
                        out += "null";
                    } else {
                        out += '"';
                        appendIsoDate(out, jdn);
                        out += '"';
                    }
                } else {
                    jsonValue(out, rec->value(fi));
                }
            }
            out += "}\n";
        } else {
            out += std::to_string(recno) + (rec->deleted() ? " *" : "  ");
            for (size_t i = 0; i < fields.size(); ++i) out += "\t" + plainValue(rec->value(static_cast<int>(i)));
            out += "\n";
        }
        // Writing at 1 MiB keeps memory use bounded however large the table is, with few calls to
        // fwrite.
        if (out.size() >= (1 << 20)) flush();
    };
    // The records read before an error are printed before it.
    try {
        // Walking a tag visits only the records it holds, so a FOR clause or a unique tag leaves
        // some out. Without a tag, every record number is visited from 1 up.
        if (tag) {
            for (auto e = tag->first(); e; e = tag->next(*e)) emit(e->recno);
        } else {
            // Records another process appends during the dump are dumped too.
            for (uint32_t r = 1; r <= t->recordCount() || r <= t->refreshRecordCount(); ++r) emit(r);
        }
    } catch (...) {
        // Without this, up to 1 MiB of finished lines would be lost with the buffer. The error is
        // then passed on to main, which reports it.
        flush();
        throw;
    }
    flush();
    return 0;
}

int cmdAppend(const Args& a) {
    if (a.empty()) throw usage("append FILE name=value...");
    auto t = openTable(a[0], false);
    uint32_t r = t->append(parseAssignments(*t, a, 1));
    // Prints the number of the new record, which replace, delete and recall take as their RECNO.
    std::printf("%u\n", r);
    return 0;
}

int cmdReplace(const Args& a) {
    if (a.size() < 2) throw usage("replace FILE RECNO name=value...");
    auto t = openTable(a[0], false);
    // Both arguments are fully parsed before put runs, so a bad record number or value leaves the
    // record as it was.
    t->put(parseRecno(a[1]), parseAssignments(*t, a, 2));
    return 0;
}

int setDeleted(const Args& a, bool del) {
    if (a.size() != 2) throw usage(std::string(del ? "delete" : "recall") + " FILE RECNO");
    auto t = openTable(a[0], false);
    t->setDeleted(parseRecno(a[1]), del);
    return 0;
}
int cmdDelete(const Args& a) { return setDeleted(a, true); }
int cmdRecall(const Args& a) { return setDeleted(a, false); }

// The parts of TEXT between commas that stand outside parentheses and quoted text, so that a key
// expression keeps its own commas ("SUBSTR(NAME,1,3)").
std::vector<std::string> splitTopLevel(const std::string& text) {
    // Starts with one empty part, so the result is never empty and parseTagOption may read
    // parts[0] without a test. "A=SUBSTR(NAME,1,3),unique" gives "A=SUBSTR(NAME,1,3)" and
    // "unique".
    std::vector<std::string> parts(1);
    int depth = 0;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            // QUOTE holds the character that will end the quoted text. Until it turns up, commas
            // and parentheses are ordinary characters.
            quote = c;
        } else if (c == '[') {
            // Square brackets also delimit text in these expressions; they close with a different
            // character than they open with.
            quote = ']';
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.emplace_back();
            // Skips the append below, so the separating comma itself is dropped. Quotes and
            // parentheses are kept, because the expression needs them.
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

// NAME=EXPR[,for=EXPR][,unique|,candidate][,descending]
TagSpec parseTagOption(const std::string& text, const char* use) {
    std::vector<std::string> parts = splitTopLevel(text);
    // The first '=' ends the name; later ones belong to the expression, so "A=B=1" gives the name
    // A and the expression "B=1".
    size_t eq = parts[0].find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == parts[0].size()) throw usage(use);
    TagSpec spec;
    spec.name = parts[0].substr(0, eq);
    spec.expr = parts[0].substr(eq + 1);
    for (size_t i = 1; i < parts.size(); ++i) {
        // Upper case serves only to recognise the word. The FOR expression is cut from the
        // original text, so quoted text in it keeps its case.
        std::string word = upperAscii(parts[i]);
        // Each option is accepted once, and unique and candidate exclude each other; a repeated,
        // conflicting or unknown word falls through to the usage error.
        if (word.rfind("FOR=", 0) == 0 && word.size() > 4 && spec.forExpr.empty()) spec.forExpr = parts[i].substr(4);
        else if (word == "UNIQUE" && !spec.unique && !spec.candidate) spec.unique = true;
        else if (word == "CANDIDATE" && !spec.unique && !spec.candidate) spec.candidate = true;
        else if (word == "DESCENDING" && !spec.descending) spec.descending = true;
        else throw usage(use);
    }
    return spec;
}

// A whole number in C notation (0x30, 48), or nothing.
std::optional<long> wholeNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look bad.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix decide: "0x30" and "48" both give 48, while a leading zero means
    // octal, so "010" gives 8.
    long v = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
    return v;
}

int cmdCreate(const Args& a) {
    const char* use =
        "create FILE name:TYPE:LEN[:DEC]... [--version 0x30|0x03|0xF5] [--codepage N] "
        "[--tag NAME=EXPR[,for=EXPR][,unique|,candidate][,descending]]...";
    if (a.size() < 2) throw usage(use);
    CreateOptions opt;
    std::vector<FieldSpec> specs;
    std::vector<TagSpec> tags;
    for (size_t i = 1; i < a.size(); ++i) {
        // Options and field definitions may come in any order; whatever is not one of these three
        // words is read as a field.
        if (a[i] == "--version" || a[i] == "--codepage" || a[i] == "--tag") {
            if (i + 1 >= a.size()) throw usage(use);
            const std::string& v = a[++i];
            // i already points at the value, so the option's own word is one place back.
            if (a[i - 1] == "--tag") {
                tags.push_back(parseTagOption(v, use));
                continue;
            }
            std::optional<long> n = wholeNumber(v);
            if (a[i - 1] == "--version") {
                if (!n || (*n != 0x30 && *n != 0x03 && *n != 0xF5))
                    throw usage(std::string(use) + " (--version " + v + ": tables are created as kind 0x30, 0x03 or 0xF5)");
                opt.version = static_cast<uint8_t>(*n);
            } else {
                bool known = false;
                // The range is checked before the cast, so a large long cannot be cut down to a
                // number that happens to be a code page.
                if (n && *n > 0 && *n < 100000) {
                    try {
                        // Called only to see whether it throws; the result is not kept. An unknown
                        // number thus becomes a usage error before any table is created.
                        CodePage::forNumber(static_cast<int>(*n));
                        known = true;
                    } catch (const Error&) {
                    }
                }
                if (!known) throw usage(std::string(use) + " (--codepage " + v + ": not a code page of the engine)");
                opt.codePage = static_cast<int>(*n);
            }
            continue;
        }
        // Splits at every colon and keeps empty parts: "NAME:C:12" gives three parts, and a
        // trailing colon gives an empty last part, which wholeNumber then refuses.
        std::vector<std::string> parts;
        size_t s = 0;
        for (;;) {
            size_t c = a[i].find(':', s);
            parts.push_back(a[i].substr(s, c == std::string::npos ? std::string::npos : c - s));
            if (c == std::string::npos) break;
            s = c + 1;
        }
        if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1) throw usage(use);
        FieldSpec f;
        f.name = parts[0];
        f.type = parts[1][0];
        // An omitted length or number of decimals counts as 0, so "SEEN:D" is accepted here. One
        // that is present but malformed yields nothing and is refused below.
        std::optional<long> len = parts.size() > 2 ? wholeNumber(parts[2]) : std::optional<long>(0);
        std::optional<long> dec = parts.size() > 3 ? wholeNumber(parts[3]) : std::optional<long>(0);
        if (!len || !dec || *len < 0 || *len > 65535 || *dec < 0 || *dec > 255) throw usage(use);
        f.len = static_cast<int>(*len);
        f.dec = static_cast<int>(*dec);
        specs.push_back(f);
    }
    if (specs.empty()) throw usage(use);
    // opt keeps only a pointer to the local vector, so tags must stay alive and unchanged until
    // create returns.
    if (!tags.empty()) opt.tags = &tags;
    DbfTable::create(a[0], specs, opt);
    return 0;
}

int cmdCheck(const Args& a) {
    if (a.size() != 1) throw usage("check FILE");
    auto t = openTable(a[0], true, true);
    std::vector<std::string> notes;
    auto problems = t->check(&notes);
    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    for (const auto& n : notes) std::printf("note: %s\n", n.c_str());
    // The summary line appears only when there is nothing at all to report; notes alone suppress
    // it but still leave the exit status at 0.
    if (problems.empty() && notes.empty())
        std::printf("%s: no problems found (%u records, %zu tags)\n", t->path().filename().string().c_str(),
                    t->recordCount(), t->tags().size());
    return problems.empty() ? 0 : 1;
}

// Repairs what check reports and rebuilds the structural index file, from the tags' stored
// definitions or, for a damaged or missing index, from the --tag definitions given. A table
// without a structural index has its file repaired alone.
int cmdReindex(const Args& a) {
    const char* use = "reindex FILE [--tag NAME=EXPR[,for=EXPR][,unique|,candidate][,descending]]...";
    if (a.empty()) throw usage(use);
    std::vector<TagSpec> tags;
    for (size_t i = 1; i < a.size(); ++i) {
        // The definitions are parsed before the table is opened, so a mistake in the last one is
        // found before the rebuild changes anything.
        if (a[i] != "--tag" || i + 1 >= a.size()) throw usage(use);
        tags.push_back(parseTagOption(a[++i], use));
    }
    auto t = openTable(a[0], false, true);
    if (tags.empty()) t->reindex();
    else t->reindex(tags);
    // Asked after the rebuild, so the message describes the table as it is now.
    if (t->hasStructuralIndex()) std::printf("reindexed %zu tags over %u records\n", t->tags().size(), t->recordCount());
    else std::printf("repaired %u records (no structural index)\n", t->recordCount());
    return 0;
}

// Seeks KEY in TAG: a text key is a leading part of the key (in the table's code page), a numeric
// or date tag takes a number or a date, a logical tag T or F. Prints whether the key was found and
// the record reached (the next key's record when not found); exit status 1 when not found.
int cmdSeek(const Args& a) {
    if (a.size() != 3) throw usage("seek FILE TAG KEY");
    auto t = openTable(a[0], true);
    auto tag = t->tag(a[1]);
    if (!tag) throw Error(err::TagNotFound, "Index tag is not found: " + a[1]);
    std::string key;
    const std::string& text = a[2];
    switch (tag->info().keyType) {
        case 'N': {
            double d = 0;
            // Steps over a plus sign, which from_chars would refuse. The size is tested first so
            // that empty text is not read; it is refused as not a number below.
            const char* b = text.data() + (text.size() > 0 && text[0] == '+' ? 1 : 0);
            auto r = std::from_chars(b, text.data() + text.size(), d);
            if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
                throw Error(err::TypeMismatch, "Data type mismatch: not a number: " + text);
            // Numeric keys are stored as 8 bytes whose order follows the values, so the number has
            // to take that form before it can be compared.
            key = keys::number(d);
            break;
        }
        // Empty text seeks the key of day number 0, the empty date.
        case 'D': key = keys::date(text.empty() ? 0 : parseIsoDate(text)); break;
        case 'L': {
            std::string u = upperAscii(text);
            if (u == "T" || u == ".T." || u == "Y" || u == "TRUE") key = "T";
            else if (u == "F" || u == ".F." || u == "N" || u == "FALSE") key = "F";
            else throw Error(err::TypeMismatch, "Data type mismatch: not a logical value: " + text);
            break;
        }
        // The keys hold bytes of the table's code page while the command line gives UTF-8, so the
        // text is converted before the comparison.
        default: key = t->codePage().encode(text);
    }
    auto e = tag->seek(key);
    // seek also returns an entry when the key is absent, namely the next one, so the key has to be
    // compared again. Only its leading bytes count: "Ros" is found at "Rosa", and an empty key
    // matches whatever entry comes first.
    bool found = e && e->key.compare(0, key.size(), key) == 0;
    std::printf("found: %s\n", found ? "yes" : "no");
    if (!e) {
        std::printf("record: none (end of the order)\n");
        return found ? 0 : 1;
    }
    RecordImage rec(*t, e->recno, t->readRecord(e->recno));
    std::string line = "record: " + std::to_string(e->recno) + (rec.deleted() ? " *" : "  ");
    for (size_t i = 0; i < t->fields().size(); ++i) line += "\t" + plainValue(rec.value(static_cast<int>(i)));
    std::printf("%s\n", line.c_str());
    return found ? 0 : 1;
}

// A row of the command table. run receives the arguments after the command's name and returns the
// exit status; failures are thrown and left to main. summary is printed by printUsage after
// "xbtool ".
struct Command {
    const char* name;
    const char* summary;
    int (*run)(const Args&);
};

// One row per command; commands of other parts of the engine slot in here.
const Command kCommands[] = {
    {"info", "info FILE", cmdInfo},
    {"dump", "dump FILE [--order EXPR|--tag NAME] [--deleted] [--jsonl]", cmdDump},
    {"append", "append FILE name=value...", cmdAppend},
    {"replace", "replace FILE RECNO name=value...", cmdReplace},
    {"delete", "delete FILE RECNO", cmdDelete},
    {"recall", "recall FILE RECNO", cmdRecall},
    {"create", "create FILE name:TYPE:LEN[:DEC]... [--version HEX] [--codepage N] [--tag NAME=EXPR[,OPTION]...]",
     cmdCreate},
    {"check", "check FILE", cmdCheck},
    {"reindex", "reindex FILE [--tag NAME=EXPR[,...]]...", cmdReindex},
    {"seek", "seek FILE TAG KEY", cmdSeek},
};

void printUsage(FILE* to) {
    std::fprintf(to, "usage:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  xbtool %s\n", c.summary);
}

}  // namespace

// Finds the command by name in kCommands and turns its outcome into the exit status. Every
// exception ends here as one "Error <number>: <message>" line and status 2.
int main(int argc, char** argv) {
    // argc is tested first, so argv[1] is read only when it exists. Asking for help is a success
    // on stdout; calling without arguments is a failure on stderr.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // Leaves out the program and command names, so a[0] is the first argument of the command,
    // usually FILE.
    Args args(argv + 2, argv + argc);
    for (const Command& c : kCommands) {
        if (std::strcmp(c.name, argv[1]) != 0) continue;
        try {
            int rc = c.run(args);
            std::fflush(stdout);
            return rc;
        } catch (const Error& e) {
            // Flushing stdout first keeps the output written so far ahead of the error message
            // when both streams go to the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "Error %d: %s\n", e.number(), e.what());
            return 2;
        } catch (const std::exception& e) {
            std::fflush(stdout);
            // Exceptions from the standard library, such as those of std::filesystem, carry no
            // number of the engine, so they are all reported under IoFailure.
            std::fprintf(stderr, "Error %d: %s\n", err::IoFailure, e.what());
            return 2;
        }
    }
    std::fprintf(stderr, "Error %d: unknown command '%s'\n", err::InvalidArgument, argv[1]);
    printUsage(stderr);
    return 2;
}
