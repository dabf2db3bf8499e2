// Report HM018R01: the printed list of plant types, from the cursor `output12` (one memo field
// plTypeText, one record per line of the list, in list order).
//
// The page (the suite's report layout, ui/report.h): the title "Plant Types", the rule, then one line
// per record in a fixed-pitch font (the rows are code, six blanks and name, as in the list box, and
// their names line up), over as many pages as they need. Printed after the printer dialog; cancelling it prints
// nothing, no printer at all is error 125 "Printer is not ready" and the program goes on.
#pragma once
#include <string>
#include <vector>

#include "common/session.h"

namespace HM018R01 {

// Makes the cursor output12 afresh with one record per line, in CODEPAGE (that of the table the
// lines come from, so that every line it holds fits).
void makeOutput12(rt::Session& s, const std::vector<std::string>& lines, int codePage = 1252);

// Prints the report from output12 (the printer dialog first).
void print(rt::Session& s);

}  // namespace HM018R01
