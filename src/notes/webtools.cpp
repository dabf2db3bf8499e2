/*
 * Works out positions and strings for the editor's tools from the memo's raw text, holding no
 * state of its own. Positions go in and come out as raw offsets, and a result that does not exist
 * is returned as nullopt or an empty string. Recognising a scheme and the end of an address is
 * left to the link editor's functions, so both agree on what an address is.
 */
#include "notes/webtools.h"

#include <QUrl>
#include <array>

#include "ui/linkedit.h"

namespace notes {

namespace {

// The start of the last scheme that ends at or before LIMIT.
int lastSchemeBefore(const QString& raw, int limit) {
    for (int i = std::min<int>(limit, static_cast<int>(raw.size())) - 1; i >= 0; --i) {
        const int n = ui::schemeAt(raw, i);
        // The whole scheme must fit before the limit: one of 7 characters starting at 10 counts
        // only from limit 17 on. Scanning backwards makes the first hit the last one in the text.
        if (n > 0 && i + n <= limit) return i;
    }
    return -1;
}

QString rtrimBlanks(const QString& s) {
    int n = static_cast<int>(s.size());
    while (n > 0 && s[n - 1] == u' ') --n;
    return s.left(n);
}

bool isBreak(QChar c) { return c == u'\r' || c == u'\n'; }

}  // namespace

std::optional<FoundAddress> findWebAddress(const QString& raw, int caret) {
    const int len = static_cast<int>(raw.size());
    if (caret <= 0 || caret > len) caret = len;
    FoundAddress f;
    int at = lastSchemeBefore(raw, caret);
    if (at < 0) {
        f.wrapped = true;
        // Second try over the whole text, which finds a scheme that begins after the caret or is
        // cut by it.
        at = lastSchemeBefore(raw, len);
    }
    if (at < 0) return std::nullopt;
    f.span = {at, ui::addressEnd(raw, at) - at};
    return f;
}


std::optional<Span> pickWord(const QString& rawIn, int caret) {
    const QString t = rtrimBlanks(rawIn);
    const int len = static_cast<int>(t.size());
    // The caret may stand in the trailing blanks just removed, so it is pulled back to the end of
    // what is left.
    caret = std::clamp(caret, 0, len);
    const QString before = t.left(caret);
    // A search that finds nothing gives -1, and the + 1 below turns that into the start of the
    // text. In "see foo bar" with caret 5, the blank is at 3, the start is 4 and the end is 7, so
    // the word is "foo". A caret between two blanks gives an empty word and no result.
    const int blank = static_cast<int>(before.lastIndexOf(u' '));
    int start;
    if (before.contains(u'\n'))
        start = std::max(static_cast<int>(before.lastIndexOf(u'\n')), blank) + 1;
    else
        start = std::max(static_cast<int>(before.lastIndexOf(u'\r')), blank) + 1;
    int end = caret;
    while (end < len && t[end] != u' ' && !isBreak(t[end])) ++end;
    if (end <= start) return std::nullopt;
    return Span{start, end - start};
}

QString referenceDigits(const QString& text) {
    // Compares with 0 to 9 directly, since QChar::isDigit() would also accept digits of other
    // scripts. "ab 007 12" gives "007", zeros kept.
    int i = 0;
    while (i < text.size() && !(text[i] >= u'0' && text[i] <= u'9')) ++i;
    int j = i;
    while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') ++j;
    return text.mid(i, j - i);
}

QString referenceText(const QString& number) { return QStringLiteral(" [") + number + u']'; }

QString referenceText(long number) { return referenceText(QString::number(number)); }

QString insertFileName(const QString& raw, int caret, const QString& path) {
    if (caret <= 0) return raw + path;
    return raw.left(caret) + path + u'\r' + rtrimBlanks(raw.mid(caret));
}

int caretAfterFileName(const QString& raw, int caret, const QString& path) {
    if (caret <= 0) return static_cast<int>(raw.size() + path.size());
    // Must match insertFileName: the extra 1 steps over the CR it adds. A path of 5 characters at
    // caret 3 gives 9.
    return caret + static_cast<int>(path.size()) + 1;
}

QString searchRequest(const QString& base, const QString& text) {
    // Strict parsing refuses a malformed setting instead of repairing it.
    const QUrl url(base.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return {};
    // The authority keeps a port given in the setting; a path or query there is dropped.
    QString root = scheme + QStringLiteral("://") + url.authority(QUrl::FullyEncoded);
    // Encoding the text keeps an & or # in it from ending the q value. The result is plain ASCII,
    // so Latin-1 is enough.
    return root + QStringLiteral("/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text)) +
           QStringLiteral("&ie=UTF-8&oe=UTF-8&hl=en&meta=");
}

std::optional<std::string> helpCallCode(const QString& control) {
    // The size must equal the number of entries: too small does not compile, and too large leaves
    // null names and codes at the end for the loop to meet. Names are compared with regard to
    // case.
    static const std::array<std::pair<const char*, const char*>, 15> targets = {{
        {"GetLast", "HM100S0901"},    {"GetSource", "HM100S0902"}, {"ShowSource", "HM100S0903"},
        {"INFO", "HM100S0904"},       {"Text1", "HM100S0905"},     {"GetWebAddr", "HM007S1102"},
        {"hyperbutWP", "HM007S1103"}, {"GetHTML", "HM007S1104"},   {"ViewDOCS", "HM007S1105"},
        {"PASTEADDR", "HM007S1106"},  {"cmdFINDbak", "HM007S1107"}, {"cmdFINDfwd", "HM007S1108"},
        {"cmdPasteFind", "HM007S1109"}, {"cmdGoogle", "HM007S1110"}, {"txtFind", "HM007S1111"},
    }};
    for (const auto& [name, code] : targets)
        if (control == QLatin1String(name)) return std::string(code);
    return std::nullopt;
}

}  // namespace notes
