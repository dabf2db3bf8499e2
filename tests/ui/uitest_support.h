// Shared fixtures of the ui tests: the offscreen application, a session over temporary default and
// data folders with real system tables, rows appended by field name, the scripted dialogs, and a
// driver that runs an action when a screen has been shown (for nested modal screens).
#pragma once
#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QLayout>
#include <QScreen>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

#include "common/session.h"
#include "common/systables.h"
#include "ui/captions.h"
#include "ui/dialogs.h"
#include "ui/k6rescale.h"
#include "ui/platform.h"
#include "ui/template.h"
#include "xbase/table.h"

// Places and sizes as test failures show them.
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(const QSize& z, std::ostream* os) { *os << z.width() << "x" << z.height(); }
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.width() << "x" << r.height() << " at (" << r.x() << ", " << r.y() << ")";
}

namespace uitest {

inline QApplication& app() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance())) return *a;
    ui::prepareWebEngine();
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

class TempDir {
public:
    TempDir() {
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("ui_tests_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Appends a row to FOLDER/NAME given by field name.
inline uint32_t appendRow(const std::filesystem::path& folder, const std::string& name, const xb::ValueMap& values) {
    auto t = xb::DbfTable::open(folder, name);
    std::vector<std::pair<int, xb::Value>> v;
    for (const auto& [field, value] : values) v.push_back({t->requireField(field), value});
    return t->append(v);
}

// A small picture of one colour as PNG bytes (a picture kept in a table's memo field).
inline std::string png(QColor c, int w = 4, int h = 2) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

inline xb::Value S(std::string s) { return xb::Value::str(std::move(s)); }
inline xb::Value N(double d) { return xb::Value::number(d); }
inline xb::Value L(bool b) { return xb::Value::boolean(b); }

// A session as the host leaves it before a program runs: system tables in SYS (created empty),
// the data folder DATA, the host variables, pfrms with the main form's row, scripted dialogs.
struct Env {
    TempDir sysDir, dataDir;
    rt::Session s;
    ui::ScriptedDialogs* dialogs = nullptr;

    explicit Env(std::initializer_list<const char*> tables = {"formposn", "mycolors", "captions", "language",
                                                              "flags", "proglog", "tutorial", "errfile",
                                                              "messages"}) {
        app();
        s.defaultFolder = sysDir.path();
        for (const char* t : tables) rt::createSystemTable(sysDir.path(), t);
        auto d = std::make_unique<ui::ScriptedDialogs>();
        dialogs = d.get();
        s.setDialogs(std::move(d));
        auto& v = s.vars;
        v.setText("fipath", dataDir.path().string() + "/");
        v.setText("progspath", sysDir.path().string() + "/");
        v.setText("datefmt", "BRITISH");
        v.setNumber("puusercd", 7);
        v.setLogical("pucanusefiles", false);
        v.setLogical("useResize", false);
        v.setLogical("pudocolors", false);
        v.setNumber("pufontsize", 0);
        v.setText("puuserfont", "");
        v.setLogical("pufontbold", false);
        v.setLogical("PA_altlang", false);
        v.setLogical("puShowflag", false);
        v.setNumber("eflag", 0);
        v.setNumber("oflag", 0);
        v.setText("puVersText", "Versie");
        v.setLogical("tutison", false);
        v.setNumber("tutorno", 0);
        v.setText("tutorde", "");
        v.setNumber("stepno", 0);
        v.setNumber("altlangno", 0);
        v.setText("olangname", "");
        v.setLogical("plumoguy", false);
        v.setLogical("getoutprog", false);
        v.setLogical("goscreen1", false);
        v.setLogical("pShowBalloons", true);
        v.setLogical("usepredict", true);
        v.setLogical("puMasterOpen", false);
        v.setLogical("punagger", false);
        v.setNumber("punagcount", 0);
        v.setLogical("putraceformlogs", false);
        v.setText("sysissue", "");
        v.setText("tavracode", "P");
        s.pfrms = {rt::FormRow{"MAINFORM", false, nullptr}};
    }
    ~Env() { s.data.closeAll(); }

    std::vector<std::string> registry() const {
        std::vector<std::string> out;
        for (const auto& r : s.pfrms) out.push_back(r.name);
        return out;
    }
};

// Runs ACTION (queued, inside whatever event loop is running) each time a screen named NAME has
// been shown; ACTION gets the screen and the number of times it was shown.
class Driver : public QObject {
public:
    using Action = std::function<void(ui::Screen*, int)>;
    Driver() { app().installEventFilter(this); }
    ~Driver() override { app().removeEventFilter(this); }
    void onShown(const QString& name, Action a) { actions_[name] = std::move(a); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            auto* sc = dynamic_cast<ui::Screen*>(o);
            if (sc && actions_.count(sc->name())) {
                int n = ++shown_[sc->name()];
                QPointer<ui::Screen> p(sc);
                Action a = actions_[sc->name()];
                QMetaObject::invokeMethod(
                    this, [p, a, n] { if (p) a(p.data(), n); }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::map<QString, Action> actions_;
    std::map<QString, int> shown_;
};

// Every caption the language switch visits on FORM: key (parent path / control) -> caption.
inline std::map<std::string, std::string> visitedCaptions(QWidget* form) {
    std::map<std::string, std::string> out;
    const std::string screen = form->objectName().toStdString();
    auto one = [&](const std::string& dad, QWidget* w) {
        const std::string text = ui::captionOf(w).toStdString();
        if (!QString::fromStdString(text).trimmed().isEmpty()) out[dad + "/" + w->objectName().toStdString()] = text;
    };
    one("", form);
    for (QWidget* w : ui::controlsOn(form)) {
        if (ui::hasCaption(w)) one(screen, w);
        if (ui::kindOf(w) == ui::ControlKind::OptionGroup)
            for (QWidget* b : ui::controlsOn(w))
                if (ui::hasCaption(b)) one(w->objectName().toStdString(), b);
    }
    return out;
}

// The controls of SCREEN a user sees and aims at, hidden ones too: its named widgets in its own
// window, without Qt's inner ones (names "qt_...", and what sits in them: the pages of a frame).
inline std::vector<QWidget*> namedControls(QWidget* screen) {
    std::vector<QWidget*> out;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (w->window() != screen || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != screen; p = p->parentWidget())
            inner = inner || p->objectName().startsWith("qt_") || p->objectName().isEmpty();
        if (!inner) out.push_back(w);
    }
    return out;
}

// Where W stands in SCREEN.
inline QRect placeIn(QWidget* screen, QWidget* w) { return QRect(w->mapTo(screen, QPoint(0, 0)), w->size()); }

// Every control of SCREEN that shows lies inside the window, at the size the window has now.
inline void expectControlsInside(QWidget* screen) {
    for (QWidget* w : namedControls(screen)) {
        if (!w->isVisibleTo(screen)) continue;
        const QRect at = placeIn(screen, w);
        EXPECT_TRUE(screen->rect().contains(at)) << w->objectName().toStdString() << " at " << at.x() << "," << at.y()
                                                 << " " << at.width() << "x" << at.height() << " leaves the window of "
                                                 << screen->width() << "x" << screen->height();
    }
}

// The frame the window system drew around the shown window W.
inline QMargins frameOf(const QWidget* w) {
    const QRect in = w->geometry(), out = w->frameGeometry();
    return QMargins(in.left() - out.left(), in.top() - out.top(), out.right() - in.right(), out.bottom() - in.bottom());
}

// SCREEN (shown) at its smallest and at the whole available area of its display less its frame:
// the window with its frame lies on the display, every control inside the window. Its size and
// place are given back.
inline void expectFitsTheDisplay(QWidget* screen) {
    const QPoint at = screen->pos();
    const QSize opened = screen->size();
    const QRect area = screen->screen()->availableGeometry();
    const QSize whole = area.size().shrunkBy(frameOf(screen));
    for (const QSize size : {screen->minimumSizeHint(), whole}) {
        screen->move(area.topLeft());
        screen->resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(QString("%1 at %2x%3").arg(screen->objectName()).arg(screen->width()).arg(screen->height()).toStdString());
        EXPECT_TRUE(area.contains(screen->frameGeometry())) << "the window is larger than the display";
        expectControlsInside(screen);
    }
    screen->move(at);
    screen->resize(opened);
    QApplication::processEvents();
}

// Showing or hiding any one control of SCREEN moves no other: each control in turn is shown when
// hidden and hidden when shown, and every other control that shows keeps its place and size.
inline void expectStandsStill(QWidget* screen) {
    const std::vector<QWidget*> controls = namedControls(screen);
    auto places = [&](QWidget* except) {
        std::map<QWidget*, QRect> out;
        for (QWidget* w : controls)
            if (w != except && !except->isAncestorOf(w) && w->isVisibleTo(screen)) out[w] = placeIn(screen, w);
        return out;
    };
    for (QWidget* c : controls) {
        const bool hidden = c->isHidden();
        const auto before = places(c);
        c->setVisible(hidden);
        QApplication::processEvents();
        for (const auto& [w, place] : before) {
            if (!w->isVisibleTo(screen)) continue;
            EXPECT_EQ(placeIn(screen, w), place) << w->objectName().toStdString() << " moves when "
                                                 << c->objectName().toStdString() << (hidden ? " shows" : " hides");
        }
        c->setVisible(!hidden);
        QApplication::processEvents();
    }
}

inline void rightClick(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

inline void wheelTurn(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
}

}  // namespace uitest
