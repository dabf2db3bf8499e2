// Opening any screen of HM620 (and the notes editor it opens) by name, as the program has it: the
// list screen through the program shell, the others with the program's tables open, record 1 of
// families and gendata current and family "Rosaceae" (U  1) as the program variables.
#pragma once
#include "hm620_support.h"
#include "notes/HM100S09.h"
#include "programs/HM620/HM020P01.h"
#include "programs/HM620/HM620S01.h"
#include "programs/HM620/HM620S02.h"
#include "programs/HM620/HM620S03.h"
#include "programs/HM620/HM620S04.h"
#include "programs/HM620/HM620S05.h"
#include "ui/shell.h"

namespace hm620test {

// Runs screen NAME modally (the driver's actions act on it); false when NAME is not one of them.
inline bool runScreen(Env& e, const std::string& name) {
    if (name == "HM620S01") {
        ui::runProgram<hm620::HM620S01>(e.s);
        return true;
    }
    ui::setRunTimeBehaviour(e.s);
    HM020P01::setpubvars(e.s);
    for (const char* t : {"families", "gendata", "artsourc"}) e.s.data.use(e.data(), t);
    e.s.data.area("families").go(1);
    e.s.data.area("gendata").go(1);
    e.s.vars.setText("family", "Rosaceae");
    e.s.vars.setText("familycd", "U  1");
    e.s.vars.setText("info", "notes");
    ui::Screen* sc = nullptr;
    if (name == "HM620S02") sc = new hm620::HM620S02(e.s, false);
    if (name == "HM620S03") sc = new hm620::HM620S03(e.s);
    if (name == "HM620S04") sc = new hm620::HM620S04(e.s);
    if (name == "HM620S05") sc = new hm620::HM620S05(e.s);
    if (name == "HM100S09") sc = new notes::HM100S09(e.s, "Family");
    if (sc) sc->runModal();
    HM020P01::relpubvars(e.s);
    e.s.data.closeAll();
    return sc != nullptr;
}

}  // namespace hm620test
