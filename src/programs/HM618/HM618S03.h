// HM618S03 "Working with Plant Types": the plants of one plant type counted by genus. Opened by the
// work screen's Show with the type's code and name as stored; read-only. The figures are taken once,
// when the screen opens, from the current data: the work cursor `gens` (genus C30, plants N6, tag
// genus) is made anew each time and stays open until the program closes its tables.
#pragma once
#include <QStringList>
#include <memory>
#include <string>

#include "ui/template.h"

namespace Ui {
class HM618S03;
}

namespace hm618 {

// Builds `gens` for the plants whose group is CODE and returns the list lines: the count
// right-aligned in ten characters, " plants in: ", the genus as held (30 characters), in genus
// order; the single line "None" when no plant has the type. TOTAL receives the number of plants.
QStringList plantsByGenus(rt::Session& s, const std::string& code, int& total);

class HM618S03 : public ui::Screen {
    Q_OBJECT
public:
    HM618S03(rt::Session& s, std::string code, std::string name, QWidget* parent = nullptr);
    ~HM618S03() override;

protected:
    void buildControls() override;
    void setup() override;

private:
    std::unique_ptr<Ui::HM618S03> form_;
    std::string code_, name_;
};

}  // namespace hm618
