// The notes editor HM100S09: edits one memo text on behalf of the screen that opens it.
//
// Contract (public variables): the caller puts the notes into `info` and the subtitle into
// `datamode`, sets `acceptchg` false and opens the editor modally with the mode text ("Family",
// "Genus", "Cultivar", ...). Save Changes sets `acceptchg` true and puts the edited notes into `info`;
// the caller stores them. The editor never writes a table itself.
//
//     s.vars.setText("info", notes);
//     s.vars.setText("datamode", "Family Notes");
//     s.vars.setLogical("acceptchg", false);
//     if (!openChild(new notes::HM100S09(s, "Family", this), after)) return;
//
// The notes keep their bytes: line breaks (CR LF, a lone CR, a lone LF), tabs and trailing blanks of
// the text that the user did not touch come back unchanged (MemoText). Find, the halves rule of the
// find Paste and the caret count the memo's own characters.
//
// Ways out: Save Changes; Close (asks "Discard changes?" when the notes are changed; a right-click
// also sets getoutprog, a turn of the mouse wheel goscreen1); the window's close box or a close
// request from outside, which asks whether to continue without saving and, on No, stays open with
// both gestures cleared. A return from a child screen with getoutprog or goscreen1 set, and a view
// closed by a gesture on its Done, close the editor the same way: at once when the notes are
// unchanged, after the close box's question when they are changed (No stays, the gestures cleared).
//
// The tools (webtools.h has their rules): Web Address, its Paste and Go to Web Page (the system's
// browser, through the one checked path rt::hypug), VIEW and the right-click on a selection (the
// document view HM100S34), Google (the web search view HM100S35 for the Find box's text), GET (a
// file's name inserted at the caret), the source box with Show, Get (the picker HM100S17) and Last,
// Surf Board (SURFBORD), Links Enabled, and the drag-and-drop help button with its fifteen targets.
// The two views do not hold the editor up; a click or a key pressed in the editor (making it active
// again) closes them. The window system's activation alone does not: the web engine can hand the
// activation to the editor by itself while a page loads.
//
// Get and Last hand the reference to the mouse at once: a window system does not let a program
// start a drag by itself, so the editor "carries" it instead: the pointer shows the drag cursor,
// the next click in the notes drops the reference at that point, and Escape drops it nowhere. The
// source box's selected text can be dragged into the notes with the mouse at any time. A drag or a
// carry that drops nothing, and a GET that is cancelled, leave the notes unchanged.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "notes/memotext.h"
#include "xbase/codepage.h"
#include "ui/template.h"

#include <memory>

namespace Ui {
class HM100S09;
}

namespace notes {

// What the editor shows for a mode.
struct Heading {
    std::string heading;
    bool colourShown = false;
    std::string colour;
    std::optional<std::string> subtitle;  // replaces the caller's datamode when set
};
Heading headingFor(rt::Session& s, const std::string& mode);

class HM100S09 : public ui::Screen {
    Q_OBJECT
public:
    HM100S09(rt::Session& s, QString mode, QWidget* parent = nullptr);
    ~HM100S09() override;

    // A check of the notes before Save Changes accepts them: the text of the refusal, empty when the
    // notes can be stored (callers check that the memo's code page can hold every character).
    using StorableCheck = std::function<std::string(const std::string& utf8)>;
    void setStorableCheck(StorableCheck check) { storable_ = std::move(check); }
    // The check for a memo of TABLE's code page.
    static StorableCheck codePageCheck(const xb::CodePage& cp);
    // The code page of the table the notes come from: Save Changes refuses what it cannot hold
    // (codePageCheck), and Print's cursor `workfile` takes it, so notes that the table holds always
    // print (without it, cp1252).
    void setCodePage(const xb::CodePage& cp) {
        codePage_ = &cp;
        storable_ = codePageCheck(cp);
    }

    // The changed state: Save Changes is offered.
    bool changed() const { return changed_; }
    const MemoText& memo() const { return memo_; }
    // The insertion point and the selection in the memo's own characters.
    int rawCaret() const;
    int rawSelectionLength() const;
    void setRawSelection(int start, int length);

    // The Close button as a click, a right-click (getout) or a turn of the mouse wheel (back).
    enum class CloseWay { Click, RightClick, Wheel };
    void closeButton(CloseWay way);

    // The tools, as their buttons do.
    void getWebAddr();
    void pasteAddr();
    void goToWebPage();
    void viewDocs();
    void google();
    void getHtml();
    void showSource();
    void getSource();
    void getLast();
    void surfBoard();
    void infoRightClick();
    // The help button dropped on TARGET (a control of this screen, or the screen itself).
    void helpDrop(QWidget* target);
    // The reference being carried to the notes after Get or Last (empty: none).
    const QString& carrying() const { return carrying_; }
    // The carried reference dropped at raw position POS of the notes.
    void dropCarried(int rawPos);
    void cancelCarry();
    // The target of Go to Web Page.
    const QString& webTarget() const { return webTarget_; }
    bool webTargetEnabled() const;

    void findForward();
    void findBackward();
    void pasteFind();
    void print();
    void saveChanges();

protected:
    bool reactToGestures() override;
    void buildControls() override;
    void setup() override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void textEdited();
    // Sets the notes to RAW as a whole (a tool's insertion), the caret at raw CARET.
    void setNotes(const QString& raw, int caret);
    QString selectedRaw() const;
    void setWebTarget(const QString& target, bool enabled);
    void openDocumentView(const QString& address);
    void openView(ui::Screen* view);
    void startCarry(const QString& text);
    void startHelpDrag();
    bool isHelpTarget(QObject* o, QWidget** control) const;
    // After a child screen or a view: closes the editor when a close-button gesture is set (changed
    // notes: after the close box's question); true when the editor is closing.
    bool closeOnGesture();
    // The help message screen HM000S01 for callcode, modal.
    void openHelpScreen();
    void setChanged();
    void selectRaw(int start, int length);
    void setFontSize(int points);
    void toggleBold();
    QString widgetText() const;

    std::unique_ptr<Ui::HM100S09> form_;
    QString mode_;
    MemoText memo_;
    bool changed_ = false;
    bool leaving_ = false;  // a way out has been agreed: the close goes through without a question
    QString lastsrce_;
    QString webTarget_;
    QString carrying_;
    QPointer<ui::Screen> view_;  // the document or web search view open beside the editor
    StorableCheck storable_;
    const xb::CodePage* codePage_ = nullptr;
};

}  // namespace notes
