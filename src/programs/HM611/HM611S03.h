// HM611S03 "Merging Plant Care Classifications": moves everything tasks, spevents and taskheds hold
// under the merge source (the current record of cultures when the screen opens) to a target chosen
// from the list of the other classifications. Both classifications stay; careplan is not touched.
//
// The target is looked up again when Merge is pressed: one deleted meanwhile shows "NOT FOUND" and
// nothing is moved (its code is free and would pass the rows to whatever classification takes it).
#pragma once
#include <memory>
#include <string>

#include "programs/HM611/HM011P01.h"
#include "ui/template.h"

namespace Ui {
class HM611S03;
}

namespace hm611 {

class HM611S03 : public ui::Screen {
    Q_OBJECT
public:
    explicit HM611S03(rt::Session& s, QWidget* parent = nullptr);
    ~HM611S03() override;

    // A click on target row ROW (1-based) of the list.
    void chooseTarget(int row);
    void merge();

    const std::string& oCulturecd() const { return oCulturecd_; }
    const std::string& nuCultcd() const { return nuCultcd_; }

protected:
    void buildControls() override;
    void setup() override;
    void showEvent(QShowEvent* e) override;

private:
    // Shows the target of the current cultures record, or the "NOT FOUND" state when FOUND is false.
    void showTarget(bool found);
    void showUsage(bool source, const HM011P01::Usage& u);

    std::unique_ptr<Ui::HM611S03> form_;
    std::string oCulturecd_, nuCultcd_;
    int chosenRow_ = 0;  // the list row whose classification was last looked up as the target
    std::string srcTodo_, srcDone_, tgtTodo_, tgtDone_;
};

}  // namespace hm611
