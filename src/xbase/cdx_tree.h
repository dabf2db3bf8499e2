// The page level of the compound index file: page I/O with the file's free-node list, and one
// compact B-tree (a tag, or the tag directory) over it.
//
// File layout (all numbers little-endian unless noted):
//   every tree has a 1024-byte header: root node (0-3), free-node list (4-7; used in the file's
//   first header only, 0 when empty), version counter (8-11, big-endian, bumped on every change;
//   the first header's counter counts every change of the file, as the format's engines keep it),
//   key length (12-13), options (14: 0x01 unique, 0x04 candidate, 0x08 FOR, 0x20 compact,
//   0x40 compound, 0x80 tag directory), signature (15), descending flag (502-503), key expression
//   length with its NUL (504-505 and 510-511), FOR expression length with its NUL (506-507), the
//   key expression then the FOR expression from 512.
//   The file's first header (offset 0) is the tag directory: a tree of 10-byte tag names whose
//   record numbers are the offsets of the tags' headers.
//   Nodes are 512-byte pages: attributes (0-1: 1 root, 2 leaf), key count (2-3), left and right
//   siblings (4-7, 8-11; 0xFFFFFFFF none).
//   Interior nodes: from 12, entries of key + record number + child offset (both big-endian); an
//   entry's key and record number are those of the last entry below its child.
//   Leaf nodes: free bytes (12-13), record-number mask (14-17), duplicate-count mask (18),
//   trail-count mask (19), bit counts of record number, duplicate and trail counts (20-22), bytes
//   per entry (23), then the packed entries from 24 (record number in the low bits, then the count
//   of bytes shared with the previous key, then the count of trailing pad bytes) and the remaining
//   key bytes stored from the end of the page backwards. The shared bytes may reach into the
//   previous key's trailing pad (the format's engines pack so): "K1 A" after "K1" shares "K1 ".
// Keys are ordered by memcmp of the full key, then by record number. Trailing pad bytes (blanks
// for character keys, 0x00 for binary keys) are not stored.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xb::cdx {

inline constexpr uint32_t kPage = 512;
inline constexpr uint32_t kHeaderSize = 1024;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr int kMaxKeyLength = 240;
inline constexpr int kNameLength = 10;  // key length of the tag directory

enum : uint8_t {
    OptUnique = 0x01,
    OptCandidate = 0x04,
    OptFor = 0x08,
    OptCompact = 0x20,
    OptCompound = 0x40,
    OptDirectory = 0x80,
};

struct Entry {
    std::string key;
    uint32_t rec = 0;
    bool operator==(const Entry& o) const { return rec == o.rec && key == o.key; }
};

// The index file. Writes are made under the table lock by the caller.
class PageFile {
public:
    // Opens an existing file (Error 1707 when missing, 1705 when not readable) or creates an
    // empty one.
    PageFile(const std::filesystem::path& path, bool readOnly, bool create);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    const std::string& name() const { return name_; }
    bool readOnly() const { return readOnly_; }
    uint64_t size() const;
    // The largest size seen: a bound for walks along links (pages lie inside the file).
    uint64_t knownSize() const { return known_; }
    // Starts a series of writes made under the table lock (no other process changes the file
    // meanwhile): for a short while, writes go to a shared mapping of the file instead of one
    // system call each. Reads always use pread, so a file cut short by another process never
    // faults; only a file whose blocks are all reserved is mapped, and the file grows by reserved
    // blocks (truncate), so a full disk is error 1105, never a fault.
    // SIZE: the file's size when the caller has just read it.
    void beginWrites(std::optional<uint64_t> size = std::nullopt);
    // Reads N bytes at OFF; a read beyond the end of the file is damage (Error 2091).
    void read(uint64_t off, void* buf, size_t n) const;
    void write(uint64_t off, const void* buf, size_t n);
    void truncate(uint64_t size);

    // A page for a node: the head of the free-node list, else a new page at the end of the file.
    uint32_t allocPage();
    // Two pages at the end of the file for a tree header.
    uint32_t allocHeader();
    // Puts a page on the free-node list.
    void freePage(uint32_t off);
    // The pages of the free-node list (for checks); stops at the first invalid link.
    std::vector<uint32_t> freeList(std::string* problem) const;

    // Whether the path now names another file than the one open (a rebuild renamed a new file
    // over it); reopen() then opens the new one, keeping the lock held (taken on the new file).
    bool replaced() const;
    void reopen();

    // The file's lock, 1 byte at 0x7FFFFFFE as the format's engines take it: exclusive while keys
    // change, shared while the file is checked. Waited for a bounded time (error 3); nests. The
    // exclusive lock reserves room for the write (error 1105 on a full disk, nothing written).
    void lock(bool exclusive);
    void unlock();

    // Throws Error(TableCorrupt) naming the file.
    [[noreturn]] void damaged(const std::string& what) const;
    // Whether damage of this file was found since beginChange() (not of the table beside it).
    bool damageFound() const { return damageFound_; }
    void requireWritable() const;

