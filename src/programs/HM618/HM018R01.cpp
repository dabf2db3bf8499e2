#include "programs/HM618/HM018R01.h"

#include <QFile>
#include <QFontDatabase>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextCursor>
#include <QTextDocument>

#include "common/guard.h"
#include "common/tables.h"
#include "xbase/workarea.h"

namespace HM018R01 {

void makeOutput12(rt::Session& s, const std::vector<std::string>& lines) {
    xb::WorkArea& out = s.data.createCursor("output12", {{"plTypeText", 'M', 0, 0}});
    for (const std::string& line : lines) out.append({{"plTypeText", xb::Value::str(line)}});
}

void print(rt::Session& s, QWidget* parent) {
    xb::WorkArea& out = s.data.area("output12");
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold, line;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(12);
    line.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    line.setFontPointSize(10);
    c.insertText(QStringLiteral("Plant Types"), bold);
    c.insertHtml(QStringLiteral("<hr/>"));
    out.setOrder("");
    bool first = true;
    out.scan([&](xb::WorkArea& w) {
        if (!first) c.insertBlock();
        first = false;
        c.insertText(QString::fromStdString(w.str("plTypeText")), line);
        return true;
    });

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("HM018R01"));
    if (s.vars.logicalOr("puPrintPdf", false) || QPrinterInfo::defaultPrinter().isNull()) {
        const std::filesystem::path pdf = rt::systemFolder(s) / "HM018R01.pdf";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        QFile probe(QString::fromStdString(pdf.string()));
        if (!probe.open(QIODevice::WriteOnly)) {
            rt::raiseError(s, rt::err::PrinterNotReady, "Printer is not ready");
            return;
        }
        probe.close();
    } else {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    doc.print(&printer);
}

}  // namespace HM018R01
