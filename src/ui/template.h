// The screen template: the base class of every screen of the programs.
//
// A screen is one class named by its screen code, deriving from ui::Screen (a list screen of a
// program derives from ui::ListScreen, shell.h), with a Designer form whose objectName is the
// screen code and whose controls carry their given names:
//
//     class HM620S03 : public ui::Screen {
//         Q_OBJECT
//     public:
//         HM620S03(rt::Session& s, QWidget* parent)
//             : ui::Screen(s, "HM620S03", parent) {
//             options().gestures = ui::Gestures::Carry;        // right-click / wheel on cmdClose
//             options().afterChild = ui::AfterChild::PassDown; // close when a gesture comes back
//         }
//     protected:
//         void buildControls() override { form_.setupUi(this); }
//         void setup() override;            // fill the screen (its part of the init step)
//     private:
//         Ui::HM620S03 form_;
//     };
//
// Steps (run by the template; a screen overrides only what it needs):
//   load()          before the controls exist: tables, variables;
//   buildControls() creates the controls (setupUi) - the one step every screen must give;
//   setup()         init, the controls exist: fill lists and boxes, connect the screen's buttons;
//                   the template then makes every control that the layouts place keep its
//                   room while hidden (showing or hiding one moves no other), hides the shade,
//                   applies fonts and colours (K6COMMON::rescale), restores the layout
//                   (resizform "I"; a screen that HM004P01::rescale made fill the display keeps
//                   that size) and shows the flag;
//   focusStep()     each activation: registration (addtoformlist) or, when registered,
//                   undoformlist and the shade lifted; offdoing emptied. Not to be overridden;
//   destroyStep()   closing, controls still there: extra work; the template then copies
//                   chkBalloons into pShowBalloons (when present) and saves the layout (resizform "C");
//   unload()        last.
// Closing by cmdClose, by code (close()) or by the title bar's close box runs destroy then unload,
// once. Every step and every handler connected with on() runs through the event guard, so a
// failure goes to the installed error handler and the rest of that handler is abandoned.
//
// Standard controls, found by name when present: cmdClose (closes; gestures by policy), TUT
// (Tutorial button: the drawn diamond; shown only while tutison; opens HMT01S01 with the screen's
// name), FLAG (an ui::ImageBox: the language flag, clicked to switch), lbImage (an ui::ImageBox:
// the window shade, hidden at init), chkBalloons (help-balloon switch, read at destroy).
//
// Opening another screen: always through openChild (the four moves: shade shown, offdoing
// "XXXX", the child run modally, then AFTER to bring this screen up to date and the gestures of
// options().afterChild); a modeless child through openModeless. openChild returns false when this
// screen closed itself because of a gesture: return from the handler at once then.
//
//     void HM620S01::addClicked() {
//         session().vars.setLogical("adding", true);
//         if (!openChild(new HM620S02(session(), this), [this] { fillList(); })) return;
//     }
//
// Gestures: options().gestures says what the Close button carries - None; CloseOnly (a right-click
// closes like a click, no flag: the list screens of HM620 and HM641); Carry (a right-click sets
// getoutprog, a turn of the mouse wheel sets goscreen1, and the screen closes). Further buttons
// (Done, Quit) carry the same with declareGestureButton(button). options().afterChild says how the
// screen reacts when a child has closed: Stay; ListScreen (close when getoutprog, else goscreen1
// false); PassDown (close when getoutprog or goscreen1); AlwaysClose.
//
// Properties of every screen (Qt dynamic properties, read by the registry too): formlogged,
// offdoing, altlang, ProgVersion (list screens).
//
// House rules that keep the above working:
//   - screens are created with new and delete themselves when closed (WA_DeleteOnClose): never on
//     the stack, never deleted by their opener; hold them in a QPointer when needed;
//   - handlers are connected with on(sender, &Class::signal, "control.Event", [this] { ... }) (or
//     run through guarded()), never with a bare connect, so that failures reach the error handler;
//   - in Designer, FLAG and lbImage are QLabels promoted to ui::ImageBox (header "ui/picture.h");
//     TUT is a push button; the form's controls sit directly on the form (a top-level layout);
//     a group box or frame holding anything but radio or push buttons is a container, whose
//     controls keep their designed fonts and captions (k6rescale.h tells the kinds);
//   - a screen with no FLAG, TUT, lbImage or chkBalloons simply has none of that behaviour.
#pragma once
#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

#include "common/session.h"

