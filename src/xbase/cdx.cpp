// The structural compound index file: its tags as IndexTag, kept exact on every write.
//
// The pages, nodes and trees are in cdx_tree.*; this file binds them to a table: tag definitions
// from the headers, keys from the stored expressions, the directory of tags, building, checking
// and the detection of other processes' changes.
//
// Choices made here:
//  - tags() lists the tags in creation order (the order of their headers in the file);
//  - a descending tag keeps its keys ascending in the file (with the descending flag) and walks
//    the file's order backwards: equal keys from the highest record down, and a seek lands on
//    the highest record of its key, as the format's other engines do (the in-memory order too);
//  - a UNIQUE tag holds each key once, for the lowest record number that has it (as a rebuild
//    gives); when that record loses the key, the next record with it (if any) takes its place:
//    only the records after it can have it, and the search stops at the first;
//  - a key to remove that is not where this engine's key expression puts it (another program
//    computed it otherwise) is found by the record's number, walking the tag: a record never
//    keeps a second key;
//  - a CANDIDATE tag refuses a second record with a key it holds (error 1884);
//  - a tag whose keys this engine cannot compute exactly (expression not supported, key length
//    or type not matching its expression, a collation other than MACHINE) opens for reading and
//    refuses maintenance (error 2199); an expression naming a field the table lacks makes the
//    file unusable for the table (error 114);
//  - the collation is MACHINE unless the header's reserved area names another known collation
//    sequence;
//  - every operation first compares the file header's bytes 4-11 (the free-node list and the
//    change counter every engine of the format bumps) with what it last saw, and drops every
//    cached node of the file when they changed; every change bumps that counter and the tag's
//    own (the tag's header tells a redefined tag);
//  - a write that fails half-way takes back every page it changed (as the pages were when the
//    table's write began); damage met while writing is also marked in the file header's reserved
//    bytes, so that no other process of this engine writes onto the damaged file;
//  - damage met while writing (under the table lock) is remembered: later writes are refused
//    (error 2091) until the file is rebuilt. Damage met while reading is reported, not kept: a
//    reader without the lock may meet another process's half-done change.
#include "cdx.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "bytes.h"
#include "cdx_tree.h"
#include "error.h"
#include "expr.h"
#include "value.h"

