// HM990: a program module for the launch tests. It records what it found when it started (the
// handler in force, the registry, the open tables) and counts its runs; with hm990fail set it
// fails as a program whose table is missing.
#include "common/program.h"
#include "xbase/error.h"

PLANTSUITE_PROGRAM {
    auto& v = s.vars;
    v.setNumber("hm990runs", v.numberOr("hm990runs", 0) + 1);
    v.setText("hm990handler", s.handlerName());
    v.setNumber("hm990pfrms", static_cast<double>(s.pfrms.size()));
    v.setNumber("hm990tables", static_cast<double>(s.data.aliases().size()));
    if (v.logicalOr("hm990fail", false)) throw xb::Error(xb::err::FileNotFound, "File 'hm990data.dbf' does not exist");
    return 0;
}
