// The host application.
#include "host/host.h"

#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include "common/errors.h"
#include "common/formlist.h"
#include "common/guard.h"
#include "common/hostcontract.h"
#include "common/layout.h"
#include "common/menu.h"
#include "common/program.h"
#include "common/systables.h"
#include "common/tables.h"
#include "plantdata/openfiles.h"
#include "common/text.h"
#include "common/tutorials.h"
#include "host/firstrun.h"
#include "host/logdialogs.h"
#include "notes/HM100S34.h"
#include "ui/dialogs.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace host {

namespace fs = std::filesystem;

// Brings the suite up step by step and then hands control to Qt's event loop. Host::start resolves
// the settings, makes sure the data folder is there, copies the settings into session variables,
// opens the plant database and builds the window with its menu; later steps read what earlier ones
// left, so their order matters. run may follow only a start that returned true, because it uses
// the window made there. Host owns the session, and the window holds a reference to it. A close
// request travels from the window to the session's shutdown hook, which start installs as its last
// guarded step.
MainForm::MainForm(rt::Session& s) : s_(s) {
    setObjectName("MAINFORM");
    setWindowTitle("Plant Suite");
    statusBar();  // the Edit bars show their texts here
    resize(900, 600);
}

void MainForm::closeEvent(QCloseEvent* e) {
    if (!s_.shutdownHook) {
        // No hook: closing the main window ends the application.
        e->accept();
        // main switches off Qt's quitting on the last closed window, so accepting the event alone
        // would close the window and leave the event loop running.
        if (s_.quit) s_.quit();
        return;
    }
    // The hook decides: it quits the application, or the close request is ignored.
    e->ignore();
    // The hook is called through a copy, so the function being run stays alive even if the
    // session's hook is replaced or cleared during the call.
    auto hook = s_.shutdownHook;
    rt::guard(s_, "MAINFORM.QueryUnload", [&] { hook(); });
}

Host::Host(Options opt, fs::path executableFolder) : opt_(std::move(opt)), exeFolder_(std::move(executableFolder)) {}

// The hook captures this Host, so it is cleared before anything is torn down. The tables are
// closed while the session and the main form both still exist; the members then go in reverse
// order of declaration, the form before the session it refers to.
Host::~Host() {
    s_.shutdownHook = nullptr;
    s_.data.closeAll();
}

// Settings come in three layers: the defaults in the struct, then the settings file, then the
// command line. Each read passes the present value as its fallback, so a missing key changes
// nothing. With user=3 in the file, --user 5 gives 5, no option gives 3, and neither gives 1. The
// data folder has to be settled first because the file lies inside it.
void Host::loadSettings() {
    Settings& st = settings_;
    st.dataFolder = opt_.dataFolder;
    if (st.dataFolder.empty())
        st.dataFolder =
            fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) / "plantsuite";
    // start later makes the system folder the current one, so a relative --data left as it is
    // would point somewhere else from then on.
    st.dataFolder = fs::absolute(st.dataFolder);
    st.systemFolder = st.dataFolder / "system";
    st.plantFolder = st.dataFolder / "plants";
    // With the program in /opt/suite/bin this gives /opt/suite/lib. The ".." is removed from the
    // text alone, without looking at the disk.
    st.programsFolder = (exeFolder_ / ".." / "lib").lexically_normal();

    const QString file = QString::fromStdString((st.dataFolder / "plantsuite.ini").string());
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup("host");
    st.user = ini.value("user", st.user).toInt();
    st.edition = ini.value("edition", QString::fromStdString(st.edition)).toString().toStdString();
    st.altlang = ini.value("otherLanguage", st.altlang).toBool();
    const QString progs = ini.value("programsFolder").toString();
    if (!progs.isEmpty()) st.programsFolder = progs.toStdString();
    st.supportAddress = ini.value("supportAddress", QString::fromStdString(st.supportAddress)).toString().toStdString();
    st.userGuideAddress =
        ini.value("userGuideAddress", QString::fromStdString(st.userGuideAddress)).toString().toStdString();
    st.searchHost = ini.value("searchHost", QString::fromStdString(st.searchHost)).toString().toStdString();
    st.dateFormat = ini.value("dateFormat", QString::fromStdString(st.dateFormat)).toString().toStdString();
    st.useResize = ini.value("restoreLayouts", st.useResize).toBool();
    st.colours = ini.value("colourScheme", st.colours).toBool();
    st.nagger = ini.value("firstUseNotices", st.nagger).toBool();
    st.traceForms = ini.value("traceScreens", st.traceForms).toBool();
    st.showFlag = ini.value("showFlag", st.showFlag).toBool();
    st.printToPdf = ini.value("printToPdf", st.printToPdf).toBool();
    const QString reports = ini.value("reportsFolder").toString();
    st.reportsFolder = reports.isEmpty() ? st.dataFolder / "reports" : fs::path(reports.toStdString());
    ini.endGroup();

    // The tests ask whether an option was given, not what it holds, so --altlang off does override
    // a true in the file.
    if (opt_.user) st.user = *opt_.user;
    if (opt_.edition) st.edition = *opt_.edition;
    if (opt_.altlang) st.altlang = *opt_.altlang;
    if (!opt_.programsFolder.empty()) st.programsFolder = fs::absolute(opt_.programsFolder);
}

