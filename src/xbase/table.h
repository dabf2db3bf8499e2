// Tables: the table file (DbfTable) and the in-memory cursor (MemCursor) behind one record API.
//
// Both keep records as fixed-width byte images in the table's code page, exactly as a table file
// holds them (deletion byte first), so field decoding, key expressions and index maintenance are one
// code path. Record numbers start at 1.
#pragma once
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage.h"
#include "error.h"
#include "value.h"

namespace xb {

class IndexTag;
struct TagSpec;

struct FieldDef {
    std::string name;      // upper case, as stored (up to 10 characters)
    char type = 'C';       // C N F L D M T I Y B G (and others read as raw text)
    uint16_t len = 0;      // width in the record
    uint8_t dec = 0;       // decimals
    uint8_t flags = 0;     // 0x01 system, 0x02 nullable, 0x04 binary (0x30 kind)
    uint32_t offset = 0;   // offset in the record image (1 = first byte after the deletion mark)
    int nullBit = -1;      // bit in _NullFlags when nullable
    // Memo-like fields hold a pointer into the memo file (B is a memo only in its 10-byte form).
    bool isMemo() const {
        return type == 'M' || type == 'G' || type == 'P' || type == 'W' || (type == 'B' && len == 10);
    }
};

// A field of a table to create. len/dec are ignored for fixed-width types (L D T I Y B, M in 0x30).
struct FieldSpec {
    std::string name;
    char type = 'C';
    int len = 0;
    int dec = 0;
};

// The raw image of one record, with what is needed to decode it.
class RecordView {
public:
    virtual ~RecordView() = default;
    virtual uint32_t recno() const = 0;
    virtual bool deleted() const = 0;
    // Field bytes as stored (code-page text, ASCII numbers, binary fields).
    virtual std::string_view raw(int field) const = 0;
    // Decoded value (text as UTF-8, memos read from the memo file).
    virtual Value value(int field) const = 0;
};

// How long a lock held by another program is waited for before a write gives error 3 ("in use")
// with nothing written. Five seconds unless set; process-wide.
void setLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds lockWait();

// The table's header lock (appends and the "highest + 1" new-number rule), waited for a bounded
// time (error 3 after lockWait()). Re-entrant within one process: nested guards on one table
// share the lock.
class TableLock {
public:
    TableLock() = default;
    explicit TableLock(class Table& t);
    TableLock(TableLock&& o) noexcept;
    TableLock& operator=(TableLock&& o) noexcept;
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    ~TableLock();

private:
    class Table* table_ = nullptr;
};

// A record's lock held for a scope, so that a check of the record and the write it allows stand
// under one lock: waited for as a write waits (error 3 after lockWait(), nothing written). Writes
// to the record inside the scope keep it held. A lock this process held already (tryLockRecord)
// is held on after the scope. Taken after the table lock when both are wanted (the one order).
class RecordLock {
public:
    RecordLock(class Table& t, uint32_t recno);
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
    ~RecordLock();

private:
    class Table& table_;
    uint32_t recno_;
    bool taken_;
};

class Table : public std::enable_shared_from_this<Table> {
public:
    virtual ~Table();

    // Name without extension, as found on disk (cursors: their name).
    const std::string& name() const { return name_; }
    const std::vector<FieldDef>& fields() const { return fields_; }
    // Case-insensitive; -1 when absent.
    int fieldIndex(std::string_view name) const;
    // Like fieldIndex, but throws Error(FieldNotFound) naming the field.
    int requireField(std::string_view name) const;
    const CodePage& codePage() const { return *codePage_; }
    uint16_t recordLength() const { return recordLength_; }

    // Record count: cached; refreshRecordCount() rereads it (another process may have appended).
    virtual uint32_t recordCount() const = 0;
    virtual uint32_t refreshRecordCount() = 0;

    virtual bool readOnly() const = 0;
    virtual bool isCursor() const { return false; }
    // The error number of a structural index that could not be opened (the table is then
    // read-only; writeBlockReason() says why), 0 when the index is sound or there is none.
    virtual int indexDamage() const { return 0; }

