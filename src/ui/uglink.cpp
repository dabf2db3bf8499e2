/*
 * Puts an event filter on a label, so that mouse presses on it become user-guide actions run
 * through the screen's guarded(). A left press goes straight to showUGpage with the stored
 * preference. A right press first turns the menu table into prompts, and the bar number that comes
 * back selects the action in userGuideMenuChoice.
 */
#include "ui/uglink.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <vector>

#include "common/links.h"
#include "common/userguide.h"
#include "ui/HM100S68.h"
#include "ui/template.h"

namespace ui {

namespace {

// Separators count as bars, so the three choices are bars 1, 3 and 5; reordering entries means
// changing the switch in userGuideMenuChoice too. The closing nullptr ends the loop that copies
// the prompts.
const char* const kMenu[] = {"\\<User Guide-Online", "\\-", "\\<User Guide-Local", "\\-", "\\<User Guide Options",
                             nullptr};

class LinkFilter : public QObject {
public:
    // The label becomes the filter's parent, so Qt deletes the filter along with it. The screen is
    // held as a bare pointer and must outlive the label.
    LinkFilter(Screen* screen, QLabel* label, std::string code) : QObject(label), screen_(screen), code_(std::move(code)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, e);
        const auto* m = static_cast<QMouseEvent*>(e);
        // The lambdas capture these local copies instead of the filter itself.
        Screen* sc = screen_;
        const std::string code = code_;
        if (m->button() == Qt::LeftButton) {
            sc->guarded("UGlink.Click", [sc, code] {
                rt::Session& s = sc->session();
                K6COMMON::showUGpage(s, code, s.vars.textOr("puUserGuid", "R"));
            });
            // Returning true consumes the press, so the label never handles it.
            return true;
        }
        if (m->button() == Qt::RightButton) {
            sc->guarded("UGlink.RightClick", [sc, code] {
                std::vector<std::string> prompts;
                for (const char* const* p = kMenu; *p; ++p) prompts.emplace_back(*p);
                userGuideMenuChoice(sc, code, rt::shortMenu(sc->session(), prompts));
            });
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    Screen* screen_;
    std::string code_;
};

}  // namespace

const char* const* userGuideMenu() { return kMenu; }

void userGuideMenuChoice(Screen* screen, const std::string& code, int bar) {
    rt::Session& s = screen->session();
    switch (bar) {
        case 1:
            K6COMMON::showUGpage(s, code, "R");
            break;
        case 3:
            K6COMMON::showUGpage(s, code, "L");
            break;
        case 5:
            screen->openModeless(new HM100S68(s, screen), QStringLiteral("UGOPTS"));
            break;
        // A dismissed menu (0) and the separators (2 and 4) end here and do nothing.
        default:
            break;
    }
}

void userGuideLink(Screen* screen, QLabel* label, const std::string& code) {
    label->installEventFilter(new LinkFilter(screen, label, code));
}

}  // namespace ui
