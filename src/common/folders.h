// The program register, special folders and the database version (module HMPROCS).
#pragma once
#include <filesystem>
#include <string>

#include "common/session.h"

namespace HMPROCS {

// fversion of the program's row in proglog, 0 when there is none.
double getFMT(rt::Session& s, const std::string& progcode);
// okversion of the program's row in proglog, 0 when there is none.
double getOKF(rt::Session& s, const std::string& progcode);

// The path of a special folder by name ("APPDATA", "COMMONAPPDATA", "DESKTOP", "LOCALAPPDATA",
// "PERSONAL"; upper-cased, the first name the text begins with) or by its number (26, 35, 16, 28,
// 5), taken from the desktop's standard locations; an empty text when there is none. A name that
// begins with none of them gives the message "Not programmed for this parametr type"; a value that
// is neither a number nor a non-empty text raises error 11.
std::string getFOLDER(rt::Session& s, const xb::Value& folder);
// ".\" (or "./") gives the current folder with a trailing separator, ".\backup\" (or "./backup/")
// the current folder's backup folder; any other path comes back unchanged (compared exactly).
std::string getGoodPath(const std::string& path);

// Works out the version of the plant database in FOLDER (0, 2, 3, 4, 5 or 6) into dbversion and
// sets sysissue from parametr.
void whatVer(rt::Session& s, const std::filesystem::path& folder);
// Closes the aliases pdbflog, pparametr and pplants where open.
void whatVerCLOSE(rt::Session& s);

}  // namespace HMPROCS
