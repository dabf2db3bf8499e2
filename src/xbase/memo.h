// Memo files of table files (private to the engine).
//
//   .fpt  header: next free block (u32 big-endian) at 0, block size (u16 big-endian) at 6, 512 bytes;
//         a memo is a block run: type (u32 BE: 0 binary, 1 text, 2 object), length (u32 BE), data.
//   .dbt  dBASE III: 512-byte blocks, the text ends at the first 0x1A.
//         dBASE IV: block size at 20 (u16 little-endian); a memo starts FF FF 08 00 with its length
//         (u32 LE, the 8 header bytes included).
//
// A memo is always written to new blocks at the end of the file, past the header's next-free block
// and past the file's end, allocated under the memo file's lock (1 byte at offset 0): a memo a
// committed record points to is never overwritten, so a refused, failed or killed write leaves
// every record's memo as it was. The blocks a replaced memo leaves are not reused. The new blocks'
// room on the disk is reserved before they are written: a full disk refuses the memo (error 1105)
// and leaves no torn bytes past the file's blocks.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace xb::detail {

class MemoFile {
public:
    enum class Format { Fpt, Dbt3, Dbt4 };

    // Opens a memo file; FORMAT is Fpt for .fpt, Dbt3 or Dbt4 for .dbt (a Dbt4 file whose memos
    // lack the block header is read in the Dbt3 way). Throws Error(MemoInvalid) when the file is
    // missing or its header is unusable.
    static std::unique_ptr<MemoFile> open(const std::filesystem::path& file, Format format, bool writable);
    // Creates an empty .fpt file (fails if it exists).
    static void createFpt(const std::filesystem::path& file, uint32_t blockSize);
    ~MemoFile();

    Format format() const { return format_; }
    uint32_t blockSize() const { return blockSize_; }
    const std::filesystem::path& path() const { return path_; }

    // The memo at POINTER (block number, not 0). BINARY tells a binary/object block. Throws
    // Error(MemoInvalid) for a pointer outside the file or a damaged block.
    std::string read(uint32_t pointer, bool& binary) const;
    // The same into OUT, reusing its storage.
    void readInto(uint32_t pointer, bool& binary, std::string& out) const;
    // Forgets what was read ahead (the table calls it whenever it reads records from the file, so
    // that a memo is never older than the record pointing to it).
    void dropReadAhead() const { window_.clear(); }
    // Stores BYTES in new blocks (OLDPOINTER only tells an object block); returns the pointer (0 for
    // empty).
    uint32_t write(uint32_t oldPointer, std::string_view bytes, bool binary);
    // Empty when POINTER leads to a valid memo, else the problem.
    std::string validate(uint32_t pointer) const;
    // Empty when the header's next-free block is possible, else the problem.
    std::string checkHeader() const;
    // Sets the next-free block to the file's end when checkHeader() finds it wrong; true if so.
    bool repairHeader();

private:
    MemoFile() = default;
    uint64_t fileSize() const;
    uint32_t endBlock() const;  // the first block past the file's end and past the next-free pointer
    void writeAll(const std::string& data, uint64_t offset);
    // The LEN bytes at OFF from the read-ahead window, refilled at OFF when it does not hold them;
    // fewer when the file ends first (empty at or past its end).
    std::string_view bytesAt(uint64_t off, size_t len) const;

    std::filesystem::path path_;
    Format format_ = Format::Fpt;
    uint32_t blockSize_ = 512;
    int fd_ = -1;
    bool writable_ = false;
    // Read-ahead of .fpt memos: the memos of records read one after another mostly follow each
    // other in the file, so one read serves many of them.
    static constexpr size_t kWindow = 256 * 1024;
    static constexpr size_t kSmallWindow = 4096;
    mutable std::string window_;  // the bytes at windowOff_
    mutable uint64_t windowOff_ = 0, windowEnd_ = 0;  // where the last window began and ended
};

}  // namespace xb::detail