// An existing file is left alone, which keeps the user's edits. An option such as --user 5 on the
// first start therefore holds for that start only: the file gets user=1, and the next start
// without the option uses 1.
void Host::writeFreshSettings() {
    const fs::path file = settings_.dataFolder / "plantsuite.ini";
    if (fs::exists(file)) return;
    const Settings st;  // the defaults, not this start's options
    QSettings ini(QString::fromStdString(file.string()), QSettings::IniFormat);
    ini.beginGroup("host");
    ini.setValue("user", st.user);
    ini.setValue("edition", QString::fromStdString(st.edition));
    ini.setValue("otherLanguage", st.altlang);
    // Written empty so that the key is there to be filled in. loadSettings takes an empty value as
    // "use the folder worked out from the program's place", and does the same for reportsFolder
    // with the data folder.
    ini.setValue("programsFolder", QString());
    ini.setValue("supportAddress", QString::fromStdString(st.supportAddress));
    ini.setValue("userGuideAddress", QString::fromStdString(st.userGuideAddress));
    ini.setValue("searchHost", QString::fromStdString(st.searchHost));
    ini.setValue("dateFormat", QString::fromStdString(st.dateFormat));
    ini.setValue("restoreLayouts", st.useResize);
    ini.setValue("colourScheme", st.colours);
    ini.setValue("firstUseNotices", st.nagger);
    ini.setValue("traceScreens", st.traceForms);
    ini.setValue("showFlag", st.showFlag);
    ini.setValue("printToPdf", st.printToPdf);
    ini.setValue("reportsFolder", QString());
    ini.endGroup();
}

