/*
 * Reads every source row from `artsourc` into `bm_`, shows it in the list box, and hands the
 * number of a double-clicked row back through the caller's pointer. Each order button goes through
 * chooseOrder, which stores the order and has fillBM rebuild `bm_` and the list box together. The
 * two must stay in step, because pick uses the list row directly as an index into `bm_`.
 */
#include "notes/HM100S17.h"

#include "ui_HM100S17.h"

#include <QListWidget>
#include <algorithm>

#include "common/text.h"
#include "ui/ratioscale.h"
#include "xbase/workarea.h"

namespace notes {

HM100S17::HM100S17(rt::Session& s, std::optional<long>* chosen, QWidget* parent)
    : ui::Screen(s, QStringLiteral("HM100S17"), parent), chosen_(chosen) {
    // Emptied before anything else, so a screen closed without a choice leaves the slot without a
    // value. The pointer belongs to the caller and must outlive the screen; null is accepted and
    // means nobody wants the result.
    if (chosen_) chosen_->reset();
    options().gestures = ui::Gestures::Carry;
    options().closeButtonCloses = false;
}

HM100S17::~HM100S17() = default;

void HM100S17::buildControls() {
    form_ = std::make_unique<Ui::HM100S17>();
    form_->setupUi(this);
}

void HM100S17::setup() {
    on(form_->Escape, &QAbstractButton::clicked, "Escape.Click", [this] { close(); });
    declareGestureButton(form_->Escape);
    on(form_->BOOKordr, &QAbstractButton::clicked, "BOOKordr.Click", [this] { chooseOrder('B'); });
    on(form_->AUTHORordr, &QAbstractButton::clicked, "AUTHORordr.Click", [this] { chooseOrder('A'); });
    on(form_->TITLEordr, &QAbstractButton::clicked, "TITLEordr.Click", [this] { chooseOrder('T'); });
    connect(form_->BMindx, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        guarded("BMindx.DblClick", [this, item] { pick(form_->BMindx->row(item)); });
    });
    // The first fill finds no current row and so selects nothing; the first row is therefore
    // selected separately afterwards.
    chooseOrder('T');
    if (form_->BMindx->count() > 0) form_->BMindx->setCurrentRow(0);
}

void HM100S17::chooseOrder(char order) {
    // A letter other than these three would leave all the buttons plain, and fillBM would then
    // sort by title.
    for (auto [button, letter] : {std::pair{form_->BOOKordr, 'B'}, {form_->AUTHORordr, 'A'}, {form_->TITLEordr, 'T'}}) {
        const bool active = letter == order;
        QFont f = button->font();
        f.setPointSize(active ? 10 : 9);
        f.setBold(active);
        button->setFont(f);
        QPalette p = button->palette();
        p.setColor(QPalette::ButtonText, active ? QColor(Qt::blue) : QColor(Qt::black));
        button->setPalette(p);
    }
    sortx_ = order;
    fillBM();
    if (HM004P01::ratioScalingWanted(session())) HM004P01::rescale(session(), this);
}

void HM100S17::fillBM() {
    rt::Session& s = session();
    // pick reads the same variable with the same fallback to recognise the placeholder, so the two
    // must change together.
    const double none = s.vars.numberOr("initno", 9999999);
    bm_.clear();
    xb::WorkArea& t = s.data.area("artsourc");
    t.scan([&](xb::WorkArea& a) {
        SourceRow r;
        r.number = a.num("bookmagno");
        r.author = a.str("author");
        r.title = a.str("title");
        // The number is padded on the left to four places, so 7 becomes three blanks and a 7;
        // longer numbers are not cut.
        r.text = QStringLiteral("%1").arg(static_cast<long long>(r.number), 4).toStdString() + " " + r.author + " " +
                 r.title;
        bm_.push_back(std::move(r));
        return true;
    });
    // Author and title ignoring case, in the order of a tag on UPPER() of them (the code page's bytes).
    const xb::CodePage& cp = t.table().codePage();
    if (sortx_ == 'B')
        std::stable_sort(bm_.begin(), bm_.end(), [](const SourceRow& a, const SourceRow& b) { return a.number < b.number; });
    else if (sortx_ == 'A')
        rt::sortByCodePage(bm_, cp, [](const SourceRow& r) -> const std::string& { return r.author; }, true);
    else
        rt::sortByCodePage(bm_, cp, [](const SourceRow& r) -> const std::string& { return r.title; }, true);
    if (bm_.empty()) bm_.push_back(SourceRow{"None", none, "", ""});

    // Read before clear(), which drops the selection. The row is then limited to the new list: row
    // 5 of a list that now has 3 entries becomes row 2.
    const int row = form_->BMindx->currentRow();
    form_->BMindx->clear();
    for (const SourceRow& r : bm_) form_->BMindx->addItem(QString::fromStdString(r.text));
    if (row >= 0) form_->BMindx->setCurrentRow(std::min(row, form_->BMindx->count() - 1));
}

void HM100S17::pick(int row) {
    if (row < 0 || row >= static_cast<int>(bm_.size())) return;
    rt::Session& s = session();
    const SourceRow& r = bm_[static_cast<size_t>(row)];
    if (r.number == s.vars.numberOr("initno", 9999999)) return;  // the placeholder row
    xb::WorkArea& t = s.data.area("artsourc");
    // The seek makes the source's record current in the shared work area, and the number is then
    // read from that record. If it fails, the slot stays empty and the screen stays open for
    // another choice.
    if (!t.seek(xb::Value::number(r.number), "bookmagno")) {
        s.dialogs().message({"ERROR:- Original record not found", "", rt::Icon::None, rt::Buttons::Ok, 1, 1000});
        return;
    }
    if (chosen_) *chosen_ = static_cast<long>(t.num("bookmagno"));
    close();
}

}  // namespace notes
