/*
 * Finds a genus by its typed beginning or through the browse and passes it to the attach screen.
 * Both ways end in txtMatch and serchrecno_, the name shown and its record number, which have to
 * be set together because takeMatch tests the one and goes to the other.
 */
#include "programs/HM620/HM620S04.h"

#include "ui_HM620S04.h"

#include <QMouseEvent>

#include "common/storable.h"
#include "common/text.h"
#include "programs/HM620/HM020P01.h"
#include "programs/HM620/HM620S05.h"
#include "xbase/workarea.h"

namespace hm620 {

HM620S04::HM620S04(rt::Session& s, QWidget* parent) : ui::Screen(s, "HM620S04", parent) {
    options().gestures = ui::Gestures::Carry;
    // Closes after the attach screen (takeMatch), not after the tutorial.
    options().afterChild = ui::AfterChild::Stay;
}

HM620S04::~HM620S04() = default;

void HM620S04::buildControls() {
    form_ = std::make_unique<Ui::HM620S04>();
    form_->setupUi(this);
}

void HM620S04::setup() {
    serchrecno_ = 0;
    // textEdited comes from the user's editing only, so the setText in searchChanged does not call
    // it again.
    on(form_->txtSearch, &QLineEdit::textEdited, "txtSearch.InteractiveChange", [this] { searchChanged(); });
    on(form_->GoNear, &QAbstractButton::clicked, "GoNear.Click", [this] { goNear(); });
    form_->txtMatch->installEventFilter(this);
}

bool HM620S04::eventFilter(QObject* watched, QEvent* e) {
    if (watched == form_->txtMatch && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        guarded("txtMatch.Click", [this] { takeMatch(); });
        return true;
    }
    return ui::Screen::eventFilter(watched, e);
}

void HM620S04::searchChanged() {
    // The text before the cursor, without leading blanks; the cursor at its end.
    QString t = form_->txtSearch->text().left(form_->txtSearch->cursorPosition());
    qsizetype lead = 0;
    while (lead < t.size() && t[lead] == u' ') ++lead;
    // Take two blanks, then rosa, with the cursor after the s: left gives the blanks and ros, lead
    // is 2, and ros remains in the box.
    t = t.mid(lead);
    if (t != form_->txtSearch->text()) form_->txtSearch->setText(t);
    form_->txtSearch->setCursorPosition(static_cast<int>(t.size()));

    rt::Session& s = session();
    const uint32_t found = HM020P01::findGenusBeginning(s, t.toStdString());
    if (found != 0) {
        form_->txtMatch->setText(QString::fromStdString(xb::alltrim(s.data.area("gendata").str("genus"))));
        serchrecno_ = found;
    } else {
        form_->txtMatch->clear();
        // initno stands for no genus; the cleared txtMatch keeps takeMatch from going to it.
        serchrecno_ = s.vars.numberOr("initno", HM020P01::kInitno);
    }
}

void HM620S04::takeMatch() {
    if (form_->txtMatch->text().trimmed().isEmpty()) return;
    rt::Session& s = session();
    xb::WorkArea& g = s.data.area("gendata");
    g.go(static_cast<uint32_t>(serchrecno_));
    s.vars.setText("genus", g.str("genus"));
    // This screen closes when the attach screen has closed, whatever happened there.
    if (openChild(new HM620S05(s, this))) close();
}

void HM620S04::goNear() {
    rt::Session& s = session();
    const std::string text = xb::upperText(rt::trim(form_->txtSearch->text().toStdString()));
    xb::WorkArea& g = s.data.area("gendata");
    {
        // Exact off, and a failed search stops at the nearest following name (the end when none).
        xb::Settings& st = s.data.settings;
        const bool exact = st.exact, nearWas = st.near;
        st.exact = false;
        st.near = true;
        g.setOrder("genus");
        // Without a text no seek is made and the browse starts wherever gendata stands.
        if (!text.empty()) rt::seekText(g, text);
        st.exact = exact;
        st.near = nearWas;
    }
    HM020P01::viewer(s, this);
    // The browse may be left past the last record; the empty name then makes takeMatch return
    // without opening anything.
    form_->txtMatch->setText(QString::fromStdString(xb::rtrim(g.eof() ? std::string() : g.str("genus"))));
    // The record the user left current in the browse is the choice.
    serchrecno_ = g.recno();
    takeMatch();
}

}  // namespace hm620
