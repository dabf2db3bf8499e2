// Report HM004R04: the notes of one subject as printed by the notes editor, from the one-row work
// cursor `workfile` (plname C 50, datamode C 60, colour C 30, artnotes M).
//
// The page: the heading (bold), the subtitle, the colour when there is one, a rule, then the notes
// with their line breaks, over as many pages as they need. Printed to the default printer without a
// dialog; where no printer is set up, or when the logical public variable puPrintPdf is true (a
// setting, and what the tests use), into the PDF file reportFile() names (the default folder of the
// system tables, "HM004R04.pdf").
#pragma once
#include <filesystem>

#include "common/session.h"

namespace notes {

// The PDF file the report is written to when there is no default printer.
std::filesystem::path reportFile(const rt::Session& s);

// Prints the report. A printer or a file that cannot take it raises error 125 "Printer is not
// ready" through the installed handler. Returns the PDF file written, empty when it went to a printer.
std::filesystem::path printHM004R04(rt::Session& s);

}  // namespace notes
