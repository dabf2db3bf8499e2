// The screens with an embedded web view: the document view HM100S34 and the web search view
// HM100S35 share this base. Both open maximised beside the notes editor without holding it up, and
// close when the editor is made active again (the screen registry releases them).
//
// Controls: the web view, Done ("Escape": a click closes, a right-click sets getoutprog, a turn of
// the mouse wheel goscreen1), Start Again (back to the first page; the history stays), Back, the
// Tutorial button and the language flag.
//
// Safety of what the view shows (the addresses come from notes that other people may have written):
//   - it goes only to http and https addresses and to local files of document kinds
//     (rt::addressAllowed); a link or a script that leads anywhere else (javascript:, data:, a
//     program, a .desktop file) is not followed;
//   - pages from local files cannot read other files or reach the network, plugins are off, and
//     pages cannot open windows of their own;
//   - the view keeps nothing on disk: its cookies and cache live while the application runs.
#pragma once
#include <QUrl>
#include <memory>

#include "ui/template.h"

class QWebEngineView;

namespace Ui {
class WebViewForm;
}

namespace notes {

class WebViewScreen : public ui::Screen {
    Q_OBJECT
public:
    WebViewScreen(rt::Session& s, const QString& name, QWidget* parent);
    ~WebViewScreen() override;

    QWebEngineView* view() const;
    // The first page (the address given, or the search request); empty when none can be shown.
    const QUrl& firstPage() const { return first_; }
    void startAgain();
    void back();

protected:
    void buildControls() override;
    void setup() override;
    void initAfterLayout() override;
    // The first page and the window title, set by the screen.
    virtual QUrl firstPageUrl() = 0;
    virtual QString title() const = 0;

private:
    std::unique_ptr<Ui::WebViewForm> form_;
    QUrl first_;
};

// Whether the view may go to URL: http(s), or a local file of a document kind.
bool viewMayShow(const QUrl& url);

}  // namespace notes