    // Raw record image (recordLength bytes). Throws Error(IndexProblem) for a number out of range.
    virtual std::string readRecord(uint32_t recno) = 0;
    // The same into OUT, reusing its storage (scans read one record after another).
    virtual void readRecordInto(uint32_t recno, std::string& out) { out = readRecord(recno); }
    // The same as a view: into the read-ahead chunk of a scan (HOLD then keeps the chunk), or into
    // STORAGE (HOLD is released). A held chunk keeps the bytes as they were read; this process's
    // own writes to records of the chunk in use show in it.
    virtual std::string_view viewRecord(uint32_t recno, std::string& storage, std::shared_ptr<const std::string>& hold) {
        readRecordInto(recno, storage);
        hold.reset();
        return storage;
    }
    // The record as the file holds it now, never from a read-ahead: the read of a positioning
    // (go, seek, top, refresh), which must show what another program wrote.
    virtual void readRecordFresh(uint32_t recno, std::string& out) { readRecordInto(recno, out); }

    // Decoded field of a record.
    Value get(uint32_t recno, int field);
    bool isDeleted(uint32_t recno);

    // Writes the given fields of one record at once, keeping every other byte of the record as it
    // was; keeps every index tag current. Refused (nothing written) when a value does not fit or
    // cannot be held by the code page.
    void put(uint32_t recno, const std::vector<std::pair<int, Value>>& changes);
    // Appends a record (blank but for the given fields) under the table lock; returns its number.
    uint32_t append(const std::vector<std::pair<int, Value>>& values);
    void setDeleted(uint32_t recno, bool deleted);

    // Encodes a value into a field's bytes (memo fields: the value is written to the memo file by
    // put/append, not here). Throws for type mismatch, numeric overflow, characters not in the
    // code page, text longer than the field (blanks past it aside: error 1903) and a number with
    // more decimals than the field keeps (error 39), each naming the field: nothing is cut or rounded.
    std::string encodeField(int field, const Value& v) const;
    // Decodes field bytes (memo fields give the memo's text or blob).
    Value decodeField(int field, std::string_view bytes) const;
    // Typed decoders for scans (no Value is built): an empty number reads 0, an empty date 0,
    // text as UTF-8; other field types go through decodeField.
    double decodeNumber(int field, std::string_view bytes) const;
    int32_t decodeDate(int field, std::string_view bytes) const;
    std::string decodeText(int field, std::string_view bytes) const;
    // decodeText written into OUT (its storage reused; OUT must not hold BYTES). A text memo is
    // read and decoded without building a Value.
    void decodeTextInto(int field, std::string_view bytes, std::string& out) const;
    // A memo field's content into OUT (its storage reused): its text as UTF-8 (true), or its bytes
    // when the field or the memo's block is binary (false).
    bool decodeMemoInto(int field, std::string_view bytes, std::string& out) const;

    // Index tags: those of the structural index file (if any) and in-memory orders added to it.
    const std::vector<std::shared_ptr<IndexTag>>& tags() const { return tags_; }
    std::shared_ptr<IndexTag> tag(std::string_view name) const;  // case-insensitive; null if none
    // Adds an in-memory order built over the current records (replaces one of the same name).
    std::shared_ptr<IndexTag> addMemoryOrder(const TagSpec& spec);
    // Adds a tag to the structural index file (creating the file when the table has none); for a
    // cursor the same as addMemoryOrder.
    virtual std::shared_ptr<IndexTag> addTag(const TagSpec& spec);
    // The reason writes are refused (an index the engine cannot keep exact), empty when none.
    const std::string& writeBlockReason() const { return writeBlock_; }

