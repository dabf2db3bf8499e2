// Tab-separated text files (module K6COMMON): a text file whose columns are separated by runs of
// blanks becomes a tab-separated file, and the user is told how many runs were replaced.
//
// Choices made here:
//  - the new text goes to a temporary file in the same folder, which replaces the original only
//    once it is completely written and flushed to disk: a failed write leaves the file as it was
//    and is reported as a failure, never as success;
//  - a file in a folder the user may not write (but the file he may), and a file with more than
//    one name (hard links), is rewritten in place instead: the new text is never longer than the
//    old, and a failed write puts the old text back and is reported as a failure;
//  - a blank is the space character only; tabs and line breaks are kept as they are.
#pragma once
#include <string>
#include <string_view>

#include "common/session.h"

namespace K6COMMON {

// TEXT trimmed of spaces at both ends, each run of three or more spaces replaced by one tab;
// RUNS receives the number of runs replaced.
std::string tabText(std::string_view text, int& runs);
// Rewrites the file FILE as tabText gives it and tells the user the outcome.
void mktabFile(rt::Session& s, const std::string& file);

}  // namespace K6COMMON
