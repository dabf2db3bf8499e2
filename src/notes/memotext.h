// The text of a memo as the notes editor holds it.
//
// A memo keeps its line breaks as stored: CR LF, a lone CR or a lone LF. The editor widget knows only
// one kind of break, so MemoText keeps the two apart: the display text (one '\n' per break) and the
// list of the breaks' raw forms. When the user edits, update() compares the new display text with the
// old one and changes only the breaks in the edited stretch (new breaks are CR LF); every untouched
// break, tab and trailing blank comes back byte for byte from raw().
//
// Positions: raw positions count the memo's own characters (CR LF is two), display positions count
// the widget's characters. Find, the halves rule and the caret work in raw positions. Where a rule
// counts characters (Find's step past the caret, the halves rule's middle), a character is one as
// the user sees it: a code point, so an emoji (two UTF-16 units) counts as one.
#pragma once
#include <QString>
#include <vector>

namespace notes {

class MemoText {
public:
    MemoText() = default;
    static MemoText fromRaw(const QString& raw);

    const QString& display() const { return display_; }
    QString raw() const;
    int rawLength() const;

    // Takes the widget's new text; breaks outside the changed stretch keep their kind.
    void update(const QString& newDisplay);

    int toRaw(int displayPos) const;
    // A raw position inside a CR LF maps to the break's display position.
    int toDisplay(int rawPos) const;
    QString rawSlice(int displayFrom, int displayTo) const;

private:
    QString display_;
    std::vector<QString> breaks_;  // one per '\n' of display_, in order
};

// The number of characters (code points) of S.
int charCount(QStringView s);
// The position after the character that begins at POS of S (two units past a surrogate pair).
int nextChar(QStringView s, int pos);

// Blanks (spaces) off both ends.
QString trimBlanks(const QString& s);

// Find forward from raw caret CARET: the search starts two characters after it (one after the
// start of the notes when the caret is at 0) and never wraps. Case is ignored. Returns the raw start
// of the match, -1 when none (an empty find text is never found).
int findForward(const QString& raw, int caret, const QString& findText);
// Find backward: the last match lying wholly before the caret (before the length of the trimmed
// notes when the caret is at 0). Returns the raw start, -1 when none.
int findBackward(const QString& raw, int caret, const QString& findText);

// The halves rule: while T holds a CR, a CR past the middle cuts off what follows it, one in the first
// half (or exactly in the middle) what precedes it; then the same with LF.
QString halvesRule(QString t);

}  // namespace notes
