// The user-guide label of a screen ("User Guide (for this screen)"): a click opens the screen's
// page in the form the user chose (puUserGuid), a right-click offers, through the main form's
// shortcut menu, the on-line page, the local page and the user-guide options screen HM100S68
// (opened modeless under the window shade with offdoing "UGOPTS"; the screen's focus step releases
// it when the screen is active again).
#pragma once
#include <string>

class QLabel;

namespace ui {

class Screen;

// Wires LABEL of SCREEN to the user-guide code CODE ("UG611S0101").
void userGuideLink(Screen* screen, QLabel* label, const std::string& code);

// The shortcut menu's prompts, in the menu markup of the main form's menu object.
const char* const* userGuideMenu();
// What the link does for bar BAR of the shortcut menu (0: the menu was dismissed).
void userGuideMenuChoice(Screen* screen, const std::string& code, int bar);

}  // namespace ui
