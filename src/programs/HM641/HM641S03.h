// HM641S03 "Specimens usage for an Origin": the specimens that carry the current origin of
// `origins`, each by its reference and the display name of its plant, sorted by the name, with their
// number. Read-only; no window shade and no Tutorial button.
#pragma once
#include <QStringList>
#include <memory>

#include "ui/template.h"

namespace Ui {
class HM641S03;
}

namespace hm641 {

// PLTS for the origin numbered NUMBER: rows of the reference as stored, a blank and the plant's
// display name (getPlname, every switch off), sorted by the name in the tags' order (the code page's bytes); a
// specimen whose plant is missing gets the line "<reference> (plant <number> not found)". The single
// row "None" when no specimen carries the origin. COUNT receives the number of specimens.
QStringList specimenLines(rt::Session& s, double number, int& count);

class HM641S03 : public ui::Screen {
    Q_OBJECT
public:
    explicit HM641S03(rt::Session& s, QWidget* parent = nullptr);
    ~HM641S03() override;

protected:
    void buildControls() override;
    void setup() override;

private:
    std::unique_ptr<Ui::HM641S03> form_;
};

}  // namespace hm641
