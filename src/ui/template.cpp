#include "ui/template.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>

#include "common/formlist.h"
#include "common/guard.h"
#include "common/layout.h"
#include "ui/HMT01S01.h"
#include "ui/captions.h"
#include "ui/k6rescale.h"
#include "ui/picture.h"
#include "ui/ratioscale.h"

namespace ui {

namespace {

// Every control that a layout of the screen places keeps its room while hidden, so that a
// control shown or hidden later (a count box, Save Changes) moves no other control: a button
// never slides away under the pointer. The walk follows the screen's own layouts and those of
// its containers and pages, never the inside of a compound widget.
void keepRoomOfHidden(QLayout* layout) {
    if (!layout) return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->layout()) {
            keepRoomOfHidden(item->layout());
            continue;
        }
        QWidget* w = item->widget();
        if (!w || w->isWindow()) continue;
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
        if (auto* frame = qobject_cast<QTabWidget*>(w)) {
            for (int t = 0; t < frame->count(); ++t) keepRoomOfHidden(frame->widget(t)->layout());
        } else if (qobject_cast<QGroupBox*>(w) || w->metaObject() == &QFrame::staticMetaObject ||
                   w->metaObject() == &QWidget::staticMetaObject) {
            keepRoomOfHidden(w->layout());
        }
    }
}

}  // namespace

Screen::Screen(rt::Session& s, const QString& name, QWidget* parent) : QDialog(parent), s_(s) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    // Moved and resized, never minimised or maximised.
    setWindowFlags((windowFlags() | Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) &
                   ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    setSizeGripEnabled(true);
}

Screen::~Screen() = default;

// Builds the name used in reports from the screen and the step, for example "HM620S01.Load".
// prepare() stops its sequence on a false result.
bool Screen::guarded(const char* what, const std::function<void()>& body) {
    const std::string statement = nameStd() + "." + what;
    return rt::guard(s_, statement, body);
}

// A second call repeats no step; it returns the outcome of the first. prepared_ is set before the
// steps run, so a nested call cannot start them again.
bool Screen::prepare() {
    if (prepared_) return !prepareFailed_;
    prepared_ = true;
    bool ok = guarded("Load", [this] {
        setProperty("formlogged", false);
        setProperty("offdoing", QString());
        beforeLoad();
        load();
    });
    // The && skips this step, and init after it, once an earlier one has failed.
    ok = ok && guarded("BuildControls", [this] {
        buildControls();
        // The Designer form sets the name too; the screen code stays the object's name.
        wireStandardControls();
    });
    ok = ok && guarded("Init", [this] { initStep(); });
    // The session may have ended during a step that itself reported success, so ended is tested as
    // well.
    prepareFailed_ = !ok || s_.ended;
    return !prepareFailed_;
}

int Screen::runModal() {
    if (!prepare()) {
        abandonPrepared();
        return QDialog::Rejected;
    }
    QPointer<Screen> self(this);
    // The first activation: registration does not wait for the window system.
    QMetaObject::invokeMethod(
        this, [this] { if (!formlogged() && !closing_) focusStep(); }, Qt::QueuedConnection);
    setModal(true);
    // The base class is named on purpose: Screen::exec() calls runModal(), so a plain exec() here
    // would recurse without end.
    return QDialog::exec();  // deletes the screen when it closes
}

bool Screen::runModeless() {
    if (!prepare()) {
        abandonPrepared();
        return false;
    }
    setModal(false);
    show();
    // Queued, so it runs from the event loop. If a window activation has registered the screen by
    // then, the formlogged test makes it do nothing.
    QMetaObject::invokeMethod(
        this, [this] { if (!formlogged() && !closing_) focusStep(); }, Qt::QueuedConnection);
    return true;
}

void Screen::abandonPrepared() {
    // A screen whose load or init failed is not shown; while the application goes on, its unload
    // steps still release what the load step made.
    closing_ = true;
    if (!s_.ended) {
        // The two unload parts are guarded separately, so a failure in the screen's own unload()
        // does not skip afterUnload().
        guarded("Unload", [this] { unload(); });
        guarded("Unload", [this] { afterUnload(); });
    }
    // The screen was never closed, so WA_DeleteOnClose does not apply. Deletion is deferred
    // because the caller is still running inside this object.
    deleteLater();
}

