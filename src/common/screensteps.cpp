// Registry and layout steps of a shared screen.
#include "common/screensteps.h"

#include <QEvent>

#include "common/formlist.h"
#include "common/guard.h"
#include "common/layout.h"

namespace rt {

// Being a child of the form, this object is deleted with it. The properties are set before the
// filter is installed, so the first activation finds formlogged false.
ScreenSteps::ScreenSteps(Session& s, QDialog* form, std::string name)
    : QObject(form), s_(s), form_(form), name_(std::move(name)) {
    form->setProperty("formlogged", false);
    form->setProperty("offdoing", QString());
    form->installEventFilter(this);
    QObject::connect(form, &QDialog::finished, this, [this] {
        guard(s_, name_ + ".Destroy", [&] { K6COMMON::resizform(s_, form_, name_, "C"); });
    });
}

// An activation registers the form while formlogged is false and goes to undoformlist once it is
// true.
bool ScreenSteps::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && event->type() == QEvent::WindowActivate) {
        guard(s_, name_ + ".Activate", [&] {
            if (form_->property("formlogged").toBool())
                K6COMMON::undoformlist(s_, name_);
            else
                K6COMMON::addtoformlist(s_, form_, name_);
            form_->setProperty("offdoing", QString());
        });
    }
    // The base filter returns false, so the dialog still receives the event.
    return QObject::eventFilter(watched, event);
}

}  // namespace rt