    // Other processes' changes: every engine of the format bumps the file header's change counter
    // (bytes 8-11) on each change of the file, and the free-node list (bytes 4-7) moves with its
    // pages. look() compares those 8 bytes with what was last seen or written (AT4: the bytes when
    // already read) and counts a new generation when they differ; cached pages of an older
    // generation are stale.
    bool look(const uint8_t* at4 = nullptr);
    uint64_t generation() const { return generation_; }
    // Bumps the change counter (under the file's exclusive lock, after a change).
    void bumpCounter();

    // One write's changes can be taken back: from beginChange() (under the exclusive lock) the
    // first write into each page saves the page as it was; rollBack() puts the saved pages back
    // and cuts what grew, then bumps the counter past every value written meanwhile. The saved
    // pages are dropped by the next beginChange(), by endChange() and when the lock is released.
    // SIZE: the file's size when the caller has just read it.
    void beginChange(std::optional<uint64_t> size = std::nullopt);
    void endChange();
    // False when nothing was written since beginChange().
    bool rollBack();

private:
    bool validPage(uint32_t off, uint64_t size) const;
    void unmap();
    void save(uint64_t off, size_t n);
    void noteHeader(uint64_t off, const void* buf, size_t n);
    struct Saved {
        uint32_t off;
        uint32_t len;
        uint8_t bytes[kPage];
    };
    std::vector<Saved> saved_;
    size_t savedCount_ = 0;  // saved_ keeps its storage from one write to the next
    bool journaling_ = false;
    mutable bool damageFound_ = false;
    uint64_t journalSize_ = 0;
    uint8_t seen_[8] = {};  // file header bytes 4-11 as last seen or written
    uint64_t generation_ = 0;
    uint32_t highestCounter_ = 0;  // the highest counter written since beginChange()
    int fd_ = -1;
    int lockDepth_ = 0;
    short lockType_ = 0;
    mutable uint64_t known_ = 0;
    uint8_t* map_ = nullptr;
    size_t mapLen_ = 0;
    bool mappable_ = true;  // the file system reserves blocks (else no mapped writes)
    uint64_t reservedTo_ = 0;  // blocks are reserved up to here (past the end of the file)
    // Under the exclusive lock: room on the disk for the pages one write may add, reserved past
    // the end of the file, so that a full disk refuses the write (error 1105) before its first
    // byte. Up to 64 KiB stay reserved past the end for the writes that follow.
    void reserveRoom();
    std::chrono::steady_clock::time_point writesFrom_;
    bool readOnly_ = false;
    std::string name_;
};

// A decoded node.
struct Node {
    uint32_t off = kNone;
    uint16_t attr = 0;
    uint32_t left = kNone, right = kNone;
    int kl = 0;
    std::string keys;             // size() * kl bytes
    std::vector<uint32_t> recs;
    std::vector<uint32_t> kids;   // interior nodes only
    int freeStored = 0, freeComputed = 0;  // leaves as read: recorded and actual free bytes
    // Leaves: the trailing pad count of each key and the bytes it shares with the previous key, as
    // encoded; computed on demand, kept by insertAt/eraseAt, dropped when the sizes disagree.
    mutable std::vector<uint8_t> trail, dup;
    mutable char metaPad = 0;
    // Leaves: the page as last encoded (valid while imgOk), patched by insertAt/eraseAt, and the
    // key bytes it holds.
    mutable std::vector<uint8_t> img;
    mutable bool imgOk = false;
    mutable size_t storedOld = 0;
    size_t storedBefore(int i) const;
    bool metaOk(char pad) const {
        return metaPad == pad && trail.size() == recs.size() && dup.size() == recs.size();
    }
    void computeMeta(char pad) const;
    int size() const { return static_cast<int>(recs.size()); }
    bool leaf() const { return (attr & 2) != 0; }
    std::string_view key(int i) const { return {keys.data() + size_t(i) * kl, size_t(kl)}; }
    void insertAt(int i, std::string_view k, uint32_t rec, uint32_t kid);
    void eraseAt(int i);
    void setAt(int i, std::string_view k, uint32_t rec);
};

// Encoded size of a leaf holding these entries (for fill decisions); 0 when they cannot be
// encoded in one page.
size_t leafBytes(const Node& n, char pad);

class Tree {
public:
    enum class Change { None, Moved, Redefined };

    Tree(std::shared_ptr<PageFile> file, uint32_t header);

    // Reads and validates the header; drops cached nodes.
    void load();
    // The tree's header is at HEADER now (the file was rebuilt): loads it.
    void rebind(uint32_t header) {
        header_ = header;
        dropCache();
        load();
    }
    // Takes the definition of a tree whose header was just written (before build()).
    void init(int keyLength, uint8_t options, bool descending, std::string keyExpr, std::string forExpr,
              uint32_t version);
    // Checks the header against the file (another process may have written): drops cached
    // nodes when it changed. Cheap: one small read.
    Change revalidate();
    // The same with the header's first 12 bytes already read.
    Change revalidate(const uint8_t* first12);
    void dropCache();

