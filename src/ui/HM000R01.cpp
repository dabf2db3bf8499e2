#include "ui/HM000R01.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextCursor>
#include <QTextDocument>

#include "common/guard.h"
#include "common/tables.h"
#include "xbase/workarea.h"

namespace ui {

std::filesystem::path printHM000R01(rt::Session& s) {
    xb::WorkArea& w = s.data.area("printtop");
    w.goTop();
    QString body = QString::fromStdString(w.str("helpdets"));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold, plain;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(12);
    plain.setFontPointSize(10);
    c.insertText(QString::fromStdString(xb::rtrim(w.str("helptopic"))), bold);
    c.insertHtml(QStringLiteral("<hr/>"));
    c.insertBlock();
    c.insertText(body, plain);

    QPrinter printer(QPrinter::HighResolution);
    std::filesystem::path pdf;
    if (QPrinterInfo::defaultPrinter().isNull() || s.vars.logicalOr("puPrintPdf", false)) {
        pdf = rt::systemFolder(s) / "HM000R01.pdf";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        QFile probe(QString::fromStdString(pdf.string()));
        if (!probe.open(QIODevice::WriteOnly)) {
            rt::raiseError(s, rt::err::PrinterNotReady, "Printer is not ready");
            return {};
        }
        probe.close();
    } else {
        QPrintDialog dlg(&printer);
        if (dlg.exec() != QDialog::Accepted) return {};
    }
    printer.setDocName(QStringLiteral("HM000R01"));
    doc.print(&printer);
    return pdf;
}

}  // namespace ui
