// The host application: its settings (a settings file of its own in the data folder, overridden by
// command-line options), the first-run creation of the data folder, the host variables, the main
// form MAINFORM with the menu bar from nodefile, the shutdown hook and the event loop.
//
// Data folder (default: the desktop's per-user data folder, ~/.local/share/plantsuite):
//   plantsuite.ini   the host's settings
//   system/          the default folder of system tables (also the current folder while running)
//   plants/          the plant database folder (fipath)
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>

#include "common/session.h"

namespace host {

struct Options {
    std::filesystem::path dataFolder;     // --data
    std::optional<int> user;              // --user
    std::optional<std::string> edition;   // --edition M|P|T
    std::optional<bool> altlang;          // --altlang on|off
    std::filesystem::path programsFolder; // --programs
    int codePage = 1252;                  // --codepage: of the tables the first run writes
    std::vector<std::string> choose;      // --choose PROMPT (bars chosen in order once running)
    bool dumpMenu = false;                // --dump-menu
    bool logDialogs = false;              // --log-dialogs: dialogs print to stdout and take their default
};

// The settings after the settings file and the options are applied.
struct Settings {
    std::filesystem::path dataFolder, systemFolder, plantFolder, programsFolder;
    int user = 1;
    std::string edition = "M";
    bool altlang = false;
    std::string supportAddress = "https://plantsuite.example.org/support";
    // The on-line user guide: none until the user gives one (the local guide is the default).
    std::string userGuideAddress;
    // The web search view's search engine: scheme and host (the path and query are fixed).
    std::string searchHost = "https://www.google.com";
    std::string dateFormat = "DMY";
    bool useResize = true, colours = false, nagger = true, traceForms = false, showFlag = true;
    // Every report to a PDF file in reportsFolder instead of a printer (default: DATA/reports).
    bool printToPdf = false;
    std::filesystem::path reportsFolder;
};

// The main form: its close request goes to the shutdown hook, which decides whether the
// application quits.
class MainForm : public QMainWindow {
public:
    explicit MainForm(rt::Session& s);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    rt::Session& s_;
};

class Host {
public:
    Host(Options opt, std::filesystem::path executableFolder);
    ~Host();
    // Prepares the running application; false (with a message on stderr) when the data folder
    // cannot be made.
    bool start();
    // Runs the event loop; its exit code.
    int run();

    rt::Session& session() { return s_; }
    const Settings& settings() const { return settings_; }

private:
    void loadSettings();
    // The settings file of a new data folder, with the defaults.
    void writeFreshSettings();
    void setHostVariables();
    void restoreMenuSize();
    void dumpMenu() const;
    bool chooseBars();
    // The folder of the user guide's pages installed with the suite, found from the program's folder.
    std::filesystem::path installedGuide() const;
    // ugLocPath from syspaths: the installed pages when the row names none, or names a folder that no
    // longer exists (the user is told, once, and the row then names none).
    void setGuideFolder();

    Options opt_;
    std::filesystem::path exeFolder_;
    Settings settings_;
    rt::Session s_;
    std::unique_ptr<MainForm> main_;
    std::string guideNote_;  // told once the main form shows
};

}  // namespace host
