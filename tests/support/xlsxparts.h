#pragma once
// Reading back the .xlsx workbooks the exports write: a part of the zip, and the shared texts the
// sheet's cells point at by index.

#include <QByteArray>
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

} // namespace tavelro::test
