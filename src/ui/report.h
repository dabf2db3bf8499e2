// Report printing: the one service through which every report of the suite is printed.
//
// A report is laid out by the suite itself (no report designer): the report's program fills a
// ui::Report from its print cursor and hands it to printReport with the way its screen prints:
//
//     // HM000R01 (help text, printed after the printer dialog) from the cursor printtop:
//     ui::Report r;
//     r.name = "HM000R01";
//     r.title = xb::rtrim(p.str("helptopic"));
//     r.body = p.str("helpdets");
//     ui::printReport(s, r, ui::PrintWay::PrinterDialog);
//
//     // HM018R01 (a list, one line per record of output12):
//     r.name = "HM018R01";
//     r.title = "Plant Types";
//     r.lines = {...};   // each record's text, in list order
//     r.fixedPitchLines = true;   // code, blanks, name: the names line up as in the list box
//
// The page (A4 or the printer's paper, 18 mm margins): the title in bold, each subtitle on a line of
// its own, one rule across the text width after them, then the body: the text with its own line
// breaks (CR LF, LF or CR; blank lines kept), long lines wrapped at word boundaries (a word longer
// than the line is broken), then the lines, one after the other (in the fixed-pitch font when the
// report asks for it); as many pages as needed. Nothing is shown on the screen while printing and no page is ejected
// before. Text is drawn as text (a PDF file holds it searchable).
//
// Where the report goes:
//   - the PDF setting (the logical host variable puPrintPdf, from the host's settings file; the
//     tests use it): every report is written to the PDF file reportPdfFile names, whatever the way,
//     and the user is told the file's path (a message, title "Print");
//   - PrintWay::PrinterDialog: the desktop's printer dialog first (it offers a PDF file too);
//     cancelling it prints nothing;
//   - PrintWay::DefaultPrinter: straight to the default printer, no dialog;
//   - no printer at all (no default printer, and the PDF setting off), or a printer or file that
//     cannot be opened: error 125 "Printer is not ready" is raised through the installed handler,
//     which tells the user and lets the program go on.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "common/session.h"

namespace ui {

struct Report {
    std::string name;                    // the report's name (HM004R04): document and PDF file name
    std::string title;                   // the first line, bold
    std::vector<std::string> subtitles;  // lines under the title; the rule follows the last of them
    std::string body;                    // free text, its line breaks kept
    std::vector<std::string> lines;      // list lines after the body, one each
    bool fixedPitchLines = false;        // the lines in a fixed-pitch font: columns made of blanks line up
};

enum class PrintWay { DefaultPrinter, PrinterDialog };

// The PDF file of report NAME under the PDF setting: NAME.pdf in the folder of the host variable
// pureportdir (the host makes it the data folder's "reports"), else in the system folder.
std::filesystem::path reportPdfFile(const rt::Session& s, const std::string& name);

// Prints REPORT as above. Returns the PDF file written (the PDF setting), else empty (a printer,
// a cancelled dialog, or the error 125 that the handler let go on).
std::filesystem::path printReport(rt::Session& s, const Report& report, PrintWay way);

}  // namespace ui
