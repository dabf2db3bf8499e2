// Starting a tutorial from the host's Help menu. The steps table `tutorial` of the default folder
// holds the tutorials; a tutorial's title is the first line of its first step's English text. The
// chosen one is started as the host contract has it: tutison true, tutorno its number, tutorde its
// title; the next program's list screen primes it, and every screen then shows its Tutorial button.
#pragma once
#include <string>
#include <vector>

#include "common/session.h"

class QMenuBar;

namespace rt {

struct TutorialEntry {
    double number = 0;
    std::string title;
    std::string firstScreen;  // the screen code of its first step
};

// The tutorials of the steps table in number order.
std::vector<TutorialEntry> tutorials(Session& s);

// The Help menu's Tutorials bar: lists the tutorials in a shortcut menu and starts the one chosen
// (nothing when none is chosen); a table without tutorials is said so.
void chooseTutorial(Session& s);

// Adds the bar "Tutorials" at the end of the Help popup (POPHELP) of BAR; nothing without one.
void addTutorialBar(Session& s, QMenuBar* bar);

}  // namespace rt
