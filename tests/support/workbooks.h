#pragma once
// Workbooks for the import tests, written by real tools: an .xls by Spreadsheet::WriteExcel (a
// writer of the Excel 97-2003 format) and an .xlsx by libxlsxwriter, either with shared strings
// or, in its constant-memory mode, with the texts inline in the cells; and the workbooks of
// LibreOffice, gnumeric, openpyxl and xlwt kept in tests/support/sheets.

#include <QList>
#include <QString>
#include <QVariantList>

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

} // namespace tavelro::test
