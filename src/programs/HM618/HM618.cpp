// The entry of the program HM618 "Plant Types": opens the plant type list HM618S01 modelessly and
// returns at once; the program ends when that screen closes.
#include "common/program.h"
#include "programs/HM618/HM618S01.h"

PLANTSUITE_PROGRAM { return ui::runProgram<hm618::HM618S01>(s); }
