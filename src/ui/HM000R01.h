// Report HM000R01: a help text as the help message screen prints it, from the one-row work cursor
// printtop (helptopic M, helpdets M): the topic as the title, then the text with its line breaks;
// printed through the report service after the printer dialog.
#pragma once
#include <filesystem>

#include "common/session.h"

namespace ui {

// Prints the report; the PDF file written under the PDF setting, else empty.
std::filesystem::path printHM000R01(rt::Session& s);

}  // namespace ui
