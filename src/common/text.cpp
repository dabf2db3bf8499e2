// Text helpers of the runtime.
#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace rt {

namespace {
// Length in bytes of the UTF-8 sequence that starts with byte C (1 for a stray byte).
size_t seqLen(unsigned char c) {
    if (c < 0x80) return 1;
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0xA9 matches no case and counts as one, so the loops that add this length
    // always move forward.
    if ((c >> 5) == 6) return 2;
    if ((c >> 4) == 14) return 3;
    if ((c >> 3) == 30) return 4;
    return 1;
}
}  // namespace

size_t charCount(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += seqLen(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

std::string cutChars(std::string_view s, size_t n) {
    size_t i = 0, k = 0;
    while (i < s.size() && k < n) {
        i += seqLen(static_cast<unsigned char>(s[i]));
        ++k;
    }
    // A sequence broken off at the end of S pushes i past the size, hence the clamp. Cutting "é"
    // to one character keeps both its bytes.
    return std::string(s.substr(0, std::min(i, s.size())));
}

std::string padr(std::string_view s, size_t n) {
    std::string out(s);
    size_t c = charCount(s);
    if (c < n) out.append(n - c, ' ');
    return out;
}

std::string fixWidth(std::string_view s, size_t n) { return padr(cutChars(s, n), n); }

std::string strN(double n, int width) {
    char buf[64];
    // std::round takes halves away from zero, so 2.5 gives 3, where "%.0f" alone would commonly
    // give 2. A number too wide for its place becomes asterisks, strN(12345, 3) being "***", so
    // the result never exceeds WIDTH.
    std::snprintf(buf, sizeof buf, "%*.0f", width, std::round(n));
    std::string s(buf);
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
    return s;
}

std::string numText(double n) {
    char buf[64];
    // Whole numbers below 1e15 are printed in full, because "%.10g" would turn 12345678901 into
    // 1.23456789e+10.
    if (std::floor(n) == n && std::fabs(n) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", n);
    else
        std::snprintf(buf, sizeof buf, "%.10g", n);
    return buf;
}

bool beginsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool beginsWithNoCase(std::string_view s, std::string_view prefix) {
    return beginsWith(xb::upperText(s), xb::upperText(prefix));
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    std::string a = xb::upperText(s), b = xb::upperText(suffix);
    return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
}

std::string upper(std::string_view s) { return xb::upperText(s); }

namespace {
// The characters of Unicode's White_Space property: the controls tab to carriage return, the
// blank, next line, the no-break blanks and the typographic spaces. Zero-width characters are not
// among them (they join or separate letters; a text that holds one is not blank there).
bool whiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the UTF-8 sequence of N bytes at P (N from seqLen; a stray byte stands for itself).
char32_t codePoint(const unsigned char* p, size_t n) {
    if (n == 1) return p[0];
    char32_t c = p[0] & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
}
}  // namespace

std::string trim(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t b = 0, e = s.size();
    while (b < e) {
        const size_t n = seqLen(p[b]);
        if (b + n > e || !whiteSpace(codePoint(p + b, n))) break;
        b += n;
    }
    while (e > b) {
        // The start of the last character: back over continuation bytes (at most three).
        size_t at = e - 1;
        while (at > b && e - at < 4 && (p[at] & 0xC0) == 0x80) --at;
        const size_t n = seqLen(p[at]);
        if (at + n != e || !whiteSpace(codePoint(p + at, n))) break;
        e = at;
    }
    return std::string(s.substr(b, e - b));
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    // An empty FROM is found at every position, so the loop below would not end.
    if (from.empty()) return s;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // The search resumes behind the inserted text; otherwise replacing "a" by "aa" would find
        // its own output again and never stop.
        pos += to.size();
    }
    return s;
}

namespace {
// Calls EACH with every character (its UTF-8 bytes) of UTF8 and whether CP can hold it.
template <class F>
void eachChar(const xb::CodePage& cp, std::string_view utf8, F each) {
    for (size_t i = 0; i < utf8.size();) {
        // The length is limited to the bytes left, so a sequence broken off at the end is still
        // handed on as one last piece.
        size_t n = std::min(seqLen(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        std::string_view ch = utf8.substr(i, n);
        bool ok = true;
        // encode() serves as a test here: its result is dropped, and an xb::Error means that the
        // code page cannot hold this character.
        try {
            cp.encode(ch);
        } catch (const xb::Error&) {
            ok = false;
        }
        each(ch, ok);
        i += n;
    }
}

bool wholeTextFits(const xb::CodePage& cp, std::string_view utf8) {
    try {
        cp.encode(utf8);
        return true;
    } catch (const xb::Error&) {
        return false;
    }
}
}  // namespace

std::string fitCodePage(const xb::CodePage& cp, std::string_view utf8) {
    // One call settles a text that fits completely; the walk character by character is needed just
    // for the others.
    if (wholeTextFits(cp, utf8)) return std::string(utf8);
    std::string out;
    eachChar(cp, utf8, [&](std::string_view ch, bool ok) {
        if (ok)
            out.append(ch);
        else
            out += '?';
    });
    return out;
}

std::vector<std::string> unstorableChars(const xb::CodePage& cp, std::string_view utf8) {
    std::vector<std::string> out;
    if (wholeTextFits(cp, utf8)) return out;
    eachChar(cp, utf8, [&](std::string_view ch, bool ok) {
        if (!ok && std::find(out.begin(), out.end(), ch) == out.end()) out.emplace_back(ch);
    });
    return out;
}

}  // namespace rt
