#pragma once
// Receipts printed to a PDF file and read back with pdftotext, for the tests of every window that
// prints one. While a PdfPrinter lives, the program's printer is a PDF file on paper of the given
// size, printable area and resolution (by default A4 at a receipt printer's 203 dpi); the real
// printer comes back when it goes.
//
// With TAVELRO_TEST_KEEP_PDF naming a folder, each printed file is kept there, named after the
// test function and its data row, to be looked at.

#include "foundation/desktop/printer.h"

#include <QList>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QTemporaryDir>

namespace tavelro::test {

// Runs a program and returns what it wrote, empty when it did not finish.
QString runProgram(const QString &program, const QStringList &args);

// A sheet of paper as a printer driver describes it.
struct Paper
{
    QSizeF sizeMm { 210, 297 };
    qreal sideMarginMm = -1; // left and right, beyond the printable area; negative: the default
    int dpi = 203;
};

class PdfPrinter
{
public:
    explicit PdfPrinter(const Paper &paper = {});
    explicit PdfPrinter(qreal heightMm, qreal widthMm = 210);
    ~PdfPrinter();
    PdfPrinter(const PdfPrinter &) = delete;
    PdfPrinter &operator=(const PdfPrinter &) = delete;

    // The lines of the text (of one page, or all), blanks squeezed, empty lines left out.
    QStringList lines(int page = 0) const;
    // Every word with its box, in points of the page (of one page, or all).
    QList<QPair<QString, QRectF>> words(int page = 0) const;
    // Top and height of the first word that starts with the text, in points of the page.
    QPair<qreal, qreal> box(const QString &start) const;
    int pages() const;
    bool printed() const;

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("receipt.pdf"));

private:
    platform::PrinterFactory m_previous;
};

// While a PrinterMissing lives, the workstation has no printer (Missing), or one that will not
// take a job (Refusing: its output cannot be opened).
class PrinterMissing
{
public:
    enum Kind { Missing, Refusing };
    explicit PrinterMissing(Kind kind = Missing);
    ~PrinterMissing();
    PrinterMissing(const PrinterMissing &) = delete;
    PrinterMissing &operator=(const PrinterMissing &) = delete;

private:
    QTemporaryDir m_dir;
    platform::PrinterFactory m_previous;
};

// Every expected line appears, in this order, each in a line of its own or at its start.
void expectInOrder(const QStringList &lines, const QStringList &expected);

} // namespace tavelro::test

Q_DECLARE_METATYPE(tavelro::test::Paper)
