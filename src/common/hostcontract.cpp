// The host contract.
#include "common/hostcontract.h"

#include <cstdio>

#include <QGuiApplication>
#include <QScreen>

#include "common/messages.h"
#include "xbase/value.h"

namespace rt {

// Meant to run before the program reads these variables. Since an existing variable keeps its
// value, a host may set its own values beforehand.
void declareHostVariables(Session& s) {
    auto& v = s.vars;
    for (const char* name : {"fipath", "progspath", "puuserfont", "tutorde", "olangname", "mesage", "sysissue",
                             "stpath", "pureportdir"})
        v.declare(name, Value::str(""));
    v.declare("datefmt", Value::str("DMY"));
    v.declare("puVersText", Value::str("Version"));
    v.declare("ugLocPath", Value::str("./userguide/"));
    v.declare("tavracode", Value::str("M"));
    v.declare("puUserGuid", Value::str("L"));
    v.declare("puProductAddress", Value::str("https://plantsuite.example.org/"));

    // These sizes remain when there is no application object or no screen. Otherwise the available
    // area is used, which leaves out desktop panels.
    int width = 1280, height = 1024;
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

    for (const char* name : {"pucanusefiles", "useResize", "punagger", "puShowflag", "pudoshutcode", "windowshade"})
        v.declare(name, Value::boolean(true));
    for (const char* name : {"pudocolors", "putraceformlogs", "pufontbold", "PA_altlang", "plumoguy", "tutison",
                             "getoutprog", "goscreen1", "pShowBalloons", "usepredict", "puMasterOpen", "puShowBoth",
                             "puPrintPdf"})
        v.declare(name, Value::boolean(false));
}

}  // namespace rt

namespace rt {

void setHostTexts(Session& s) {
    s.vars.setText("linesep", "\r\r");
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // The names are gathered in a local array and assigned to mths in one go at the end, so
    // calling this again replaces all twelve.
    VarArray months(12, 1);
    for (int m = 0; m < 12; ++m) {
        // Six characters of prefix, four digits and the closing null fill the 11 bytes exactly.
        // Month index 0 gives XR421S0134, index 11 gives XR421S0145.
        char code[11];
        std::snprintf(code, sizeof code, "XR421S%04d", 134 + m);
        const std::string name = xb::alltrim(HMPROCS::GetMesage(s, kMonths[m], code));
        // The array counts from 1, hence m + 1. Trimming beforehand makes a text of blanks count
        // as empty, so the English name is used.
        months.at(m + 1, 1) = Value::str(name.empty() ? kMonths[m] : name);
    }
    s.vars.declareArray("mths", 12, 1) = months;
}

}  // namespace rt
