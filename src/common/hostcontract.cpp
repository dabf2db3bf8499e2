// The host contract.
#include "common/hostcontract.h"

#include <QGuiApplication>
#include <QScreen>

namespace rt {

// Gives the session its public variables with their defaults, grouped by type, so that later code
// can read them before a host has set its own. The screen size is measured first because two of
// the numbers depend on it.
void declareHostVariables(Session& s) {
    auto& v = s.vars;
    for (const char* name : {"fipath", "progspath", "puuserfont", "tutorde", "olangname", "mesage", "sysissue",
                             "stpath", "pureportdir"})
        v.declare(name, Value::str(""));
    v.declare("datefmt", Value::str("DMY"));
    v.declare("puVersText", Value::str("Version"));
    v.declare("ugLocPath", Value::str("./userguide/"));
    v.declare("tavracode", Value::str("M"));
    v.declare("puUserGuid", Value::str("R"));
    v.declare("puProductAddress", Value::str("https://plantsuite.example.org/"));

    int width = 1280, height = 1024;
    // The size 1280 by 1024 stands when no GUI application exists yet or it has no primary screen.
    // Otherwise the available area is taken, which leaves out desktop panels and task bars.
    if (QGuiApplication::instance()) {
        if (QScreen* sc = QGuiApplication::primaryScreen()) {
            width = sc->availableGeometry().width();
            height = sc->availableGeometry().height();
        }
    }
    for (const char* name : {"punagcount", "pufontsize", "eflag", "oflag", "tutorno", "stepno", "altlangno"})
        v.declare(name, Value::number(0));
    v.declare("puusercd", Value::number(1));
    v.declare("scrwidth", Value::number(width));
    v.declare("scrheight", Value::number(height));
    v.declare("addtofont", Value::number(1));

    // With pudoshutcode and pucanusefiles true by default, the MYshutdown hooks quit the
    // application and store the main window's layout unless a host switches them off.
    for (const char* name : {"pucanusefiles", "useResize", "punagger", "puShowflag", "pudoshutcode", "windowshade"})
        v.declare(name, Value::boolean(true));
    for (const char* name : {"pudocolors", "putraceformlogs", "pufontbold", "PA_altlang", "plumoguy", "tutison",
                             "getoutprog", "goscreen1", "pShowBalloons", "usepredict", "puMasterOpen", "puShowBoth",
                             "puPrintPdf"})
        v.declare(name, Value::boolean(false));
}

}  // namespace rt
