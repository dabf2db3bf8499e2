// The document view HM100S34 (one web address or local document, titled with the text passed) and
// the web search view HM100S35 (the search engine's results for a text, titled "HM100S35 -
// Searching the Internet for: " and the text). Both are web views of webview.h, opened modeless by
// the notes editor:
//
//     openModeless(new notes::HM100S34(s, address, this));
//     openModeless(new notes::HM100S35(s, searchText, this));
//
// The search engine's scheme and host are the host setting `puSearchHost` ("https://www.google.com"
// when not set); the request is that, "/search" and the keys of searchRequest (webtools.h).
#pragma once
#include "notes/webview.h"

namespace notes {

class HM100S34 : public WebViewScreen {
    Q_OBJECT
public:
    HM100S34(rt::Session& s, QString webaddr, QWidget* parent = nullptr);
    const QString& webaddr() const { return webaddr_; }

protected:
    QUrl firstPageUrl() override;
    QString title() const override { return webaddr_; }

private:
    QString webaddr_;
};

// The document view on its own, for the session's showDocument hook: a local page of the suite
// (the user guide) shown modeless beside the main form when the desktop has no browser for it.
// Returns whether the view was shown.
bool showLocalDocument(rt::Session& s, const std::string& fileUrl);

class HM100S35 : public WebViewScreen {
    Q_OBJECT
public:
    HM100S35(rt::Session& s, QString targetTxt, QWidget* parent = nullptr);
    const QString& targetTxt() const { return targetTxt_; }

protected:
    QUrl firstPageUrl() override;
    QString title() const override { return QStringLiteral("HM100S35 - Searching the Internet for: ") + targetTxt_; }

private:
    QString targetTxt_;
};

// The search engine's scheme and host: the setting puSearchHost, or the default.
QString searchHost(const rt::Session& s);
// Whether the search engine setting is an http or https address with a host; otherwise raises
// error 1881 ("Error in hyperlink") naming the setting, and the search view is not opened.
bool searchHostUsable(rt::Session& s);

}  // namespace notes