namespace ui {

class ImageBox;

enum class Gestures { None, CloseOnly, Carry };
enum class AfterChild { Stay, ListScreen, PassDown, AlwaysClose };

struct ScreenOptions {
    Gestures gestures = Gestures::None;
    AfterChild afterChild = AfterChild::Stay;
    bool registers = true;      // registry and focus step (the tutorial screen: false)
    bool keepsLayout = true;    // resizform "I" at init and "C" at destroy
    bool rescales = true;       // K6COMMON::rescale at init
    bool languageFlag = true;   // the flag of algorithm "language flag" at init
    bool tutorialButton = true; // TUT shown while a tutorial runs (HM641S02: false)
    bool closeButtonCloses = true;  // cmdClose closes the screen (false: the screen handles it)
};

class Screen : public QDialog {
    Q_OBJECT
public:
    Screen(rt::Session& s, const QString& name, QWidget* parent = nullptr);
    ~Screen() override;

    rt::Session& session() const { return s_; }
    QString name() const { return objectName(); }
    std::string nameStd() const { return objectName().toStdString(); }

    // Runs load, builds the controls and runs init (once); false when a step failed.
    bool prepare();
    // Prepares, shows modally and returns when the screen has closed (the Answer of done()).
    int runModal();
    // Prepares and shows; returns at once.
    bool runModeless();
    int exec() override { return runModal(); }

    bool formlogged() const { return property("formlogged").toBool(); }
    QString offdoing() const { return property("offdoing").toString(); }
    void setOffdoing(const QString& v) { setProperty("offdoing", v); }
    bool altlang() const { return property("altlang").toBool(); }
    bool prepared() const { return prepared_; }
    bool closing() const { return closing_; }

    // The window shade: shown over the whole screen (true) or shrunk and hidden (false); nothing
    // when the host variable windowshade is not defined or false, or the screen has no lbImage.
    void windowShade(bool on);
    // A click on the language flag: toggles between English and the other language.
    void flagClick();
    // The Tutorial button's click.
    void tutorialClick();

    ScreenOptions& options() { return options_; }
    const ScreenOptions& options() const { return options_; }

    // The four moves of opening a child screen (modal). CHILD is owned by the template (deleted
    // when it has closed). Returns false when this screen closed itself by a gesture.
    bool openChild(Screen* child, const std::function<void()>& after = {});
    // A modeless child: shade and offdoing (OFFDOING, "XXXX" by default), then shown beside this
    // screen; returns at once. The focus step releases it when this screen is active again.
    void openModeless(Screen* child, const QString& offdoing = QStringLiteral("XXXX"));

    // Right-click and mouse-wheel gestures on one more button (Close is declared by the policy).
    void declareGestureButton(QAbstractButton* b);

    // Connects a signal to a handler run through the event guard, named "SCREEN.what" in reports.
    template <class Sender, class Signal>
    void on(Sender* sender, Signal signal, const char* what, std::function<void()> handler) {
        connect(sender, signal, this, [this, what, handler] { guarded(what, handler); });
    }
    bool guarded(const char* what, const std::function<void()>& body);

    void done(int r) override;

signals:
    // After the focus step has run (tests and screens that must react to activation).
    void focusStepDone();

protected:
    virtual void load() {}
    virtual void buildControls() = 0;
    virtual void setup() {}
    virtual void destroyStep() {}
    virtual void unload() {}

    // The shell's parts of the load and unload steps around the screen's own (shell.h).
    virtual void beforeLoad() {}
    virtual void afterUnload() {}
    // Parts of the init step that list screens extend (shell.h).
    virtual void initBegin();
    virtual void initAfterLayout() {}
    // After the flag click switched the captions (list screens append the version text).
    virtual void afterLanguageSwitch(bool toOther) {}

    // The gesture reaction after a child closed; true when this screen closed itself.
    virtual bool reactToGestures();

    void focusStep();
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The standard controls, null when the screen has none.
    // A control of this screen by name (not one of a child screen's).
    template <class T>
    T* control(const QString& name) const {
        for (T* w : findChildren<T*>(name))
            if (w->window() == this) return w;
        return nullptr;
    }
    QAbstractButton* cmdClose() const;
    QAbstractButton* tutButton() const;
    ImageBox* flagBox() const;
    ImageBox* shadeBox() const;

private:
    void initStep();
    void abandonPrepared();
    void wireStandardControls();
    void showLanguageFlag();
    void gesture(bool getout);

    rt::Session& s_;
    ScreenOptions options_;
    bool prepared_ = false;
    bool prepareFailed_ = false;
    bool closing_ = false;
    bool gestureFired_ = false;
    QPointer<Screen> child_;
    bool childModal_ = false;
};


}  // namespace ui
