/*
 * Shows how the plants of one type are spread over the genera. plantsByGenus tallies them in the
 * temporary cursor gens, one row per genus, and returns the finished lines with the total, which
 * setup puts on the form.
 */
#include "programs/HM618/HM618S03.h"

#include "ui_HM618S03.h"

#include "common/text.h"
#include "programs/HM618/HM018P01.h"
#include "xbase/workarea.h"

namespace hm618 {

QStringList plantsByGenus(rt::Session& s, const std::string& code, int& total) {
    // In the code page of plants: every genus fits, and the order is that of the plants' tags.
    xb::WorkArea& gens = s.data.createCursor("gens", {{"genus", 'C', 30, 0}, {"plants", 'N', 6, 0}},
                                             s.data.area("plants").table().codePage());
    xb::TagSpec tag;
    tag.name = tag.expr = "genus";
    // The tag serves twice: seek finds the row of a genus through it, and the closing scan
    // delivers the genera in its order.
    gens.indexOn(tag);
    const std::vector<uint32_t> plants = HM018P01::plantsOfType(s, code);
    total = static_cast<int>(plants.size());
    xb::WorkArea& p = s.data.area("plants");
    p.setOrder("");
    const int genusField = p.table().requireField("genus");
    std::string genus;
    for (uint32_t r : plants) {
        p.go(r);
        p.strInto(genusField, genus);
        // The genus at the key's full width: a whole-key search whatever the comparison setting
        // ("Abies" never counts as "Abiesx"); letter case counts.
        genus = rt::fixWidth(genus, 30);
        // Plants of the genera Abies, Rosa, Abies append Abies with 1, append Rosa with 1, then
        // raise Abies to 2. That gives two lines, while total is 3.
        if (gens.seek(xb::Value::str(genus)))
            gens.replace("plants", xb::Value::number(gens.num("plants") + 1));
        else
            gens.append({{"genus", xb::Value::str(genus)}, {"plants", xb::Value::number(1)}});
    }
    QStringList lines;
    gens.scan([&](xb::WorkArea& w) {
        lines << QString::fromStdString(rt::strN(w.num("plants"), 10) + " plants in: " + rt::fixWidth(w.str("genus"), 30));
        return true;
    });
    // Reached with no lines when the type has no plants or the code is blank; total is then 0.
    if (lines.isEmpty()) lines << QStringLiteral("None");
    return lines;
}

HM618S03::HM618S03(rt::Session& s, std::string code, std::string name, QWidget* parent)
    : ui::Screen(s, "HM618S03", parent), code_(std::move(code)), name_(std::move(name)) {}

HM618S03::~HM618S03() = default;

void HM618S03::buildControls() {
    form_ = std::make_unique<Ui::HM618S03>();
    form_->setupUi(this);
}

void HM618S03::setup() {
    form_->group->setText(QString::fromStdString(xb::rtrim(code_)));
    form_->groupname->setText(QString::fromStdString(xb::rtrim(name_)));
    int total = 0;
    const QStringList lines = plantsByGenus(session(), code_, total);
    form_->PLTSx->clear();
    form_->PLTSx->addItems(lines);
    form_->NOP->setText(QString::number(total));
}

}  // namespace hm618
