// Report HM000R01: a help text as the help message screen prints it, from the one-row work cursor
// printtop (helptopic M, helpdets M): the topic in bold, a rule, then the text with its line breaks.
// Printed after the printer dialog, nothing shown on the screen.
#pragma once
#include <filesystem>

#include "common/session.h"

namespace ui {

// Prints the report; the PDF file written when it went to a file, else empty.
std::filesystem::path printHM000R01(rt::Session& s);

}  // namespace ui
