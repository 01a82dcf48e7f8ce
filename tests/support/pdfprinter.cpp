/*
 * These helpers swap the platform printer factory for a test's lifetime: PdfPrinter makes every
 * print go to a PDF file at `path`, and PrinterMissing makes printing fail. Each constructor keeps
 * the previous factory, and each destructor puts it back, so objects must be destroyed in reverse
 * order of creation. After printing, the PDF is read back through the pdftotext and pdfinfo
 * programs as trimmed lines, word boxes or a page count. expectInOrder then matches line prefixes
 * in sequence.
 */
#include "pdfprinter.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace tavelro::test {

// Returns an empty string if the program does not finish within 30 seconds. Only standard output
// is read.
QString runProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

PdfPrinter::PdfPrinter(const Paper &paper)
{
    const auto pdf = platform::pdfPrinterFactory(path);
    // Every printer the code asks for from now on is a PDF printer at `path`, set to the paper's
    // resolution and millimetre size. Side margins are overridden only when sideMarginMm is 0 or
    // more; otherwise the printer's own margins stay.
    m_previous = platform::setPrinterFactory([pdf, paper] {
        auto printer = pdf();
        printer->setResolution(paper.dpi);
        printer->setPageSize(QPageSize(paper.sizeMm, QPageSize::Millimeter));
        if (paper.sideMarginMm >= 0) {
            QMarginsF margins = printer->pageLayout().margins(QPageLayout::Millimeter);
            margins.setLeft(paper.sideMarginMm);
            margins.setRight(paper.sideMarginMm);
            printer->setPageMargins(margins, QPageLayout::Millimeter);
        }
        return printer;
    });
}

// The arguments are height then width, but Paper takes its size as width then height.
PdfPrinter::PdfPrinter(qreal heightMm, qreal widthMm)
    : PdfPrinter(Paper { QSizeF(widthMm, heightMm) })
{
}

PdfPrinter::~PdfPrinter()
{
    platform::setPrinterFactory(m_previous);
    const QString keep = qEnvironmentVariable("TAVELRO_TEST_KEEP_PDF");
    // The PDF is kept only when the environment variable names a folder and something was actually
    // printed.
    if (!keep.isEmpty() && printed()) {
        QString name = QString::fromLatin1(QTest::currentTestFunction());
        if (const char *row = QTest::currentDataTag())
            name += u'-' + QString::fromUtf8(row);
        // The name combines the test function and the data row. Any run of characters other than
        // word characters, dots and dashes becomes one underscore.
        name.replace(QRegularExpression(QStringLiteral("[^\\w.-]+")), QStringLiteral("_"));
        QDir().mkpath(keep);
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(QDir(keep).filePath(name + QStringLiteral(".pdf")));
        QFile::copy(path, QDir(keep).filePath(name + QStringLiteral(".pdf")));
    }
}

PrinterMissing::PrinterMissing(Kind kind)
{
    // Missing makes the factory return a null printer. The other kind returns a PDF printer whose
    // output path lies in a folder that does not exist under m_dir.
    if (kind == Missing)
        m_previous = platform::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    else
        m_previous = platform::setPrinterFactory(platform::pdfPrinterFactory(
            m_dir.filePath(QStringLiteral("no such folder/receipt.pdf"))));
}

PrinterMissing::~PrinterMissing()
{
    platform::setPrinterFactory(m_previous);
}

QStringList PdfPrinter::lines(int page) const
{
    QStringList args { QStringLiteral("-layout") };
    // Page 0 or below reads all pages; a positive number limits pdftotext to that one page.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    QStringList out;
    for (const QString &line :
         runProgram(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"))
             .split(u'\n')) {
        const QString s = line.simplified();
        // Each line is collapsed to single spaces, and blank lines are dropped, so callers compare
        // words without layout padding.
        if (!s.isEmpty() && s != QStringLiteral("\f"))
            out << s;
    }
    return out;
}

QList<QPair<QString, QRectF>> PdfPrinter::words(int page) const
{
    // Each pdftotext -bbox word element yields its text and its xMin, yMin, xMax, yMax corners.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QStringList args { QStringLiteral("-bbox") };
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    const QString html
        = runProgram(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
    QList<QPair<QString, QRectF>> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append({ m.captured(5),
                     QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())) });
    }
    return out;
}

QPair<qreal, qreal> PdfPrinter::box(const QString &start) const
{
    // Searches all pages and uses the first word that starts with `start`. The result is the
    // word's top and height, or {-1, -1} when no word matches.
    for (const auto &[text, rect] : words()) {
        if (text.startsWith(start))
            return { rect.top(), rect.height() };
    }
    return { -1, -1 };
}

int PdfPrinter::pages() const
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(runProgram(QStringLiteral("pdfinfo"), { path }));
    // Returns 0 when pdfinfo fails, times out or prints no page count.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

bool PdfPrinter::printed() const
{
    return QFile::exists(path);
}

// Each expected prefix must appear after the line that matched the one before it, and lines in
// between are skipped. For example, expecting A then B in lines B, A, C fails, because nothing
// after A starts with B. On failure the message lists all the lines.
void expectInOrder(const QStringList &lines, const QStringList &expected)
{
    int at = 0;
    for (const QString &e : expected) {
        while (at < lines.size() && !lines[at].startsWith(e))
            ++at;
        QVERIFY2(at < lines.size(),
                 qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(e, lines.join(u'\n'))));
        ++at;
    }
}

} // namespace tavelro::test
