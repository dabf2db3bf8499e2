// The contract of a program module. Each program of the suite is a loadable module named by its
// program code (HM620.so) in the programs folder progspath, built with add_library(HM620 MODULE)
// and PREFIX "", exporting one entry:
//
//     PLANTSUITE_PROGRAM { ... open the list screen ...; return 0; }
//
// The launcher (K6COMMON::doProgramfromMenu) loads it with QLibrary from progspath only and never
// unloads it; the entry runs inside the host's running application with the one Session. A program
// whose list screen is modal returns when the screen has closed; a modeless one returns at once
// and its screen lives on in the host's event loop.
#pragma once
#include <string>
#include <string_view>

#include "common/session.h"

#define PLANTSUITE_PROGRAM \
    extern "C" __attribute__((visibility("default"))) int plantsuite_program(rt::Session& s)

namespace rt {

// The exported entry's name and type.
inline constexpr const char* kProgramEntry = "plantsuite_program";
using ProgramEntry = int (*)(Session&);

// A program code: two letters and three digits ("HM620").
bool isProgramCode(std::string_view code);
// The module file of a program code ("HM620" -> "HM620.so").
std::string programFileName(std::string_view code);
// The program code of a module file name, empty when the name is not a program module's name (a
// path, another extension, anything but two letters and three digits).
std::string programCodeOfFile(std::string_view fileName);

}  // namespace rt
