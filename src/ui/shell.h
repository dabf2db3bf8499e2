// The program shell: the entry of a program and the load, init and unload steps of its list screen.
//
// A program describes itself once in a ui::Program and its list screen derives from
// ui::ListScreen (instead of ui::Screen, template.h):
//
//     const ui::Program kHM620{"HM620", 2, ui::ListMode::Modal,
//                              {"plants", "families", "gendata", "artsourc"},
//                              HM020P01::setpubvars, HM020P01::relpubvars};
//     class HM620S01 : public ui::ListScreen {
//     public:
//         explicit HM620S01(rt::Session& s) : ui::ListScreen(s, "HM620S01", kHM620) {
//             options().gestures = ui::Gestures::CloseOnly;
//         }
//     protected:
//         void buildControls() override { form_.setupUi(this); }
//         void setup() override;     // fill the list and select its first row
//     };
//     PLANTSUITE_PROGRAM { return ui::runProgram<HM620S01>(s); }   // common/program.h
//
// The load step (before the screen's own load()): every table closed; the run-time behaviour
// (date format datefmt with four-digit years, exact off, near on, deleted hidden); progname the
// program code; errtrapa installed; the program variables (Program::createVariables, or the five
// of every program) and callcode ten blanks; the program's tables opened shared from fipath in
// their order, without an index order; Program::afterTablesOpened.
// The init step (around the screen's setup()): getoutprog and goscreen1 false; the version check
// against proglog (getOKF: the out-of-date warning, or the caption suffix
// "   Prog.Version:-  " + version); progname + "/" + version; tutorial priming while tutison (else
// TUT hidden); setup(); shade hidden; rescale; resizform "I"; ProgVersion; the language flag.
// The unload step (after the screen's own unload()): the program variables released
// (Program::releaseVariables, else adding), tutison, getoutprog and puMasterOpen false, every table
// closed. The list screen reacts to gestures as a list screen (closes when getoutprog comes back).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/template.h"

namespace ui {

// The data-format version every program of the suite carries.
inline constexpr int kDataFormatVersion = 6;

enum class ListMode { Modal, Modeless };

struct Program {
    std::string code;                       // "HM620"
    int version = 1;                        // program version
    ListMode mode = ListMode::Modal;        // how the entry opens the list screen
    std::vector<std::string> tables = {};   // opened from fipath by the load step, in this order
    std::function<void(rt::Session&)> createVariables = {};   // setpubvars; empty: the five of every program
    std::function<void(rt::Session&)> releaseVariables = {};  // relpubvars; empty: adding only
    std::function<void(rt::Session&)> afterTablesOpened = {}; // further work of the load step
    // The primed tutorial takes its language from the first row of the whole table (HM611), not
    // from its own first step.
    bool tutorialLanguageFromFirstRow = false;
};

// The five variables of every program: progname (the code), callcode (ten blanks), initno 9999999,
// initchar eighteen "x", adding false.
void declareProgramVariables(rt::Session& s, const std::string& code);
// The run-time behaviour of the load step.
void setRunTimeBehaviour(rt::Session& s);
// Tutorial priming (list screens while tutison): steps of tutorno marked not done, stepno,
// altlangno and olangname set, the reminder shown; `tutorial` left open on tnoxsno.
void primeTutorial(rt::Session& s, bool languageFromFirstRow);
// The out-of-date warning's text for a screen caption.
std::string outOfDateText(const std::string& caption);

class ListScreen : public Screen {
    Q_OBJECT
public:
    ListScreen(rt::Session& s, const QString& name, Program program, QWidget* parent = nullptr);
    // The program this list screen belongs to (named so that a program description called
    // program() elsewhere is not hidden by it inside a derived class).
    const Program& spec() const { return program_; }

protected:
    void initBegin() override;
    void initAfterLayout() override;
    void afterLanguageSwitch(bool toOther) override;
    void beforeLoad() override;
    void afterUnload() override;

private:
    Program program_;
};

// The entry of a program: opens the list screen S modally (returns when it has closed) or
// modelessly (returns at once), as its Program says. Returns 0.
template <class S>
int runProgram(rt::Session& s) {
    auto* screen = new S(s);
    if (screen->spec().mode == ListMode::Modal)
        screen->runModal();
    else
        screen->runModeless();
    return 0;
}

}  // namespace ui
