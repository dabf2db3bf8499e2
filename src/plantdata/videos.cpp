// Videos and players; see videos.h.
#include "plantdata/videos.h"

#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "plantdata/openfiles.h"
#include "xbase/workarea.h"

namespace plantdata {

Launcher::~Launcher() = default;

// Each string stays one argument, so blanks in a path need no quoting. The result covers the start
// only; what a detached program does later is not seen here.
bool ProcessLauncher::start(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

}  // namespace plantdata

namespace K6COMMON {

using xb::Value;
namespace fs = std::filesystem;

void getVIDpaxnm(rt::Session& s, const plantdata::Volumes& v) {
    xb::WorkArea& heads = s.data.area("picheads");
    const double code = heads.num("picpathcd");
    const std::string name = rt::upper(rt::trim(heads.str("picfname")));
    const std::string type = rt::trim(heads.str("picftype"));
    std::string result;
    bool found = false, other = false;

    // Column 1 holds the folder and column 2 its code; the first row with the code wins. A missing
    // or too narrow array leaves the path empty and both flags false.
    const rt::VarArray* pths = s.vars.exists("pths") ? &s.vars.array("pths") : nullptr;
    int row = 0;
    for (int r = 1; pths && r <= pths->rows && pths->cols >= 2; ++r)
        if (pths->at(r, 2).kind == xb::Kind::Number && pths->at(r, 2).num == code) {
            row = r;
            break;
        }
    if (row) {
        const std::string folder = rt::trim(pths->at(row, 1).asText());
        // Nothing is put between folder and name, so the registered folder must end with its own
        // separator.
        const std::string full = folder + name + "." + type;
        result = full;
        if (v.exists(full)) {
            // A folder that begins with a backslash has no drive letter to exchange, so the other
            // drives are not tried for it.
            found = true;
        } else if (rt::beginsWith(folder, "\\")) {
            result = "ZZ-Server";
        } else if (s.vars.exists("drvs")) {
            const rt::VarArray& drvs = s.vars.array("drvs");
            for (int r = 1; r <= drvs.rows && drvs.cols >= 2; ++r) {
                if (drvs.at(r, 2).asNumber() == plantdata::kFlashDisk) continue;
                const std::string letter = drvs.at(r, 1).asText();
                if (letter.empty()) continue;
                // Only the first character is exchanged: "D:\VID\A.MP4" with letter "E" becomes
                // "E:\VID\A.MP4". The folder must therefore be the same on both drives.
                const std::string there = letter + full.substr(std::min<size_t>(1, full.size()));
                s.dialogs().waitWindow("Searching for VIDEO on drive= " + letter + ":", 1);
                if (v.exists(there)) {
                    // The first drive that has the file ends the search, in the order of the
                    // array's rows.
                    result = there;
                    found = other = true;
                    break;
                }
            }
        }
    }
    xb::WorkArea& wf = s.data.createCursor("wfPAxNM", {{"pathxname", 'M', 4, 0}, {"diffdrive", 'L', 1, 0},
                                                       {"gottit", 'L', 1, 0}});
    // The row is added for each outcome, so callers must test gottit: pathxname can hold a name
    // that was tried and not found.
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
    std::string player;
    {
        rt::UseTable players(s, "players");
        players->setOrder("");
        for (players->goTop(); !players->eof(); players->skip()) {
            // Only the first preferred row counts: the loop ends after it even when its program
            // cannot be used, and a later preferred row is not tried.
            if (!players->logical("preferred")) continue;
            // The program must be a regular file this user may execute. Otherwise the user is
            // warned and the player stays empty, which leads to the desktop opener below.
            if (auto local = v.find(rt::trim(players->str("playerfile")));
                local && fs::is_regular_file(*local) && ::access(local->c_str(), X_OK) == 0) {
                player = local->string();
            } else {
                s.dialogs().message({"Preferred Media Player not found on this computer\n\n"
                                     "Choose a Video player to play this video",
                                     "Warning", rt::Icon::Question});
            }
            break;
        }
    }
    const auto local = v.find(video);
    // When no file is found, the translated path is passed on unchecked, so a start is still
    // attempted.
    const std::string file = local ? local->string() : v.localPath(video).string();
    if (player.empty()) {
        // True here means that the opener was started, not that the video plays.
        if (launcher.start(plantdata::kDesktopOpener, {file})) {
            s.dialogs().message({"Preferred Media Player not found\n\nThe video is played by the desktop's default "
                                 "player (" + std::string(plantdata::kDesktopOpener) + ")",
                                 "Information", rt::Icon::Information});
            return true;
        }
        s.dialogs().message({"Preferred Media Player not found", "Bad news", rt::Icon::Information});
        return false;
    }
    // A player that was found but fails to start ends the call; the desktop opener is not tried in
    // its place.
    if (!launcher.start(player, {file})) {
        s.dialogs().message({"The media player could not be started\n\n" + player, "Warning", rt::Icon::Exclamation});
        return false;
    }
    return true;
}

}  // namespace K6COMMON
