#pragma once
// A damaged embedded file is written into no further. Once SQLite reports that the file is
// damaged, every connection of the process refuses its statements and transactions on that file
// with one text that names it, so a posting never lands half in a file whose pages are no longer
// trustworthy. The verdict lasts until the process ends.

#include <QString>

class QSqlDatabase;
class QSqlError;

namespace tavelro::db {

// What the operator reads: the file is damaged, where it is, and that nothing more is written.
QString damagedFileText(const QString &path);

// Whether the file was found damaged in this process.
bool isDamaged(const QString &path);
// Records that the file is damaged (and logs it once).
void markDamaged(const QString &path);

// When `error` is SQLite's verdict that the file is damaged or no database at all, marks `file`
// and throws the DbError of a damaged file; otherwise returns. `file` is empty on the service back
// end, whose errors are never this verdict.
void throwIfDamaged(const QSqlError &error, const QString &file, const QString &statement = {});

// SQLite's quick check of an embedded file open on `db`: every page read and its structure
// checked (without comparing indexes to their tables, which the full check does at many times the
// cost). Anything it finds marks the file damaged and is thrown as its DbError; a check that
// cannot run is thrown as the database's error.
void quickCheck(const QSqlDatabase &db, const QString &file);

} // namespace tavelro::db
