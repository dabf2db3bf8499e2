// The program launcher and the program module contract.
#include <filesystem>

#include <QLibrary>

#include "common/errors.h"
#include "common/formlist.h"
#include "common/guard.h"
#include "common/menu.h"
#include "common/program.h"
#include "common/text.h"

namespace rt {

bool isProgramCode(std::string_view code) {
    if (code.size() != 5) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return letter(code[0]) && letter(code[1]) && digit(code[2]) && digit(code[3]) && digit(code[4]);
}

std::string programFileName(std::string_view code) { return std::string(code) + ".so"; }

std::string programCodeOfFile(std::string_view fileName) {
    if (fileName.size() != 8 || fileName.substr(5) != ".so") return {};
    std::string_view code = fileName.substr(0, 5);
    return isProgramCode(code) ? std::string(code) : std::string();
}

}  // namespace rt

namespace K6COMMON {

using rt::Session;

namespace {

rt::ProgramEntry loadProgram(Session& s, const std::filesystem::path& file) {
    const std::string path = file.string();
    for (const auto& p : s.programs)
        if (p.path == path) return p.entry;
    // The library objects are left alive on purpose, and within reach, as program modules stay
    // loaded while the application runs (never destroyed at exit, after the library store they use).
    static auto* loaded = new std::vector<QLibrary*>;
    auto* lib = new QLibrary(QString::fromStdString(path));
    if (!lib->load()) {
        std::string why = lib->errorString().toStdString();
        delete lib;
        rt::raiseError(s, xb::err::IoFailure, "Program module " + file.filename().string() + " cannot be loaded: " + why,
                       "doProgramfromMenu " + file.filename().string());
        return nullptr;
    }
    loaded->push_back(lib);
    auto entry = reinterpret_cast<rt::ProgramEntry>(lib->resolve(rt::kProgramEntry));
    if (!entry) {
        rt::raiseError(s, xb::err::IoFailure,
                       "Program module " + file.filename().string() + " has no entry " + rt::kProgramEntry,
                       "doProgramfromMenu " + file.filename().string());
        return nullptr;
    }
    s.programs.push_back({path, entry});
    return entry;
}

}  // namespace

void doProgramfromMenu(Session& s, const std::string& fileName) {
    // Only a program code names a module, and modules load from progspath only: a name with a path,
    // or anything else, loads nothing and leaves every screen as it is.
    const std::string code = rt::programCodeOfFile(fileName);
    if (code.empty()) {
        HMPROCS::errcatcher(s, xb::err::InvalidPath, fileName);
        return;
    }
    // 1. Pending changes; the screens to close.
    std::vector<QPointer<QWidget>> toClose;
    for (auto it = s.pfrms.rbegin(); it != s.pfrms.rend(); ++it) {
        if (it->pending && !askDiscard(s)) return;
        const std::string name = xb::rtrim(it->name);
        if (name == "MAINFORM" || name == "MAINFRM4" || name == "PTPRO" || name == "PTPIC") continue;
        toClose.push_back(it->form);
    }
    // 2. Close them in the order walked.
    for (auto& w : toClose)
        if (w) w->close();
    // 3. The registry: the main form's row only.
    const std::string main = xb::rtrim(s.vars.textOr("sysissue", "")) == "VT" ? "MAINFRM4" : "MAINFORM";
    s.pfrms.assign(1, rt::FormRow{main, false, nullptr});
    // 4. Every table closed.
    s.data.closeAll();
    // 5. errcatcher answers a failure from here on.
    HMPROCS::installErrcatcher(s, fileName);
    // 6. The module from progspath.
    const std::filesystem::path folder = s.vars.textOr("progspath", "");
    std::filesystem::path file;
    if (!folder.empty()) {
        // The module's name ignoring case, as the program codes of nodefile are written in either.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            if (xb::iequalsAscii(name, fileName) && e.is_regular_file(ec)) {
                file = e.path();
                if (name == fileName) break;  // the exact name first
            }
        }
    }
    if (file.empty()) {
        rt::raiseError(s, xb::err::FileNotFound, "File " + fileName + " does not exist", "doProgramfromMenu " + fileName);
        return;
    }
    rt::ProgramEntry entry = loadProgram(s, file);
    if (entry) entry(s);
}

}  // namespace K6COMMON
