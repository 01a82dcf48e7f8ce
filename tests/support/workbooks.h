#pragma once
// Workbooks for the import tests, written by real tools: an .xls by Spreadsheet::WriteExcel (a
// writer of the Excel 97-2003 format) and an .xlsx by libxlsxwriter, either with shared strings
// or, in its constant-memory mode, with the texts inline in the cells; and the workbooks of
// LibreOffice, gnumeric, openpyxl and xlwt kept in tests/support/sheets.

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

namespace tavelro::test {

// A cell is a QString (text), a double or int (number), a QDate (a date in a date format), a
// QStringList (a text in runs, the second of them bold; one plain text in an .xls) or an invalid
// QVariant (no cell at all).
struct SheetData
{
    QString name;
    QList<QVariantList> rows;
};

enum class WorkbookKind { Xls, Xlsx, XlsxInline };

// Writes the workbook; false (with a warning) when the tool failed.
bool writeWorkbook(const QString &path, WorkbookKind kind, const QList<SheetData> &sheets);

// The member import's sheet: "Sheet1" with a header row above the given rows.
QList<SheetData> importSheet(const QList<QVariantList> &rows);

// A workbook of tests/support/sheets, written by LibreOffice, gnumeric, openpyxl or xlwt (see the
// README there).
QString sheetsFile(const QString &name);

// Copies the .xlsx workbook `from` to `to` with its first sheet cut off in the middle of the
// sheet's XML, after `keep` bytes; false when that failed.
bool writeCutWorkbook(const QString &from, const QString &to, qsizetype keep);

// Writes an .xlsx workbook whose only sheet, "Sheet1", holds the XML that `piece` gives inside its
// <sheetData>, piece 0, 1, ... until it gives an empty one; with `sharedStrings`, its shared texts
// are what that gives inside <sst> in the same way. The parts are compressed as they are made,
// so parts of hundreds of mebibytes take no memory here. False when that failed.
bool writeStreamedWorkbook(const QString &path,
                           const std::function<QByteArray(qint64 piece)> &piece,
                           const std::function<QByteArray(qint64 piece)> &sharedStrings = {});

// The shared texts of a workbook for writeStreamedWorkbook(): `count` texts of `chars` characters
// each, the n-th (from 0) its number followed by "x" up to its length.
std::function<QByteArray(qint64 piece)> longSharedTexts(qint64 count, qint64 chars);

// What a run of `work` in a child process of its own brought back.
struct ChildRun
{
    bool finished = false;  // the child ended by itself after `work` returned
    QByteArray output;      // what `work` returned
    qint64 grownKiB = 0;    // how far the child's resident size rose above its size at the start
};

// Runs `work` in a forked child whose address space may grow by `moreBytes` at most beyond this
// process's, and waits for it: what a workbook costs to read, bounded so that a fault cannot take
// the machine's memory. The child opens its own connections; it ends without running destructors.
ChildRun runWithMemoryBound(qint64 moreBytes, const std::function<QByteArray()> &work);

} // namespace tavelro::test
