// Index tags: one interface, two implementations (the structural compound index file and the
// in-memory order). Keys are byte strings that compare with memcmp in tag order:
//   character keys: code-page bytes padded with blanks to the key length (machine collation);
//   numeric and date keys: 8 bytes, the IEEE double made sortable (sign bit flipped for positives,
//     all bits inverted for negatives), big-endian; a date key is its Julian day number as double;
//   logical keys: one byte 'T' or 'F'.
// Equal keys are kept in ascending record-number order; a descending tag walks that order
// backwards (the highest key first, equal keys from the highest record down).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr.h"
#include "table.h"

namespace xb {

struct TagSpec {
    std::string name;     // up to 10 characters
    std::string expr;     // key expression
    std::string forExpr;  // FOR clause, empty when none
    bool descending = false;
    bool unique = false;
    bool candidate = false;
};

struct TagInfo {
    TagSpec spec;
    char keyType = 'C';    // C N D L
    int keyLength = 0;
    std::string collation = "MACHINE";
};

struct KeyEntry {
    std::string key;
    uint32_t recno = 0;
};

// The key codec shared by both implementations.
namespace keys {
std::string number(double d);           // 8-byte sortable form
double numberFrom(std::string_view k);  // inverse
std::string date(int32_t jdn);          // as number(jdn)
// The key of an evaluated expression value (code-page text, number, date, logical); character keys
// are padded/cut to keyLength.
std::string fromValue(const Value& v, char keyType, int keyLength);
}  // namespace keys

class IndexTag {
public:
    virtual ~IndexTag();
    const TagInfo& info() const { return info_; }
    const std::string& name() const { return info_.spec.name; }

    // The key of a record, or nothing when the FOR clause excludes it.
    std::optional<std::string> keyFor(const RecordView& rec) const;

    // Walking in tag order (descending tags walk their keys from the highest down).
    virtual size_t keyCount() = 0;
    virtual std::optional<KeyEntry> first() = 0;
    virtual std::optional<KeyEntry> last() = 0;
    virtual std::optional<KeyEntry> next(const KeyEntry& at) = 0;
    virtual std::optional<KeyEntry> prev(const KeyEntry& at) = 0;
    // The first entry in tag order whose key's leading key.size() bytes are not before KEY (ascending:
    // >=, descending: <=). A key shorter than the key length is a leading-part (prefix) search.
    virtual std::optional<KeyEntry> seek(std::string_view key) = 0;
    // The entry of one record with its key; nothing when the tag does not hold it.
    virtual std::optional<KeyEntry> find(std::string_view key, uint32_t recno) = 0;

    // Maintenance, called by the table on every write.
    virtual void insert(std::string_view key, uint32_t recno) = 0;
    virtual void remove(std::string_view key, uint32_t recno) = 0;
    // Takes back a change of the write under way when a later step of it failed: removes the key
    // it inserted (INSERTED) or puts back the key it removed, also when the index was found damaged
    // meanwhile (the damage lies elsewhere: this tag took the change).
    virtual void takeBack(std::string_view key, uint32_t recno, bool inserted) {
        if (inserted) remove(key, recno);
        else insert(key, recno);
    }
    // Drops cached state so that another process's changes are seen.
    virtual void refresh() {}
    // Whether this tag's keys can be computed exactly (expression, key type, collation); a table
    // with a tag that cannot be maintained refuses writes.
    bool maintainable() const { return expr_ != nullptr && exactKeys_; }
    bool isMemory() const { return memory_; }
    // Why the tag is not maintainable (the expression's compile error, or keys of another type,
    // length or collation than the expression gives); empty when it is.
    const std::string& compileError() const { return compileError_; }

protected:
    // Compiles info.spec.expr and info.spec.forExpr against TABLE; never throws. With
    // info.keyLength 0 (a new tag) the key type and length come from the expression (C: its width,
    // N and D: 8, L: 1). With a key length given (a tag read from a file) the given type and length
    // are kept; when the expression gives another type the keys cannot be computed at all, when it
    // gives another length (or the collation is not MACHINE) keys are computed at the given length
    // for reading but the tag is not maintainable. A compile error leaves expr_ null and its text
    // in compileError_; keyFor() then throws Error(KeyNotComputable).
    IndexTag(const Table& table, TagInfo info, bool memory);
    TagInfo info_;
    std::unique_ptr<Expr> expr_;
    std::unique_ptr<Expr> for_;
    bool exactKeys_ = true;
    bool memory_ = false;
    std::string compileError_;
    int compileErrorNumber_ = 0;  // the error number behind compileError_
};

// In-memory order over a table or cursor, built from the current records and kept current by the
// table's writes.
class MemoryOrder : public IndexTag {
public:
    MemoryOrder(Table& table, const TagSpec& spec);
    size_t keyCount() override;
    std::optional<KeyEntry> first() override;
    std::optional<KeyEntry> last() override;
    std::optional<KeyEntry> next(const KeyEntry& at) override;
    std::optional<KeyEntry> prev(const KeyEntry& at) override;
    std::optional<KeyEntry> seek(std::string_view key) override;
    std::optional<KeyEntry> find(std::string_view key, uint32_t recno) override;
    void insert(std::string_view key, uint32_t recno) override;
    void remove(std::string_view key, uint32_t recno) override;

private:
    struct Less;
    // The visible entry after AT in (key, recno) order (UP) or before it; nothing at either end.
    std::optional<KeyEntry> step(const KeyEntry& at, bool up) const;
    std::vector<KeyEntry> entries_;  // sorted ascending (key, recno)
};

}  // namespace xb