// Declares the host variables and then fills them from the settings and from the system tables. It
// needs the system folder to be complete, so start calls it only after both folder steps.
void Host::setHostVariables() {
    rt::declareHostVariables(s_);
    auto& v = s_.vars;
    const Settings& st = settings_;
    v.setText("fipath", st.plantFolder.string() + "/");
    v.setText("progspath", st.programsFolder.string() + "/");
    v.setText("datefmt", st.dateFormat);
    v.setNumber("puusercd", st.user);
    v.setText("tavracode", st.edition);
    v.setLogical("PA_altlang", st.altlang);
    v.setLogical("useResize", st.useResize);
    v.setLogical("pudocolors", st.colours);
    v.setLogical("punagger", st.nagger);
    v.setLogical("putraceformlogs", st.traceForms);
    v.setLogical("puShowflag", st.showFlag);
    v.setLogical("puPrintPdf", st.printToPdf);
    v.setText("pureportdir", st.reportsFolder.string());
    v.setText("puSearchHost", st.searchHost);
    v.setLogical("pudoshutcode", true);
    v.setLogical("pucanusefiles", true);
    v.setText("stpath", st.systemFolder.string() + "/");
    s_.data.settings.dateFormat = st.dateFormat;
    s_.supportAddress = st.supportAddress;

    // The other language and its flags.
    {
        // Only the record goTop lands on is read. If the table is empty, the variables keep what
        // they had after the declaration; the same holds for parametr below.
        rt::UseTable language(s_, "language");
        language->setOrder("");
        language->goTop();
        if (!language->eof()) {
            v.setNumber("altlangno", language->num("ALTLANGNO"));
            v.setText("olangname", xb::alltrim(language->str("OLANGNAME")));
            v.setNumber("eflag", language->num("EFLAG"));
            v.setNumber("oflag", language->num("OFLAG"));
        }
    }
    // The system issue and the user font of the installation.
    {
        rt::UseTable parametr(s_, "parametr");
        parametr->setOrder("");
        parametr->goTop();
        if (!parametr->eof()) {
            v.setText("sysissue", xb::rtrim(parametr->str("SYSISSUE")));
            v.setText("puuserfont", xb::alltrim(parametr->str("USERFONT")));
        }
    }
    // The user's guide choice.
    {
        rt::UseTable pref(s_, "userpref");
        pref->setOrder("USERCD");
        // A user without a row, or with a blank choice, leaves puUserGuid as it was declared.
        if (pref->seek(xb::Value::number(st.user))) {
            std::string g = xb::alltrim(pref->str("USERGUID"));
            if (!g.empty()) v.setText("puUserGuid", g);
        }
    }
    s_.userGuideAddress = st.userGuideAddress;
    setGuideFolder();
    rt::setHostTexts(s_);
}

// The first candidate that is a folder wins. For a program in /usr/bin they are /usr/userguide,
// /usr/share/plantsuite/userguide and /usr/bin/userguide. When none exists the first is returned
// all the same, so the caller always gets a path but must not take it as proof that the pages are
// there.
fs::path Host::installedGuide() const {
    const fs::path candidates[] = {exeFolder_ / ".." / "userguide", exeFolder_ / ".." / "share" / "plantsuite" / "userguide",
                                   exeFolder_ / "userguide"};
    std::error_code ec;
    for (const fs::path& c : candidates)
        if (fs::is_directory(c, ec)) return fs::weakly_canonical(c, ec);
    return candidates[0].lexically_normal();
}

// Starts from the installed pages and lets a stored folder replace them only if it exists now. A
// stored folder that is gone leaves a text in guideNote_, which start shows after the main window
// is up.
void Host::setGuideFolder() {
    const fs::path installed = installedGuide();
    std::string folder = installed.string() + "/";
    rt::UseTable paths(s_, "syspaths");
    paths->setOrder("");
    paths->goTop();
    const std::string stored = paths->eof() ? std::string() : xb::alltrim(paths->str("UGLOCPATH"));
    if (!stored.empty()) {
        // A folder the user chose, or one an earlier version stored; a relative one is taken from
        // the program's folder.
        std::string p = stored;
        // A stored path may be written with backslashes, which are ordinary name characters on
        // Linux. With the program in /opt/suite/bin, "guide\en" becomes "guide/en" and is looked
        // for in /opt/suite/bin/guide/en.
        for (char& c : p)
            if (c == '\\') c = '/';
        const fs::path chosen = fs::path(p).is_absolute() ? fs::path(p) : exeFolder_ / p;
        std::error_code ec;
        if (fs::is_directory(chosen, ec)) {
            folder = fs::path(p).is_absolute() ? stored : chosen.lexically_normal().string();
        } else {
            guideNote_ = "The user guide's pages are no longer in " + stored + "\n\nThey are now in " + installed.string() +
                         ", and the user guide opens them from there.";
            // Cleared so that the note comes once, unless another user saved a folder meanwhile (or
            // the table cannot be written: then the note comes again next time).
            if (!paths->table().readOnly()) {
                try {
                    // The lock comes first, then the fresh read, then the comparison. Comparing
                    // before the lock would leave a gap in which another user's new folder could
                    // be saved and then wiped.
                    xb::RecordLock held(paths->table(), paths->recno());
                    paths->refresh();
                    if (xb::alltrim(paths->str("UGLOCPATH")) == stored) paths->replace("UGLOCPATH", xb::Value::str(""));
                } catch (const xb::Error&) {
                }
            }
        }
    }
    s_.vars.setText("ugLocPath", folder);
}

