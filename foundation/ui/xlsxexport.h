#pragma once
// Writes a table of texts as a real Excel workbook (.xlsx): the headers in row 1, the rows below,
// every cell left-aligned and each column as wide as its longest text.

#include <QList>
#include <QString>
#include <QStringList>

namespace tavelro::ui {

// False when the file cannot be written; `error` then says why.
bool writeXlsx(const QString &path, const QStringList &headers, const QList<QStringList> &rows,
               QString *error = nullptr);

// Where an export named after a list goes: the data folder's export folder, one new file per
// export stamped with the time, so an open workbook is never overwritten.
QString exportFilePath(const QString &name);

} // namespace tavelro::ui
