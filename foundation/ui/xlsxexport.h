#pragma once
// Writes a table as a real Excel workbook (.xlsx): the headers in row 1, the rows below, every
// cell left-aligned and each column as wide as its longest text. Texts are written as texts,
// whole numbers and Decimals as numbers, dates as dates shown yyyy-mm-dd, moments (QDateTime) as
// date-times shown yyyy-mm-dd hh:mm:ss, a null value as an empty cell, so a workbook sums and
// sorts its amounts and times as Excel's own. A text longer than a cell holds (32,767
// characters) keeps its first 32,766 and ends with "…".

#include "foundation/util/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace tavelro::ui {

class XlsxRow;

// Adds the table's next row to `row`; false after the last, with nothing added. It may throw,
// and the file is then left unfinished and removed.
using XlsxRows = std::function<bool(XlsxRow &row)>;

// Writes the rows as they come, holding one at a time, so a list of any length exports in the
// same little memory. False when the file cannot be written; `error` then says why.
bool writeXlsx(const QString &path, const QStringList &headers, const XlsxRows &nextRow,
               QString *error = nullptr);

// One row of the table on its way into the workbook: each value added goes into the next
// column at once.
class XlsxRow
{
public:
    void add(const QVariant &value);
    // The same for values of a known type, without a QVariant between.
    void add(const QString &text);
    void add(qint64 number);
    void add(int number) { add(qint64(number)); }
    void add(Decimal amount);
    void add(QDate day);
    void add(const QDateTime &moment);

private:
    friend bool writeXlsx(const QString &, const QStringList &, const XlsxRows &, QString *);
    class Sheet; // the workbook's sheet as it is written
    XlsxRow(Sheet &sheet, int row)
        : m_sheet(sheet)
        , m_row(row)
    {
    }

    Sheet &m_sheet;
    int m_row;
    int m_column = 0;
};

// Where an export named after a list goes: the data folder's export folder, one new file per
// export stamped with the time, so an open workbook is never overwritten. A list that keeps its
// exports apart names its own folder below the data root.
QString exportFilePath(const QString &name,
                       const QString &folder = QStringLiteral("QHF_YQB_Data/Export"));

} // namespace tavelro::ui
