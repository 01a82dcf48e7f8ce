#pragma once
// Reading back the .xlsx workbooks the exports write: a part of the zip, and the shared texts the
// sheet's cells point at by index.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QXmlStreamReader>
#include <QString>
#include <QStringList>

namespace tavelro::test {

// The part of the workbook's zip named `name` (e.g. "xl/worksheets/sheet1.xml"), read with unzip.
QByteArray xlsxPart(const QString &path, const QString &name);
// The workbook's shared texts in their order.
QStringList xlsxSharedStrings(const QString &path);

// The cell a sheet's reader stands on (<c>): its type ("s" a shared text by index, "inlineStr"
// a text in the cell, none a number) and its stored value, the text itself for an inline one.
// Leaves the reader at the cell's end.
struct XlsxCell
{
    QString type;
    QString value;
};
XlsxCell readXlsxCell(QXmlStreamReader &sheet);

// The first sheet's rows as texts, its header row first, shared texts looked up; a cell left out
// or empty reads as an empty text (up to column Z).
QList<QStringList> xlsxSheetRows(const QString &path);

// One cell of the first sheet as the file holds it: its type and stored value (see XlsxCell) and
// its style's number format ("General" without one).
struct XlsxSheetCell
{
    QString type;
    QString format;
    QString value;
};
// The first sheet's cells row by row, in the order the file holds them.
QList<QList<XlsxSheetCell>> xlsxSheetCells(const QString &path);

// The moment a date-time cell's stored value stands for (Excel's day number, 1899-12-30 being
// day 0, with the time of day as its fraction), to the second.
QDateTime xlsxDateTime(const QString &value);
// The same cell's day and clock time as "yyyy-MM-dd HH:mm:ss", with no time zone in between: a
// time that the machine's zone skipped reads as it was written. Empty for no number.
QString xlsxClockTime(const QString &value);

} // namespace tavelro::test