// Puts the window back where this user left it. Without a row the size from the constructor and
// the window system's placing stand.
void Host::restoreMenuSize() {
    rt::UseTable t(s_, "formposn");
    t->setOrder("UCDXFNM");
    if (!t->seek(xb::Value::str(rt::strN(settings_.user, 10) + rt::fixWidth("MENUSIZE", 8)))) return;
    int w = static_cast<int>(t->num("W")), h = static_cast<int>(t->num("H"));
    // Both sizes must exceed 100 or neither is used: a row with W 80 and H 600 keeps the 900 by
    // 600 of the constructor. The position is applied in either case, and the reachability check
    // comes last so that it works on the final size and place.
    if (w > 100 && h > 100) main_->resize(w, h);
    main_->move(static_cast<int>(t->num("L")), static_cast<int>(t->num("T")));
    K6COMMON::keepReachable(main_.get());
}

// Returns false as soon as a step fails, and main then ends with exit code 1 without entering the
// event loop.
bool Host::start() {
    loadSettings();
    rt::SeedOptions seed;
    seed.userGuideAddress = settings_.userGuideAddress;
    seed.codePage = opt_.codePage;
    // The first run: the default folder, the demo database, its master and the drive map, in one piece.
    try {
        // The result only tells whether a first run was written; both answers go on the same way,
        // so it is not kept. Failure arrives as an exception.
        prepareDataFolder(settings_.dataFolder, seed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plantsuite: cannot write the first run's data folder %s: %s\n",
                     settings_.dataFolder.c_str(), e.what());
        return false;
    }
    writeFreshSettings();
    // A default folder made earlier gets the system tables that later versions added.
    try {
        rt::makeDefaultFolder(settings_.systemFolder, seed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plantsuite: cannot make the default folder %s: %s\n", settings_.systemFolder.c_str(),
                     e.what());
        return false;
    }
    // The start-up folder and the default folder are one.
    std::error_code ec;
    fs::current_path(settings_.systemFolder, ec);
    s_.defaultFolder = settings_.systemFolder;
    s_.installFolder = exeFolder_;
    // The dialog service is set before the table check, because that check already shows a
    // message.
    if (opt_.logDialogs)
        s_.setDialogs(std::make_unique<LogDialogs>());
    else
        s_.setDialogs(std::make_unique<ui::QtDialogs>());
    s_.quit = [] { QApplication::quit(); };
    s_.showDocument = [this](const std::string& url) { return notes::showLocalDocument(s_, url); };

    // A plant database that lacks tables is the user's to mend: it is named, not opened.
    if (const auto missing = missingPlantTables(settings_.plantFolder); !missing.empty()) {
        const std::string text = missingTablesMessage(settings_.plantFolder, settings_.dataFolder, missing);
        std::fprintf(stderr, "plantsuite: %s\n", text.c_str());
        s_.dialogs().message({text, "Plant database not complete", rt::Icon::Exclamation});
        return false;
    }

    // Everything that can raise a program error during the build runs inside one guard, so a
    // failure in any step skips the rest of them.
    bool ok = rt::guard(s_, "plantsuite.Start", [&] {
        setHostVariables();
        // The suite variables with plants and grconfig open, then the data folder itself.
        plantdata::openPlantDatabase(s_, settings_.plantFolder);
        main_ = std::make_unique<MainForm>(s_);
        s_.setMainForm(main_.get());
        K6COMMON::addtoformlist(s_, main_.get(), K6COMMON::mainFormName(s_));
        // Needs the window made above and reads the saved place from a table, so it can come
        // neither before the form nor outside the guard.
        restoreMenuSize();
        HMPROCS::DoOtherMenu(s_);
        rt::addTutorialBar(s_, main_->menuBar());
        // Until this line a close request finds no hook and closeEvent simply quits; from here on
        // MYshutdown decides.
        s_.shutdownHook = [this] { HMPROCS::MYshutdown(s_); };
    });
    // main_ is tested too, because it is still null when the steps stopped before the window was
    // made, and show needs it.
    if (!ok || !main_) return false;
    main_->show();
    if (!guideNote_.empty()) s_.dialogs().message({guideNote_, "User Guide", rt::Icon::Information});
    return true;
}

