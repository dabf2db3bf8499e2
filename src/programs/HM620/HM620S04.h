// HM620S04 "Select a Genus": finds a genus by the first letters of its name (a prefix search on the
// upper-case tag genus) or in the browse of all genus names (Go Near), and hands it to the attach
// screen HM620S05. Closes itself when HM620S05 has closed.
#pragma once
#include <cstdint>

#include "ui/template.h"

#include <memory>

namespace Ui {
class HM620S04;
}

namespace hm620 {

class HM620S04 : public ui::Screen {
    Q_OBJECT
public:
    explicit HM620S04(rt::Session& s, QWidget* parent = nullptr);
    ~HM620S04() override;

    // The search box changed (typed, pasted or cut).
    void searchChanged();
    // A click on the match box: the matched genus goes on to HM620S05.
    void takeMatch();
    void goNear();

    double serchrecno() const { return serchrecno_; }

protected:
    void buildControls() override;
    void setup() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::unique_ptr<Ui::HM620S04> form_;
    double serchrecno_ = 0;
};

}  // namespace hm620
