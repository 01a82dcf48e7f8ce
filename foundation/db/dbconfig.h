#pragma once
// Which back end the program works on, read from the database setting.

#include "sql.h"

#include <QString>

class QSqlDatabase;

namespace tavelro::db {

struct DbConfig
{
    Backend backend = Backend::Sqlite;
    // Embedded: the folder holding the database file.
    QString folder;
    // Service: where the PostgreSQL database is and how to log in.
    QString host;
    int port = 5432;
    QString databaseName;
    QString user;
    QString password;

    // "" (embedded files in the data folder) or a postgresql:// URL. A URL without a login uses
    // the settings "DbUser" and "DbPassword", whose defaults are the service's standard login.
    static DbConfig fromSetting(const QString &setting);
    // From the environment, the settings file and the data root (see platform/paths.h).
    static DbConfig current();

    // Points a service connection at this server; a connect gives up after 8 seconds.
    void applyTo(QSqlDatabase &db, const QString &applicationName) const;

    // The one file that holds the tables of all four databases on the embedded back end.
    QString embeddedFile() const;
    // The file a database had of its own in the older layout of four files (yqb's is the one
    // file now).
    QString fileOf(const QString &database) const;
    // Where the connection goes, for messages and logs; never shows the password.
    QString describe() const;
};

// Points an embedded connection at `file` as every connection of the program opens it: read and
// write, and only a file that is there already (the set-up makes it, never a connection). The
// driver's `options` (a busy time-out) come after those this needs.
void pointAtEmbeddedFile(QSqlDatabase &db, const QString &file, const QString &options = {});

// What the file's write-ahead log is cut back to where it starts over. SQLite keeps the log's
// file at the largest it grew (a long reader beside the tills, an upgrade beside them) until the
// last connection closes, unless the connection that starts it over has this limit: so every
// connection of the program to the embedded file sets it once it is open.
inline constexpr qint64 EmbeddedLogKept = 32 * 1024 * 1024;
void limitEmbeddedLog(const QSqlDatabase &db);

} // namespace tavelro::db
