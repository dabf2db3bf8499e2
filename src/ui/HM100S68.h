// HM100S68 "User Guide Options", modeless: the user's choice between the on-line and the local user
// guide (puUserGuid for the run, UserGuid of the user's userpref row) and the folder of the local
// guide (ugLocPath for the run, UGlocpath of the syspaths row). Each save closes the screen.
//
// Choices made here:
//   - "Your preferences have been saved" (and the folder's save) is said only when a row took the
//     value; without a userpref row for the user, or without a syspaths row, the user is told that
//     the setting holds until the suite is closed;
//   - the folder picker starts at the root folder "/" (the system drive's root);
//   - a folder longer than the syspaths field is refused with a message and nothing is saved (a
//     folder cut to the field would name another one).
#pragma once
#include <memory>

#include "ui/template.h"

namespace Ui {
class HM100S68;
}

namespace ui {

class HM100S68 : public Screen {
    Q_OBJECT
public:
    explicit HM100S68(rt::Session& s, QWidget* parent = nullptr);
    ~HM100S68() override;

    void saveSetting();
    void getFolder();
    void saveLocation();
    void help();

protected:
    void buildControls() override;
    void setup() override;

private:
    void notice(const std::string& text);
    std::unique_ptr<Ui::HM100S68> form_;
};

}  // namespace ui