namespace xb {

namespace {

using cdx::Entry;
using cdx::PageFile;
using cdx::Tree;

std::string padName(std::string_view name) {
    std::string s = upperAscii(name);
    s.resize(cdx::kNameLength, ' ');
    return s;
}

std::string trimName(std::string_view k) {
    size_t e = k.size();
    while (e > 0 && (k[e - 1] == ' ' || k[e - 1] == '\0')) --e;
    return std::string(k.substr(0, e));
}

bool validTagName(std::string_view n) {
    if (n.empty() || n.size() > size_t(cdx::kNameLength)) return false;
    if (!(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// The first name in EXPR that can only be a field (not a function, operator, literal or alias)
// and that TABLE lacks; empty when every such name is a field.
std::string missingField(std::string_view e, const Table& table) {
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    auto word = [&](size_t at) {
        size_t j = at;
        while (j < e.size() && isWordChar(e[j])) ++j;
        return j;
    };
    auto isOperatorWord = [](std::string_view w) {
        std::string u = upperAscii(w);
        return u == "AND" || u == "OR" || u == "NOT" || u == "T" || u == "F" || u == "Y" || u == "N";
    };
    size_t i = 0;
    while (i < e.size()) {
        char c = e[i];
        if (c == '"' || c == '\'' || c == '[') {
            char close = c == '[' ? ']' : c;
            size_t j = e.find(close, i + 1);
            i = j == std::string_view::npos ? e.size() : j + 1;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < e.size() && (isWordChar(e[i]) || e[i] == '.')) ++i;
            continue;
        }
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
            ++i;
            continue;
        }
        size_t j = word(i);
        std::string_view w = e.substr(i, j - i);
        bool dotted = i > 0 && e[i - 1] == '.' && j < e.size() && e[j] == '.' && isOperatorWord(w);
        size_t k = j;
        while (k < e.size() && e[k] == ' ') ++k;
        bool function = k < e.size() && e[k] == '(';
        bool alias = false;
        if (k + 1 < e.size() && e[k] == '-' && e[k + 1] == '>') alias = true;
        if (j < e.size() && e[j] == '.') {
            // "name.field" qualifies a field, "name.AND." is an operator after a field.
            size_t m = word(j + 1);
            std::string_view after = e.substr(j + 1, m - j - 1);
            bool op = m < e.size() && e[m] == '.' && isOperatorWord(after);
            if (!op && !after.empty()) alias = true;
        }
        bool bareOperator = isOperatorWord(w) && upperAscii(w).size() > 1;
        if (!dotted && !function && !alias && !bareOperator && table.fieldIndex(w) < 0) return std::string(w);
        i = j;
    }
    return {};
}

std::string showKey(std::string_view k, char type) {
    if ((type == 'N' || type == 'D') && k.size() == 8) {
        double d = keys::numberFrom(k);
        if (type == 'D' && d == 0) return "(empty date)";
        // A day number of the years 1 to 9999 reads as a date; anything else as the number it is.
        if (type == 'D' && d >= 1721426 && d <= 5373484 && d == static_cast<double>(static_cast<int32_t>(d)))
            return dtos(static_cast<int32_t>(d));
        char buf[40];
        snprintf(buf, sizeof buf, "%.10g", d);
        return buf;
    }
    std::string out = "\"";
    for (unsigned char c : k) {
        if (c >= 32 && c < 127) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    while (out.size() > 1 && out.back() == ' ') out.pop_back();
    return out + "\"";
}

// Key type and length of an expression; throws the compile error.
struct Shape {
    char type = 'C';
    int length = 0;
};

Shape shapeOf(const Expr& x) {
    Shape s;
    switch (x.kind()) {
        case Kind::Number: s = {'N', 8}; break;
        case Kind::Date: s = {'D', 8}; break;
        case Kind::Logical: s = {'L', 1}; break;
        case Kind::Text: s = {'C', x.width()}; break;
        default: s = {'?', 0}; break;
    }
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State the file shares with its tags (which may outlive it).
struct CdxShared {
    uint64_t syncToken = 0;  // bumped by every sync(): the tags checked by it
    std::string damage;      // the damage found (writes are refused until a rebuild), empty when none
};

namespace {

// The mark of an index file in which a write met damage (in the file header's reserved bytes):
// every process of this engine refuses to write into it until it is rebuilt.
constexpr char kDamagedMark[8] = {'D', 'A', 'M', 'A', 'G', 'E', 'D', '!'};
constexpr size_t kDamagedAt = 24;

void markDamaged(PageFile& f) {
    f.write(kDamagedAt, kDamagedMark, sizeof kDamagedMark);
    f.bumpCounter();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A tag of the file

class CdxTag final : public IndexTag {
public:
    // INFO carries the definition as the file holds it: the key type its expression gives, the
    // key length and collation of the file.
    CdxTag(Table& table, const TagInfo& info, std::shared_ptr<Tree> tree, std::string reason,
           std::shared_ptr<CdxShared> shared)
        : IndexTag(table, info, false), table_(&table), tree_(std::move(tree)), shared_(std::move(shared)) {
        if (reason.empty() && (!expr_ || !exactKeys_)) reason = compileError_;
        if (reason.empty() && info_.keyType == '?') reason = "Index tag " + name() + ": its key type is not supported";
        if (reason.empty() && !info_.spec.forExpr.empty() && !for_) reason = compileError_;
        info_.keyLength = info.keyLength;
        reason_ = std::move(reason);
        if (!reason_.empty()) exactKeys_ = false;
        tree_->setPad(info_.keyType == 'N' || info_.keyType == 'D' ? '\0' : ' ');
    }

    Tree& tree() { return *tree_; }
    const std::string& reason() const { return reason_; }
    bool unique() const { return info_.spec.unique; }
    bool candidate() const { return info_.spec.candidate; }
    bool hasExpr() const { return expr_ != nullptr; }
    void kill(const std::string& why) {
        dead_ = why;
        exactKeys_ = false;
        if (reason_.empty()) reason_ = "Index tag " + name() + ": " + why;
    }
    void redefined() {
        exactKeys_ = false;
        redefined_ = true;
        reason_ = "Index tag " + name() + ": it was redefined by another program; reopen the table";
    }
    bool wasRedefined() const { return redefined_; }

    // Before an operation: one look at the file header's change counter (FIRST12: the tag
    // header's first bytes, read together with the file header by the file's refreshAll()).
    // When the file changed since this tag last looked, every cached node of the tag is dropped
    // and its header read again; the tag's own counter tells a tag that was redefined.
    void validate(const uint8_t* first12 = nullptr) {
        if (!dead_.empty()) throw Error(err::IndexMismatch, "Index tag " + name() + ": " + dead_);
        PageFile& f = tree_->file();
        if (!first12) f.look();
        Tree::Change c = Tree::Change::None;
        if (seenGeneration_ != f.generation()) {
            c = first12 ? tree_->revalidate(first12) : tree_->revalidate();
            if (c == Tree::Change::None) tree_->dropCache();
            seenGeneration_ = f.generation();
        } else if (first12) {
            c = tree_->revalidate(first12);
        }
        if (c == Tree::Change::Redefined) redefined();
    }
    // Maintenance right after the file's sync() (the table's write under its lock) needs no
    // second look at the header.
    void validateForWrite() {
        if (trusted_ && trustedAt_ == shared_->syncToken && seenGeneration_ == tree_->file().generation() &&
            std::chrono::steady_clock::now() - trustTime_ < kTrust) {
            if (!dead_.empty()) throw Error(err::IndexMismatch, "Index tag " + name() + ": " + dead_);
            return;
        }
        validate();
    }
    void trust() {
        trusted_ = true;
        trustedAt_ = shared_->syncToken;
        trustTime_ = std::chrono::steady_clock::now();
    }

    size_t keyCount() override {
        validate();
        return tree_->count();
    }
    // A descending tag walks the file's order backwards: the highest key first, equal keys from
    // the highest record down (as the format's other engines do).
    std::optional<KeyEntry> first() override {
        validate();
        return conv(desc() ? tree_->last() : tree_->first());
    }
    std::optional<KeyEntry> last() override {
        validate();
        return conv(desc() ? tree_->first() : tree_->last());
    }
    std::optional<KeyEntry> next(const KeyEntry& at) override {
        validate();
        Entry e{fit(at.key), at.recno};
        return conv(desc() ? tree_->prev(e) : tree_->next(e));
    }
    std::optional<KeyEntry> prev(const KeyEntry& at) override {
        validate();
        Entry e{fit(at.key), at.recno};
        return conv(desc() ? tree_->next(e) : tree_->prev(e));
    }
    // Descending: the last entry of the file's order whose leading bytes are not after KEY (of
    // equal keys, the highest record).
    std::optional<KeyEntry> seek(std::string_view key) override {
        validate();
        if (key.size() > size_t(tree_->keyLength())) key = key.substr(0, size_t(tree_->keyLength()));
        if (!desc()) return conv(tree_->lowerBound(key, 0));
        auto after = tree_->upperBound(key);
        return conv(after ? tree_->prev(*after) : tree_->last());
    }
    std::optional<KeyEntry> find(std::string_view key, uint32_t recno) override {
        validate();
        std::string k = fit(key);
        auto e = tree_->lowerBound(k, recno);
        if (e && e->rec == recno && e->key == k) return conv(std::move(e));
        return std::optional<KeyEntry>{};
    }

    void insert(std::string_view key, uint32_t recno) override {
        return guarded([&] {
            requireMaintainable();
            validateForWrite();
            std::string k = fit(key);
            if (unique() || candidate()) {
                auto e = tree_->lowerBound(k, 0);
                if (e && e->key == k) {
                    if (e->rec == recno) return;
                    if (candidate())
                        throw Error(err::UniquenessViolated, "Uniqueness of index " + name() + " is violated");
                    if (e->rec < recno) return;
                    tree_->remove(k, e->rec);  // the lowest record holds the key
                }
            }
            tree_->insert(k, recno);
        });
    }

    void remove(std::string_view key, uint32_t recno) override {
        return guarded([&] {
            requireMaintainable();
            validateForWrite();
            std::string k = fit(key);
            if (tree_->remove(k, recno)) {
                if (unique() && !undoing_) passOn(k, recno);
                return;
            }
            if (undoing_) return;
            // Not under the key this engine computes: another program may have computed it
            // otherwise (upper-casing only a to z, say). The record's entry is found by its
            // number, so that no second key of the record is left behind. A unique key held by
            // another record is no such case: this record has no entry.
            if (unique()) {
                auto e = tree_->lowerBound(k, 0);
                if (e && e->key == k) return;
            }
            std::optional<std::string> found;
            tree_->forEach([&](std::string_view ek, uint32_t er) {
                if (er != recno) return true;
                found.emplace(ek);
                return false;
            });
            if (found) tree_->remove(*found, recno);
        });
    }

    void refresh() override { validate(); }

    // Record RECNO, the lowest with key K, lost it: the next record with the key holds it. The
    // records before RECNO do not have it (it was the lowest).
    void passOn(const std::string& k, uint32_t recno) {
        uint32_t n = table_->recordCount();
        for (uint32_t r = recno + 1; r <= n; ++r) {
            RecordImage img(*table_, r, table_->readRecord(r));
            auto rk = keyFor(img);
            if (rk && fit(*rk) == k) {
                tree_->insert(k, r);
                return;
            }
        }
    }

    void takeBack(std::string_view key, uint32_t recno, bool inserted) override {
        undoing_ = true;
        try {
            if (inserted) remove(key, recno);
            else insert(key, recno);
        } catch (...) {
            undoing_ = false;
            throw;
        }
        undoing_ = false;
    }

private:
    // A write that fails takes back what it wrote into the file (for every tag of the table's
    // write: the pages as they were when it began). Damage found while writing (under the table
    // lock: no other writer's half-done change can be mistaken for it) is kept, later writes are
    // refused until a rebuild, and damage of the index file is marked in it, so that no other
    // process of this engine writes onto it either.
    template <class F>
    auto guarded(F f) -> decltype(f()) {
        try {
            return f();
        } catch (const Error& e) {
            bool damage = e.number() == err::TableCorrupt;
            failed(damage && tree_->file().damageFound());
            if (damage && shared_->damage.empty()) shared_->damage = e.what();
            throw;
        } catch (...) {
            failed(false);
            throw;
        }
    }
    void failed(bool damage) {
        PageFile& f = tree_->file();
        if (f.readOnly()) return;
        try {
            bool undone = f.rollBack();
            if (damage || undone) tree_->dropCache();
            if (damage) markDamaged(f);
        } catch (const Error& e) {
            // What was written could not be put back: the file is damaged.
            if (shared_->damage.empty()) shared_->damage = e.what();
            try {
                markDamaged(f);
            } catch (const Error&) {
            }
        }
    }
    void requireMaintainable() const {
        if (!dead_.empty()) throw Error(err::IndexMismatch, "Index tag " + name() + ": " + dead_);
        if (!shared_->damage.empty() && !undoing_)
            throw Error(err::TableCorrupt, shared_->damage + "; writes are refused until the index is rebuilt");
        if (!maintainable())
            throw Error(err::KeyNotComputable, reason_ + "; writes are refused");
    }
    bool desc() const { return info_.spec.descending; }
    std::string fit(std::string_view key) const {
        std::string k(key.substr(0, std::min(key.size(), size_t(tree_->keyLength()))));
        k.resize(size_t(tree_->keyLength()), tree_->pad());
        return k;
    }
    static std::optional<KeyEntry> conv(std::optional<Entry> e) {
        if (!e) return std::nullopt;
        return KeyEntry{std::move(e->key), e->rec};
    }

    static constexpr auto kTrust = std::chrono::milliseconds(50);
    Table* table_;
    std::shared_ptr<Tree> tree_;
    std::string reason_;
    std::string dead_;
    std::shared_ptr<CdxShared> shared_;
    bool redefined_ = false;
    bool undoing_ = false;  // in takeBack()
    uint64_t seenGeneration_ = 0;  // the file's generation this tag's cache belongs to
    bool trusted_ = false;  // checked by the file's sync() numbered trustedAt_
    uint64_t trustedAt_ = 0;
    std::chrono::steady_clock::time_point trustTime_;
};

// ---------------------------------------------------------------------------------------------
// The file

namespace {

// The mark of an index file that a rebuild replaced (a new file renamed over it).
constexpr char kRebuilt[8] = {'R', 'E', 'B', 'U', 'I', 'L', 'T', '!'};
constexpr size_t kRebuiltAt = 16;

class CdxFileImpl final : public CdxFile {
public:
    CdxFileImpl(std::shared_ptr<PageFile> f, Table& t) : file_(std::move(f)), table_(t) {}

    void openDirectory() {
        dir_ = std::make_unique<Tree>(file_, 0);
        dir_->load();
        if (!(dir_->options() & cdx::OptCompound))
            throw Error(err::IndexMismatch, "Index file " + file_->name() + " is not a compound index file");
        if (dir_->keyLength() != cdx::kNameLength)
            file_->damaged("the tag directory has key length " + std::to_string(dir_->keyLength()));
        dir_->setPad(' ');
        for (auto& [name, off] : listDirectory()) {
            auto tree = std::make_shared<Tree>(file_, off);
            tree->load();
            tags_.push_back(makeTag(name, tree));
        }
    }

    void createEmpty() {
        file_->truncate(0);
        Tree::writeHeader(*file_, 0, cdx::kNameLength, cdx::OptDirectory | cdx::OptCompound | cdx::OptCompact,
                          false, "", "", 0, 0);
        dir_ = std::make_unique<Tree>(file_, 0);
        dir_->init(cdx::kNameLength, cdx::OptDirectory | cdx::OptCompound | cdx::OptCompact, false, "", "", 0);
        dir_->setPad(' ');
    }

    std::vector<std::shared_ptr<IndexTag>> tags() override {
        return std::vector<std::shared_ptr<IndexTag>>(tags_.begin(), tags_.end());
    }

    std::shared_ptr<IndexTag> addTag(const TagSpec& spec) override { return addTags({spec}).front(); }

    // Adds or replaces tags, building them from the records in one pass.
    std::vector<std::shared_ptr<CdxTag>> addTags(const std::vector<TagSpec>& specs) {
        file_->requireWritable();
        file_->endChange();  // a new tag is built whole, not taken back page by page
        struct Plan {
            TagSpec spec;
            uint8_t options;
            std::shared_ptr<CdxTag> tag;
            std::shared_ptr<CdxTag> replaces;
        };
        std::vector<Plan> plans;
        std::set<std::string> names;
        for (TagSpec s : specs) {
            s.name = upperAscii(s.name);
            if (!validTagName(s.name))
                throw Error(err::InvalidArgument, "Invalid index tag name '" + s.name + "'");
            if (!names.insert(s.name).second)
                throw Error(err::InvalidArgument, "Index tag " + s.name + " is given twice");
            // Compile errors keep their own numbers.
            auto x = Expr::compile(s.expr, table_);
            if (!s.forExpr.empty()) {
                auto f = Expr::compile(s.forExpr, table_);
                if (f->kind() != Kind::Logical)
                    throw Error(err::TypeMismatch, "The FOR clause of index tag " + s.name + " is not logical");
            }
            Shape shape = shapeOf(*x);
            if (shape.type == 'C' && shape.length <= 0)
                throw Error(err::InvalidArgument, "The key expression of index tag " + s.name + " has no fixed width");
            if (shape.length > cdx::kMaxKeyLength)
                throw Error(err::InvalidArgument, "The key of index tag " + s.name + " is longer than " +
                                                      std::to_string(cdx::kMaxKeyLength) + " bytes");
            if (s.expr.size() + s.forExpr.size() + 2 > 512)
                throw Error(err::InvalidArgument, "The expressions of index tag " + s.name + " are too long");
            uint8_t options = cdx::OptCompound | cdx::OptCompact;
            if (s.unique) options |= cdx::OptUnique;
            if (s.candidate) options |= cdx::OptCandidate;
            if (!s.forExpr.empty()) options |= cdx::OptFor;
            TagInfo info;
            info.spec = s;
            info.keyType = shape.type;
            info.keyLength = shape.length;
            Plan p{s, options, nullptr, findTag(s.name)};
            p.tag = std::make_shared<CdxTag>(table_, info, std::make_shared<Tree>(file_, 0), "", shared_);
            if (!p.tag->maintainable()) throw Error(err::KeyNotComputable, p.tag->reason());
            plans.push_back(std::move(p));
        }
        std::vector<CdxTag*> raw;
        for (auto& p : plans) raw.push_back(p.tag.get());
        std::vector<std::vector<Entry>> entries = collect(raw);

        // Write: headers, trees, then the directory.
        std::vector<Entry> added;
        for (size_t i = 0; i < plans.size(); ++i) {
            Plan& p = plans[i];
            uint32_t off;
            uint32_t version = 0;
            if (p.replaces) {
                off = p.replaces->tree().header();
                version = p.replaces->tree().version() + 1;
                try {
                    p.replaces->tree().freeNodes();
                } catch (const Error&) {
                    // A damaged tree's pages are left unused rather than risk freeing another's.
                }
            } else {
                off = file_->allocHeader();
            }
            Tree::writeHeader(*file_, off, p.tag->info().keyLength, p.options, p.spec.descending, p.spec.expr,
                              p.spec.forExpr, 0, version);
            auto tree = std::make_shared<Tree>(file_, off);
            tree->init(p.tag->info().keyLength, p.options, p.spec.descending, p.spec.expr, p.spec.forExpr, version);
            // Rebind the tag to its tree (same definition, built below).
            TagInfo info = p.tag->info();
            p.tag = std::make_shared<CdxTag>(table_, info, tree, "", shared_);
            tree->build(entries[i]);
            if (p.replaces) {
                p.replaces->kill("it was replaced; use the new tag");
                std::replace(tags_.begin(), tags_.end(), p.replaces, p.tag);
            } else {
                added.push_back({padName(p.spec.name), off});
                tags_.push_back(p.tag);
            }
        }
        if (dir_->root() == cdx::kNone) {
            std::sort(added.begin(), added.end(), [](const Entry& a, const Entry& x) { return a.key < x.key; });
            dir_->build(added);
        } else {
            for (const Entry& e : added) dir_->insert(e.key, e.rec);
        }
        std::vector<std::shared_ptr<CdxTag>> out;
        for (auto& p : plans) out.push_back(p.tag);
        return out;
    }

    void rebuild() override {
        file_->requireWritable();
        refreshAll();
        file_->endChange();
        file_->beginWrites();
        for (auto& t : tags_)
            if (!t->maintainable())
                throw Error(err::KeyNotComputable, "Cannot rebuild the index: " + t->reason());
        std::vector<CdxTag*> raw;
        for (auto& t : tags_) raw.push_back(t.get());
        std::vector<std::vector<Entry>> entries = collect(raw);

        // Keep the headers where they are; every other page is rebuilt.
        std::set<uint32_t> headerPages{0, cdx::kPage};
        uint32_t end = cdx::kHeaderSize;
        for (auto& t : tags_) {
            uint32_t h = t->tree().header();
            headerPages.insert(h);
            headerPages.insert(h + cdx::kPage);
            end = std::max(end, h + cdx::kHeaderSize);
        }
        file_->truncate(end);
        std::vector<uint32_t> holes;
        for (uint32_t p = cdx::kHeaderSize; p < end; p += cdx::kPage)
            if (!headerPages.count(p)) holes.push_back(p);
        // The free-node list: the holes, in file order.
        uint8_t b[4] = {};
        file_->write(4, b, 4);
        for (auto it = holes.rbegin(); it != holes.rend(); ++it) file_->freePage(*it);

        std::vector<Entry> dirEntries;
        for (auto& t : tags_) dirEntries.push_back({padName(t->name()), t->tree().header()});
        std::sort(dirEntries.begin(), dirEntries.end(),
                  [](const Entry& a, const Entry& x) { return a.key != x.key ? a.key < x.key : a.rec < x.rec; });
        static constexpr char kClean[sizeof kDamagedMark] = {};
        file_->write(kDamagedAt, kClean, sizeof kClean);
        dir_->build(dirEntries);
        for (size_t i = 0; i < tags_.size(); ++i) tags_[i]->tree().build(entries[i]);
        shared_->damage.clear();
    }

    std::vector<std::string> check(std::vector<std::string>* notes) override {
        std::vector<std::string> problems;
        // Structural damage makes later writes be refused until a rebuild (checks run under the
        // table lock).
        auto damaged = [&](const std::string& what) {
            problems.push_back(what);
            if (shared_->damage.empty()) shared_->damage = "Index file " + file_->name() + " is damaged: " + what;
        };
        // The structure under one shared lock of the file, then the keys of each tag under a
        // lock of its own: writers get in between the tags.
        struct Shared {
            PageFile& f;
            bool held = false;
            // The lock, and every tag current; false (with the problem noted) when that fails.
            bool take(std::vector<std::string>& problems, CdxFileImpl& file) {
                f.lock(false);
                held = true;
                try {
                    file.refreshAll();
                    return true;
                } catch (const Error& e) {
                    problems.push_back(e.what());
                    return false;
                }
            }
            void release() {
                if (held) f.unlock();
                held = false;
            }
            ~Shared() { release(); }
        } shared{*file_};
        if (!shared.take(problems, *this)) return problems;
        if (markedDamaged()) damaged("a write met damage in the file (it is marked so that no program writes onto it)");
        std::map<uint32_t, std::string> owner;  // page -> tree that uses it
        auto claim = [&](const std::vector<uint32_t>& pages, const std::string& who) {
            for (uint32_t p : pages) {
                auto [it, fresh] = owner.emplace(p, who);
                if (!fresh) damaged("Page " + std::to_string(p) + " is used by " + it->second + " and " + who);
            }
        };
        // Headers.
        claim({0, cdx::kPage}, "the tag directory header");
        for (auto& t : tags_) claim({t->tree().header(), t->tree().header() + cdx::kPage}, "tag " + t->name() + "'s header");
        // The directory.
        {
            std::vector<std::string> p;
            std::vector<uint32_t> pages;
            dir_->verify(p, pages);
            for (auto& s : p) damaged("Tag directory: " + s);
            claim(pages, "the tag directory");
        }
        // Structure of every tag.
        std::vector<CdxTag*> comparable;
        for (auto& t : tags_) {
            std::vector<std::string> p;
            std::vector<uint32_t> pages;
            t->tree().verify(p, pages);
            for (auto& s : p) damaged("Tag " + t->name() + ": " + s);
            claim(pages, "tag " + t->name());
            if (!t->reason().empty()) problems.push_back(t->reason() + " (the tag cannot be kept exact)");
            if (p.empty() && t->hasExpr()) comparable.push_back(t.get());
        }
        // The free-node list.
        {
            std::string why;
            std::vector<uint32_t> free = file_->freeList(&why);
            if (!why.empty()) damaged("Free-node list: " + why);
            claim(free, "the free-node list");
        }
        shared.release();
        // Keys against the records, tag by tag.
        for (CdxTag* t : comparable) {
            if (!shared.take(problems, *this)) return problems;
            std::vector<std::vector<Entry>> want;
            try {
                want = collect({t}, /*allowDuplicates=*/true);
            } catch (const Error& e) {
                problems.push_back(std::string("Keys cannot be computed: ") + e.what());
                return problems;
            }
            compareKeys(*t, want[0], table_.recordCount(), problems, notes);
            shared.release();
        }
        return problems;
    }

    // Before a write of the table, under its lock: every tag current, and none damaged.
    void sync() override {
        try {
            refreshAll();
            // Another process rebuilt the file: the old one carries the mark.
            if (headBuf_.size() >= kRebuiltAt + sizeof kRebuilt ? std::memcmp(headBuf_.data() + kRebuiltAt, kRebuilt, sizeof kRebuilt) == 0
                                                                 : file_->replaced()) {
                reopen();
                refreshAll();
            }
        } catch (const Error& e) {
            if (e.number() == err::TableCorrupt && shared_->damage.empty()) shared_->damage = e.what();
            throw;
        }
        if (shared_->damage.empty() && markedDamaged())
            shared_->damage = "Index file " + file_->name() + " is damaged: a write met damage in it";
        if (!shared_->damage.empty())
            throw Error(err::TableCorrupt, shared_->damage + "; writes are refused until the index is rebuilt");
        // Keys are computed by the definitions read at open: a tag another program redefined
        // since would get wrong keys.
        for (auto& t : tags_)
            if (t->wasRedefined()) throw Error(err::IndexMismatch, t->reason());
        file_->beginChange(headSize_);
    }

    // Whether a write marked the file as damaged (the header as refreshAll() read it).
    bool markedDamaged() {
        uint8_t b[sizeof kDamagedMark];
        if (headBuf_.size() >= kDamagedAt + sizeof b)
            memcpy(b, headBuf_.data() + kDamagedAt, sizeof b);
        else
            file_->read(kDamagedAt, b, sizeof b);
        return memcmp(b, kDamagedMark, sizeof b) == 0;
    }

    std::vector<TagSpec> definitions() override {
        std::vector<TagSpec> out;
        for (auto& t : tags_) out.push_back(t->info().spec);
        return out;
    }

    void reopen() override {
        // The file this process has open is marked as rebuilt (in its tag directory header's
        // reserved bytes), so that every process of this engine that still has it open finds the
        // new one under its next lock without asking the file system.
        if (!file_->readOnly() && file_->replaced()) file_->write(kRebuiltAt, kRebuilt, sizeof kRebuilt);
        file_->reopen();
        headBuf_.clear();
        auto dir = std::make_unique<Tree>(file_, 0);
        dir->load();
        dir->setPad(' ');
        dir_ = std::move(dir);
        auto listed = listDirectory();
        std::map<std::string, uint32_t> now(listed.begin(), listed.end());
        bool same = now.size() == tags_.size();
        for (auto& t : tags_) {
            auto it = now.find(upperAscii(t->name()));
            if (!same || it == now.end()) {
                same = false;
                break;
            }
            Tree probe(file_, it->second);
            probe.load();
            const TagSpec& sp = t->info().spec;
            if (probe.keyExpr() != sp.expr || probe.forExpr() != sp.forExpr || probe.descending() != sp.descending ||
                ((probe.options() & cdx::OptUnique) != 0) != sp.unique ||
                ((probe.options() & cdx::OptCandidate) != 0) != sp.candidate || probe.keyLength() != t->info().keyLength)
                same = false;
        }
        if (same) {
            for (auto& t : tags_) t->tree().rebind(now[upperAscii(t->name())]);
        } else {
            for (auto& t : tags_) t->kill("the index file was rebuilt with other tags; reopen the table");
            tags_.clear();
            for (auto& [name, off] : listed) {
                auto tree = std::make_shared<Tree>(file_, off);
                tree->load();
                tags_.push_back(makeTag(name, tree));
            }
        }
        shared_->damage.clear();
    }

    void lock(bool exclusive) override { file_->lock(exclusive); }
    void unlock() override { file_->unlock(); }

    // Drops what another process changed.
    void refreshAll() {
        // The headers usually lie together at the start of the file: one read for all of them.
        uint32_t end = 12;
        for (auto& t : tags_) end = std::max(end, t->tree().header() + 12);
        std::vector<uint8_t>& head = headBuf_;
        const uint64_t size = file_->size();
        headSize_ = size;
        if (end <= 256 * 1024 && end <= size) {
            if (head.size() < end) head.resize(end);
            file_->read(0, head.data(), end);
        } else {
            head.clear();
        }
        // The file header: its change counter and free-node list (every engine of the format
        // changes them with the file) and the tag directory's root.
        uint8_t first12[12];
        if (head.empty()) file_->read(0, first12, sizeof first12);
        const uint8_t* fh = head.empty() ? first12 : head.data();
        bool changed = file_->look(fh + 4);
        if (changed || detail::getLe32(std::string_view(reinterpret_cast<const char*>(fh), 4)) != dir_->root()) {
            dir_->load();
            auto listed = listDirectory();
            std::map<std::string, uint32_t> now(listed.begin(), listed.end());
            bool same = now.size() == tags_.size();
            for (auto& t : tags_) {
                auto it = now.find(upperAscii(t->name()));
                if (it == now.end() || it->second != t->tree().header()) same = false;
            }
            if (!same) {
                for (auto& t : tags_) t->kill("the index file's tags were changed by another program; reopen the table");
                throw Error(err::IndexMismatch, "The tags of index file " + file_->name() +
                                                    " were changed by another program; reopen the table");
            }
        }
        ++shared_->syncToken;
        if (!file_->readOnly()) file_->beginWrites(size);
        for (auto& t : tags_) {
            t->validate(head.empty() ? nullptr : head.data() + t->tree().header());
            t->trust();
        }
    }

private:
    std::shared_ptr<CdxTag> findTag(const std::string& name) const {
        for (auto& t : tags_)
            if (iequalsAscii(t->name(), name)) return t;
        return nullptr;
    }

    // (name, header offset) of every tag, in header order.
    std::vector<std::pair<std::string, uint32_t>> listDirectory() {
        std::vector<std::pair<std::string, uint32_t>> out;
        std::set<uint32_t> offsets;
        std::set<std::string> names;
        uint64_t size = file_->size();
        dir_->forEach([&](std::string_view key, uint32_t off) {
            std::string name = upperAscii(trimName(key));
            if (name.empty()) file_->damaged("the tag directory holds an empty tag name");
            if (off % cdx::kPage != 0 || off < cdx::kHeaderSize || uint64_t(off) + cdx::kHeaderSize > size)
                file_->damaged("tag " + name + " has an invalid header pointer");
            if (!offsets.insert(off).second || !names.insert(name).second)
                file_->damaged("the tag directory lists tag " + name + " twice");
            out.emplace_back(name, off);
            return true;
        });
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        return out;
    }

    std::shared_ptr<CdxTag> makeTag(const std::string& name, const std::shared_ptr<Tree>& tree) {
        std::string missing = missingField(tree->keyExpr(), table_);
        if (missing.empty()) missing = missingField(tree->forExpr(), table_);
        if (!missing.empty())
            throw Error(err::IndexMismatch, "Index does not match table: tag " + name + " of " + file_->name() +
                                                " names " + upperAscii(missing) + ", which " + table_.name() +
                                                " lacks");
        TagInfo info;
        try {
            info.keyType = shapeOf(*Expr::compile(tree->keyExpr(), table_)).type;
        } catch (const Error&) {
            info.keyType = 'C';  // the base reports the compile error
        }
        info.spec.name = name;
        info.spec.expr = tree->keyExpr();
        info.spec.forExpr = tree->forExpr();
        info.spec.descending = tree->descending();
        info.spec.unique = (tree->options() & cdx::OptUnique) != 0;
        info.spec.candidate = (tree->options() & cdx::OptCandidate) != 0;
        info.keyLength = tree->keyLength();
        info.collation = tree->collation();
        std::string reason;
        if ((tree->options() & cdx::OptFor) && tree->forExpr().empty())
            reason = "Index tag " + name + ": its FOR clause is missing";
        return std::make_shared<CdxTag>(table_, info, tree, reason, shared_);
    }

    // The keys of every record for each tag, sorted; duplicates of a unique tag keep the lowest
    // record, duplicates of a candidate tag are refused (unless allowed, for checks).
    std::vector<std::vector<Entry>> collect(const std::vector<CdxTag*>& tags, bool allowDuplicates = false) {
        std::vector<std::vector<Entry>> out(tags.size());
        uint32_t n = table_.refreshRecordCount();
        // A damaged count may be far larger than the file: records past the file fail when read.
        for (auto& v : out) v.reserve(std::min<uint32_t>(n, 1u << 20));
        for (uint32_t r = 1; r <= n; ++r) {
            RecordImage img(table_, r, table_.readRecord(r));
            for (size_t i = 0; i < tags.size(); ++i) {
                auto k = tags[i]->keyFor(img);
                if (!k) continue;
                k->resize(size_t(tags[i]->info().keyLength), tags[i]->tree().pad());
                out[i].push_back({std::move(*k), r});
            }
        }
        for (size_t i = 0; i < tags.size(); ++i) {
            auto& v = out[i];
            std::sort(v.begin(), v.end(),
                      [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.rec < b.rec; });
            if (allowDuplicates) continue;
            if (tags[i]->unique()) {
                v.erase(std::unique(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                        v.end());
            } else if (tags[i]->candidate()) {
                for (size_t j = 1; j < v.size(); ++j)
                    if (v[j].key == v[j - 1].key)
                        throw Error(err::UniquenessViolated, "Uniqueness of index " + tags[i]->name() +
                                                                 " is violated (records " + std::to_string(v[j - 1].rec) +
                                                                 " and " + std::to_string(v[j].rec) + ")");
            }
        }
        return out;
    }

    void compareKeys(CdxTag& t, const std::vector<Entry>& want, uint32_t records, std::vector<std::string>& problems,
                     std::vector<std::string>* notes) {
        const std::string who = "Tag " + t.name() + ": ";
        char type = t.info().keyType;
        std::vector<Entry> have;
        t.tree().forEach([&](std::string_view k, uint32_t r) {
            have.push_back({std::string(k), r});
            return true;
        });
        size_t reported = 0, more = 0;
        auto report = [&](const std::string& s) {
            if (reported < 10) {
                problems.push_back(who + s);
                ++reported;
            } else {
                ++more;
            }
        };
        // Key of each record by its expression.
        std::map<uint32_t, const std::string*> keyOf;
        for (const Entry& e : want) keyOf[e.rec] = &e.key;
        std::map<uint32_t, int> seen;
        for (const Entry& e : have) {
            if (e.rec == 0 || e.rec > records) {
                report("a key " + showKey(e.key, type) + " for record " + std::to_string(e.rec) +
                       ", which does not exist");
                continue;
            }
            auto it = keyOf.find(e.rec);
            if (it == keyOf.end())
                report("record " + std::to_string(e.rec) + " has the key " + showKey(e.key, type) +
                       " but its FOR clause excludes it");
            else if (*it->second != e.key)
                report("record " + std::to_string(e.rec) + " has the key " + showKey(e.key, type) +
                       " but its expression gives " + showKey(*it->second, type));
            if (++seen[e.rec] == 2) report("record " + std::to_string(e.rec) + " has more than one key");
        }
        if (t.unique()) {
            // Each distinct key at most once, held by a record with that key. A key that records
            // have and no entry holds, none of those records holding another entry, is how the
            // format's customary maintenance leaves a unique tag when the record holding the key
            // loses it: a note, not damage. WANT is sorted: the first record of a key's group is
            // the one a rebuild gives it to.
            std::set<std::string> present;
            for (const Entry& e : have)
                if (!present.insert(e.key).second) report("the unique key " + showKey(e.key, type) + " is held twice");
            for (size_t g = 0; g < want.size();) {
                size_t end = g + 1;
                while (end < want.size() && want[end].key == want[g].key) ++end;
                if (!present.count(want[g].key)) {
                    bool heldElse = false;
                    for (size_t j = g; j < end; ++j) heldElse = heldElse || seen.count(want[j].rec);
                    if (heldElse)
                        report("no entry holds the key " + showKey(want[g].key, type) + " of record " +
                               std::to_string(want[g].rec));
                    else if (notes)
                        notes->push_back(who + "key " + showKey(want[g].key, type) +
                                         " is held by no record; a rebuild would give it to record " +
                                         std::to_string(want[g].rec));
                }
                g = end;
            }
        } else {
            for (const Entry& e : want)
                if (!seen.count(e.rec))
                    report("record " + std::to_string(e.rec) + " has no key (its expression gives " +
                           showKey(e.key, type) + ")");
            if (t.candidate())
                for (size_t j = 1; j < want.size(); ++j)
                    if (want[j].key == want[j - 1].key)
                        report("records " + std::to_string(want[j - 1].rec) + " and " + std::to_string(want[j].rec) +
                               " share the key " + showKey(want[j].key, type) + " of a candidate tag");
        }
        if (more > 0) problems.push_back(who + std::to_string(more) + " more problems");
    }

    std::shared_ptr<PageFile> file_;
    Table& table_;
    std::unique_ptr<Tree> dir_;
    std::vector<std::shared_ptr<CdxTag>> tags_;
    std::shared_ptr<CdxShared> shared_ = std::make_shared<CdxShared>();
    std::vector<uint8_t> headBuf_;
    uint64_t headSize_ = 0;  // the file's size when refreshAll() read the headers
};

}  // namespace

std::unique_ptr<CdxFile> CdxFile::open(const std::filesystem::path& file, Table& table, bool readOnly) {
    auto f = std::make_shared<PageFile>(file, readOnly, false);
    if (f->size() < cdx::kHeaderSize + cdx::kPage) f->damaged("the file is too short to hold a tag directory");
    auto impl = std::make_unique<CdxFileImpl>(f, table);
    impl->openDirectory();
    return impl;
}

std::vector<TagSpec> CdxFile::readDefinitions(const std::filesystem::path& file, std::vector<std::string>* unreadable) {
    auto f = std::make_shared<PageFile>(file, true, false);
    std::vector<std::pair<std::string, uint32_t>> listed;
    try {
        Tree dir(f, 0);
        dir.load();
        dir.setPad(' ');
        dir.forEach([&](std::string_view key, uint32_t off) {
            listed.emplace_back(upperAscii(trimName(key)), off);
            return true;
        });
    } catch (const Error& e) {
        throw Error(err::TableCorrupt, std::string("The tag definitions of ") + file.filename().string() +
                                           " cannot be read (" + e.what() + "); give them to rebuild the index");
    }
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<TagSpec> out;
    for (auto& [name, off] : listed) {
        TagSpec s;
        try {
            if (name.empty() || off % cdx::kPage != 0) f->damaged("the tag directory holds an invalid entry");
            Tree t(f, off);
            t.load();
            s.name = name;
            s.expr = t.keyExpr();
            s.forExpr = t.forExpr();
            s.descending = t.descending();
            s.unique = (t.options() & cdx::OptUnique) != 0;
            s.candidate = (t.options() & cdx::OptCandidate) != 0;
            if (s.expr.empty()) f->damaged("tag " + name + " has no key expression");
            if (t.collation() != "MACHINE")
                throw Error(err::KeyNotComputable, "Cannot rebuild tag " + name + ": its collation " + t.collation() +
                                                       " is not one this engine builds");
        } catch (const Error& e) {
            if (e.number() == err::KeyNotComputable) throw;
            if (unreadable && !name.empty()) {
                unreadable->push_back(name);
                continue;
            }
            throw Error(err::TableCorrupt, "The definition of tag " + name + " in " + file.filename().string() +
                                               " cannot be read (" + e.what() + "); give the tag definitions to rebuild the index");
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::unique_ptr<CdxFile> CdxFile::create(const std::filesystem::path& file, Table& table,
                                         const std::vector<TagSpec>& tags) {
    auto f = std::make_shared<PageFile>(file, false, true);
    auto impl = std::make_unique<CdxFileImpl>(f, table);
    impl->createEmpty();
    if (tags.empty())
        impl->addTags({});
    else
        impl->addTags(tags);
    return impl;
}

}  // namespace xb
