// Report printing: the suite's one report layout and the ways to a printer or a PDF file.
//
// - The layout is drawn with QPainter line by line (QTextLayout for wrapping), not through a rich
//   text document: a document format carries a rule into every following block and is harder to
//   keep to one page model.
// - "No printer" is decided before anything is drawn: no default printer for the default-printer
//   way; a printer the painter cannot open (a file that cannot be written) for every way.
#include "ui/report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <system_error>

#include "common/guard.h"
#include "common/tables.h"

namespace ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Draws the report page after page; keeps the position of the next line.
class Layout {
public:
    Layout(QPainter& p, QPrinter& printer) : p_(p), printer_(printer) {
        area_ = QRectF(0, 0, printer.width(), printer.height());
        y_ = area_.top();
    }

    void paragraph(const QString& text, const QFont& font) {
        QTextLayout layout(text, font, &printer_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double h = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area_.width());
            line.setPosition(QPointF(0, h));
            h += line.height();
        }
        layout.endLayout();
        if (layout.lineCount() == 0) return;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            room(line.height());
            line.draw(&p_, QPointF(area_.left(), y_ - line.y()));
            y_ += line.height();
        }
    }

    void blankLine(const QFont& font) {
        const double h = QFontMetricsF(font, &printer_).lineSpacing();
        room(h);
        y_ += h;
    }

    void rule() {
        const double gap = printer_.logicalDpiY() / 12.0;  // a sixth of a line above and below
        room(2 * gap);
        y_ += gap;
        QPen pen(Qt::black);
        pen.setWidthF(printer_.logicalDpiY() / 96.0);
        p_.save();
        p_.setPen(pen);
        p_.drawLine(QPointF(area_.left(), y_), QPointF(area_.right(), y_));
        p_.restore();
        y_ += gap;
    }

private:
    // A new page when HEIGHT does not fit below the current line.
    void room(double height) {
        if (y_ + height <= area_.bottom() || y_ == area_.top()) return;
        printer_.newPage();
        y_ = area_.top();
    }

    QPainter& p_;
    QPrinter& printer_;
    QRectF area_;
    double y_;
};

void layOut(QPainter& p, QPrinter& printer, const Report& r) {
    QFont title;
    title.setPointSizeF(12);
    title.setBold(true);
    QFont plain;
    plain.setPointSizeF(10);
    // The family the list boxes of fixed-width rows use on screen.
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPointSizeF(10);
    const QFont& lineFont = r.fixedPitchLines ? fixed : plain;
    p.setPen(Qt::black);

    Layout page(p, printer);
    page.paragraph(qs(r.title), title);
    for (const std::string& sub : r.subtitles) page.paragraph(qs(sub), plain);
    page.rule();
    if (!r.body.empty()) {
        QString body = qs(r.body);
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        if (body.endsWith(u'\n')) body.chop(1);
        for (const QString& line : body.split(u'\n')) {
            if (line.isEmpty())
                page.blankLine(plain);
            else
                page.paragraph(line, plain);
        }
    }
    for (const std::string& line : r.lines) {
        if (line.empty())
            page.blankLine(lineFont);
        else
            page.paragraph(qs(line), lineFont);
    }
}

void notReady(rt::Session& s) { rt::raiseError(s, rt::err::PrinterNotReady, "Printer is not ready"); }

}  // namespace

std::filesystem::path reportPdfFile(const rt::Session& s, const std::string& name) {
    const std::string folder = xb::rtrim(s.vars.textOr("pureportdir", ""));
    return (folder.empty() ? rt::systemFolder(s) : std::filesystem::path(folder)) / (name + ".pdf");
}

std::filesystem::path printReport(rt::Session& s, const Report& report, PrintWay way) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(qs(report.name));
    printer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    std::filesystem::path pdf;
    if (s.vars.logicalOr("puPrintPdf", false)) {
        pdf = reportPdfFile(s, report.name);
        std::error_code ec;
        std::filesystem::create_directories(pdf.parent_path(), ec);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(qs(pdf.string()));
    } else {
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        if (way == PrintWay::DefaultPrinter) {
            if (defaultPrinter.isNull()) {
                notReady(s);
                return {};
            }
            printer.setPrinterName(defaultPrinter.printerName());
        } else if (!s.dialogs().printerDialog(printer)) {
            return {};  // cancelled: nothing is printed
        }
    }
    QPainter painter;
    if (!printer.isValid() || !painter.begin(&printer)) {
        notReady(s);
        return {};
    }
    layOut(painter, printer, report);
    painter.end();
    if (!pdf.empty())
        s.dialogs().message({"The report has been written to the file:\n\n" + pdf.string(), "Print",
                             rt::Icon::Information, rt::Buttons::Ok, 1, 0});
    return pdf;
}

}  // namespace ui
