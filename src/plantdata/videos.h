// Videos and players (module K6COMMON): finding a video's file, also on another drive when its
// registered folder no longer holds it; whether a file type is a video type; playing a video with
// the player the user prefers.
//
//   getVIDpaxnm   for the current picheads record, the one-row cursor wfPAxNM: pathxname (the file
//                 as stored paths name it: where found; the name tried in the registered folder;
//                 "ZZ-Server" for a network folder without the file; empty when the folder code is
//                 not in pths), diffdrive, gottit. Drives of type 2 are not searched.
//   checkIfVideo  videotype of the type in phototyp (ignoring case); false for an unknown type.
//   playVideo     the first players row marked preferred (record order) whose program exists: a
//                 program path, a program on PATH, or a command with arguments (a video is given
//                 after them, never where it could be read as an option).
//
// Choices made here:
//  - A player is started with an argument list (the player, then the video's file), never through
//    a shell, and the start is checked: a player that cannot be started is a message and the result
//    false.
//  - Where no preferred player exists here (none is marked, or its program is not on this machine:
//    the stored players are often programs of another system), the desktop's default opener
//    (xdg-open) plays the video and the user is told so; only when that fails too is the result false.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/session.h"
#include "plantdata/volumes.h"

namespace plantdata {

// Starts programs. The tests give a fake one that records what would be started.
class Launcher {
public:
    virtual ~Launcher();
    // Starts PROGRAM with ARGS as its arguments, detached; false when it could not be started.
    virtual bool start(const std::string& program, const std::vector<std::string>& args) = 0;
};

// The real one (QProcess, no shell).
class ProcessLauncher : public Launcher {
public:
    bool start(const std::string& program, const std::vector<std::string>& args) override;
};

// The program and its leading arguments of a stored player: the text as one program path (stored
// paths with blanks are common), else a command line split into words without a shell whose first
// word is a program on PATH ("vlc", "mpv") or a path; empty when no such program is here.
std::vector<std::string> playerCommand(const Volumes& v, const std::string& stored);

// The desktop's default opener, started with the file as its one argument.
inline constexpr const char* kDesktopOpener = "xdg-open";

}  // namespace plantdata

namespace K6COMMON {

void getVIDpaxnm(rt::Session& s, const plantdata::Volumes& v);
bool checkIfVideo(rt::Session& s, std::string_view type);
// VIDEO: the video as stored paths name it (or a path of this machine).
bool playVideo(rt::Session& s, const plantdata::Volumes& v, plantdata::Launcher& launcher, const std::string& video);

}  // namespace K6COMMON
