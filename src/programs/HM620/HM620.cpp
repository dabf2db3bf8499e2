// The entry of the program HM620 "Plant Family Names": opens the family list HM620S01 modally and
// returns when it has closed.
#include "common/program.h"
#include "programs/HM620/HM620S01.h"

PLANTSUITE_PROGRAM { return ui::runProgram<hm620::HM620S01>(s); }
