/*
 * Turns the database setting into a DbConfig: an empty setting or a sqlite: URL picks the embedded
 * back end and its folder, and any other URL picks the service back end, with host, port, name and
 * login filled in where the URL leaves them out. The other methods then point a QSqlDatabase at
 * that back end or derive file paths and a display address from the parsed fields.
 */
#include "dbconfig.h"

#include "foundation/platform/paths.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

namespace tavelro::db {

DbConfig DbConfig::fromSetting(const QString &setting)
{
    DbConfig c;
    const QString s = setting.trimmed();
    if (s.isEmpty()) {
        c.backend = Backend::Sqlite;
        c.folder = platform::dataPath(QStringLiteral("QHF_YQB_Data/Data"));
        return c;
    }
    const QUrl url(s);
    if (url.scheme() == u"sqlite") {
        // sqlite:///some/folder points the embedded back end at another folder.
        c.backend = Backend::Sqlite;
        // Falls back to the URL's path when it yields no local file, so the sqlite scheme still
        // gives a folder.
        c.folder = url.toLocalFile().isEmpty() ? url.path() : url.toLocalFile();
        return c;
    }
    c.backend = Backend::Postgres;
    c.host = url.host().isEmpty() ? QStringLiteral("127.0.0.1") : url.host();
    c.port = url.port(5432);
    c.databaseName = url.path().mid(1);
    if (c.databaseName.isEmpty())
        c.databaseName = QStringLiteral("tavelro");
    c.user = url.userName();
    c.password = url.password();
    // The settings fill the login only when the URL names no user; a URL with a user but no
    // password keeps an empty password.
    if (c.user.isEmpty()) {
        c.user = platform::setting(QStringLiteral("DbUser"), QStringLiteral("qhfyqb31477")).toString();
        if (c.password.isEmpty())
            c.password = platform::setting(QStringLiteral("DbPassword"),
                                           QStringLiteral("m3014759pd8r"))
                             .toString();
    }
    return c;
}

DbConfig DbConfig::current()
{
    return fromSetting(platform::databaseSetting());
}

void DbConfig::applyTo(QSqlDatabase &db, const QString &applicationName) const
{
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(databaseName);
    db.setUserName(user);
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("connect_timeout=8;application_name=") + applicationName);
}

void pointAtEmbeddedFile(QSqlDatabase &db, const QString &file, const QString &options)
{
    // mode=rw makes SQLite fail on a missing file instead of creating it; the URI form only takes
    // effect with QSQLITE_OPEN_URI set below.
    db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)
                       + QStringLiteral("?mode=rw"));
    db.setConnectOptions(options.isEmpty() ? QStringLiteral("QSQLITE_OPEN_URI")
                                           : QStringLiteral("QSQLITE_OPEN_URI;") + options);
}

void limitEmbeddedLog(const QSqlDatabase &db)
{
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(EmbeddedLogKept));
}

QString DbConfig::embeddedFile() const
{
    return fileOf(QStringLiteral("yqb"));
}

QString DbConfig::fileOf(const QString &database) const
{
    return folder + u'/' + database + QStringLiteral(".db");
}

QString DbConfig::describe() const
{
    if (backend == Backend::Sqlite)
        return folder;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(databaseName);
}

} // namespace tavelro::db
