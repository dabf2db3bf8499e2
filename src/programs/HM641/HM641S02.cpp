/*
 * Adds, changes or deletes one origin and shows how many specimens use it. The constructor's
 * switch decides in setup which buttons work and whether a record is loaded at all. add tests and
 * appends under a lock, while change and deleteOrigin hand the loaded record to writeLoaded, so a
 * write depends on the state of that record. Each successful action stores its outcome before it
 * closes the screen. Counting, listing and deleting first go through originNumber, which brings
 * origins back to the loaded record.
 */
#include "programs/HM641/HM641S02.h"

#include "ui_HM641S02.h"

#include <vector>

#include "common/storable.h"
#include "programs/HM641/HM641S03.h"
#include "programs/HM641/origins.h"
#include "ui/entry.h"
#include "xbase/workarea.h"

namespace hm641 {

HM641S02::HM641S02(rt::Session& s, bool adding, QWidget* parent)
    : ui::Screen(s, "HM641S02", parent), adding_(adding) {
    options().tutorialButton = false;
}

HM641S02::~HM641S02() = default;

void HM641S02::buildControls() {
    form_ = std::make_unique<Ui::HM641S02>();
    form_->setupUi(this);
}

void HM641S02::setup() {
    rt::Session& s = session();
    form_->NOP->hide();
    if (adding_) {
        form_->modemsg->setText("Adding a Specimen Origin");
        form_->Shape1->hide();
        form_->cmdADD->setEnabled(true);
        form_->cmdCHANGE->setEnabled(false);
        form_->cmdDELETE->setEnabled(false);
        form_->chkSeed->setChecked(false);
    } else {
        xb::WorkArea& o = s.data.area("origins");
        form_->modemsg->setText("Changing a Specimen Origin");
        // Loaded once, here: loaded_ is what change and deleteOrigin pass to writeLoaded, and
        // oRecnum_ is what originNumber goes back to.
        loaded_ = rt::LoadedRecord(o, {{"originDe"}});
        oRecnum_ = o.recno();
        oOriginDe_ = loaded_.text("originDe");
        oOcaption_ = o.str("oCaption");
        setProperty("oRecnum", oRecnum_);
        setProperty("oOriginDe", QString::fromStdString(oOriginDe_));
        setProperty("oOcaption", QString::fromStdString(oOcaption_));
        form_->originDe->setText(QString::fromStdString(xb::rtrim(oOriginDe_)));
        form_->chkSeed->setChecked(o.logical("seeditem"));
        form_->cmdADD->setEnabled(false);
        form_->cmdCHANGE->setEnabled(true);
        form_->cmdDELETE->setEnabled(true);
    }
    on(form_->cmdADD, &QAbstractButton::clicked, "cmdADD.Click", [this] { add(); });
    on(form_->cmdCHANGE, &QAbstractButton::clicked, "cmdCHANGE.Click", [this] { change(); });
    on(form_->cmdDELETE, &QAbstractButton::clicked, "cmdDELETE.Click", [this] { deleteOrigin(); });
    on(form_->cmdcalc, &QAbstractButton::clicked, "cmdcalc.Click", [this] { calculate(); });
    on(form_->NOPshow, &QAbstractButton::clicked, "NOPshow.Click", [this] { showSpecimens(); });
}

void HM641S02::warn(const char* text, const char* title, rt::Icon icon) {
    session().dialogs().message({text, title, icon, rt::Buttons::Ok, 1, 0});
}

// The caller's text is assigned before the tests, so it is filled even when the result is false;
// callers have to go by the result.
bool HM641S02::takeDescription(std::string& text) {
    rt::Session& s = session();
    text = ui::entry(form_->originDe, oOriginDe_);
    if (text.empty()) {
        warn("Origin Description cannot be blank", "Warning");
        form_->originDe->setFocus();
        return false;
    }
    if (!rt::checkStorable(s, s.data.area("origins"), {text})) {
        form_->originDe->setFocus();
        return false;
    }
    return true;
}

void HM641S02::add() {
    rt::Session& s = session();
    std::string text;
    if (!takeDescription(text)) return;
    // Stays 0 unless addOrigin hands out a number. With 41 as the highest number in use it becomes
    // 42 and the outcome is 1 with 42; with 99 it stays 0 and the screen remains open after the
    // message.
    int number = 0;
    const bool tested = rt::writeLocked(
        s, s.data.area("origins"),
        [&]() -> std::optional<rt::Refusal> {
            // The duplicate test runs inside writeLocked together with the append, so no other
            // user can add the same description between the two.
            if (findOrigin(s, text) == 0) return std::nullopt;
            return rt::Refusal{"This Origin already exists", "Warning:- Cannot Add"};
        },
        [&] { number = addOrigin(s, text, form_->chkSeed->isChecked()); });
    // A refused text leaves the screen open for another try. This has to be told apart from number
    // being 0, which means that the numbers are used up.
    if (!tested) return;
    if (number == 0) {
        warn("Cannot add any more Origins (max 99 have already been added)", "Warning", rt::Icon::Question);
        return;
    }
    setOutcome(s, 1, number);
    close();
}

void HM641S02::change() {
    rt::Session& s = session();
    std::string text;
    if (!takeDescription(text)) return;
    xb::ExactOn exact(s.data.settings);
    xb::WorkArea& o = s.data.area("origins");
    const rt::Written w = rt::writeLoaded(
        s, o, loaded_,
        [&]() -> std::optional<rt::Refusal> {
            // An unchanged description would find its own record in findOrigin, so it is let
            // through first. That way the seed switch can be changed alone: "Seed packet" left as
            // it is passes, while a new text passes only if no origin has it.
            if (xb::textEqualsWhole(text, oOriginDe_) || findOrigin(s, text) == 0) return std::nullopt;
            return rt::Refusal{"This Origin Description already exists"};
        },
        [&] {
            o.replace({{"originDe", xb::Value::str(text)},
                       {"seeditem", xb::Value::boolean(form_->chkSeed->isChecked())}});
        });
    // Only a refusal keeps the screen open. A write that did not take place for another reason
    // closes it as well, but records no outcome.
    if (w == rt::Written::Refused) return;
    if (w == rt::Written::Yes) setOutcome(s, 2);
    close();
}

// Besides returning the number, this leaves the loaded origin as the current record of origins,
// with no order set. showSpecimens depends on that side effect.
double HM641S02::originNumber() {
    xb::WorkArea& o = session().data.area("origins");
    o.setOrder("");
    o.go(oRecnum_);
    return o.num("originCd");
}

// The count box is hidden by setup and first appears here.
size_t HM641S02::showCount(size_t n) {
    form_->NOP->setText(QString::number(n));
    form_->NOP->show();
    return n;
}

void HM641S02::deleteOrigin() {
    rt::Session& s = session();
    xb::ExactOn exact(s.data.settings);
    // Only the description is compared, so a changed seed switch alone does not stop the deletion.
    if (!xb::textEqualsWhole(ui::entry(form_->originDe, oOriginDe_), oOriginDe_)) {
        warn("Do NOT change a profile before attempting to delete a record\n\n"
             "You cannot be sure what you are going to delete\n\n"
             "If you wish to delete this record, Press Close button and try again",
             "Warning");
        return;
    }
    // Every specimen of the origin is collected before the first of them is written.
    const std::vector<uint32_t> specimens = specimensOf(s, originNumber());
    showCount(specimens.size());
    // An origin that no specimen uses is deleted without a question.
    if (!specimens.empty()) {
        const rt::MessageSpec ask{"There are " + std::to_string(specimens.size()) +
                                      " Specimens using this Origin\n\n"
                                      "If you delete this record, these Specimens will lose their Origin definitions\n"
                                      "Origin dates for these Specimens will also be removed\n\n"
                                      "Are you sure you wish to delete this record ?",
                                  "Warning", rt::Icon::Question, rt::Buttons::YesNo, 2, 0};
        if (s.dialogs().message(ask) != rt::Answer::Yes) return;
    }
    xb::WorkArea& o = s.data.area("origins");
    // The specimens lose their origin only while it stands: one deleted meanwhile is left as it is.
    const rt::Written w = rt::writeLoaded(s, o, loaded_, {}, [&] {
        xb::WorkArea& sp = s.data.area("specimen");
        // The specimens are reached by record number, so no order is needed while their origin
        // fields are being replaced.
        sp.setOrder("");
        for (uint32_t r : specimens) {
            sp.go(r);
            sp.replace({{"origincd", xb::Value::number(0)}, {"origindt", xb::Value::date(0)}});
        }
        // The origin goes last, after its number and date have been removed from the collected
        // specimens.
        o.deleteRecord();
    });
    if (w == rt::Written::Yes) setOutcome(s, 3);
    close();
}

void HM641S02::calculate() { showCount(specimensOf(session(), originNumber()).size()); }

// HM641S03 is not told which origin to list: its setup reads the current record of origins, so the
// pointer must be placed before the child opens.
void HM641S02::showSpecimens() {
    originNumber();  // makes the loaded origin the current record of origins
    openChild(new HM641S03(session(), this));
}

}  // namespace hm641
