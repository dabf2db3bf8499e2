// Work areas: open tables and cursors by alias, each with its current record and order, and the
// settings that govern comparisons, keyed searches and deleted records.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index.h"
#include "table.h"
#include "value.h"

namespace xb {

struct Settings {
    bool exact = false;          // off: a text equals any shorter text it begins with
    bool near = false;           // a failed seek stops on the next key (or at the end)
    bool deletedHidden = false;  // deleted records are skipped by every read, scan and lookup
    std::string dateFormat = "DMY";  // order of day, month, year when dates are shown and read
    bool century = true;             // four-digit years
};

// The three comparisons of the code (UTF-8 texts). Each check calls the one it means.
// Prefix equality (exact off): LEFT equals any RIGHT it begins with; the empty RIGHT equals all.
bool textEqualsPrefix(std::string_view left, std::string_view right);
// Whole-text equality: equal ignoring trailing blanks only.
bool textEqualsWhole(std::string_view left, std::string_view right);
// Case-blind whole-text equality (letters compared without case, trailing blanks ignored).
bool textEqualsNoCase(std::string_view left, std::string_view right);
// The '=' of the running application: prefix or whole equality by the exact setting.
bool textEquals(const Settings& s, std::string_view left, std::string_view right);
std::string rtrim(std::string_view s);
std::string alltrim(std::string_view s);
// Upper case of UTF-8 text (Latin letters with accents included).
std::string upperText(std::string_view utf8);

// Date text in the settings' format ("DMY" -> 27/12/2026) and back (-1 when not a date).
std::string formatDate(const Settings& s, int32_t jdn);
int32_t parseDate(const Settings& s, std::string_view text);

class WorkArea {
public:
    WorkArea(std::string alias, std::shared_ptr<Table> table, Settings& settings);

    const std::string& alias() const { return alias_; }
    Table& table() { return *table_; }
    const std::shared_ptr<Table>& tablePtr() const { return table_; }

    // Navigation; natural order when no order is set, else in the order's key order. Deleted
    // records are skipped while the setting hides them.
    void goTop();
    void goBottom();
    void go(uint32_t recno);  // Error(IndexProblem) when out of range
    void skip(int64_t n = 1);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    uint32_t recno() const { return recno_; }  // recordCount()+1 at the end
    uint32_t recordCount() const { return table_->recordCount(); }

    // Order: a tag of the table by name, "" for natural order. Error(TagNotFound) when absent.
    void setOrder(std::string_view tag);
    const std::shared_ptr<IndexTag>& order() const { return order_; }
    std::string orderName() const;
    // An in-memory order (INDEX ON ... TAG ...), made the current order.
    void indexOn(const TagSpec& spec);

    // Keyed search in the current order (Error(NoOrder) without one). A text key shorter than the
    // key length is a leading-part search unless exact is on; a number or date key is encoded as
    // the tag's key type. Returns found(); when not found, near on leaves the position on the next
    // key (eof when none), near off at eof.
    bool seek(const Value& key);
    bool seek(const Value& key, std::string_view tag);  // seek in another order, which becomes current
    bool seekRaw(std::string_view keyBytes);             // a prepared key (code-page bytes)
    bool found() const { return found_; }

    // Fields of the current record (Null at eof). Names are case-insensitive.
    Value get(std::string_view field) const;
    Value get(int field) const;
    std::string str(std::string_view field) const;   // text as stored (trailing blanks kept)
    double num(std::string_view field) const;
    bool logical(std::string_view field) const;
    int32_t date(std::string_view field) const;
    bool deleted() const;
    // Typed readers by field number, for scans: they build no Value (null reads as the empty value).
    std::string str(int field) const;
    void strInto(int field, std::string& out) const;  // str(field) written into OUT, its storage reused
    double num(int field) const;
    int32_t date(int field) const;

    void replace(std::string_view field, const Value& v);
    void replace(const std::vector<std::pair<std::string, Value>>& changes);
    void appendBlank();                   // the new record becomes current
    void append(const ValueMap& values);  // append from values; the new record becomes current
    ValueMap scatter(bool withMemo = true) const;
    void gather(const ValueMap& values);  // fields absent from the map are left as they are
    void deleteRecord();
    void recall();

    // Scans from the top in the current order; the callback returns false to stop.
    void scan(const std::function<bool(WorkArea&)>& each);
    bool locate(const std::function<bool(WorkArea&)>& pred);  // first match becomes current
    size_t count(const std::function<bool(WorkArea&)>& pred);

