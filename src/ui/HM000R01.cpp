/*
 * Prints one help text from the first row of the cursor printtop, which the caller must create and
 * fill beforehand.
 */
#include "ui/HM000R01.h"

#include "ui/report.h"
#include "xbase/workarea.h"

namespace ui {

std::filesystem::path printHM000R01(rt::Session& s) {
    xb::WorkArea& p = s.data.area("printtop");
    p.goTop();
    Report r;
    r.name = "HM000R01";
    r.title = xb::rtrim(p.str("helptopic"));
    r.body = p.str("helpdets");
    return printReport(s, r, PrintWay::PrinterDialog);
}

}  // namespace ui
