/*
 * Splits a memo into display text and a list of its line breaks, joins them again, and converts
 * positions between the two forms. Everything in MemoText rests on `breaks_` having exactly one
 * entry for each line feed in `display_`, in the same order; raw, toRaw and toDisplay index the
 * list without checking. The free functions search and cut plain strings and do not touch that
 * state.
 */
#include "notes/memotext.h"

#include <algorithm>

namespace notes {

namespace {
const QString kNewBreak = QStringLiteral("\r\n");
}

MemoText MemoText::fromRaw(const QString& raw) {
    MemoText m;
    m.display_.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QChar c = raw[i];
        if (c == u'\r') {
            // CR LF is taken as one break and its LF skipped; otherwise it would show as two line
            // ends.
            if (i + 1 < raw.size() && raw[i + 1] == u'\n') {
                m.breaks_.push_back(kNewBreak);
                ++i;
            } else {
                m.breaks_.push_back(QStringLiteral("\r"));
            }
            m.display_ += u'\n';
        } else if (c == u'\n') {
            m.breaks_.push_back(QStringLiteral("\n"));
            m.display_ += u'\n';
        } else {
            m.display_ += c;
        }
    }
    return m;
}

QString MemoText::raw() const {
    QString out;
    out.reserve(display_.size() + static_cast<qsizetype>(breaks_.size()));
    size_t k = 0;
    for (QChar c : display_) {
        if (c == u'\n')
            out += breaks_[k++];
        else
            out += c;
    }
    return out;
}

int MemoText::rawLength() const { return toRaw(static_cast<int>(display_.size())); }

void MemoText::update(const QString& next) {
    const qsizetype oldLen = display_.size(), newLen = next.size();
    // Finds the edited stretch as what lies between the longest common start and the longest
    // common end. Example: inserting a break before b in "a, break, b" gives pre 2 and suf 1, so
    // before is 1, removed 0 and added 1: the first break keeps its form and a CR LF follows it.
    qsizetype pre = 0;
    while (pre < oldLen && pre < newLen && display_[pre] == next[pre]) ++pre;
    qsizetype suf = 0;
    // The common end may not reach into the common start. For "aa" changed to "aaa", pre is 2 and
    // suf must stay 0, or the removed stretch would have a negative length.
    while (suf < oldLen - pre && suf < newLen - pre && display_[oldLen - 1 - suf] == next[newLen - 1 - suf])
        ++suf;
    const auto before = static_cast<size_t>(display_.left(pre).count(u'\n'));
    const auto removed = static_cast<size_t>(display_.mid(pre, oldLen - pre - suf).count(u'\n'));
    const auto added = static_cast<size_t>(next.mid(pre, newLen - pre - suf).count(u'\n'));
    // Both steps work at the same index, counted on the old text, so `display_` is replaced only
    // after the list is adjusted.
    breaks_.erase(breaks_.begin() + static_cast<long>(before),
                  breaks_.begin() + static_cast<long>(before + removed));
    breaks_.insert(breaks_.begin() + static_cast<long>(before), added, kNewBreak);
    display_ = next;
}

int MemoText::toRaw(int displayPos) const {
    int extra = 0;
    size_t k = 0;
    const int end = std::min(displayPos, static_cast<int>(display_.size()));
    // Each CR LF before the position adds one. With a, CR LF, b, display position 2 becomes raw
    // position 3.
    for (int i = 0; i < end; ++i)
        if (display_[i] == u'\n') extra += static_cast<int>(breaks_[k++].size()) - 1;
    return displayPos + extra;
}

int MemoText::toDisplay(int rawPos) const {
    int raw = 0;
    size_t k = 0;
    for (int i = 0; i < display_.size(); ++i) {
        int w = display_[i] == u'\n' ? static_cast<int>(breaks_[k++].size()) : 1;
        // A break is as wide as its raw form. With a, CR LF, b, raw positions 1 and 2 both give 1,
        // and raw 3 gives 2.
        if (rawPos < raw + w) return i;
        raw += w;
    }
    return static_cast<int>(display_.size());
}

QString MemoText::rawSlice(int from, int to) const {
    const int a = toRaw(from), b = toRaw(to);
    return raw().mid(a, b - a);
}

QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

int charCount(QStringView s) {
    int n = 0;
    for (qsizetype i = 0; i < s.size(); i = nextChar(s, static_cast<int>(i))) ++n;
    return n;
}

int nextChar(QStringView s, int pos) {
    if (pos < s.size() && s[pos].isHighSurrogate() && pos + 1 < s.size() && s[pos + 1].isLowSurrogate())
        return pos + 2;
    return pos + 1;
}

int findForward(const QString& raw, int caret, const QString& findText) {
    if (findText.isEmpty()) return -1;
    if (caret == 0) caret = nextChar(raw, 0);
    const qsizetype from = nextChar(raw, caret);
    // A caret at the end of the text puts the start one past it, where nothing can be found.
    if (from > raw.size()) return -1;
    return static_cast<int>(raw.indexOf(findText, from, Qt::CaseInsensitive));
}

int findBackward(const QString& raw, int caret, const QString& findText) {
    if (findText.isEmpty()) return -1;
    if (caret == 0) caret = static_cast<int>(trimBlanks(raw).size());
    // The latest start that still ends at the caret: caret 7 and a find text of 3 give 4. A
    // negative value must stop here, because lastIndexOf would count it from the end of the
    // string.
    const qsizetype lastStart = caret - findText.size();
    if (lastStart < 0) return -1;
    return static_cast<int>(raw.left(caret).lastIndexOf(findText, lastStart, Qt::CaseInsensitive));
}

namespace {
QString cutAt(QString t, QChar mark) {
    for (qsizetype p0 = t.indexOf(mark); p0 >= 0; p0 = t.indexOf(mark)) {
        const double n = charCount(t);
        // Halving as a double keeps odd lengths exact. In "ab, CR, cd" n is 5 and p is 3, past
        // 2.5, so "ab" stays; in "a, CR, cd" p is 2 of 4, not past the middle, so "cd" stays. Each
        // pass removes at least the mark itself, so the loop ends.
        const double p = charCount(QStringView(t).left(p0 + 1));  // counting the first character as 1
        t = p > n / 2 ? t.left(p0) : t.mid(p0 + 1);
    }
    return t;
}
}  // namespace

QString halvesRule(QString t) { return cutAt(cutAt(std::move(t), u'\r'), u'\n'); }

}  // namespace notes
