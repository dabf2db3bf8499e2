// Videos and players; see videos.h.
#include "plantdata/videos.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include <QProcess>
#include <QStringList>

#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "plantdata/openfiles.h"
#include "xbase/workarea.h"

namespace plantdata {

namespace fs = std::filesystem;

Launcher::~Launcher() = default;

// Each string stays one argument, so blanks in a path need no quoting. The result covers the start
// only; what a detached program does later is not seen here.
bool ProcessLauncher::start(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

namespace {

bool isExecutableFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Words of a command line as a shell would split it, without running one: blanks separate words,
// double and single quotes group, a backslash before a quote or a blank escapes it.
std::vector<std::string> commandWords(const std::string& line) {
    std::vector<std::string> words;
    std::string cur;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote) quote = 0;
            else cur += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == ' ' || line[i + 1] == '"' || line[i + 1] == '\'')) {
            cur += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (quote) return {};  // an open quote: not a command line
    if (inWord) words.push_back(cur);
    return words;
}

// A program name without a folder, looked up on PATH.
std::optional<fs::path> onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path || name.empty()) return std::nullopt;
    std::string dirs(path);
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        const fs::path dir = to > from ? fs::path(dirs.substr(from, to - from)) : fs::path(".");
        if (dir.is_absolute() && isExecutableFile(dir / name)) return dir / name;
        from = to + 1;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> playerCommand(const Volumes& v, const std::string& stored) {
    if (stored.empty()) return {};
    // The whole text as one program first: stored players are often paths with blanks in them.
    if (auto local = v.find(stored); local && isExecutableFile(*local)) return {local->string()};
    std::vector<std::string> words = commandWords(stored);
    if (words.empty()) return {};
    const std::string& first = words[0];
    std::optional<fs::path> program;
    if (first.find('/') == std::string::npos && first.find('\\') == std::string::npos) {
        program = onPath(first);
    } else if (auto local = v.find(first); local && isExecutableFile(*local)) {
        program = local;
    }
    if (!program) return {};
    words[0] = program->string();
    return words;
}

}  // namespace plantdata

namespace K6COMMON {

using xb::Value;
namespace fs = std::filesystem;

namespace {

// "D:\..." names a drive; only such a folder is looked for on the other drives.
bool isDrivePath(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

}  // namespace

void getVIDpaxnm(rt::Session& s, const plantdata::Volumes& v) {
    xb::WorkArea& heads = s.data.area("picheads");
    const double code = heads.num("picpathcd");
    const std::string name = rt::upper(rt::trim(heads.str("picfname")));
    const std::string type = rt::trim(heads.str("picftype"));
    std::string result;
    bool found = false, other = false;

    const rt::VarArray* pths = s.vars.exists("pths") ? &s.vars.array("pths") : nullptr;
    int row = 0;
    for (int r = 1; pths && r <= pths->rows && pths->cols >= 2; ++r)
        if (pths->at(r, 2).kind == xb::Kind::Number && pths->at(r, 2).num == code) {
            row = r;
            break;
        }
    if (row) {
        const std::string folder = rt::trim(pths->at(row, 1).asText());
        const std::string full = folder + name + "." + type;
        result = full;
        if (v.exists(full)) {
            found = true;
        } else if (rt::beginsWith(folder, "\\\\")) {
            result = "ZZ-Server";
        } else if (isDrivePath(folder) && s.vars.exists("drvs")) {
            const rt::VarArray& drvs = s.vars.array("drvs");
            for (int r = 1; r <= drvs.rows && drvs.cols >= 2; ++r) {
                if (drvs.at(r, 2).asNumber() == plantdata::kFlashDisk) continue;
                const std::string letter = drvs.at(r, 1).asText();
                if (letter.empty()) continue;
                const std::string there = letter + full.substr(std::min<size_t>(1, full.size()));
                // A notice that does not wait: the search goes on while it shows.
                s.dialogs().waitWindow("Searching for VIDEO on drive= " + letter + ":", -1);
                if (v.exists(there)) {
                    result = there;
                    found = other = true;
                    break;
                }
            }
        }
    }
    // The path is made of the picture tables' text: in their code page it fits.
    xb::WorkArea& wf = s.data.createCursor("wfPAxNM", {{"pathxname", 'M', 4, 0}, {"diffdrive", 'L', 1, 0},
                                                       {"gottit", 'L', 1, 0}}, heads.table().codePage());
    wf.appendBlank();
    wf.replace({{"pathxname", Value::str(result)}, {"diffdrive", Value::boolean(other)}, {"gottit", Value::boolean(found)}});
}

bool checkIfVideo(rt::Session& s, std::string_view type) {
    rt::UseTable types(s, "phototyp", "phototyp", plantdata::folderOf(s, "fipath"));
    types->setOrder("phototyp");
    xb::SearchMode mode(s.data.settings, true, false);
    // The flag is read only after a hit, as otherwise it would not belong to the type asked for.
    return rt::seekText(*types, rt::upper(rt::trim(type))) && types->logical("videotype");
}

bool playVideo(rt::Session& s, const plantdata::Volumes& v, plantdata::Launcher& launcher, const std::string& video) {
    std::vector<std::string> player;
    {
        rt::UseTable players(s, "players");
        players->setOrder("");
        for (players->goTop(); !players->eof(); players->skip()) {
            if (!players->logical("preferred")) continue;
            player = plantdata::playerCommand(v, rt::trim(players->str("playerfile")));
            if (player.empty())
                s.dialogs().message({"Preferred Media Player not found on this computer\n\n"
                                     "Choose a Video player to play this video",
                                     "Warning", rt::Icon::Question});
            break;
        }
    }
    const auto local = v.find(video);
    fs::path file = local ? *local : v.localPath(video);
    // A name that begins with "-" would be read as an option by the player.
    if (!file.empty() && file.string()[0] == '-') file = fs::absolute(file);
    if (player.empty()) {
        if (launcher.start(plantdata::kDesktopOpener, {file.string()})) {
            s.dialogs().message({"Preferred Media Player not found\n\nThe video is played by the desktop's default "
                                 "player (" + std::string(plantdata::kDesktopOpener) + ")",
                                 "Information", rt::Icon::Information});
            return true;
        }
        s.dialogs().message({"Preferred Media Player not found", "Bad news", rt::Icon::Information});
        return false;
    }
    std::vector<std::string> args(player.begin() + 1, player.end());
    args.push_back(file.string());
    if (!launcher.start(player[0], args)) {
        s.dialogs().message({"The media player could not be started\n\n" + player[0], "Warning", rt::Icon::Exclamation});
        return false;
    }
    return true;
}

}  // namespace K6COMMON
