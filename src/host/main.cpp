// plantsuite: the host application of the plant suite.
#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>

#include "host/host.h"
#include "ui/platform.h"
#include "xbase/codepage.h"

// Turns the command line into host options, then starts and runs the host. Values are checked
// here, before any folder is touched, and an option that was not given stays unset so that the
// settings file can decide. The exit code is 1 when there is no desktop or the start fails, 2 for
// a bad option value, and otherwise what the event loop returns.
int main(int argc, char** argv) {
    // Without a desktop Qt would abort with its plugin message; say what is missing instead (an
    // explicit platform, such as offscreen for unattended runs, is taken as it is).
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "plantsuite: the suite needs a graphical desktop (DISPLAY or WAYLAND_DISPLAY is not set)\n");
        return 1;
    }
    // Qt picks its platform when the QApplication is built, so this call and the next have to come
    // before it.
    ui::preferXcbUnderWayland();  // screens keep their positions only where the window system allows it
    ui::prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName("plantsuite");
    // The host ends the application itself through the session's quit, so closing the last window
    // must not do it behind the shutdown hook's back.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser p;
    p.setApplicationDescription("The plant suite: the host of the programs HM620, HM611, HM618 and HM641.");
    p.addHelpOption();
    QCommandLineOption data("data", "The data folder (default: the user's data folder).", "folder");
    QCommandLineOption user("user", "The user code.", "number");
    QCommandLineOption edition("edition", "The edition: M, P or T.", "code");
    QCommandLineOption altlang("altlang", "The other language: on or off.", "on|off");
    QCommandLineOption programs("programs", "The folder of the program modules.", "folder");
    QCommandLineOption codepage("codepage", "The code page of the tables a first run writes (default 1252).",
                                "number");
    QCommandLineOption choose("choose", "Choose the menu bar PROMPT once running (repeatable).", "prompt");
    QCommandLineOption dump("dump-menu", "Print the menu bar when it is built.");
    QCommandLineOption log("log-dialogs", "Print every dialog and take its default answer.");
    p.addOptions({data, user, edition, altlang, programs, codepage, choose, dump, log});
    // For --help or an unknown option this call prints its text and ends the process, so the code
    // below sees only known options.
    p.process(app);

    host::Options opt;
    if (p.isSet(data)) opt.dataFolder = p.value(data).toStdString();
    if (p.isSet(user)) {
        bool ok = false;
        int u = p.value(user).toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "plantsuite: --user needs a number\n");
            return 2;
        }
        opt.user = u;
    }
    if (p.isSet(edition)) {
        QString e = p.value(edition).toUpper();
        if (e != "M" && e != "P" && e != "T") {
            std::fprintf(stderr, "plantsuite: --edition is M, P or T\n");
            return 2;
        }
        opt.edition = e.toStdString();
    }
    if (p.isSet(altlang)) {
        QString a = p.value(altlang).toLower();
        if (a != "on" && a != "off") {
            std::fprintf(stderr, "plantsuite: --altlang is on or off\n");
            return 2;
        }
        opt.altlang = a == "on";
    }
    if (p.isSet(programs)) opt.programsFolder = p.value(programs).toStdString();
    if (p.isSet(codepage)) {
        bool ok = false;
        const int cp = p.value(codepage).toInt(&ok);
        try {
            // Text that is no number leaves ok false and skips the lookup. A number without a code
            // page makes the lookup throw, which also ends in ok false, so both cases share one
            // message.
            if (ok) xb::CodePage::forNumber(cp);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "plantsuite: --codepage needs the number of a code page the tables know (1252, 1250, ...)\n");
            return 2;
        }
        opt.codePage = cp;
    }
    // values keeps the order of the command line, and chooseBars follows it.
    for (const QString& c : p.values(choose)) opt.choose.push_back(c.toStdString());
    opt.dumpMenu = p.isSet(dump);
    opt.logDialogs = p.isSet(log);

    // Built after app and therefore destroyed before it, as Qt requires of the widgets the host
    // owns.
    host::Host h(opt, QCoreApplication::applicationDirPath().toStdString());
    if (!h.start()) return 1;
    return h.run();
}
