// The entry of the program HM641 "Origins for Specimens": opens the origin list HM641S01 modally and
// returns when it has closed.
#include "common/program.h"
#include "programs/HM641/HM641S01.h"

PLANTSUITE_PROGRAM { return ui::runProgram<hm641::HM641S01>(s); }
