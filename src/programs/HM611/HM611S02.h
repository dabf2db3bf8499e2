// HM611S02 "Working with Plant Care Classifications": adds a care classification (adding true), or
// changes or deletes the current record of cultures (adding false; the list screen has set
// culturecd and positioned cultures on it). Every write goes to the tables at once.
//
// The screen keeps the code and the to-do text it loaded (ocode, odesc); Change and Delete find the
// classification again by both, the text compared ignoring letter case and surrounding blanks (a
// text another user only re-cased is still the same), and write only while it stands
// (common/loaded.h), the duplicate test under the same lock. Delete counts the usage again at that moment: a task, task head or
// event that another user added since the screen opened still blocks it.
#pragma once
#include <memory>
#include <string>

#include "common/loaded.h"
#include "programs/HM611/HM011P01.h"
#include "ui/template.h"

namespace Ui {
class HM611S02;
}

namespace hm611 {

class HM611S02 : public ui::Screen {
    Q_OBJECT
public:
    explicit HM611S02(rt::Session& s, QWidget* parent = nullptr);
    ~HM611S02() override;

    void add();
    void change();
    void deleteCulture();
    // Leaving a description box (the to-do box when TODO, else the done box).
    void leaveBox(bool todo);

    const std::string& ocode() const { return ocode_; }
    const std::string& odesc() const { return odesc_; }
    bool isProtected() const { return protected_; }

protected:
    void buildControls() override;
    void setup() override;

private:
    void showUsage(const HM011P01::Usage& u);
    void warn(const char* text, const char* title, rt::Icon icon = rt::Icon::Exclamation);
    // The two texts, normalised; false (with the message and the cursor in the box) when one is blank.
    bool takeTexts(std::string& todo, std::string& done);
    // Whether the tables' code page holds TODO and DONE; false after the refusal was shown.
    bool storable(const std::string& todo, const std::string& done);

    std::unique_ptr<Ui::HM611S02> form_;
    bool adding_ = false;
    bool protected_ = false;
    std::string ocode_, odesc_, odone_;
    rt::LoadedRecord loaded_;
    HM011P01::Usage usage_;
};

}  // namespace hm611
