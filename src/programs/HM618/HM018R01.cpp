/*
 * Prints the plant type list in two steps: makeOutput12 stores the lines in the cursor output12,
 * and print, which finds that cursor by name and so must run second, collects them into a report.
 */
#include "programs/HM618/HM018R01.h"

#include "ui/report.h"
#include "xbase/workarea.h"

namespace HM018R01 {

void makeOutput12(rt::Session& s, const std::vector<std::string>& lines, int codePage) {
    xb::WorkArea& out = s.data.createCursor("output12", {{"plTypeText", 'M', 0, 0}}, codePage);
    for (const std::string& line : lines) out.append({{"plTypeText", xb::Value::str(line)}});
}

void print(rt::Session& s) {
    xb::WorkArea& out = s.data.area("output12");
    ui::Report r;
    r.name = "HM018R01";
    r.title = "Plant Types";
    r.fixedPitchLines = true;  // code, six blanks, name: the names line up only in a fixed-pitch font
    // Without a tag the scan follows record order, which is the order the lines were appended in.
    out.setOrder("");
    out.scan([&](xb::WorkArea& w) {
        r.lines.push_back(xb::rtrim(w.str("plTypeText")));
        return true;
    });
    ui::printReport(s, r, ui::PrintWay::PrinterDialog);
}

}  // namespace HM018R01
