#pragma once
// Writes a table as a real Excel workbook (.xlsx): the headers in row 1, the rows below, every
// cell left-aligned and each column as wide as its longest text. Texts are written as texts,
// whole numbers and Decimals as numbers, dates as dates shown yyyy-mm-dd, moments (QDateTime) as
// date-times shown yyyy-mm-dd hh:mm:ss, a null value as an empty cell, so a workbook sums and
// sorts its amounts and times as Excel's own. A text longer than a cell holds (32,767
// characters) keeps its first 32,766 and ends with "…".

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace tavelro::ui {

// The next row of the table into `row`; false after the last. It may throw, and the file is
// then left unfinished and removed.
using XlsxRows = std::function<bool(QVariantList &row)>;

// Writes the rows as they come, holding one at a time, so a list of any length exports in the
// same little memory. False when the file cannot be written; `error` then says why.
bool writeXlsx(const QString &path, const QStringList &headers, const XlsxRows &nextRow,
               QString *error = nullptr);

// Where an export named after a list goes: the data folder's export folder, one new file per
// export stamped with the time, so an open workbook is never overwritten. A list that keeps its
// exports apart names its own folder below the data root.
QString exportFilePath(const QString &name,
                       const QString &folder = QStringLiteral("QHF_YQB_Data/Export"));

} // namespace tavelro::ui
