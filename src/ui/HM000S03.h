// HM000S03, the system warning: shows the text of the call code in callcode and asks Yes or No;
// the answer is left in goon (true for Yes, false for No and after a save; the close box leaves it
// as it was). In the maker's editing mode (plumoguy) the text can be changed and saved in either
// language.
#pragma once
#include <memory>

#include <QDialog>

#include "common/session.h"

namespace Ui {
class HM000S03;
}

class HM000S03 : public QDialog {
    Q_OBJECT
public:
    explicit HM000S03(rt::Session& s, QWidget* parent = nullptr);
    ~HM000S03() override;

    // The language flag's click: switches the text between English and the other language.
    void flagClick();

private:
    void init();
    void save();
    bool englishShown() const;

    rt::Session& s_;
    std::unique_ptr<Ui::HM000S03> ui_;
    bool altlang_ = false;
    bool editAllowed_ = true;
    double altlangno_ = 0;
    std::string pendingmsg_;
};
