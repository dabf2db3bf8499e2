// HMT01S01, the tutorial screen: plays the running tutorial's step for the screen that opened it,
// and in the maker's editing mode (plumoguy) edits the steps. Opened modally with the calling
// screen's name; works on the open table `tutorial` (opened on tnoxsno when it is not open) and the
// variables tutorno, tutorde, stepno, PA_altlang, plumoguy, altlangno, olangname. Always on top,
// placed at each step's position; not registered, no layout kept, no language flag.
#pragma once
#include <memory>
#include <optional>

#include "ui/template.h"

namespace Ui {
class HMT01S01;
}
namespace xb {
class WorkArea;
}

namespace ui {

class HMT01S01 : public Screen {
    Q_OBJECT
public:
    HMT01S01(rt::Session& s, const QString& callingScreen, QWidget* parent = nullptr);
    ~HMT01S01() override;

    // Screen state, for the screen's own tests.
    uint32_t currentRecord() const { return orecno_; }
    bool changesPending() const { return echgs_; }
    Ui::HMT01S01& form() { return *form_; }

    // The buttons' actions.
    void nextClick();
    void prevClick();
    void doneClick();
    void closeClick();
    void addClick();
    void upClick();
    void insClick();
    void delClick();
    void languageClick(bool other);

protected:
    void buildControls() override;
    void setup() override;

private:
    xb::WorkArea& tut();
    double tutorno() const;
    bool editing() const;
    bool otherActive() const;
    std::string keyOf(double tno, double sno) const;
    void showStep(uint32_t recno);
    void prepareNewStep(double number);
    void fillEarlierSteps();
    void markDone(uint32_t recno);
    bool confirmUnsaved();
    bool sameScreen(const std::string& formcd) const;
    // The next or previous row of this tutorial from the current one.
    std::optional<uint32_t> neighbour(int direction);
    bool isLast();
    bool isFirst();
    // The pending text of the other language and its language number (0 when unknown); the
    // messages when it cannot be found. EMPTYWHENUNDEFINED: a first row without language gives "".
    std::pair<std::string, double> pendingOther(bool emptyWhenUndefined);
    // Later steps of this tutorial, collected before any is renumbered.
    std::vector<uint32_t> laterSteps(double after);
    void closeSteps();
    void warn(const std::string& text, rt::Icon icon = rt::Icon::Exclamation, const std::string& title = "Warning");
    void setTextBox(const std::string& text);

    std::unique_ptr<Ui::HMT01S01> form_;
    std::string callformcd_;
    uint32_t orecno_ = 0;
    std::string etut_, otut_;
    bool clickivedone_ = false;
    bool echgs_ = false;
    bool filling_ = false;
    QStringList dun_;
};

}  // namespace ui
