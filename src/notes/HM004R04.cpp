/*
 * Copies the first row of the work cursor into one report and hands it to the print service; the
 * printed report and the PDF path share one name constant, so a change to it reaches both.
 */
#include "notes/HM004R04.h"

#include "ui/report.h"
#include "xbase/workarea.h"

namespace notes {

namespace {
constexpr const char* kName = "HM004R04";
}

std::filesystem::path reportFile(const rt::Session& s) { return ui::reportPdfFile(s, kName); }

std::filesystem::path printHM004R04(rt::Session& s) {
    xb::WorkArea& w = s.data.area("workfile");
    w.goTop();
    ui::Report r;
    r.name = kName;
    r.title = xb::rtrim(w.str("plname"));
    r.subtitles.push_back(xb::rtrim(w.str("datamode")));
    if (const std::string colour = xb::rtrim(w.str("colour")); !colour.empty())
        r.subtitles.push_back("Colour: " + colour);
    r.body = w.str("artnotes");
    return ui::printReport(s, r, ui::PrintWay::DefaultPrinter);
}

}  // namespace notes
