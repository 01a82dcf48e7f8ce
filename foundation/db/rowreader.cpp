#include "rowreader.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

namespace tavelro::db {

namespace {

    // The SQLite statement behind a query of Qt's SQLite driver; none on another driver.
    sqlite3_stmt *sqliteStatement(const QSqlQuery &query)
    {
        const QSqlResult *result = query.result();
        if (!result || query.driver()->dbmsType() != QSqlDriver::SQLite)
            return nullptr;
        const QVariant handle = result->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
            return nullptr;
        return *static_cast<sqlite3_stmt *const *>(handle.constData());
    }

    // A column of the statement's current row, as the driver reads it (the precision policy of
    // the program's connections keeps reals as double).
    QVariant sqliteValue(sqlite3_stmt *stmt, int i)
    {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, i));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                       sqlite3_column_bytes(stmt, i)));
        default: {
            const void *text = sqlite3_column_text16(stmt, i);
            return QVariant(QString(static_cast<const QChar *>(text),
                                    sqlite3_column_bytes16(stmt, i) / int(sizeof(QChar))));
        }
        }
    }

} // namespace

int appendRows(QSqlQuery &query, int width, std::vector<QVariant> &cells, QSqlError &error)
{
    error = {};
    int rows = 0;
    // The first row through the driver, which may have stepped to it already when the statement
    // ran; the statement stands on that row either way.
    const auto readByDriver = [&] {
        if (!query.next())
            return false;
        for (int i = 0; i < width; ++i)
            cells.push_back(query.value(i));
        ++rows;
        return true;
    };
    sqlite3_stmt *stmt = sqliteStatement(query);
    if (!stmt || sqlite3_column_count(stmt) != width) {
        while (readByDriver()) {
        }
    } else if (readByDriver()) {
        int status = SQLITE_ROW;
        while ((status = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int i = 0; i < width; ++i)
                cells.push_back(sqliteValue(stmt, i));
            ++rows;
        }
        if (status != SQLITE_DONE) {
            // The reset tells the error itself where the step said only SQLITE_ERROR.
            const int code = sqlite3_reset(stmt);
            sqlite3 *db = sqlite3_db_handle(stmt);
            error = QSqlError(QStringLiteral("Unable to fetch row"),
                              QString(static_cast<const QChar *>(sqlite3_errmsg16(db))),
                              QSqlError::ConnectionError,
                              QString::number(code == SQLITE_OK ? status : code));
        }
        return rows;
    }
    if (query.lastError().isValid())
        error = query.lastError();
    return rows;
}

} // namespace tavelro::db
