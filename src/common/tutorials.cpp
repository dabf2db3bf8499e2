/*
 * Reads the tutorial table into a list with one entry per tutorial number, offers the titles in a
 * menu and records the choice in the session variables tutison, tutorno and tutorde. Nothing is
 * launched here: the user is told which program to start. The menu bar entry runs the same choice
 * through guard.
 */
#include "common/tutorials.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "common/guard.h"
#include "common/links.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/workarea.h"

namespace rt {

namespace {

std::string firstLine(const std::string& text) {
    const size_t end = text.find_first_of("\r\n");
    return trim(end == std::string::npos ? text : text.substr(0, end));
}

}  // namespace

std::vector<TutorialEntry> tutorials(Session& s) {
    std::vector<TutorialEntry> out;
    UseTable t(s, "tutorial");
    t->setOrder("TNOXSNO");
    for (t->goTop(); !t->eof(); t->skip()) {
        const double no = t->num("TUTORNO");
        // Only the last entry is compared, so the table order must keep a tutorial's rows
        // together: numbers 1, 1, 2 give two entries, each from its first row. Zero and negative
        // numbers are skipped.
        if (no <= 0 || (!out.empty() && out.back().number == no)) continue;
        std::string title = firstLine(t->str("TUTORTEXT"));
        if (title.empty()) title = "Tutorial " + std::to_string(static_cast<long long>(no));
        out.push_back({no, title, trim(t->str("FORMCD"))});
    }
    return out;
}

void chooseTutorial(Session& s) {
    const std::vector<TutorialEntry> list = tutorials(s);
    if (list.empty()) {
        s.dialogs().message({"The tutorial table holds no tutorials", "Tutorials", Icon::Information});
        return;
    }
    std::vector<std::string> prompts;
    for (const TutorialEntry& e : list) prompts.push_back(e.title);
    const int chosen = shortMenu(s, prompts);
    // Choices count from 1; a value outside the list leaves the session variables as they were.
    if (chosen < 1 || chosen > static_cast<int>(list.size())) return;
    const TutorialEntry& e = list[static_cast<size_t>(chosen - 1)];
    s.vars.setLogical("tutison", true);
    s.vars.setNumber("tutorno", e.number);
    s.vars.setText("tutorde", e.title);
    // The first five characters name the program, so HM620A gives HM620; a shorter code is shown
    // whole.
    std::string where = e.firstScreen.size() >= 5 ? e.firstScreen.substr(0, 5) : e.firstScreen;
    s.dialogs().message({"Tutorial " + e.title + "\n\nStart program " + where +
                             " from the Programs menu: its screens then show a Tutorial button",
                         "Tutorials", Icon::Information});
}

void addTutorialBar(Session& s, QMenuBar* bar) {
    QMenu* help = bar ? bar->findChild<QMenu*>("POPHELP") : nullptr;
    if (!help) return;
    // The new bar takes the highest barno plus one: 1, 2 and 5 give 6. An action without that
    // property counts as 0.
    int last = 0;
    for (QAction* a : help->actions()) last = std::max(last, a->property("barno").toInt());
    QAction* a = help->addAction(QStringLiteral("Tutorials"));
    a->setProperty("popname", QStringLiteral("POPHELP"));
    a->setProperty("barno", last + 1);
    // With help as context object, the connection ends when the menu is destroyed. The lambda
    // holds the session by reference, so the session must outlive the menu.
    QObject::connect(a, &QAction::triggered, help, [&s] { guard(s, "choice POPHELP Tutorials", [&] { chooseTutorial(s); }); });
}

}  // namespace rt
