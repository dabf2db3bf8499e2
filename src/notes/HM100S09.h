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
// both gestures cleared. The web and reference tools of the editor are not part of this screen yet.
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

    void findForward();
    void findBackward();
    void pasteFind();
    void print();
    void saveChanges();

protected:
    void buildControls() override;
    void setup() override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void textEdited();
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
    StorableCheck storable_;
};

}  // namespace notes
