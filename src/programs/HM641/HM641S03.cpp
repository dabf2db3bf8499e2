/*
 * Builds and shows the list of specimens that carry one origin. specimenLines gathers the record
 * numbers, joins each specimen with its plant and sorts the result. The screen takes the origin
 * from the current record of origins, so its opener must have placed that pointer.
 */
#include "programs/HM641/HM641S03.h"

#include "ui_HM641S03.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/text.h"
#include "plantdata/plname.h"
#include "programs/HM641/origins.h"
#include "xbase/workarea.h"

namespace hm641 {

QStringList specimenLines(rt::Session& s, double number, int& count) {
    std::vector<std::pair<std::string, std::string>> rows;  // line, sort key
    xb::WorkArea& p = s.data.area("plants");
    xb::WorkArea& sp = s.data.area("specimen");
    for (uint32_t r : specimensOf(s, number)) {
        sp.go(r);
        const std::string ref = sp.str("gardref");
        const double plantno = sp.num("plantno");
        p.setOrder("plantno");
        // A successful seek also makes the plant the current record, from which getPlname builds
        // the name.
        if (p.seek(xb::Value::number(plantno))) {
            const std::string name = HM004P01::getPlname(s, HM004P01::PlnameSwitches::none());
            rows.emplace_back(ref + " " + name, name);
        } else {
            // No name built from an empty record: the row says what is missing.
            const std::string text = "(plant " + rt::numText(plantno) + " not found)";
            rows.emplace_back(ref + " " + text, text);
        }
    }
    // The key is the name alone, although each line begins with the reference. A row without a
    // plant sorts by its substitute text, which starts with a parenthesis.
    rt::sortByCodePage(rows, p.table().codePage(), [](const auto& r) -> const std::string& { return r.second; });
    // Taken before "None" is added, so an unused origin gives a count of 0 and still one line.
    count = static_cast<int>(rows.size());
    QStringList lines;
    for (const auto& row : rows) lines << QString::fromStdString(row.first);
    if (lines.isEmpty()) lines << QStringLiteral("None");
    return lines;
}

HM641S03::HM641S03(rt::Session& s, QWidget* parent) : ui::Screen(s, "HM641S03", parent) {}

HM641S03::~HM641S03() = default;

void HM641S03::buildControls() {
    form_ = std::make_unique<Ui::HM641S03>();
    form_->setupUi(this);
}

void HM641S03::setup() {
    rt::Session& s = session();
    xb::WorkArea& o = s.data.area("origins");
    form_->originDe->setText(QString::fromStdString(xb::rtrim(o.str("originDe"))));
    int count = 0;
    const QStringList lines = specimenLines(s, o.num("originCd"), count);
    form_->NOP->setText(QString::number(count));
    form_->PLTSx->clear();
    form_->PLTSx->addItems(lines);
}

}  // namespace hm641
