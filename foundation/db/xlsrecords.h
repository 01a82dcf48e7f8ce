#pragma once
// The cells of an .xls sheet that freexl leaves empty: formulas, whose saved result this reads
// from their FORMULA record (and the STRING record after it for a text), and texts in runs
// (RSTRING records, which gnumeric writes for a text with formatting inside it); and the numbers
// (NUMBER, RK and MULRK records), which freexl turns into a date text of a calendar of its own
// when the cell has a date format, and of some other day when the number is past the last day.
// The workbook stream is read from the file's compound document with libgsf; only these records
// of the one sheet are walked, every other cell is freexl's.

#include "excelconn.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <optional>

namespace tavelro::db {

struct XlsCells
{
    // By (row << 16) | column, both from 0, so a row's cells stand together.
    QMap<quint32, ExcelCell> cells;
    int rows = 0; // one past the last row holding such a cell
    // The numbers of the sheet by the same key, of any format.
    QHash<quint32, double> numbers;

    static quint32 key(int row, int column) { return (quint32(row) << 16) | quint32(column); }
};

// The cells of the `sheet`-th sheet (in the workbook's order, as freexl counts them); nothing
// when the workbook's records are damaged.
std::optional<XlsCells> readXlsCells(const QString &path, int sheet);

// Whether a formula (its parsed tokens, BIFF8) gives a text for certain: it ends in a text, a
// joining of texts (&) or a function that gives a text. Used to tell a text result that was saved
// as the number 0 from a real 0.
bool formulaGivesText(const QByteArray &tokens);

} // namespace tavelro::db
