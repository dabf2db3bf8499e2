// The structural compound index file (.cdx) of a table: its tags, kept exact on every write.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "index.h"

namespace xb {

class CdxFile {
public:
    // Opens the file of TABLE. A damaged file throws a numbered Error (the table then opens
    // read-only, see DbfTable). Tags whose keys the engine cannot compute exactly open for reading
    // and report !maintainable().
    static std::unique_ptr<CdxFile> open(const std::filesystem::path& file, Table& table, bool readOnly);
    // Creates the file with TAGS built from the table's current records.
    static std::unique_ptr<CdxFile> create(const std::filesystem::path& file, Table& table,
                                           const std::vector<TagSpec>& tags);
    virtual ~CdxFile() = default;

    virtual std::vector<std::shared_ptr<IndexTag>> tags() = 0;
    // Adds a tag built from the current records (replacing one of the same name).
    virtual std::shared_ptr<IndexTag> addTag(const TagSpec& spec) = 0;
    // The definitions of a damaged file's tags, as far as its directory and tag headers can be
    // read; throws Error(TableCorrupt) naming what cannot be read. With UNREADABLE given, a tag
    // whose header cannot be read is named there instead (only an unreadable directory throws).
    static std::vector<TagSpec> readDefinitions(const std::filesystem::path& file,
                                                std::vector<std::string>* unreadable = nullptr);
    // Rebuilds every tag from the records and the stored expressions (in place).
    virtual void rebuild() = 0;
    // The definitions of the file's tags.
    virtual std::vector<TagSpec> definitions() = 0;
    // Opens the file again after a new one was renamed over it (a rebuild): tags of the same
    // definitions go on, others refuse use (error 114, "reopen the table").
    virtual void reopen() = 0;
    // Verifies every tag against the records; the problems found. NOTES (when given) receives what
    // is not damage but differs from a rebuild (a unique key kept by the format's customary rule).
    virtual std::vector<std::string> check(std::vector<std::string>* notes = nullptr) = 0;
    // Called under the index lock before writes: drops cached nodes when another process
    // changed the file.
    virtual void sync() = 0;
    // The index file's lock (1 byte at 0x7FFFFFFE): exclusive while keys change, shared while the
    // file is checked; bounded wait (error 3). Nests.
    virtual void lock(bool exclusive) = 0;
    virtual void unlock() = 0;
};

}  // namespace xb
