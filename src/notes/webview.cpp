/*
 * Runs an embedded web view whose navigation requests are decided by viewMayShow().
 * buildControls() has to come before setup(), because it creates the form whose buttons setup()
 * connects. setup() then asks the derived screen for its first address, keeps it in first_ and
 * loads it through startAgain(), which the button calls again later.
 */
#include "notes/webview.h"

#include "ui_webview.h"

#include <QApplication>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "common/links.h"

namespace notes {

namespace {

class GuardedPage : public QWebEnginePage {
public:
    // Attributes set on the page take precedence over the profile's, and they are in place before
    // the page loads anything.
    GuardedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        QWebEngineSettings* st = settings();
        st->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        st->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        st->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        st->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        st->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    }

protected:
    // Returning false drops the navigation. The type and the main-frame flag are ignored, so
    // frames follow the same rule as whole pages.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return viewMayShow(url); }
    // A page asking for a new window (a link with a target) opens nothing.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// One profile for every view, kept in memory only.
QWebEngineProfile* viewProfile() {
    // A profile made without a storage name is off the record. Its parent is qApp, so the
    // application object must exist before the first call, and the profile outlives the pages, as
    // Qt requires.
    static QWebEngineProfile* profile = new QWebEngineProfile(qApp);
    return profile;
}

}  // namespace

bool viewMayShow(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("file")) return rt::addressAllowed(url.toLocalFile().toStdString());
    return false;
}

WebViewScreen::WebViewScreen(rt::Session& s, const QString& name, QWidget* parent) : ui::Screen(s, name, parent) {
    options().gestures = ui::Gestures::Carry;
    // Modeless beside the editor: minimised and maximised like any browser window.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
}

// Defined here because the unique_ptr needs the complete Ui::WebViewForm to delete it.
WebViewScreen::~WebViewScreen() = default;

QWebEngineView* WebViewScreen::view() const { return form_->webview; }

void WebViewScreen::buildControls() {
    form_ = std::make_unique<Ui::WebViewForm>();
    form_->setupUi(this);
    form_->webview->setPage(new GuardedPage(viewProfile(), form_->webview));
}

void WebViewScreen::setup() {
    setWindowTitle(title());
    on(form_->Escape, &QAbstractButton::clicked, "Escape.Click", [this] { close(); });
    declareGestureButton(form_->Escape);
    on(form_->startagain, &QAbstractButton::clicked, "startagain.Click", [this] { startAgain(); });
    on(form_->BAKbutton, &QAbstractButton::clicked, "BAKbutton.Click", [this] { back(); });
    // Asked for here and not in the constructor, where a virtual call would not reach the derived
    // class.
    first_ = firstPageUrl();
    startAgain();
}

void WebViewScreen::initAfterLayout() { setWindowState(windowState() | Qt::WindowMaximized); }

void WebViewScreen::startAgain() {
    // An invalid or refused address leaves the view as it is.
    if (first_.isValid() && viewMayShow(first_)) form_->webview->setUrl(first_);
}

void WebViewScreen::back() { form_->webview->back(); }

}  // namespace notes
