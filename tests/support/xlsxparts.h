#pragma once
// Reading back the .xlsx workbooks the exports write: a part of the zip, and the shared texts the
// sheet's cells point at by index.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavelro::test {

// The part of the workbook's zip named `name` (e.g. "xl/worksheets/sheet1.xml"), read with unzip.
QByteArray xlsxPart(const QString &path, const QString &name);
// The workbook's shared texts in their order.
QStringList xlsxSharedStrings(const QString &path);

} // namespace tavelro::test
