// Numbered engine errors. Every failure of the table engine is an xb::Error carrying the
// run time's error number that the error handlers know, and a message.
#pragma once
#include <stdexcept>
#include <string>

namespace xb {

namespace err {
// The run time's numbering; handlers and callers test these numbers.
inline constexpr int FileNotFound = 1;        // "File does not exist"
inline constexpr int FileInUse = 3;           // opened exclusively elsewhere / cannot lock
inline constexpr int IndexProblem = 5;        // record out of range / problem with an index
inline constexpr int TypeMismatch = 9;        // value of the wrong type for a field
inline constexpr int InvalidArgument = 11;    // invalid function argument value, type or count
inline constexpr int VariableNotFound = 12;   // unknown field or name in an expression
inline constexpr int AliasNotFound = 13;
inline constexpr int NotATable = 15;          // not a table: bad or truncated header
inline constexpr int IndexMismatch19 = 19;    // index file does not match table
inline constexpr int AliasInUse = 24;         // alias name is already in use
inline constexpr int NoOrder = 26;            // table has no index order set
inline constexpr int Syntax = 36;             // expression could not be parsed
inline constexpr int NumericOverflow = 39;    // number does not fit its field (too wide, or more decimals
                                              // than it keeps): refused, nothing written
inline constexpr int MemoInvalid = 41;        // memo file is missing or invalid
inline constexpr int FieldNotFound = 47;      // no such field in the table
inline constexpr int ReadOnly = 111;          // cannot update: the table is read-only
inline constexpr int IndexMismatch = 114;     // index does not match the table
inline constexpr int InvalidPath = 202;       // invalid path or file name
inline constexpr int IoFailure = 1002;        // input/output failure
inline constexpr int ReadFailure = 1104;      // error reading file
inline constexpr int WriteFailure = 1105;     // error writing a record
inline constexpr int TagNotFound = 1683;      // index tag is not found
inline constexpr int AccessDenied = 1705;     // file access is denied
inline constexpr int UniquenessViolated = 1884;  // a candidate tag would hold one key twice: refused
inline constexpr int StructuralIndexMissing = 1707;  // structural CDX file not found
inline constexpr int StringTooLong = 1903;    // text longer than its field: refused, nothing written
inline constexpr int CharNotInCodePage = 2029;  // text holds a character the table's code page lacks
inline constexpr int TableCorrupt = 2091;     // table (or its memo / index) has become corrupted
inline constexpr int KeyNotComputable = 2199; // an index tag's key cannot be computed exactly: writes refused
}  // namespace err

class Error : public std::runtime_error {
public:
    Error(int number, const std::string& message) : std::runtime_error(message), number_(number) {}
    int number() const noexcept { return number_; }

private:
    int number_;
};

}  // namespace xb