void Screen::wireStandardControls() {
    if (QAbstractButton* close = cmdClose()) {
        // Inside the lambda the bare name close is the local button pointer, so this-> is needed
        // to reach the method.
        if (options_.closeButtonCloses) connect(close, &QAbstractButton::clicked, this, [this] { this->close(); });
        if (options_.gestures != Gestures::None) close->installEventFilter(this);
    }
    if (QAbstractButton* tut = tutButton()) {
        // A button without a usable icon height gets a 16 pixel diamond.
        tut->setIcon(drawTutorialDiamond(tut->iconSize().height() > 0 ? tut->iconSize().height() : 16));
        connect(tut, &QAbstractButton::clicked, this, [this] { guarded("TUT.Click", [this] { tutorialClick(); }); });
    }
    if (ImageBox* flag = flagBox())
        connect(flag, &ImageBox::clicked, this, [this] { guarded("FLAG.Click", [this] { flagClick(); }); });
    if (ImageBox* shade = shadeBox()) shade->setPicture(drawWindowShade(), ImageBox::Fit::Stretch);
}

void Screen::initBegin() {
    if (QAbstractButton* tut = tutButton())
        tut->setVisible(options_.tutorialButton && s_.vars.logicalOr("tutison", false));
}

void Screen::initStep() {
    initBegin();
    setup();
    keepRoomOfHidden(layout());
    // The shade is hidden at init whatever windowshade says: the picture never covers a screen
    // that has not opened a child.
    if (ImageBox* shade = shadeBox()) {
        shade->setGeometry(0, 0, 10, 10);
        shade->hide();
    }
    if (options_.rescales) K6COMMON::rescale(s_, this);
    if (options_.keepsLayout) {
        // A screen that fills the display comes up the same on every opening: the saved layout
        // (capped at the host window) would make it smaller on the second.
        const bool filled = HM004P01::filledDisplay(this);
        const QPoint at = pos();
        const QSize size = this->size();
        K6COMMON::resizform(s_, this, nameStd(), "I");
        if (filled) {
            move(at);
            resize(size);
        }
    }
    initAfterLayout();
    if (options_.languageFlag) showLanguageFlag();
}

void Screen::showLanguageFlag() {
    setProperty("altlang", s_.vars.logicalOr("PA_altlang", false));
    ImageBox* flag = flagBox();
    if (!flag) return;
    // The flag needs puShowflag and both flag numbers; if one is missing or zero, the flag is
    // hidden and the captions stay as they are.
    if (!s_.vars.logicalOr("puShowflag", false) || s_.vars.numberOr("oflag", 0) == 0 ||
        s_.vars.numberOr("eflag", 0) == 0) {
        flag->hide();
        return;
    }
    // flagClick() toggles, so altlang is first turned back to false. With PA_altlang true the
    // value goes true, false, then true again, and the click takes the branch that loads the other
    // language's captions.
    if (altlang()) {
        setProperty("altlang", false);
        flagClick();
    } else {
        K6COMMON::showflag(s_, this, static_cast<int>(s_.vars.numberOr("eflag", 0)));
    }
    flag->show();
}

void Screen::flagClick() {
    if (altlang()) {
        setProperty("altlang", false);
        K6COMMON::showflag(s_, this, static_cast<int>(s_.vars.numberOr("eflag", 0)));
        K6COMMON::getcaptions(s_, this, 'e');
        afterLanguageSwitch(false);
    } else {
        setProperty("altlang", true);
        K6COMMON::showflag(s_, this, static_cast<int>(s_.vars.numberOr("oflag", 0)));
        K6COMMON::getcaptions(s_, this, 'o');
        afterLanguageSwitch(true);
    }
}

void Screen::windowShade(bool on) {
    // The variable's existence is tested before it is read, since not every session need define
    // windowshade.
    if (!s_.vars.exists("windowshade") || !s_.vars.get("windowshade").asBool()) return;
    ImageBox* shade = shadeBox();
    if (!shade) return;
    if (on) {
        shade->setGeometry(0, 0, width(), height());
        shade->raise();
        shade->show();
    } else {
        shade->setGeometry(0, 0, 10, 10);
        shade->hide();
    }
}

void Screen::focusStep() {
    if (!options_.registers || closing_ || !prepared_ || prepareFailed_) return;
    guarded("Activate", [this] {
        // The first activation registers the screen; later ones undo the form list step and lift
        // the shade.
        if (formlogged()) {
            K6COMMON::undoformlist(s_, nameStd());
            windowShade(false);
        } else {
            K6COMMON::addtoformlist(s_, this, nameStd());
        }
        // An empty offdoing also tells openChild() that the focus step has already run.
        if (!offdoing().isEmpty()) setOffdoing(QString());
    });
    emit focusStepDone();
}

bool Screen::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && prepared_ && !closing_) {
        // An activation that the window system delivers late, while a modal child is up or before a
        // modeless child has registered, is not this screen's turn.
        bool childUp = child_ && (childModal_ || !child_->formlogged());
        if (!childUp) focusStep();
    }
    return QDialog::event(e);
}