    // Locking. lock()/unlock() take the header lock and nest; TableLock is the scoped form.
    // Writes take their own locks (see DbfTable); every lock is taken in one order: header lock,
    // whole-file lock, record lock, index lock, memo lock.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Single-record lock for other programs' transactions; false when held by another.
    virtual bool tryLockRecord(uint32_t recno) = 0;
    virtual void unlockRecord(uint32_t recno) = 0;
    // The same lock waited for like a write's (RecordLock is the scoped form); false when this
    // process held it already, or the table takes no locks (cursors).
    virtual bool lockRecord(uint32_t) { return false; }

protected:
    // Storage of the concrete kind.
    virtual void writeRecordImage(uint32_t recno, const std::string& image) = 0;
    // After a completed change of a record (not one taken back): the header's date of the last
    // update.
    virtual void stampUpdate() {}
    // Under the header lock: the number the next append takes; refuses (nothing written) when the
    // table cannot take one more record.
    virtual uint32_t reserveAppend() = 0;
    // Under the header lock: appends IMAGE as record RECNO (from reserveAppend). WHILE_HIDDEN(recno)
    // runs once the record is stored but before a reader can see it as a live record; when it
    // throws, the append is undone and the error passes on.
    virtual void appendRecordImage(uint32_t recno, const std::string& image,
                                   const std::function<void(uint32_t)>& whileHidden) = 0;
    // The record as stored now (not from any read-ahead), for a write under the record's lock.
    virtual std::string readRecordForWrite(uint32_t recno) { return readRecord(recno); }
    // Write locks of the concrete kind (none for cursors).
    virtual void lockRecordForWrite(uint32_t) {}
    virtual void unlockRecordForWrite(uint32_t) {}
    virtual void lockIndexForWrite() {}
    virtual void unlockIndexForWrite() {}
    virtual std::string readMemo(uint32_t pointer, bool& binary) = 0;
    // The same into OUT, reusing its storage.
    virtual void readMemoInto(uint32_t pointer, bool& binary, std::string& out) { out = readMemo(pointer, binary); }
    // Stores a memo in blocks no record points to; returns the pointer.
    virtual uint32_t writeMemo(uint32_t oldPointer, std::string_view bytes, bool binary) = 0;
    // Reacts to writes of another process before a read/write that must see them (indexes).
    virtual void syncIndexes() {}

    uint32_t memoPointer(int field, std::string_view bytes) const;
    std::string memoPointerBytes(int field, uint32_t pointer) const;
    void checkWritable() const;
    void indexInsert(uint32_t recno, const std::string& image);
    void indexUpdate(uint32_t recno, const std::string& before, const std::string& after);

    std::string name_;
    std::vector<FieldDef> fields_;
    const CodePage* codePage_ = nullptr;
    uint16_t recordLength_ = 0;
    int nullFlagsField_ = -1;  // index in rawFields_ of _NullFlags, or -1
    std::vector<FieldDef> rawFields_;  // every descriptor as stored, hidden system fields included
    std::vector<std::shared_ptr<IndexTag>> tags_;
    std::string writeBlock_;
    mutable std::string memoBuffer_;  // a memo's bytes on their way to decodeTextInto's caller
    // The read-ahead of a forward scan as record images take it without a call: after record
    // LAST_READ, the records from FIRST up to END (exclusive) lie in CHUNK, one after another,
    // until the clock reaches EXPIRES (the chunk's life). Empty (FIRST = END = 0) when there is
    // none; the table keeps it.
    struct ReadWindow {
        const std::string* chunk = nullptr;
        uint32_t first = 0, end = 0;
        uint32_t lastRead = 0;
        int64_t expires = 0;
        // The coarse monotonic clock in nanoseconds: a few nanoseconds a call, a tick (a few
        // milliseconds) coarse.
        static int64_t clock() {
            timespec ts;
            clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
            return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        }
        // RECNO when it is the next record of the scan, lies in the window and the window still
        // lives (taken as read: lastRead moves on); null otherwise.
        const char* next(uint32_t recno, size_t len) {
            if (recno != lastRead + 1 || recno - first >= end - first || clock() >= expires) return nullptr;
            lastRead = recno;
            return chunk->data() + static_cast<size_t>(recno - first) * len;
        }
    };
    ReadWindow window_;
    friend class TableLock;
    friend class TableWriteLocks;
    friend class RecordImage;

private:
    struct PendingMemo {
        int field;
        uint32_t oldPointer;
        std::string bytes;
        bool binary;
    };
    // The record image with CHANGES applied, every value checked and encoded (nothing is written
    // here); changed memos are returned in MEMOS, their fields still holding the old pointers.
    std::string encodeChanges(const std::string& before, const std::vector<std::pair<int, Value>>& changes,
                              std::vector<PendingMemo>& memos);
    // Stores the pending memos in blocks no record points to and sets their pointers in IMAGE.
    void storeMemos(std::string& image, const std::vector<PendingMemo>& memos);
    // A blank record: blanks in text-like fields, zero bytes in binary ones.
    std::string blankImage() const;
    bool nullBit(std::string_view image, int field) const;
    void setNullBit(std::string& image, int field, bool on) const;
};

// A record image bound to its table: the RecordView handed to key expressions. An image made
// from bytes holds them; reload() may instead point it into the table's read-ahead chunk (kept
// alive while the image points into it), so a scan copies no record. A copy always holds its own
// bytes: it shows the record as it was when copied.
class RecordImage final : public RecordView {
public:
    RecordImage(Table& t, uint32_t recno, std::string image)
        : table_(&t), recno_(recno), own_(std::move(image)), bytes_(own_) {}
    RecordImage(const RecordImage& o) : table_(o.table_), recno_(o.recno_), own_(o.bytes_), bytes_(own_) {}
    RecordImage(RecordImage&& o) noexcept
        : table_(o.table_), recno_(o.recno_), own_(std::move(o.own_)), held_(std::move(o.held_)),
          bytes_(held_ ? o.bytes_ : std::string_view(own_)) {
        o.own_.clear();
        o.bytes_ = o.own_;
    }
    RecordImage& operator=(const RecordImage& o) {
        if (this != &o) {
            own_.assign(o.bytes_);
            held_.reset();
            table_ = o.table_;
            recno_ = o.recno_;
            bytes_ = own_;
        }
        return *this;
    }
    RecordImage& operator=(RecordImage&& o) noexcept {
        if (this != &o) {
            table_ = o.table_;
            recno_ = o.recno_;
            own_ = std::move(o.own_);
            held_ = std::move(o.held_);
            bytes_ = held_ ? o.bytes_ : std::string_view(own_);
            o.own_.clear();
            o.bytes_ = o.own_;
        }
        return *this;
    }

