// Addresses handed to the desktop.
#include "common/links.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include <QString>
#include <QUrl>

#include "common/guard.h"
#include "common/text.h"

namespace rt {

namespace {

// Decides which addresses may go to the desktop and prepares texts for menus and HTML.
// addressAllowed sorts an address into web, local file or refused, and hands back a normalized
// form; hypug and openAddressQuietly both go through it before they open anything, the first
// reporting a refusal and the second staying silent. File names are judged by their extension, not
// by their content.
bool documentKind(const std::filesystem::path& p) {
    static const char* kinds[] = {"htm", "html", "xhtml", "txt", "pdf", "rtf", "odt", "ods", "odp", "doc",
                                  "docx", "xls", "xlsx", "ppt", "pptx", "csv", "md", "jpg", "jpeg", "png",
                                  "gif", "bmp", "tif", "tiff", "webp", "svg", "epub"};
    std::string ext = p.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* k : kinds)
        if (ext == k) return true;
    return false;
}

}  // namespace

bool addressAllowed(const std::string& addressIn, std::string* normalized, std::string* why) {
    // Returning false from here lets each refusal be a single return statement. NORMALIZED is left
    // untouched on a refusal, and WHY on success.
    auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    const std::string address = trim(addressIn);
    if (address.empty()) return refuse("the address is empty");
    QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https")) {
        if (url.host().isEmpty()) return refuse("the address names no host");
        if (normalized) *normalized = url.toString(QUrl::FullyEncoded).toStdString();
        return true;
    }
    std::filesystem::path file;
    if (url.isValid() && scheme == "file") {
        file = url.toLocalFile().toStdString();
    } else if (scheme.size() > 1) {
        // A scheme of one letter is treated as a drive letter: C:/docs/a.pdf parses with the
        // scheme c and goes on as a path, whereas mailto: is refused here.
        return refuse("addresses of the kind \"" + scheme.toStdString() + ":\" are not opened");
    } else {
        file = address;
    }
    std::error_code ec;
    // A relative path is taken from the current working directory. The error code keeps file
    // system errors from throwing; a path that cannot be examined counts as not existing.
    if (!file.is_absolute()) file = std::filesystem::absolute(file, ec);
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
        // raiseError can return when the handler lets the program go on, so this return is what
        // keeps a refused address from being opened.
        return;
    }
    if (!s.dialogs().openAddress(url))
        raiseError(s, err::HyperlinkError, "Error in hyperlink: the desktop could not open " + url,
                   "hypug " + target);
}

void openAddressQuietly(Session& s, const std::string& target) {
    std::string url;
    if (!addressAllowed(target, &url)) return;
    try {
        s.dialogs().openAddress(url);
    } catch (const std::exception&) {
    }
}

int shortMenu(Session& s, const std::vector<std::string>& prompts) { return s.dialogs().popupMenu(prompts); }

std::string menuPromptText(const std::string& markup) {
    if (markup == "\\-") return markup;
    std::string out;
    // The access key mark is replaced before literal ampersands are considered: \<Open R&D becomes
    // &Open R&&D. A backslash not followed by < is copied as it is.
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
    // Escaping has to come first; done after the links are added, it would turn the anchor tags
    // into visible text.
    QString escaped = QString::fromStdString(plain).toHtmlEscaped();
    static const std::regex link(R"((https?://[^\s<>"]+))", std::regex::icase);
    std::string html = std::regex_replace(escaped.toStdString(), link, "<a href=\"$1\">$1</a>");
    // Line ends of two characters are reduced to one first, so that each gives one break and
    // leaves no carriage return behind.
    html = replaceAll(html, "\r\n", "\n");
    return "<p>" + replaceAll(html, "\n", "<br>") + "</p>";
}

}  // namespace rt

