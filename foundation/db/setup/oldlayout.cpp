#include "foundation/db/setup/oldlayout.h"
#include "foundation/db/dberror.h"
#include "foundation/db/setup/session.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db::setup {

namespace {

// The older layout kept each database in a file of its own beside yqb.db (attached to one
// connection, which could tear a transaction spanning them). Its first start moves the other three
// into yqb.db. The merged file is built aside and put in place by one rename; only then do the old
// files go. A crash before the rename leaves the old layout as it was (the next start merges
// again), a crash after it a complete yqb.db whose leftovers the next start removes.
class OldLayout
{
public:
    explicit OldLayout(const DbConfig &config)
        : m_config(config)
    {
        for (Database d : allDatabases()) {
            if (d != Database::Yqb && QFileInfo::exists(config.fileOf(databaseName(d))))
                m_others << d;
        }
    }

    bool present() const { return !m_others.isEmpty(); }

    void merge()
    {
        const QString target = m_config.embeddedFile();
        // Holds the accounts table: merged before, only the leftovers were not removed yet.
        if (QFileInfo::exists(target) && holdsAccounts(target)) {
            removeOthers();
            return;
        }
        QList<Database> sources = m_others;
        if (QFileInfo::exists(target))
            sources.prepend(Database::Yqb);
        // Each old file on its own, without a write-ahead log beside it: the log of the old yqb.db
        // must not outlive it and be replayed into the merged file that takes its name.
        for (Database d : sources)
            dropWriteAheadLog(m_config.fileOf(databaseName(d)));
        const QString merged = target + QStringLiteral(".merge");
        removeWithCompanions(merged);
        build(merged, sources);
        if (::rename(QFile::encodeName(merged).constData(), QFile::encodeName(target).constData())
            != 0)
            throw DbError(cannotOpen(target));
        syncFolder();
        removeOthers();
    }
private:
    static void check(QSqlQuery &q, bool ok, const QString &path)
    {
        if (!ok) {
            qCWarning(lcDb) << "merging" << path << q.lastQuery() << q.lastError().text();
            throw DbError(cannotOpen(path));
        }
    }

    // A plain connection to one file, closed and removed when the scope ends. Only the merged
    // file is made; the old ones must be databases already.
    struct Plain
    {
        explicit Plain(const QString &path, bool create = false)
        {
            static std::atomic<int> counter = 0;
            name = QStringLiteral("tavelro-merge-%1").arg(++counter);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
            if ((!create && headerOf(path) != Header::Database) || !db.open()) {
                qCWarning(lcDb) << "cannot open" << path << db.lastError().text();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw DbError(cannotOpen(path));
            }
        }
        ~Plain()
        {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
        QString name;
    };

    static bool holdsAccounts(const QString &path)
    {
        Plain c(path);
        QSqlQuery q(c.db());
        check(q,
              q.exec(QStringLiteral(
                  "select count(*) from sqlite_master where type='table' and name='yonghu'"))
                  && q.next(),
              path);
        return q.value(0).toInt() > 0;
    }

    static void dropWriteAheadLog(const QString &path)
    {
        Plain c(path);
        QSqlQuery q(c.db());
        check(q, q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next(), path);
        // Another program still holding the file keeps its log: merge another time.
        check(q, q.value(0).toString().compare(u"delete", Qt::CaseInsensitive) == 0, path);
    }

    void build(const QString &merged, const QList<Database> &sources)
    {
        Plain c(merged, true);
        QSqlQuery q(c.db());
        for (Database d : sources) {
            q.prepare(QStringLiteral("ATTACH DATABASE ? AS old_") + databaseName(d));
            q.addBindValue(m_config.fileOf(databaseName(d)));
            check(q, q.exec(), m_config.fileOf(databaseName(d)));
        }
        check(q, q.exec(QStringLiteral("BEGIN")), merged);
        for (Database d : sources)
            copySchemaAndRows(q, QStringLiteral("old_") + databaseName(d), merged);
        check(q, q.exec(QStringLiteral("COMMIT")), merged);
    }

    static void copySchemaAndRows(QSqlQuery &q, const QString &source, const QString &merged)
    {
        // Tables first (with their rows), then indexes and the rest. The stored texts name their
        // objects without a database, so they create them in the merged file.
        check(
            q,
            q.exec(QStringLiteral("select type,name,sql from %1.sqlite_master where sql is not null"
                                  " and name not like 'sqlite_%' order by type<>'table', rowid")
                       .arg(source)),
            merged);
        QList<std::pair<QString, QString>> objects;
        while (q.next())
            objects << std::pair(q.value(0).toString() + u' ' + q.value(1).toString(),
                                 q.value(2).toString());
        q.finish();
        // A virtual table (a full-text index) makes its shadow tables itself and holds no rows of
        // its own; its shadow tables' rows are copied as they are.
        QMap<QString, QString> kinds;
        check(q,
              q.exec(QStringLiteral("select name,type from pragma_table_list where schema='%1'")
                         .arg(source)),
              merged);
        while (q.next())
            kinds.insert(q.value(0).toString(), q.value(1).toString());
        q.finish();
        bool sequence = false;
        for (const auto &[kindAndName, sql] : objects) {
            const bool isTable = kindAndName.startsWith(u"table ");
            const QString kind = isTable ? kinds.value(kindAndName.mid(6)) : QString();
            if (kind != u"shadow")
                check(q, q.exec(sql), merged);
            if (isTable && kind != u"virtual") {
                const QString table = kindAndName.mid(6);
                check(q,
                      q.exec(QStringLiteral("%3 into main.\"%1\" select * from %2.\"%1\"")
                                 .arg(table, source,
                                      kind == u"shadow" ? QStringLiteral("insert or replace")
                                                      : QStringLiteral("insert"))),
                      merged);
                sequence = true;
            }
        }
        if (!sequence)
            return;
        // The keys go on where the old files left them, also past rows that were deleted.
        check(q,
              q.exec(QStringLiteral(
                         "select count(*) from %1.sqlite_master where name='sqlite_sequence'")
                         .arg(source))
                  && q.next(),
              merged);
        if (q.value(0).toInt() == 0)
            return;
        q.finish();
        check(q,
              q.exec(QStringLiteral("delete from main.sqlite_sequence where name in (select name "
                                    "from %1.sqlite_sequence)")
                         .arg(source)),
              merged);
        check(q,
              q.exec(QStringLiteral("insert into main.sqlite_sequence (name,seq) select name,seq "
                                    "from %1.sqlite_sequence")
                         .arg(source)),
              merged);
    }

    static void removeWithCompanions(const QString &path)
    {
        for (const char *suffix : { "", "-journal", "-wal", "-shm" })
            QFile::remove(path + QLatin1StringView(suffix));
    }

    void removeOthers()
    {
        for (Database d : std::as_const(m_others))
            removeWithCompanions(m_config.fileOf(databaseName(d)));
    }

    // The rename reaches the disk before the old files go.
    void syncFolder()
    {
        const int fd
            = ::open(QFile::encodeName(m_config.folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    DbConfig m_config;
    QList<Database> m_others;
};

} // namespace

bool hasOldLayout(const DbConfig &config)
{
    return OldLayout(config).present();
}

void mergeOldLayout(const DbConfig &config)
{
    QLockFile lock(config.folder + QStringLiteral("/yqb.merge.lock"));
    lock.lock();
    OldLayout again(config);
    if (again.present())
        again.merge();
}

} // namespace tavelro::db::setup
