#include "notes/HM004R04.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include "common/guard.h"
#include "common/tables.h"
#include "xbase/workarea.h"

namespace notes {

std::filesystem::path reportFile(const rt::Session& s) { return rt::systemFolder(s) / "HM004R04.pdf"; }

std::filesystem::path printHM004R04(rt::Session& s) {
    xb::WorkArea& w = s.data.area("workfile");
    w.goTop();
    const QString heading = QString::fromStdString(xb::rtrim(w.str("plname")));
    const QString subtitle = QString::fromStdString(xb::rtrim(w.str("datamode")));
    const QString colour = QString::fromStdString(xb::rtrim(w.str("colour")));
    QString body = QString::fromStdString(w.str("artnotes"));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');

    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold, plain;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(12);
    plain.setFontPointSize(10);
    c.insertText(heading, bold);
    c.insertBlock();
    c.insertText(subtitle, plain);
    if (!colour.isEmpty()) {
        c.insertBlock();
        c.insertText(QStringLiteral("Colour: ") + colour, plain);
    }
    c.insertHtml(QStringLiteral("<hr/>"));
    c.insertBlock();
    c.insertText(body, plain);

    QPrinter printer(QPrinter::HighResolution);
    std::filesystem::path pdf;
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull() || s.vars.logicalOr("puPrintPdf", false)) {
        pdf = reportFile(s);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        QFile probe(QString::fromStdString(pdf.string()));
        if (!probe.open(QIODevice::WriteOnly)) {
            rt::raiseError(s, rt::err::PrinterNotReady, "Printer is not ready");
            return {};
        }
        probe.close();
    } else {
        printer.setPrinterName(defaultPrinter.printerName());
        if (!printer.isValid()) {
            rt::raiseError(s, rt::err::PrinterNotReady, "Printer is not ready");
            return {};
        }
    }
    printer.setDocName(QStringLiteral("HM004R04"));
    doc.print(&printer);
    return pdf;
}

}  // namespace notes