    uint32_t recno() const override { return recno_; }
    bool deleted() const override { return !bytes_.empty() && bytes_[0] == '*'; }
    // Throws Error(FieldNotFound) for a field number the table does not have; empty when the
    // image is too short to hold the field.
    std::string_view raw(int field) const override {
        const std::vector<FieldDef>& fs = table_->fields();
        if (field < 0 || static_cast<size_t>(field) >= fs.size()) throwNoField(field);
        const FieldDef& f = fs[static_cast<size_t>(field)];
        if (f.offset >= bytes_.size()) return {};
        return bytes_.substr(f.offset, f.len);
    }
    Value value(int field) const override;
    // Whether a nullable field holds null (a table without the _NullFlags field has none).
    bool isNull(int field) const { return table_->nullFlagsField_ >= 0 && table_->nullBit(bytes_, field); }
    // The record's bytes (valid until the next reload or assignment).
    std::string_view bytes() const { return bytes_; }
    // Reads this image again from the table as record RECNO as it is now in the file (never from
    // a read-ahead), reusing the storage.
    void reloadFresh(uint32_t recno) {
        held_.reset();
        try {
            table_->readRecordFresh(recno, own_);
        } catch (...) {
            own_.clear();
            bytes_ = own_;
            throw;
        }
        bytes_ = own_;
        recno_ = recno;
    }
    // Reads this image again from the table as record RECNO, reusing the storage: the next record
    // of a forward scan may come from the read-ahead.
    void reload(uint32_t recno) {
        if (!nextInWindow(recno)) {
            try {
                bytes_ = table_->viewRecord(recno, own_, held_);
            } catch (...) {
                // The chunk it pointed into may be read over or gone: an empty image.
                held_.reset();
                own_.clear();
                bytes_ = own_;
                throw;
            }
        }
        recno_ = recno;
    }
    // The next record of a forward scan when the table's read-ahead holds it and this image
    // points into that read-ahead already; false (nothing changed) otherwise.
    bool next() {
        if (!nextInWindow(recno_ + 1)) return false;
        ++recno_;
        return true;
    }

private:
    [[noreturn]] void throwNoField(int field) const;
    bool nextInWindow(uint32_t recno) {
        Table::ReadWindow& w = table_->window_;
        if (held_.get() != w.chunk) return false;
        const size_t len = table_->recordLength_;
        const char* p = w.next(recno, len);
        if (!p) return false;
        bytes_ = std::string_view(p, len);
        return true;
    }

