// The system warning screen.
#include "ui/HM000S03.h"

#include <functional>

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QMouseEvent>

#include "common/guard.h"
#include "common/layout.h"
#include "common/messages.h"
#include "common/screensteps.h"
#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "ui/k6rescale.h"
#include "ui_HM000S03.h"

namespace {

// Runs an action when the watched label is clicked.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // A QLabel has no clicked signal, so the release of a mouse button stands for the click.
        // Returning true ends the event here; other events go on to the base class.
        if (e->type() == QEvent::MouseButtonRelease) {
            action_();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> action_;
};

// Shows flag FLAGNO of the table flags in the screen's FLAG, straight from the picture's bytes; a
// missing row or an empty picture leaves the flag as it was.
void showFlag(rt::Session& s, QWidget* form, int flagno) {
    rt::UseTable t(s, "flags");
    t->setOrder("FLAGNO");
    // A successful seek leaves the pointer on the flag's row, from which the picture bytes are
    // read next.
    if (!t->seek(xb::Value::number(flagno))) return;
    const std::string bytes = t->get("FLAGSTRPIC").text;
    auto* flag = form->findChild<QLabel*>("FLAG");
    QPixmap pic;
    if (!flag || bytes.empty() ||
        !pic.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size())))
        return;
    // The target size takes the larger value on each side: a label of 10 by 30 gives 24 by 30, and
    // the picture is fitted into that with its proportions kept.
    flag->setPixmap(pic.scaled(flag->size().expandedTo(QSize(24, 16)), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    flag->setProperty("flagno", flagno);
}

}  // namespace

// Connects the handlers first and fills the dialog last, through init. This order does no harm to
// the radio buttons, because setChecked does not emit clicked: init can set them without starting
// a language switch.
HM000S03::HM000S03(rt::Session& s, QWidget* parent)
    : QDialog(parent), s_(s), ui_(std::make_unique<Ui::HM000S03>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    new rt::ScreenSteps(s_, this, "HM000S03");

    connect(ui_->continu, &QPushButton::clicked, this, [this] {
        rt::guard(s_, "HM000S03.continu.Click", [&] {
            // The answer is put into goon before accept ends the dialog, so it is in place when
            // the caller goes on.
            s_.vars.setLogical("goon", true);
            accept();
        });
    });
    connect(ui_->abort, &QPushButton::clicked, this, [this] {
        rt::guard(s_, "HM000S03.abort.Click", [&] {
            s_.vars.setLogical("goon", false);
            reject();
        });
    });
    connect(ui_->masterEdit, &QPushButton::clicked, this,
            [this] { rt::guard(s_, "HM000S03.masterEdit.Click", [&] { save(); }); });
    // Choosing the button of the language not shown performs the flag's click.
    connect(ui_->Option1, &QRadioButton::clicked, this, [this] {
        rt::guard(s_, "HM000S03.Languages.Click", [&] {
            // A click on the language already shown does nothing; without this test it would
            // switch to the opposite one.
            if (altlang_) flagClick();
        });
    });
    connect(ui_->Option2, &QRadioButton::clicked, this, [this] {
        rt::guard(s_, "HM000S03.Languages.Click", [&] {
            if (!altlang_) flagClick();
        });
    });
    // The filter is a child of the dialog and is deleted with it, so its captured pointer to the
    // dialog is not used after the dialog is gone.
    ui_->FLAG->installEventFilter(
        new ClickFilter(this, [this] { rt::guard(s_, "HM000S03.FLAG.Click", [&] { flagClick(); }); }));

    rt::guard(s_, "HM000S03.Init", [&] { init(); });
}

HM000S03::~HM000S03() = default;

// save chooses the field to write by this radio button, not by altlang_; flagClick sets both
// together.
bool HM000S03::englishShown() const { return ui_->Option1->isChecked(); }

