// Addresses handed to the desktop.
#include "common/links.h"

#include <algorithm>
#include <filesystem>

#include <QString>
#include <QUrl>

#include "common/guard.h"
#include "common/text.h"

namespace rt {

namespace {

// The decision rests on the last extension alone, without regard to case: report.PDF passes, a
// name without an extension does not. The file's content is not read.
bool documentKind(const std::filesystem::path& p) {
    static const char* kinds[] = {"htm", "html", "xhtml", "txt", "pdf", "rtf", "odt", "ods", "odp", "doc",
                                  "docx", "xls", "xlsx", "ppt", "pptx", "csv", "md", "jpg", "jpeg", "png",
                                  "gif", "bmp", "tif", "tiff", "webp", "svg", "epub"};
    std::string ext = p.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* k : kinds)
        if (ext == k) return true;
    return false;
}

// A web address (it begins with its scheme) as it is opened: the tolerant parse percent-encodes
// what a URL may not hold as it is; the strict parse of that form checks what is left (the host).
bool webAddressOpens(const QString& address, std::string* url, std::string* why) {
    const QUrl tolerant(address, QUrl::TolerantMode);
    if (!tolerant.isValid()) {
        if (why) *why = "the web address is not valid (" + tolerant.errorString().toStdString() + ")";
        return false;
    }
    // The encoded form is what gets checked and handed out, so a blank inside the address becomes
    // %20.
    const QString encoded = tolerant.toString(QUrl::FullyEncoded);
    const QUrl strict(encoded, QUrl::StrictMode);
    if (!strict.isValid()) {
        if (why) *why = "the web address is not valid (" + strict.errorString().toStdString() + ")";
        return false;
    }
    // A URL can be valid without naming a host, so this is tested separately.
    if (strict.host().isEmpty()) {
        if (why) *why = "the address names no host";
        return false;
    }
    if (url) *url = encoded.toStdString();
    return true;
}

}  // namespace

// Returns the length of the scheme with its slashes, 8 or 7, or 0 when none stands at POS. Upper
// and lower case are equal, and a position outside the text gives 0.
int webSchemeAt(const QString& text, int pos) {
    for (QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (pos >= 0 && pos + scheme.size() <= text.size() &&
            QStringView(text).mid(pos, scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0)
            return static_cast<int>(scheme.size());
    }
    return 0;
}

// Returns the position just after the address, or the text's length if nothing ends it. Only a
// blank, a line end or a paragraph separator stops it; a comma or full stop stays part of the
// address.
int webAddressEnd(const QString& text, int start) {
    for (int i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator) return i;
    }
    return static_cast<int>(text.size());
}

std::vector<WebAddress> linkedAddresses(const QString& text) {
    std::vector<WebAddress> out;
    for (int i = 0; i < text.size();) {
        if (webSchemeAt(text, i) == 0) {
            ++i;
            continue;
        }
        const int end = webAddressEnd(text, i);
        // Start and length refer to the text as given, while url holds the encoded form, which may
        // be longer. An address of 18 characters at position 3 ends at 21 and is recorded as start
        // 3, length 18.
        WebAddress a{i, end - i, {}};
        if (webAddressOpens(text.mid(i, end - i), &a.url, nullptr)) out.push_back(std::move(a));
        // The scan resumes after the address even when it was not accepted, so a second scheme
        // inside it is not taken as another link.
        i = end;
    }
    return out;
}