    Table* table_;
    uint32_t recno_;
    std::string own_;                          // the bytes, unless they lie in a held chunk
    std::shared_ptr<const std::string> held_;  // the read-ahead chunk the bytes lie in
    std::string_view bytes_;
};

struct OpenOptions {
    bool exclusive = false;  // refuse other openers (error 3 if the file is open elsewhere)
    bool readOnly = false;   // open for reading only (also taken when the file cannot be written)
    // Open even when the structural index file announced by the header is missing (not error
    // 1707): the table is then read-only until reindex() rebuilds the index.
    bool forRepair = false;
};

struct CreateOptions {
    uint8_t version = 0x30;  // header kind; 0x30 with an .fpt memo file, 0x03 / 0xF5 also written
    int codePage = 1252;
    std::vector<TagSpec>* tags = nullptr;  // tags of a structural index file to create
};

// A table file (.dbf) with its memo file (.fpt / .dbt) and structural index file (.cdx).
class DbfTable : public Table {
public:
    // Opens NAME from FOLDER, matching the file name ignoring case ("plants" finds PLANTS.DBF).
    // Errors: 1 not found, 3 in use (exclusive), 15 not a table, 41 memo missing, 1705 access
    // denied, 1707 structural index missing, 2091 damaged.
    static std::shared_ptr<DbfTable> open(const std::filesystem::path& folder, std::string_view name,
                                          OpenOptions opt = {});
    static std::shared_ptr<DbfTable> openFile(const std::filesystem::path& file, OpenOptions opt = {});
    // Creates a new table file (and memo / index files); fails with error 3-like errors if it exists.
    static std::shared_ptr<DbfTable> create(const std::filesystem::path& file,
                                            const std::vector<FieldSpec>& fields,
                                            const CreateOptions& opt = {});
    // Finds FOLDER/NAME.EXT ignoring case; empty path when absent.
    static std::filesystem::path findFile(const std::filesystem::path& folder, std::string_view name,
                                          std::string_view ext = "dbf");

    ~DbfTable() override;
    const std::filesystem::path& path() const { return path_; }
    uint8_t version() const;
    bool hasStructuralIndex() const;
    bool exclusive() const;

    uint32_t recordCount() const override;
    uint32_t refreshRecordCount() override;
    bool readOnly() const override;
    int indexDamage() const override;
    std::string readRecord(uint32_t recno) override;
    void readRecordInto(uint32_t recno, std::string& out) override;
    std::string_view viewRecord(uint32_t recno, std::string& storage, std::shared_ptr<const std::string>& hold) override;
    void readRecordFresh(uint32_t recno, std::string& out) override;
    std::shared_ptr<IndexTag> addTag(const TagSpec& spec) override;
    void lock() override;
    void unlock() override;
    bool tryLockRecord(uint32_t recno) override;
    void unlockRecord(uint32_t recno) override;
    bool lockRecord(uint32_t recno) override;

    // Consistency check of the file: header against length, field descriptors, memo pointers,
    // the memo file's header, and every index tag. Returns the problems found (empty: all good).
    // NOTES (when given) receives what is sound but differs from a rebuild (a unique tag kept by
    // the format's customary rule holds no entry for a key that records have). Holds no lock for
    // its whole run (the index is checked tag by tag under its shared lock).
    std::vector<std::string> check(std::vector<std::string>* notes = nullptr);
    // Repairs what check() reports and rebuilds the structural index file from the records:
    //  - a header length or record length that disagrees with the field descriptors becomes
    //    theirs where the records lie so; where neither places them, error 2091 and nothing changed;
    //  - the record count becomes the records the file holds: complete records past the count (a
    //    write cut short) are counted, a torn record at the end is cut off, a count past the
    //    file's end comes down to what it holds;
    //  - the memo file's next-free block past its end becomes its end;
    //  - the index is built into a new file in the same folder, synced and renamed over the old
    //    one when complete (a kill leaves the old index or the new one), from the tags' stored
    //    definitions, or those still readable in a damaged file;
    //  - a table without a structural index has its file repaired alone.
    // Errors: 111 read-only, 41 memo file missing, 1707 index missing and no definitions, 2091
    // definitions unreadable (naming the tags whose definitions are to be given).
    void reindex();
    // The same with the tags' definitions given by the caller: all of them for a sound or missing
    // index; for a file where only some tags' definitions are damaged, those (the others are read
    // from the file).
    void reindex(const std::vector<TagSpec>& definitions);

