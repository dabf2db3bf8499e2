// Report HM004R04: the notes of one subject as printed by the notes editor, from the one-row work
// cursor `workfile` (plname C 50, datamode C 60, colour C 30, artnotes M).
//
// The layout (ui/report.h): the heading (plname) in bold, the subtitle (datamode), "Colour: " and
// the colour when there is one, one rule, then the notes with their line breaks. Printed to the
// default printer without a dialog, or to a PDF file under the PDF setting.
#pragma once
#include <filesystem>

#include "common/session.h"

namespace notes {

// The PDF file the report is written to under the PDF setting.
std::filesystem::path reportFile(const rt::Session& s);

// Prints the report (ui::printReport: no printer is error 125 through the installed handler).
// Returns the PDF file written, empty when it went to a printer.
std::filesystem::path printHM004R04(rt::Session& s);

}  // namespace notes
