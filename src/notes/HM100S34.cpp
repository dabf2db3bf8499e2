/*
 * Supplies the first page of two web views: one for a given address, one for a search built from a
 * text. Each class keeps its text and overrides firstPageUrl, which raises a hyperlink error and
 * returns an empty URL when the address or the search setting is refused.
 */
#include "notes/HM100S34.h"

#include "common/guard.h"
#include "common/links.h"
#include "notes/webtools.h"

namespace notes {

QString searchHost(const rt::Session& s) {
    const std::string host = s.vars.textOr("puSearchHost", "");
    return host.empty() ? QStringLiteral("https://www.google.com") : QString::fromStdString(host).trimmed();
}

HM100S34::HM100S34(rt::Session& s, QString webaddr, QWidget* parent)
    : WebViewScreen(s, QStringLiteral("HM100S34"), parent), webaddr_(std::move(webaddr)) {}

QUrl HM100S34::firstPageUrl() {
    std::string url, why;
    // The page opened is the form the check writes to `url`, not the text passed in; `why` only
    // feeds the error message.
    if (!rt::addressAllowed(webaddr_.toStdString(), &url, &why)) {
        rt::raiseError(session(), rt::err::HyperlinkError, "Error in hyperlink: " + why,
                       "HM100S34 " + webaddr_.toStdString());
        return {};
    }
    return QUrl(QString::fromStdString(url));
}

bool showLocalDocument(rt::Session& s, const std::string& fileUrl) {
    auto* view = new HM100S34(s, QString::fromStdString(fileUrl), s.mainForm());
    return view->runModeless();
}

HM100S35::HM100S35(rt::Session& s, QString targetTxt, QWidget* parent)
    : WebViewScreen(s, QStringLiteral("HM100S35"), parent), targetTxt_(std::move(targetTxt)) {}

bool searchHostUsable(rt::Session& s) {
    const QString host = searchHost(s);
    // An empty search text still gives a full request when the host is accepted, so an empty
    // result can only mean that the setting was refused.
    if (!searchRequest(host, QString()).isEmpty()) return true;
    rt::raiseError(s, rt::err::HyperlinkError,
                   "Error in hyperlink: the search engine setting is not an http or https address: " +
                       host.toStdString(),
                   "HM100S35");
    return false;
}

QUrl HM100S35::firstPageUrl() {
    if (!searchHostUsable(session())) return {};
    // searchRequest has already percent-encoded the text, so strict parsing takes it without any
    // repair.
    return QUrl(searchRequest(searchHost(session()), targetTxt_), QUrl::StrictMode);
}

}  // namespace notes
