// The key codec, the IndexTag base (compiling key and FOR expressions, computing a record's key)
// and the in-memory order: a sorted vector of (key, record number) searched by binary search.
#include "index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "error.h"

namespace xb {

// ---------------------------------------------------------------------------------------------
// Keys

namespace keys {

// The IEEE bits, big-endian, with the sign bit flipped for values >= 0 and every bit inverted for
// negative values: memcmp order of the 8 bytes is then numeric order. -0 is keyed as +0.
std::string number(double d) {
    if (d == 0) d = 0.0;  // -0 and +0 are one key
    uint64_t bits = std::bit_cast<uint64_t>(d);
    // The top bit tells the two cases apart: 1.0 is 3FF0 followed by zeros and becomes BFF0...,
    // while -1.0 is BFF0... and becomes 400F followed by FF bytes, so -1.0 sorts first. Inverting
    // all bits of a negative value also reverses their order, which puts -2.0 before -1.0.
    bits = (bits >> 63) ? ~bits : (bits ^ (uint64_t{1} << 63));
    std::string out(8, '\0');
    for (int i = 7; i >= 0; --i) {
        out[static_cast<size_t>(i)] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    return out;
}

// Undoes number() on the first 8 bytes and ignores what follows them. A key made from -0 comes
// back as +0.
double numberFrom(std::string_view k) {
    if (k.size() < 8) throw Error(err::IndexProblem, "Numeric key is shorter than 8 bytes");
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(k[i]);
    // In a stored key a set top bit means the value was zero or positive, the reverse of the IEEE
    // sign bit, so the two branches are swapped compared with number().
    bits = (bits >> 63) ? (bits ^ (uint64_t{1} << 63)) : ~bits;
    return std::bit_cast<double>(bits);
}

// Every int32_t is exact in a double, so distinct day numbers give distinct keys.
std::string date(int32_t jdn) { return number(static_cast<double>(jdn)); }

// The value's kind must fit keyType, otherwise this throws instead of converting. keyLength
// matters for character keys alone; the other types have a fixed size.
std::string fromValue(const Value& v, char keyType, int keyLength) {
    // Declared to return a string so that the cases can write "return mismatch()", though it
    // leaves by throwing.
    auto mismatch = [&]() -> std::string {
        throw Error(err::TypeMismatch, std::string("Value does not match the key type ") + keyType);
    };
    switch (keyType) {
        case 'C': {
            if (v.kind != Kind::Text) return mismatch();
            std::string k = v.text;
            // Pads or cuts in one step: "AB" becomes "AB  " at length 4 and "A" at length 1. A
            // negative length counts as 0.
            k.resize(static_cast<size_t>(std::max(keyLength, 0)), ' ');
            return k;
        }
        case 'N':
            if (v.kind != Kind::Number) return mismatch();
            return number(v.num);
        case 'D':
            // A date-time value is keyed by its day number alone, so all times of one day give the
            // same key.
            if (v.kind != Kind::Date && v.kind != Kind::DateTime) return mismatch();
            return date(v.jdn);
        case 'L':
            if (v.kind != Kind::Logical) return mismatch();
            return v.logical ? "T" : "F";
        default: throw Error(err::InvalidArgument, std::string("Unknown key type ") + keyType);
    }
}

}  // namespace keys

// ---------------------------------------------------------------------------------------------
// IndexTag

namespace {

// A kind with no key type of its own, such as DateTime, yields '?', which fromValue() rejects as
// unknown.
char keyTypeOf(Kind k) {
    switch (k) {
        case Kind::Text: return 'C';
        case Kind::Number: return 'N';
        case Kind::Date: return 'D';
        case Kind::Logical: return 'L';
        default: return '?';
    }
}

}  // namespace

IndexTag::IndexTag(const Table& table, TagInfo info, bool memory) : info_(std::move(info)), memory_(memory) {
    const std::string& tagName = info_.spec.name;
    // Dropping both expressions is what makes maintainable() false and keyFor() throw. The tag
    // object itself stays usable for walking keys that are already stored.
    auto failed = [&](int number, const std::string& why) {
        compileErrorNumber_ = number;
        compileError_ = "Index tag " + tagName + ": " + why;
        expr_.reset();
        for_.reset();
    };
    try {
        expr_ = Expr::compile(info_.spec.expr, table);
        if (!info_.spec.forExpr.empty()) {
            for_ = Expr::compile(info_.spec.forExpr, table);
            // keyFor() reads the FOR result's logical member without looking at its kind, so
            // another kind has to be refused here.
            if (for_->kind() != Kind::Logical)
                throw Error(err::TypeMismatch, "the FOR clause " + info_.spec.forExpr + " is not a logical expression");
        }
    } catch (const Error& e) {
        failed(e.number(), e.what());
        return;
    }
    char type = keyTypeOf(expr_->kind());
    int length = type == 'C' ? expr_->width() : type == 'L' ? 1 : 8;
    if (type == 'C' && length <= 0) {
        failed(err::InvalidArgument, "the key expression " + info_.spec.expr + " has no fixed length");
        return;
    }
    // No length given means a new tag, which takes its type and length from the expression.
    // Otherwise the stored values stand and are compared with what the expression gives.
    if (info_.keyLength <= 0) {
        info_.keyType = type;
        info_.keyLength = length;
    } else if (info_.keyType != type) {
        failed(err::IndexMismatch, std::string("the key expression gives ") + type + " keys, the index holds " +
                                       info_.keyType + " keys");
        return;
    } else if (info_.keyLength != length) {
        // Unlike failed(), this keeps expr_: keyFor() still works and fits character keys to the
        // stored length. With an expression of 12 bytes and an index of 10, the last 2 bytes are
        // cut, so different values may share a key.
        exactKeys_ = false;
        compileErrorNumber_ = err::IndexMismatch;
        compileError_ = "Index tag " + tagName + ": the key expression gives keys of " + std::to_string(length) +
                        " bytes, the index holds keys of " + std::to_string(info_.keyLength);
    }
    if (!info_.collation.empty() && !iequalsAscii(info_.collation, "MACHINE")) {
        exactKeys_ = false;
        compileErrorNumber_ = err::KeyNotComputable;
        compileError_ = "Index tag " + tagName + ": collation " + info_.collation + " is not supported (only MACHINE)";
    }
}

IndexTag::~IndexTag() = default;

// The FOR clause is evaluated first, so the key expression is not run for a record the clause
// excludes. An empty result means "not in this tag", while a tag without a compiled expression
// throws.
std::optional<std::string> IndexTag::keyFor(const RecordView& rec) const {
    if (!expr_)
        throw Error(err::KeyNotComputable, "The key of index tag " + info_.spec.name + " cannot be computed (" +
                                               compileError_ + ")");
    if (for_ && !for_->eval(rec).logical) return std::nullopt;
    return keys::fromValue(expr_->eval(rec), info_.keyType, info_.keyLength);
}

// ---------------------------------------------------------------------------------------------
// MemoryOrder
//
// entries_ is sorted ascending by (key bytes, record number), as an index file keeps its keys.
// Tag order walks it forwards for an ascending tag and backwards for a descending one (equal keys
// from the highest record down). In a unique tag only the first entry of each group (the lowest
// record number) is visible.

struct MemoryOrder::Less {
    bool operator()(const KeyEntry& a, const KeyEntry& b) const {
        int c = a.key.compare(b.key);
        return c < 0 || (c == 0 && a.recno < b.recno);
    }
};

// The key length 0 makes the base constructor take type and length from the expression; the 'C' is
// a placeholder that it overwrites.
MemoryOrder::MemoryOrder(Table& table, const TagSpec& spec) : IndexTag(table, TagInfo{spec, 'C', 0, "MACHINE"}, true) {
    // The base constructor records a compile failure without throwing. Here it becomes an
    // exception, so no MemoryOrder exists without a key expression.
    if (!expr_) throw Error(compileErrorNumber_ ? compileErrorNumber_ : err::KeyNotComputable, compileError_);
    uint32_t n = table.recordCount();
    entries_.reserve(n);
    for (uint32_t r = 1; r <= n; ++r) {
        RecordImage rec(table, r, table.readRecord(r));
        if (auto k = keyFor(rec)) entries_.push_back({std::move(*k), r});
    }
    // Sorting once after collecting avoids shifting the vector for each record, as insert() would.
    std::sort(entries_.begin(), entries_.end(), Less{});
}

namespace {

using Entries = std::vector<KeyEntry>;

// With entries A/1, A/3, B/2, lowerKey of A is 0 and upperKey of A is 2: together they bound the
// group of equal keys. Both return the vector's size when no entry qualifies.
size_t lowerKey(const Entries& e, std::string_view key) {
    return static_cast<size_t>(std::partition_point(e.begin(), e.end(), [&](const KeyEntry& x) { return x.key < key; }) - e.begin());
}
size_t upperKey(const Entries& e, std::string_view key) {
    return static_cast<size_t>(std::partition_point(e.begin(), e.end(), [&](const KeyEntry& x) { return x.key <= key; }) - e.begin());
}
// First position not before (key, recno); and first position after it.
size_t lowerEntry(const Entries& e, std::string_view key, uint32_t recno) {
    return static_cast<size_t>(std::partition_point(e.begin(), e.end(), [&](const KeyEntry& x) {
        int c = std::string_view(x.key).compare(key);
        return c < 0 || (c == 0 && x.recno < recno);
    }) - e.begin());
}
size_t upperEntry(const Entries& e, std::string_view key, uint32_t recno) {
    return static_cast<size_t>(std::partition_point(e.begin(), e.end(), [&](const KeyEntry& x) {
        int c = std::string_view(x.key).compare(key);
        return c < 0 || (c == 0 && x.recno <= recno);
    }) - e.begin());
}
// Leading-bytes comparison for seeks: the first M bytes of the entry's key against KEY.
int comparePrefix(const KeyEntry& x, std::string_view key) {
    // An entry "SMITH" equals the search key "SM" here. Cutting sorted keys to the same length
    // keeps them in order, so seek() can still use binary search.
    return std::string_view(x.key).substr(0, key.size()).compare(key);
}

}  // namespace

// A unique tag counts groups of equal keys by a pass over the whole vector, so the cost grows with
// the number of entries.
size_t MemoryOrder::keyCount() {
    if (!info_.spec.unique) return entries_.size();
    size_t n = 0;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (i == 0 || entries_[i].key != entries_[i - 1].key) ++n;
    return n;
}

std::optional<KeyEntry> MemoryOrder::first() {
    if (entries_.empty()) return std::nullopt;
    if (!info_.spec.descending) return entries_.front();
    // With A/1, B/2, B/5, a descending unique tag starts at B/2, the visible entry of the highest
    // group; without unique it starts at B/5.
    if (info_.spec.unique) return entries_[lowerKey(entries_, entries_.back().key)];
    return entries_.back();
}

std::optional<KeyEntry> MemoryOrder::last() {
    if (entries_.empty()) return std::nullopt;
    if (info_.spec.descending) return entries_.front();
    if (info_.spec.unique) return entries_[lowerKey(entries_, entries_.back().key)];
    return entries_.back();
}

std::optional<KeyEntry> MemoryOrder::next(const KeyEntry& at) { return step(at, !info_.spec.descending); }

std::optional<KeyEntry> MemoryOrder::prev(const KeyEntry& at) { return step(at, info_.spec.descending); }

// Works from the position AT would have, so AT itself need not be present: a walk can go on after
// its current entry was removed.
std::optional<KeyEntry> MemoryOrder::step(const KeyEntry& at, bool up) const {
    const bool unique = info_.spec.unique;
    if (up) {
        // In a unique tag the whole group of AT's key is skipped, since its other records are
        // hidden.
        size_t p = unique ? upperKey(entries_, at.key) : upperEntry(entries_, at.key, at.recno);
        if (p >= entries_.size()) return std::nullopt;
        return entries_[p];
    }
    size_t p = unique ? lowerKey(entries_, at.key) : lowerEntry(entries_, at.key, at.recno);
    if (p == 0) return std::nullopt;
    // Position p - 1 holds the highest record of the preceding group; the group's visible entry is
    // its lowest one.
    if (unique) return entries_[lowerKey(entries_, entries_[p - 1].key)];
    return entries_[p - 1];
}

// The result may be a mere neighbour of KEY, so a caller wanting a match must compare the leading
// bytes. Among SMALL, SMITH and SNOW, seeking "SM" gives SMALL in an ascending tag and SMITH in a
// descending one.
std::optional<KeyEntry> MemoryOrder::seek(std::string_view key) {
    if (!info_.spec.descending) {
        auto it = std::partition_point(entries_.begin(), entries_.end(),
                                       [&](const KeyEntry& x) { return comparePrefix(x, key) < 0; });
        if (it == entries_.end()) return std::nullopt;
        return *it;  // the first of its group: equal keys share their leading bytes
    }
    auto it = std::partition_point(entries_.begin(), entries_.end(),
                                   [&](const KeyEntry& x) { return comparePrefix(x, key) <= 0; });
    if (it == entries_.begin()) return std::nullopt;
    if (info_.spec.unique) return entries_[lowerKey(entries_, std::prev(it)->key)];
    return *std::prev(it);  // of equal keys, the highest record
}

// Needs the full key as stored; a leading part finds nothing, unlike in seek().
std::optional<KeyEntry> MemoryOrder::find(std::string_view key, uint32_t recno) {
    size_t p = lowerEntry(entries_, key, recno);
    if (p >= entries_.size() || entries_[p].key != key || entries_[p].recno != recno) return std::nullopt;
    if (info_.spec.unique && p > 0 && entries_[p - 1].key == key) return std::nullopt;  // hidden duplicate
    return entries_[p];
}

// Duplicate keys are stored in a unique tag too and merely hidden, so removing the lowest record
// brings the next one into view. Inserting a pair that is already there changes nothing.
void MemoryOrder::insert(std::string_view key, uint32_t recno) {
    size_t p = lowerEntry(entries_, key, recno);
    if (p < entries_.size() && entries_[p].key == key && entries_[p].recno == recno) return;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(p), KeyEntry{std::string(key), recno});
}

// A pair that is not held is ignored.
void MemoryOrder::remove(std::string_view key, uint32_t recno) {
    size_t p = lowerEntry(entries_, key, recno);
    if (p < entries_.size() && entries_[p].key == key && entries_[p].recno == recno)
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(p));
}

}  // namespace xb