    // The current record's image (for key expressions); nothing at eof.
    std::optional<RecordImage> image() const;
    // Rereads the current record and the record count (another process may have written).
    void refresh();

private:
    void goEdge(bool top);
    void loadCurrent(bool scan = false);
    void setEof();
    bool positionOnEntry(std::optional<KeyEntry> e, bool forward, bool scan = false);
    int fieldOrThrow(std::string_view field) const;
    // FIELD of the current record for the typed readers, its bytes in BYTES; null at eof and
    // when the field holds null.
    const FieldDef* currentField(int field, std::string_view& bytes) const;
    const FieldDef* plainField(int field, std::string_view& bytes) const;
    // Whether a step forward is simply the next record: natural order, a current record, deleted
    // records shown.
    bool plainStep() const { return !order_ && !eof_ && current_ && !settings_.deletedHidden; }
    // The typed readers and skip for all that their quick path leaves.
    [[gnu::noinline]] void strIntoOther(int field, std::string& out) const;
    [[gnu::noinline]] double numOther(int field) const;
    [[gnu::noinline]] int32_t dateOther(int field) const;
    [[gnu::noinline]] void skipOther(int64_t n);

    std::string alias_;
    std::shared_ptr<Table> table_;
    Settings& settings_;
    std::shared_ptr<IndexTag> order_;
    uint32_t recno_ = 1;
    bool bof_ = false, eof_ = true, found_ = false;
    std::optional<KeyEntry> entry_;   // position in the order
    mutable std::optional<RecordImage> current_;
};

// The set of open tables of the running application.
class Workspace {
public:
    Settings settings;

    // Opens a table of FOLDER (name matched ignoring case) under ALIAS (default: the name).
    // Error(AliasInUse) when the alias is taken. The same file may be open under two aliases.
    WorkArea& use(const std::filesystem::path& folder, std::string_view name,
                  std::string_view alias = {}, OpenOptions opt = {});
    // Creates (or replaces) a cursor under ALIAS. A cursor filled from a table takes that table's
    // code page (CODEPAGE), so that whatever the table holds fits and its orders agree with the
    // table's tags.
    WorkArea& createCursor(std::string_view alias, const std::vector<FieldSpec>& fields, int codePage = 1252);
    WorkArea& createCursor(std::string_view alias, const std::vector<FieldSpec>& fields, const CodePage& codePage) {
        return createCursor(alias, fields, codePage.number());
    }
    bool used(std::string_view alias) const;
    WorkArea& area(std::string_view alias);  // Error(AliasNotFound)
    WorkArea* find(std::string_view alias);
    void select(std::string_view alias);     // Error(AliasNotFound)
    WorkArea& current();                     // Error(AliasNotFound) when none is selected
    void close(std::string_view alias);
    void closeAll();
    std::vector<std::string> aliases() const;

private:
    std::map<std::string, std::unique_ptr<WorkArea>> areas_;  // by upper-case alias
    std::string selected_;
};

// Exact comparison on for a scope, off again on every way out.
class ExactOn {
public:
    explicit ExactOn(Settings& s) : s_(s) { s_.exact = true; }
    ~ExactOn() { s_.exact = false; }
    ExactOn(const ExactOn&) = delete;
    ExactOn& operator=(const ExactOn&) = delete;

private:
    Settings& s_;
};

// Deleted records visible for a scope (hiding restored as it was).
class ShowDeleted {
public:
    explicit ShowDeleted(Settings& s) : s_(s), was_(s.deletedHidden) { s_.deletedHidden = false; }
    ~ShowDeleted() { s_.deletedHidden = was_; }
    ShowDeleted(const ShowDeleted&) = delete;
    ShowDeleted& operator=(const ShowDeleted&) = delete;

private:
    Settings& s_;
    bool was_;
};

// The comparison and keyed-search settings of one lookup (exact, near) for a scope, both restored
// as they were on every way out.
class SearchMode {
public:
    SearchMode(Settings& s, bool exact, bool near) : s_(s), exact_(s.exact), near_(s.near) {
        s_.exact = exact;
        s_.near = near;
    }
    ~SearchMode() {
        s_.exact = exact_;
        s_.near = near_;
    }
    SearchMode(const SearchMode&) = delete;
    SearchMode& operator=(const SearchMode&) = delete;

private:
    Settings& s_;
    bool exact_, near_;
};

// The new-number rule: under the table lock, the highest value of FIELD in TAG's key order + 1
// (1 in an empty table), then a record appended with that number and VALUES. Returns the number.
double appendWithNewNumber(WorkArea& wa, std::string_view tag, std::string_view field,
                           const ValueMap& values = {});
// The number alone (the caller holds the TableLock while it uses it).
double nextNumber(WorkArea& wa, std::string_view tag, std::string_view field);

}  // namespace xb
