// The registry and layout steps of a shared screen built without the screen template: on every
// activation the focus step (register on the first, trim the registry back to the screen on later
// ones), when the dialog finishes the destroy step (store its layout). Both run through the guard.
#pragma once
#include <string>

#include <QDialog>
#include <QObject>

#include "common/session.h"

namespace rt {

class ScreenSteps : public QObject {
public:
    ScreenSteps(Session& s, QDialog* form, std::string name);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Session& s_;
    QDialog* form_;
    std::string name_;
};

}  // namespace rt