    uint32_t header() const { return header_; }
    uint32_t root() const { return root_; }
    uint32_t version() const { return version_; }
    int keyLength() const { return kl_; }
    uint8_t options() const { return options_; }
    bool descending() const { return descending_; }
    const std::string& keyExpr() const { return keyExpr_; }
    const std::string& forExpr() const { return forExpr_; }
    // The collation sequence named in the header ("MACHINE" when none is named).
    const std::string& collation() const { return collation_; }
    // Pad byte of the key type: blank for character keys, 0 for binary keys.
    void setPad(char pad);
    char pad() const { return pad_; }
    PageFile& file() { return *file_; }

    // Writes a fresh header at OFF (2 pages) for a tree whose root is ROOT.
    static void writeHeader(PageFile& f, uint32_t off, int keyLength, uint8_t options, bool descending,
                            std::string_view keyExpr, std::string_view forExpr, uint32_t root,
                            uint32_t version);
    // Writes an empty root leaf at OFF.
    static void writeEmptyRoot(PageFile& f, uint32_t off, int keyLength);

    // Reading, in ascending order.
    std::optional<Entry> first();
    std::optional<Entry> last();
    // The first entry not before (KEY, REC). A key shorter than the key length is a leading part:
    // the first entry whose leading bytes are not before it.
    std::optional<Entry> lowerBound(std::string_view key, uint32_t rec);
    // The first entry whose leading key.size() bytes come after KEY.
    std::optional<Entry> upperBound(std::string_view key);
    std::optional<Entry> next(const Entry& at);
    std::optional<Entry> prev(const Entry& at);
    size_t count();
    // Walks the leaf level in order; the callback returns false to stop.
    void forEach(const std::function<bool(std::string_view key, uint32_t rec)>& fn);

    // Writing.
    // Inserts (KEY, REC); nothing when present. KEY has the key length.
    void insert(std::string_view key, uint32_t rec);
    // Removes (KEY, REC); false when absent.
    bool remove(std::string_view key, uint32_t rec);
    // Replaces the tree with ENTRIES (sorted ascending, no duplicates), freeing the old nodes.
    void build(const std::vector<Entry>& entries);
    // Puts every node of the tree on the free list (the header stays).
    void freeNodes();

    // Structural verification: node contents, attributes, key order, interior keys, sibling
    // links, fill. Pages reached are added to PAGES.
    void verify(std::vector<std::string>& problems, std::vector<uint32_t>& pages);

private:
    struct Step {
        uint32_t off;
        int idx;
    };
    struct Pos {
        uint32_t leaf = kNone;
        int idx = 0;
    };
    using NodeP = std::shared_ptr<const Node>;

    NodeP get(uint32_t off);
    // The node to modify: moved out of the cache (put() stores it again).
    Node take(uint32_t off);
    Node decode(const uint8_t* page, uint32_t off) const;
    // Encodes N into PAGE; the bytes used, 0 when it does not fit.
    size_t encode(const Node& n, uint8_t* page) const;
    void put(Node n, const uint8_t* encoded = nullptr);  // writes (encoding unless given) and caches
    // Changes only the sibling links of the node at OFF (and its root attribute, when ROOT is
    // given): its keys stay exactly as they are packed, by whatever engine packed them.
    void relink(uint32_t off, std::optional<uint32_t> left, std::optional<uint32_t> right,
                std::optional<bool> root = std::nullopt);
    void writeState();        // root pointer and version into the header
    void checkPage(uint32_t off) const;
    template <class Pred>
    Pos find(Pred ge, std::vector<Step>* path);
    std::optional<Entry> at(Pos p);
    void checkStep(const Node& from, const Node& to, bool right) const;
    std::optional<Entry> stepBack(Pos p);
    Pos locate(const Entry& e, bool& exact);
    void commit(std::vector<Step>& path, int lvl, Node& n, bool appending);
    void split(std::vector<Step>& path, int lvl, Node& n, bool appending);
    bool tryMerge(std::vector<Step>& path, int lvl, Node& n);
    void dropNode(std::vector<Step>& path, int lvl, Node& n);
    void fixParent(std::vector<Step>& path, int lvl, uint32_t off, std::string_view lastKey, uint32_t lastRec);
    void collapseRoot(Node& n);
    bool fits(const Node& n) const;
    int interiorMax() const { return 500 / (kl_ + 8); }
    void buildLevel(std::vector<Node>& level, bool leaves);

    std::shared_ptr<PageFile> file_;
    uint32_t header_;
    uint32_t root_ = kNone;
    uint32_t version_ = 0;
    uint32_t writtenRoot_ = kNone;  // the root pointer as last written or read
    int kl_ = 0;
    uint8_t options_ = 0;
    bool descending_ = false;
    char pad_ = ' ';
    std::string keyExpr_, forExpr_, collation_ = "MACHINE";
    std::unordered_map<uint32_t, std::shared_ptr<Node>> cache_;
    std::optional<size_t> count_;
    Pos hint_;  // the position last returned, for sequential walks
    std::vector<Step> path_;  // the descent of the current insert or remove
};

// Bits needed to hold V (at least 1).
int bitsFor(uint64_t v);

}  // namespace xb::cdx
