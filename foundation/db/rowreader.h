#pragma once
// The rows of an executed query read into one block of values, row after row. On the embedded
// back end the rows after the first come straight from the driver's SQLite statement, with the
// values Qt's driver would give (whole numbers as qint64, reals as double, texts as QString, NULL
// as a null QString): a list of a million rows then pays neither the driver's row cache nor a
// copy of each value on its way out of it.

#include <QSqlError>
#include <QVariant>
#include <vector>

class QSqlQuery;

namespace tavelro::db {

// Appends the query's rows, `width` values each, to `cells` and returns how many came. A failure
// on the way ends the rows there and is left in `error` (invalid when there was none).
int appendRows(QSqlQuery &query, int width, std::vector<QVariant> &cells, QSqlError &error);

} // namespace tavelro::db
