/*
 * Runs the common life of a list screen around a Program record that supplies its code, version,
 * tables and optional hooks. beforeLoad resets the data session, creates the variables and opens
 * the tables; initBegin compares the data format, sets the title and primes a tutorial if one was
 * asked for; afterUnload releases variables and closes the tables. The steps share their state
 * through the session variables, chiefly progname, tutison and getoutprog, so the order in which
 * these are set matters.
 */
#include "ui/shell.h"

#include "common/errors.h"
#include "common/folders.h"
#include "common/guard.h"
#include "common/tables.h"
#include "common/text.h"

namespace ui {

namespace {

// Trailing separators of either kind are dropped, so "data/" and "data\" both give "data"; an
// unset or empty fipath means the current folder.
std::filesystem::path dataFolder(const rt::Session& s) {
    std::string p = s.vars.textOr("fipath", "");
    while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    return p.empty() ? std::filesystem::path(".") : std::filesystem::path(p);
}

// The host's date format names, as the run time knows them, to the order of day, month and year.
std::string dateOrder(std::string fmt) {
    fmt = rt::upper(rt::trim(fmt));
    if (fmt == "MDY" || fmt == "AMERICAN" || fmt == "USA") return "MDY";
    if (fmt == "YMD" || fmt == "ANSI" || fmt == "JAPAN" || fmt == "TAIWAN") return "YMD";
    return "DMY";  // BRITISH, FRENCH, GERMAN, ITALIAN, DMY and anything else
}

void message(rt::Session& s, const std::string& text, const std::string& title, rt::Icon icon) {
    rt::MessageSpec m;
    m.text = text;
    m.title = title;
    m.icon = icon;
    m.buttons = rt::Buttons::Ok;
    s.dialogs().message(m);
}

}  // namespace

// The default set of variables for a program without a createVariables hook. initchar, 18 times x,
// is also what primeTutorial shows as the language name when the language is not found.
void declareProgramVariables(rt::Session& s, const std::string& code) {
    s.vars.setText("progname", code);
    s.vars.setText("callcode", std::string(10, ' '));
    s.vars.setNumber("initno", 9999999);
    s.vars.setText("initchar", std::string(18, 'x'));
    s.vars.setLogical("adding", false);
}

void setRunTimeBehaviour(rt::Session& s) {
    xb::Settings& st = s.data.settings;
    st.dateFormat = dateOrder(s.vars.textOr("datefmt", "DMY"));
    st.century = true;
    st.exact = false;
    st.near = true;
    st.deletedHidden = true;
    // The Escape key keeps its meaning: a dialog's Escape cancels it.
}

std::string outOfDateText(const std::string& caption) {
    return "Program:- " + caption +
           "\n\nThis program is out of date and incompatible"
           "\n\nThe program may crash with a system error if you attempt to run it"
           "\n\nDo NOT attempt to Add, Change or Delete any data as this may cause data corruption"
           "\n\nSolution:-"
           "\nContact your local agent"
           "\nUnder the Help tab on the Menu, use the program:- Your local agent details-HM655";
}

// Makes the chosen tutorial ready to run from its first step: stepno is taken from the first row
// found, the donethis marks are cleared and the language is set. A tutorial table already in use
// is taken over with its order changed and its row moved.
void primeTutorial(rt::Session& s, bool languageFromFirstRow) {
    xb::WorkArea& tut = s.data.used("tutorial") ? s.data.area("tutorial")
                                                : s.data.use(rt::systemFolder(s), "tutorial");
    tut.setOrder("tnoxsno");
    const double tutorno = s.vars.numberOr("tutorno", 0);
    std::optional<double> lang;
    // This reading moves to the top of the table, so it has to come before the seek, whose
    // position the step loop starts from.
    if (languageFromFirstRow) {
        tut.goTop();
        if (!tut.eof()) lang = tut.num("altlangno");
    }
    if (tut.seek(xb::Value::str(rt::strN(tutorno, 10)))) {
        s.vars.setNumber("stepno", tut.num("stepno"));
        if (!languageFromFirstRow) lang = tut.num("altlangno");
        // The record numbers first: marking does not move a row, but nothing is visited twice.
        std::vector<uint32_t> steps;
        // Stops at the first row of another tutorial, which relies on the tnoxsno order keeping
        // the rows of one tutorial together.
        for (; !tut.eof() && tut.num("tutorno") == tutorno; tut.skip()) steps.push_back(tut.recno());
        for (uint32_t r : steps) {
            tut.go(r);
            tut.replace("donethis", xb::Value::boolean(false));
        }
    }
    // With no row to read a language from, lang is empty and the altlangno already in the session
    // stays in force for the lookup below.
    if (lang) s.vars.setNumber("altlangno", *lang);
    {
        rt::UseTable language(s, "language");
        language->setOrder("altlangno");
        const std::string name = language->seek(xb::Value::number(s.vars.numberOr("altlangno", 0)))
                                     ? rt::trim(language->str("olangname"))
                                     : s.vars.textOr("initchar", std::string(18, 'x'));
        s.vars.setText("olangname", name);
        language.close(true);
    }
    message(s, "A Tutorial has been primed\n\nIn the NEXT screen to appear, Click on the Tutorial Icon to begin",
            "Reminder,,,", rt::Icon::Question);
}

ListScreen::ListScreen(rt::Session& s, const QString& name, Program program, QWidget* parent)
    : Screen(s, name, parent), program_(std::move(program)) {
    options().afterChild = AfterChild::ListScreen;
}

// The old tables are closed before the settings change, and the variables exist before the new
// tables are opened, so afterTablesOpened can use both.
void ListScreen::beforeLoad() {
    rt::Session& s = session();
    s.data.closeAll();
    setRunTimeBehaviour(s);
    s.vars.setText("progname", program_.code);
    HMPROCS::installErrtrapa(s);
    if (program_.createVariables)
        program_.createVariables(s);
    else
        declareProgramVariables(s, program_.code);
    // Repeated here because a createVariables hook replaces declareProgramVariables, which would
    // otherwise have blanked it.
    s.vars.setText("callcode", std::string(10, ' '));
    const std::filesystem::path folder = dataFolder(s);
    for (const std::string& t : program_.tables) s.data.use(folder, t);
    if (program_.afterTablesOpened) program_.afterTablesOpened(s);
}

void ListScreen::initBegin() {
    rt::Session& s = session();
    s.vars.setLogical("getoutprog", false);
    s.vars.setLogical("goscreen1", false);
    const std::string version = std::to_string(program_.version);
    // A different data format warns the user but does not stop the screen; its title then goes
    // without the version.
    if (HMPROCS::getOKF(s, program_.code) != kDataFormatVersion) {
        rt::MessageSpec m;
        m.text = outOfDateText(windowTitle().toStdString());
        m.title = "Warning";
        m.icon = rt::Icon::Question;
        m.buttons = rt::Buttons::Ok;
        s.dialogs().message(m);
    } else {
        setWindowTitle(windowTitle() + QStringLiteral("   Prog.Version:-  ") + QString::fromStdString(version));
    }
    // From here on progname carries the version too: code HM655 at version 12 reads "HM655/12".
    s.vars.setText("progname", program_.code + "/" + version);
    if (s.vars.logicalOr("tutison", false)) primeTutorial(s, program_.tutorialLanguageFromFirstRow);
    Screen::initBegin();
}

// Kept as a property so that afterLanguageSwitch can add the version to the title again.
void ListScreen::initAfterLayout() { setProperty("ProgVersion", QString::number(program_.version)); }

void ListScreen::afterLanguageSwitch(bool toOther) {
    if (!toOther) return;
    setWindowTitle(windowTitle() + " " + QString::fromStdString(session().vars.textOr("puVersText", "")) + " " +
                   property("ProgVersion").toString());
}

void ListScreen::afterUnload() {
    rt::Session& s = session();
    // A releaseVariables hook takes the place of the default release and runs while the tables are
    // still open. Clearing tutison afterwards keeps the next list screen from priming the tutorial
    // again.
    if (program_.releaseVariables)
        program_.releaseVariables(s);
    else if (s.vars.exists("adding"))
        s.vars.release("adding");
    s.vars.setLogical("tutison", false);
    s.vars.setLogical("getoutprog", false);
    s.vars.setLogical("puMasterOpen", false);
    s.data.closeAll();
}

}  // namespace ui
