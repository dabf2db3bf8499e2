// The entry of the program HM611 "Plant Care Classifications": opens the list of care
// classifications HM611S01 modelessly and returns at once; the screen lives on in the host's event
// loop and the program ends when it closes.
#include "common/program.h"
#include "programs/HM611/HM611S01.h"

PLANTSUITE_PROGRAM { return ui::runProgram<hm611::HM611S01>(s); }
