/*
 * Holds one fixed list of names and tells whether a given name is in it by scanning the list
 * without regard to case.
 */
#include "plantdata/hostvars.h"

#include "xbase/value.h"

namespace plantdata {

const std::vector<std::string>& hostVariableNames() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference.
    static const std::vector<std::string> names = {
        // text
        "fipath", "progspath", "datefmt", "puuserfont", "puVersText", "tutorde", "olangname",
        "ugLocPath", "mesage", "tavracode", "sysissue", "puUserGuid", "pureportdir", "puSearchHost",
        "puProductAddress", "linesep",
        // number
        "puusercd", "punagcount", "pufontsize", "eflag", "oflag", "tutorno", "stepno", "altlangno",
        "scrwidth", "scrheight", "addtofont",
        // logical
        "pucanusefiles", "useResize", "pudocolors", "putraceformlogs", "punagger", "pufontbold",
        "PA_altlang", "puShowflag", "plumoguy", "tutison", "getoutprog", "goscreen1", "pShowBalloons",
        "usepredict", "puMasterOpen", "pudoshutcode", "windowshade", "puShowBoth", "stpath",
        "puPrintPdf",
        // objects and arrays the host provides
        "objmainform", "pfrms", "mths",
    };
    return names;
}

bool isHostVariable(std::string_view name) {
    // The list mixes cases, as in "PA_altlang"; an exact comparison would miss "pa_altlang".
    for (const auto& n : hostVariableNames())
        if (xb::iequalsAscii(n, name)) return true;
    return false;
}

}  // namespace plantdata
