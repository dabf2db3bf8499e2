// The rules of the notes editor's tools, on the memo's own text and raw positions (memotext.h):
// finding a web address, picking a word, reading a source reference, inserting a file name,
// building the web search request, and the help targets of the drag-and-drop help.
//
// Choices made here (each a sound form of a rule that would otherwise fail the user):
//   - a web address is found whatever its scheme's letter case, "https://" as well as "http://",
//     and it ends at a blank, a CR or an LF (text with lone LF breaks no longer runs an address
//     into the next line); the word pick ends a word at an LF for the same reason;
//   - a source reference is a blank and the source's number in brackets: Show keeps the number as
//     it was selected (" [007]" for a selection "[007]"), Get writes the chosen number (" [7]").
#pragma once
#include <QString>
#include <optional>
#include <string>

namespace notes {

struct Span {
    int start = 0;
    int length = 0;
};

// Web Address: the last address whose scheme lies wholly before CARET (0 counts as the end of the
// notes). When there is none before the caret the search wraps to the end (wrapped) and takes the
// last address of the notes; nothing when the notes hold no address.
struct FoundAddress {
    Span span;
    bool wrapped = false;
};
std::optional<FoundAddress> findWebAddress(const QString& raw, int caret);

// The right-click's word at CARET, on the notes without trailing blanks; nothing when it is empty.
std::optional<Span> pickWord(const QString& raw, int caret);

// The first run of digits in TEXT, as written; empty when TEXT holds no digit.
QString referenceDigits(const QString& text);
// The source box's text for the source number NUMBER as written: " [NUMBER]".
QString referenceText(const QString& number);
QString referenceText(long number);

// GET: the notes with PATH inserted at CARET: before the caret, the path, one CR, the rest without
// trailing blanks; at the very start the path is appended at the end of the notes.
QString insertFileName(const QString& raw, int caret, const QString& path);
// The caret after the inserted path.
int caretAfterFileName(const QString& raw, int caret, const QString& path);

// The web search request: BASE (scheme and host, a setting), "/search" and the keys q (TEXT as
// UTF-8, percent-encoded as a URI query value), ie, oe, hl and meta, in that order. Empty when BASE
// is not an http(s) address with a host.
QString searchRequest(const QString& base, const QString& text);

// The drag-and-drop help: the call code of the control named CONTROL, nothing when it is no target.
std::optional<std::string> helpCallCode(const QString& control);

}  // namespace notes