namespace {
// The program code at the end of a bar's prompt ("Plant Family Names - HM620"); empty when none.
std::string programOfPrompt(const std::string& prompt) {
    // The last " - " counts, so a dash earlier in the prompt does no harm. In "Plant Family Names
    // - HM620" it is found at 18, and the text from 21 on is "HM620". An ending that is no program
    // code gives an empty string.
    const size_t dash = prompt.rfind(" - ");
    if (dash == std::string::npos) return {};
    const std::string code = prompt.substr(dash + 3);
    return rt::isProgramCode(code) ? code : std::string();
}
}  // namespace

// Prints one PAD line for each menu and an indented line for each of its bars, with "-" for a bar
// that has no number. The "&" access-key marks are dropped, as in chooseBars, so a printed prompt
// can be given to --choose unchanged.
void Host::dumpMenu() const {
    for (QAction* pad : main_->menuBar()->actions()) {
        QMenu* pop = pad->menu();
        std::printf("PAD %s %s\n", pad->objectName().toStdString().c_str(),
                    pad->text().remove('&').toStdString().c_str());
        if (!pop) continue;
        for (QAction* bar : pop->actions()) {
            QVariant no = bar->property("barno");
            std::string n = no.isValid() ? std::to_string(no.toInt()) : "-";
            std::printf("  %s %s\n", n.c_str(), bar->isSeparator() ? "---" : bar->text().remove('&').toStdString().c_str());
        }
    }
    std::fflush(stdout);
}

// Chooses the prompts in the order given and stops at the first one not found, leaving the later
// ones untried. A session ended by an earlier bar counts as success. The menu is searched anew for
// each prompt, since a chosen bar may have changed it.
bool Host::chooseBars() {
    for (const std::string& prompt : opt_.choose) {
        if (s_.ended) return true;
        QAction* found = nullptr;
        for (QAction* pad : main_->menuBar()->actions()) {
            if (!pad->menu()) continue;
            for (QAction* bar : pad->menu()->actions()) {
                if (bar->isSeparator()) continue;
                // The whole prompt, or the program code it ends with ("HM620").
                const std::string text = bar->text().remove('&').toStdString();
                // A whole prompt must match exactly, while a program code may be in either case,
                // so "hm620" finds the bar ending in "HM620". The search does not stop at a match:
                // if several bars fit, the last one is taken.
                if (text == prompt || (!prompt.empty() && xb::iequalsAscii(prompt, programOfPrompt(text)))) found = bar;
            }
        }
        if (!found) {
            std::fprintf(stderr, "plantsuite: no menu bar \"%s\"\n", prompt.c_str());
            return false;
        }
        // Printed and flushed before the bar runs, so that the line comes ahead of whatever the
        // bar itself prints, also when the output goes to a pipe.
        std::printf("CHOOSE %s\n", prompt.c_str());
        std::fflush(stdout);
        found->trigger();
    }
    return true;
}

int Host::run() {
    if (opt_.dumpMenu) dumpMenu();
    if (!opt_.choose.empty()) {
        // The zero timer delays the choosing until the event loop runs; QApplication::exit has no
        // effect before that. With main_ as its context, the call is dropped if the window is gone
        // by then. An unknown prompt makes the exit code 2.
        QTimer::singleShot(0, main_.get(), [this] {
            if (!chooseBars()) QApplication::exit(2);
        });
    }
    return QApplication::exec();
}

}  // namespace host
