#pragma once
// Writes a table as a real Excel workbook (.xlsx): the headers in row 1, the rows below, every
// cell left-aligned and each column as wide as its longest text. Texts are written as texts,
// whole numbers and Decimals as numbers, dates as dates shown yyyy-mm-dd, a null value as an
// empty cell, so a workbook sums and sorts its amounts and dates as Excel's own.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavelro::ui {

// False when the file cannot be written; `error` then says why.
bool writeXlsx(const QString &path, const QStringList &headers, const QList<QVariantList> &rows,
               QString *error = nullptr);

// Where an export named after a list goes: the data folder's export folder, one new file per
// export stamped with the time, so an open workbook is never overwritten.
QString exportFilePath(const QString &name);

} // namespace tavelro::ui
