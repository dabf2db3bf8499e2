// HM620S05: attaches one genus (the current record of gendata) to an existing family or to a new
// one, which it creates after asking. Whole-name lookups: a family is used only when its whole name
// equals the typed one ignoring case; a new family takes the next number by the family rule.
#pragma once
#include <cstdint>
#include <string>

#include "ui/template.h"

#include <memory>

namespace Ui {
class HM620S05;
}

namespace hm620 {

class HM620S05 : public ui::Screen {
    Q_OBJECT
public:
    explicit HM620S05(rt::Session& s, QWidget* parent = nullptr);
    ~HM620S05() override;

    void newFamilyChanged();
    void takeMatch();
    void associate();

    uint32_t orecno() const { return orecno_; }

protected:
    void buildControls() override;
    void setup() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void warn(const char* text, const char* title);

    std::unique_ptr<Ui::HM620S05> form_;
    uint32_t orecno_ = 0;
    uint32_t lastFound_ = 0;      // the family the match box shows
    std::string currentFamily_;  // the genus's family as shown at init
};

}  // namespace hm620