void Screen::closeEvent(QCloseEvent* e) {
    // Every way of closing (also of a screen that was never shown) runs destroy and unload once.
    if (!closing_) done(QDialog::Rejected);
    e->accept();
}

bool Screen::eventFilter(QObject* watched, QEvent* e) {
    auto* b = qobject_cast<QAbstractButton*>(watched);
    if (!b || options_.gestures == Gestures::None) return QDialog::eventFilter(watched, e);
    // The right press is consumed here, so the button itself does not react to it.
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        if (options_.gestures == Gestures::Carry)
            gesture(true);
        else
            close();
        return true;
    }
    if (e->type() == QEvent::Wheel) {
        // Under CloseOnly the wheel has no effect, but the event is still consumed.
        if (options_.gestures == Gestures::Carry) gesture(false);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void Screen::gesture(bool getout) {
    // One turn of the wheel can send several events; only the first gesture counts.
    if (gestureFired_ || closing_) return;
    gestureFired_ = true;
    // The variable is set before close(), because the opener reads it as soon as this screen has
    // gone.
    s_.vars.setLogical(getout ? "getoutprog" : "goscreen1", true);
    close();
}

void Screen::declareGestureButton(QAbstractButton* b) {
    if (b) b->installEventFilter(this);
}

bool Screen::openChild(Screen* child, const std::function<void()>& after) {
    QPointer<Screen> self(this);
    windowShade(true);
    setOffdoing(QStringLiteral("XXXX"));
    child_ = child;
    childModal_ = true;
    child->runModal();
    // The child ran its own event loop, in which this screen may have been deleted. No member may
    // be touched before this test.
    if (!self) return false;
    child_ = nullptr;
    if (closing_) return false;
    // The focus step when the window system has not given it yet.
    if (!offdoing().isEmpty()) focusStep();
    // A failed AFTER does not end the sequence: while this screen is still open, the gestures are
    // handled all the same.
    if (after && !guarded("AfterChild", after)) {
        if (!self || closing_) return false;
    }
    if (!self || closing_) return false;
    return !reactToGestures();
}

void Screen::openModeless(Screen* child, const QString& offdoing) {
    windowShade(true);
    setOffdoing(offdoing);
    // Set before the child is shown, so that an activation arriving during runModeless() already
    // finds it in event().
    child_ = child;
    childModal_ = false;
    child->runModeless();
}

bool Screen::reactToGestures() {
    const bool getout = s_.vars.logicalOr("getoutprog", false);
    const bool back = s_.vars.logicalOr("goscreen1", false);
    switch (options_.afterChild) {
        case AfterChild::Stay:
            return false;
        case AfterChild::ListScreen:
            if (getout) {
                close();
                return true;
            }
            // The list screen is where goscreen1 leads, so the request is fulfilled and cleared
            // here. getoutprog is left set when the screen closes.
            s_.vars.setLogical("goscreen1", false);
            return false;
        case AfterChild::PassDown:
            // Neither variable is cleared, so the next opener up sees the same request and can
            // close in turn.
            if (getout || back) {
                close();
                return true;
            }
            return false;
        case AfterChild::AlwaysClose:
            close();
            return true;
    }
    return false;
}

void Screen::tutorialClick() { openChild(new HMT01S01(s_, name(), this)); }

void Screen::done(int r) {
    // Re-entry, for instance from closeEvent() while the dialog is closing, goes straight to Qt
    // and repeats no step.
    if (closing_) {
        QDialog::done(r);
        return;
    }
    closing_ = true;
    // A screen that failed to prepare is left out here; abandonPrepared() runs its unload steps.
    if (prepared_ && !prepareFailed_ && !s_.ended) {
        guarded("Destroy", [this] {
            destroyStep();
            if (auto* balloons = control<QCheckBox>(QStringLiteral("chkBalloons")))
                s_.vars.setLogical("pShowBalloons", balloons->isChecked());
            if (options_.keepsLayout) K6COMMON::resizform(s_, this, nameStd(), "C");
        });
        guarded("Unload", [this] { unload(); });
        guarded("Unload", [this] { afterUnload(); });
    }
    QDialog::done(r);
}

QAbstractButton* Screen::cmdClose() const { return control<QAbstractButton>(QStringLiteral("cmdClose")); }
QAbstractButton* Screen::tutButton() const { return control<QAbstractButton>(QStringLiteral("TUT")); }
ImageBox* Screen::flagBox() const { return control<ImageBox>(QStringLiteral("FLAG")); }
ImageBox* Screen::shadeBox() const { return control<ImageBox>(QStringLiteral("lbImage")); }

}  // namespace ui