// Works in a fixed order: the tables decide whether editing is allowed and fill the box, then the
// layout is applied, then the flag and its language are set, and the user's fonts and colours come
// last. The two tables are held only for the inner block.
void HM000S03::init() {
    const bool plumoguy = s_.vars.logicalOr("plumoguy", false);
    const bool altlang = s_.vars.logicalOr("PA_altlang", false);
    const std::string callcode = s_.vars.textOr("callcode", "");
    {
        rt::UseTable language(s_, "language");
        rt::UseTable messages(s_, "messages");
        // Editing needs the language of the texts: the first row's, found in language.
        messages->setOrder("CALLCODE");
        messages->goTop();
        if (messages->eof()) {
            // Without any row there is no language number to look up, so editing stays off even
            // with plumoguy set.
            editAllowed_ = false;
        } else {
            altlangno_ = messages->num("ALTLANGNO");
            language->setOrder("ALTLANGNO");
            if (language->seek(xb::Value::number(altlangno_))) {
                ui_->Option2->setText(QString::fromStdString(xb::alltrim(language->str("OLANGNAME"))));
                pendingmsg_ = xb::rtrim(language->str("PENDINGMSG"));
                setProperty("altlangno", altlangno_);
                setProperty("pendingmsg", QString::fromStdString(pendingmsg_));
            } else {
                rt::MessageSpec m;
                m.text = "Record not found in Language";
                m.title = "Warning";
                m.icon = rt::Icon::Question;
                s_.dialogs().message(m);
                ui_->Option2->setText("ERROR");
                editAllowed_ = false;
            }
        }
        // A short code is padded to ten characters so that only the whole code matches: "HM100S68"
        // is sought with two trailing blanks and does not stop on "HM100S6802". A code of more
        // than ten characters counts as not found and is not cut.
        bool found = callcode.size() <= 10 && messages->seek(xb::Value::str(rt::padr(callcode, 10)));
        if (found) {
            ui_->mesage->setPlainText(QString::fromStdString(messages->str("MESAGE")));
            ui_->masterEdit->setVisible(plumoguy && editAllowed_);
        } else if (plumoguy && editAllowed_) {
            // Only the key and the language number are stored now. The placeholder below lives in
            // the box until save writes it.
            messages->append({{"CALLCODE", xb::Value::str(callcode)}, {"ALTLANGNO", xb::Value::number(altlangno_)}});
            if (!altlang)
                ui_->mesage->setPlainText(
                    "Message to PLUMO GUY\nThis record did not exist but has been created.\nEdit as required and save");
            ui_->masterEdit->setVisible(true);
        } else {
            ui_->masterEdit->setVisible(false);
            ui_->mesage->clear();
        }
        (altlang ? ui_->Option2 : ui_->Option1)->setChecked(true);
        if (plumoguy && editAllowed_) {
            ui_->mesage->setReadOnly(false);
            ui_->mesage->setFocusPolicy(Qt::StrongFocus);
            setWindowTitle(windowTitle() + "    " + QString::fromStdString(callcode));
        } else {
            ui_->mesage->setReadOnly(true);
            ui_->mesage->setFocusPolicy(Qt::NoFocus);
        }
    }
    K6COMMON::resizform(s_, this, "HM000S03", "I");
    altlang_ = altlang;
    const int eflag = static_cast<int>(s_.vars.numberOr("eflag", 0));
    const int oflag = static_cast<int>(s_.vars.numberOr("oflag", 0));
    // Both flag numbers must be set, because a click on the flag switches between the two.
    if (s_.vars.logicalOr("puShowflag", false) && eflag != 0 && oflag != 0) {
        if (altlang_) {
            // flagClick shows the language opposite to altlang_. Setting it to false first makes
            // the call end on the other language, with its flag, text and radio button.
            altlang_ = false;
            flagClick();
        } else {
            showFlag(s_, this, eflag);
        }
        ui_->FLAG->setVisible(true);
    } else {
        ui_->FLAG->setVisible(false);
    }
    K6COMMON::rescale(s_, this);  // the user's fonts and colours
}

// Flips altlang_ and then sets the flag, the text and the radio button to match it. The box is
// filled again through getMESG, so text typed but not saved is replaced. setChecked emits no
// clicked signal, so the option handlers do not call back into this method.
void HM000S03::flagClick() {
    if (altlang_) {
        altlang_ = false;
        showFlag(s_, this, static_cast<int>(s_.vars.numberOr("eflag", 0)));
        ui_->mesage->setPlainText(QString::fromStdString(HMPROCS::getMESG(s_, false)));
        ui_->Option1->setChecked(true);
    } else {
        altlang_ = true;
        showFlag(s_, this, static_cast<int>(s_.vars.numberOr("oflag", 0)));
        ui_->mesage->setPlainText(QString::fromStdString(HMPROCS::getMESG(s_, true)));
        ui_->Option2->setChecked(true);
    }
}

// Finds the row again by callcode as it stands now, with the same padded ten-character key that
// init uses.
void HM000S03::save() {
    const std::string callcode = s_.vars.textOr("callcode", "");
    {
        rt::UseTable messages(s_, "messages");
        messages->setOrder("CALLCODE");
        if (callcode.size() <= 10 && messages->seek(xb::Value::str(rt::padr(callcode, 10)))) {
            const std::string text = ui_->mesage->toPlainText().toStdString();
            // Refused before anything is written; the screen stays open with the text.
            if (!rt::checkStorable(s_, *messages, {text})) return;
            // The text goes to the field of the language shown. If the other field is blank it
            // gets a placeholder: the pending text from language for OMESAGE, a fixed English one
            // for MESAGE.
            if (englishShown()) {
                messages->replace("MESAGE", xb::Value::str(text));
                if (rt::trim(messages->str("OMESAGE")).empty())
                    messages->replace("OMESAGE", xb::Value::str(pendingmsg_));
            } else {
                messages->replace("OMESAGE", xb::Value::str(text));
                if (rt::trim(messages->str("MESAGE")).empty())
                    messages->replace("MESAGE", xb::Value::str("Translation pending"));
            }
        } else {
            s_.dialogs().waitWindow("ERROR- Record not found. Press a key", 0);
        }
    }
    // A save ends with accept although goon says false, so a caller must take the answer from goon
    // and not from the dialog's result.
    s_.vars.setLogical("goon", false);
    accept();
}
