// HM000S00, the system shutdown screen: shown by the error handler after an error that ends the
// application. It shows the text of the variable mesage (links in it can be clicked) and waits for
// EXIT. It reads no table, so it works with every table closed, and it does not register itself,
// restore a layout or apply fonts.
#pragma once
#include <memory>

#include <QDialog>

#include "common/session.h"

namespace Ui {
class HM000S00;
}

class HM000S00 : public QDialog {
    Q_OBJECT
public:
    explicit HM000S00(rt::Session& s, QWidget* parent = nullptr);
    ~HM000S00() override;

private:
    rt::Session& s_;
    std::unique_ptr<Ui::HM000S00> ui_;
};