    struct Impl;

protected:
    void writeRecordImage(uint32_t recno, const std::string& image) override;
    void stampUpdate() override;
    uint32_t reserveAppend() override;
    void appendRecordImage(uint32_t recno, const std::string& image,
                           const std::function<void(uint32_t)>& whileHidden) override;
    std::string readRecordForWrite(uint32_t recno) override;
    void lockRecordForWrite(uint32_t recno) override;
    void unlockRecordForWrite(uint32_t recno) override;
    void lockIndexForWrite() override;
    void unlockIndexForWrite() override;
    std::string readMemo(uint32_t pointer, bool& binary) override;
    void readMemoInto(uint32_t pointer, bool& binary, std::string& out) override;
    uint32_t writeMemo(uint32_t oldPointer, std::string_view bytes, bool binary) override;
    void syncIndexes() override;

private:
    DbfTable();
    void rebuildIndex(const std::vector<TagSpec>* given);
    void repairFiles();
    // The tags of the open index file (and the in-memory orders), with the reason writes are
    // refused when one cannot be kept exact.
    void takeIndexTags();
    // The record RECNO in the read-ahead chunk (reading the chunk a forward scan needs next), null
    // when it is to be read alone; readAlone reads it so. MOVING: the hold of a record image that
    // is being read again (the chunk it points into may be read over).
    const char* readAhead(uint32_t recno, const std::shared_ptr<const std::string>* moving = nullptr);
    void readAlone(uint32_t recno, std::string& out);
    // Error 5 unless RECNO is a record of the table (the count read again first).
    void requireRecord(uint32_t recno);
    std::filesystem::path path_;
    std::unique_ptr<Impl> impl_;
};

// An in-memory table with the same record API ("cursor"); memo columns are held in memory.
class MemCursor : public Table {
public:
    static std::shared_ptr<MemCursor> create(std::string name, const std::vector<FieldSpec>& fields,
                                             int codePage = 1252);
    uint32_t recordCount() const override { return static_cast<uint32_t>(records_.size()); }
    uint32_t refreshRecordCount() override { return recordCount(); }
    bool readOnly() const override { return false; }
    bool isCursor() const override { return true; }
    std::string readRecord(uint32_t recno) override;
    void lock() override {}
    void unlock() override {}
    bool tryLockRecord(uint32_t) override { return true; }
    void unlockRecord(uint32_t) override {}

protected:
    void writeRecordImage(uint32_t recno, const std::string& image) override;
    uint32_t reserveAppend() override;
    void appendRecordImage(uint32_t recno, const std::string& image,
                           const std::function<void(uint32_t)>& whileHidden) override;
    std::string readMemo(uint32_t pointer, bool& binary) override;
    uint32_t writeMemo(uint32_t oldPointer, std::string_view bytes, bool binary) override;

private:
    std::vector<std::string> records_;
    std::vector<std::pair<std::string, bool>> memos_;  // pointer = index + 1
};

// Reads an ASCII number as stored in N and F fields (blanks around it); nothing when empty.
std::optional<double> parseNumberText(std::string_view s);

// Field layout helper shared by DbfTable::create and MemCursor::create: fills offsets, fixed widths
// and validates names/widths (throws Error(InvalidArgument)). Returns the record length. A table
// file's field names hold 10 characters; a cursor lives in memory and keeps its fields' whole
// names (LONGESTNAME 128).
uint16_t layoutFields(const std::vector<FieldSpec>& specs, std::vector<FieldDef>& out, bool memo4Bytes,
                      size_t longestName = 10);

}  // namespace xb
