#pragma once
// Receipts printed to a PDF file and read back with pdftotext, for the tests of every window that
// prints one. While a PdfPrinter lives, the program's printer is a PDF file at a receipt
// printer's resolution on paper of the given size; the real printer comes back when it goes.

#include "foundation/desktop/printer.h"

#include <QList>
#include <QPair>
#include <QRectF>
#include <QStringList>
#include <QTemporaryDir>

namespace tavelro::test {

// Runs a program and returns what it wrote, empty when it did not finish.
QString runProgram(const QString &program, const QStringList &args);

class PdfPrinter
{
public:
    static constexpr int Dpi = 203;

    explicit PdfPrinter(qreal heightMm = 297, qreal widthMm = 210);
    ~PdfPrinter();
    PdfPrinter(const PdfPrinter &) = delete;
    PdfPrinter &operator=(const PdfPrinter &) = delete;

    // The lines of the text (of one page, or all), blanks squeezed, empty lines left out.
    QStringList lines(int page = 0) const;
    // Every word with its box, in points of the page.
    QList<QPair<QString, QRectF>> words() const;
    // Top and height of the first word that starts with the text, in points of the page.
    QPair<qreal, qreal> box(const QString &start) const;
    int pages() const;
    bool printed() const;

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("receipt.pdf"));

private:
    platform::PrinterFactory m_previous;
};

// Every expected line appears, in this order, each in a line of its own or at its start.
void expectInOrder(const QStringList &lines, const QStringList &expected);

} // namespace tavelro::test