// Web addresses are settled first; everything else must turn out to be an existing local file of a
// listed kind. NORMALIZED is written only on success and WHY only on refusal; either may be null.
bool addressAllowed(const std::string& addressIn, std::string* normalized, std::string* why) {
    auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    const std::string address = trim(addressIn);
    if (address.empty()) return refuse("the address is empty");
    const QString text = QString::fromStdString(address);
    if (webSchemeAt(text, 0) > 0) return webAddressOpens(text, normalized, why);
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    std::filesystem::path file;
    if (scheme == "file") {
        file = url.toLocalFile().toStdString();
        if (file.empty()) return refuse("the address names no local file");
    } else if (scheme == "http" || scheme == "https") {
        return refuse("a web address begins with \"http://\" or \"https://\"");
    } else if (scheme.size() > 1) {
        return refuse("addresses of the kind \"" + scheme.toStdString() + ":\" are not opened");
    } else {
        file = address;
    }
    std::error_code ec;
    // A relative path is resolved against the current folder.
    if (!file.is_absolute()) file = std::filesystem::absolute(file, ec);
    // A folder fails this test as well, and an error while looking counts as not found.
    if (!std::filesystem::is_regular_file(file, ec)) return refuse("the file " + file.string() + " does not exist");
    if (!documentKind(file)) return refuse("the file " + file.string() + " is not a document");
    if (normalized)
        *normalized = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString();
    return true;
}

void hypug(Session& s, const std::string& target) {
    std::string url, why;
    if (!addressAllowed(target, &url, &why)) {
        raiseError(s, err::HyperlinkError, "Error in hyperlink: " + why, "hypug " + target);
        // raiseError comes back when the handler lets the program go on, so without this return an
        // empty url would go to the desktop.
        return;
    }
    if (s.dialogs().openAddress(url)) return;
    // The suite's own pages need no desktop browser: its document view shows local files safely.
    if (QUrl(QString::fromStdString(url)).isLocalFile() && s.showDocument && s.showDocument(url)) return;
    raiseError(s, err::HyperlinkError, "Error in hyperlink: the desktop could not open " + url, "hypug " + target);
}

void openAddressQuietly(Session& s, const std::string& target) {
    std::string url;
    // Unlike hypug, a refused address or a failed opening ends here without a message. Only
    // std::exception is caught, so the unwinding types Ending and Abandon still pass through.
    if (!addressAllowed(target, &url)) return;
    try {
        s.dialogs().openAddress(url);
    } catch (const std::exception&) {
    }
}

int shortMenu(Session& s, const std::vector<std::string>& prompts) { return s.dialogs().popupMenu(prompts); }

// Converts menu markup to the form Qt uses for access keys: \<Save & Exit becomes &Save && Exit. A
// literal ampersand is doubled, or Qt would take it for a key mark. The separator \- is returned
// as it is.
std::string menuPromptText(const std::string& markup) {
    if (markup == "\\-") return markup;
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
        if (markup[i] == '\\' && i + 1 < markup.size() && markup[i + 1] == '<') {
            out += '&';
            ++i;
        } else if (markup[i] == '&') {
            out += "&&";
        } else {
            out += markup[i];
        }
    }
    return out;
}

std::string linkedHtml(const std::string& plain) {
    QString text = QString::fromStdString(plain);
    // The pair is replaced before the single carriage return, otherwise one line end would become
    // two. This precedes the search for addresses, so their positions fit the text being cut up
    // below.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QString html;
    int at = 0;
    for (const WebAddress& a : linkedAddresses(text)) {
        // Each piece is escaped on its own, so markup characters in the text show as typed. The
        // link carries the encoded address, while the reader sees the original spelling.
        html += text.mid(at, a.start - at).toHtmlEscaped() + QStringLiteral("<a href=\"") +
                QString::fromStdString(a.url).toHtmlEscaped() + QStringLiteral("\">") +
                text.mid(a.start, a.length).toHtmlEscaped() + QStringLiteral("</a>");
        at = a.start + a.length;
    }
    // The rest after the last link, or the whole text when there is none.
    html += text.mid(at).toHtmlEscaped();
    // pre-wrap: the rich text keeps every blank, tab and line break and still wraps long lines.
    return (QStringLiteral("<p style=\"white-space:pre-wrap\">") + html + QStringLiteral("</p>")).toStdString();
}

}  // namespace rt

