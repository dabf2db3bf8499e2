// Report HM018R01: the printed list of plant types, from the cursor `output12` (one memo field
// plTypeText, one record per line of the list, in list order).
//
// The page: the heading "Plant Types" (bold), a rule, then one line per record in a fixed-pitch font
// so that the codes and names stand in columns, over as many pages as they need. Printed after the
// printer dialog; cancelling it prints nothing.
#pragma once
#include <string>
#include <vector>

#include "common/session.h"

class QWidget;

namespace HM018R01 {

// Makes the cursor output12 afresh with one record per line.
void makeOutput12(rt::Session& s, const std::vector<std::string>& lines);

// Prints the report from output12 (the printer dialog first).
void print(rt::Session& s, QWidget* parent);

}  // namespace HM018R01
