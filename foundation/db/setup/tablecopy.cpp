// A large table's indexes made beside the tills by a copy of the table that then takes its place.

#include "foundation/db/dberror.h"
#include "foundation/db/model.h"
#include "foundation/db/setup/beside.h"
#include "foundation/db/setup/making.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <limits>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db::setup {

namespace {

// How many rows of a table one write transaction of its copy takes (copyWithIndexes()): a row goes
// into every index of the table, and 5,000 journal rows held the tills 0.3 s at a load of 20 and
// up to 1.3 s at a load of 100. The pause after each is as long, so a smaller range costs the
// upgrade little more time in all.
int rowsCopiedAtOnce()
{
    return std::max(1, RangeRows / 8);
}

// What a table's copy beside the tills keeps in the file, so that a set-up stopped on the way,
// or a second one at the same time, goes on from where it is: the copy, the keys copied up to
// (its mark), and the keys the tills changed meanwhile, logged by triggers on the table.
struct Copy
{
    QString table, key;
    QString copy() const { return table + QStringLiteral("_swap"); }
    QString mark() const { return table + QStringLiteral("_swap_mark"); }
    QString log() const { return table + QStringLiteral("_swap_log"); }
    QString trigger(const char *event) const
    {
        return table + QStringLiteral("_swap_") + QLatin1StringView(event);
    }
    // The name an index of the copy has until it takes the table's place.
    static QString interim(const QString &index) { return index + QStringLiteral("_swap"); }
};

// The statement that makes, as a statement of the table, its copy or an index of the copy: the
// text the file keeps of the table or the index, the names in its head swapped; empty where the
// head is not as SQLite writes it.
QString onTheCopy(const QString &stored, const QString &head, const QString &copyHead)
{
    if (!stored.startsWith(head, Qt::CaseInsensitive))
        return {};
    return copyHead + stored.mid(head.size());
}

struct CopiedIndex
{
    QString name, sql; // as the file will keep them once the copy is the table
    bool anew = false; // of the model, made other than the table has it
};

// The indexes the table will have: those it has, each due one of the model as it is now.
QList<CopiedIndex> copiedIndexes(Session &s, const Table &t, const std::vector<std::size_t> &due)
{
    QList<CopiedIndex> indexes;
    QSet<QString> remade;
    for (std::size_t n : due) {
        const QString name = indexName(t, n);
        remade << name;
        // The text SQLite keeps of a statement that makes an index: from its name on, after
        // "CREATE [UNIQUE] INDEX".
        const QString statement = s.native(indexStatement(t, n, Backend::Sqlite));
        indexes.append(
            { name, QString(statement).replace(QStringLiteral("IF NOT EXISTS "), QString()), true });
    }
    QSqlQuery q = s.exec(Sql("select name,sql from sqlite_master where type='index'"
                             " and tbl_name=? and sql is not null order by rowid",
                             { QString::fromLatin1(t.name) }));
    while (q.next()) {
        if (!remade.contains(q.value(0).toString()))
            indexes.append({ q.value(0).toString(), q.value(1).toString() });
    }
    return indexes;
}

QString storedSql(Session &s, const QString &name)
{
    QSqlQuery q = s.exec(Sql("select sql from sqlite_master where name=?", { name }));
    return q.next() ? q.value(0).toString() : QString();
}

// A table whose rows all live on in another dropped without writing over each of its pages, as
// the system's SQLite does by default: that took 5.7 s of 1,000,000 journal rows, against 0.3 s.
void dropKeepingPages(Session &s, const QString &table)
{
    QSqlQuery q = s.exec(Sql("pragma secure_delete"));
    const int secureDelete = q.next() ? q.value(0).toInt() : 1;
    q.finish();
    s.plain(QStringLiteral("pragma secure_delete=fast"));
    s.plain(QStringLiteral("drop table if exists ") + table);
    s.plain(QStringLiteral("pragma secure_delete=%1").arg(secureDelete));
}

// The rows of the tills' changes that the copy lacks, up to its mark, made again from the table.
void catchUp(Session &s, const Copy &c, qint64 mark)
{
    s.plain(QStringLiteral("delete from %1 where %2 in (select k from %3)")
                .arg(c.copy(), c.key, c.log()));
    s.exec(QStringLiteral("insert into %1 select * from %2 where %3 in (select k from %4)"
                          " and %3<=?")
               .arg(c.copy(), c.table, c.key, c.log()),
           { mark });
    s.plain(QStringLiteral("delete from ") + c.log());
}

// The copy, caught up, takes the table's place, with the table's name, its indexes', its
// triggers, its statistics and its last key given; the table's pages are left to be used again
// as they are, as they hold nothing the copy does not. Only a copy made as the table is now
// (`copySql`) does: one another set-up left of another shape would hold other columns under the
// table's statement.
void takeThePlace(Session &s, const Copy &c, const QList<CopiedIndex> &indexes,
                  const QString &tableSql, const QString &copySql)
{
    if (storedSql(s, c.copy()) != copySql)
        throw DbError(QStringLiteral("the copy of %1 is not made as the table is").arg(c.table));
    catchUp(s, c, std::numeric_limits<qint64>::max());
    QStringList triggers;
    QSqlQuery q = s.exec(Sql("select name,sql from sqlite_master where type='trigger'"
                             " and tbl_name=? order by rowid",
                             { c.table }));
    while (q.next()) {
        if (!q.value(0).toString().startsWith(c.trigger("")))
            triggers << q.value(1).toString();
    }
    q = s.exec(Sql("select coalesce(max(seq),0) from sqlite_sequence where name=?", { c.table }));
    const qint64 sequence = q.next() ? q.value(0).toLongLong() : 0;
    QList<QVariantList> statistics;
    if (hasTable(s, QStringLiteral("sqlite_stat1"))) {
        QSet<QString> kept;
        for (const CopiedIndex &index : indexes) {
            if (!index.anew)
                kept << index.name;
        }
        q = s.exec(Sql("select idx,stat from sqlite_stat1 where tbl=?", { c.table }));
        while (q.next()) {
            // An index made anew has none until the statistics are gathered again.
            if (q.value(0).isNull() || kept.contains(q.value(0).toString()))
                statistics.append({ c.table, q.value(0), q.value(1) });
        }
    }
    q.finish();
    dropKeepingPages(s, c.table);
    s.plain(QStringLiteral("drop table ") + c.log());
    s.plain(QStringLiteral("drop table ") + c.mark());
    // Read after the drops, which raise it: the version set goes above every one the file's
    // schema had, and a connection knows the schema it keeps is old only by a version other than
    // the one it read it at.
    q = s.exec(Sql("pragma schema_version"));
    const qint64 schema = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    // SQLite renames no index: the copy's are given their names where the file keeps them. The
    // texts are those the file kept before, and the pages do not depend on them. A failure on
    // the way leaves the connection reading its schema as SQLite checks it again.
    s.plain(QStringLiteral("pragma writable_schema=on"));
    auto writable
        = qScopeGuard([&s] { quietly(s, QStringLiteral("pragma writable_schema=reset")); });
    s.exec(Sql("update sqlite_master set name=?,tbl_name=?,sql=? where name=?",
               { c.table, c.table, tableSql, c.copy() }));
    for (const CopiedIndex &index : indexes)
        s.exec(Sql("update sqlite_master set name=?,tbl_name=?,sql=? where name=?",
                   { index.name, c.table, index.sql, Copy::interim(index.name) }));
    // The copy's own indexes of its constraints carry its name.
    s.exec(Sql("update sqlite_master set name=replace(name,?,?),tbl_name=? where tbl_name=?",
               { QStringLiteral("sqlite_autoindex_") + c.copy() + u'_',
                 QStringLiteral("sqlite_autoindex_") + c.table + u'_', c.table, c.copy() }));
    s.plain(QStringLiteral("pragma schema_version=%1").arg(schema + 1));
    writable.dismiss();
    s.plain(QStringLiteral("pragma writable_schema=reset"));
    // A key the table gave once is not given again, even where its row was deleted since.
    q = s.exec(Sql("select coalesce(max(seq),0) from sqlite_sequence where name=?", { c.copy() }));
    const qint64 copied = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    s.exec(Sql("delete from sqlite_sequence where name in (?,?)", { c.table, c.copy() }));
    if (sequence > 0 || copied > 0)
        s.exec(Sql("insert into sqlite_sequence (name,seq) values (?,?)",
                   { c.table, std::max(sequence, copied) }));
    for (const QString &trigger : std::as_const(triggers))
        s.plain(trigger);
    for (const QVariantList &row : std::as_const(statistics))
        s.exec(QStringLiteral("insert into sqlite_stat1 (tbl,idx,stat) values (?,?,?)"), row);
}

// Whether the table has more rows than a write transaction of its copy takes.
bool largerThanACopysRange(Session &s, const Table &t)
{
    QSqlQuery q = s.exec(QStringLiteral("select 1 from %1 limit 1 offset ?")
                             .arg(QLatin1StringView(t.name)),
                         { rowsCopiedAtOnce() });
    return q.next();
}

// A copy that cannot go on, with its triggers.
void dropCopy(Session &s, const Copy &c)
{
    for (const char *event : { "ai", "au", "ad" })
        s.plain(QStringLiteral("drop trigger if exists ") + c.trigger(event));
    s.plain(QStringLiteral("drop table if exists ") + c.log());
    s.plain(QStringLiteral("drop table if exists ") + c.mark());
    dropKeepingPages(s, c.copy());
}

bool inPlace(Session &s, const Table &t, const std::vector<std::size_t> &due)
{
    return std::all_of(due.begin(), due.end(), [&](std::size_t n) {
        return sameColumns(embeddedIndexColumns(s, indexName(t, n)), t.indexes[n]);
    });
}

} // namespace

// A large table's due indexes are made without one long hold of the file: its rows are copied,
// a range of keys in each write transaction with a pause after it, into a table beside it that
// has the indexes already; the keys the tills change meanwhile are logged by triggers and their
// rows made again in the copy; then, in one short write transaction, the copy takes the table's
// place. The copy stays in the file until then, so that a set-up stopped on the way, or a second
// one at the same time, goes on with it. False where the indexes are left to CREATE INDEX: a
// table no larger than a range of the copy, or without a key of its own, or whose statements are
// not as SQLite writes them, or a copy that failed (it goes).
bool copyWithIndexes(Session &s, const Table &t, const std::vector<std::size_t> &due)
{
    if (!t.key || !largerThanACopysRange(s, t))
        return false;
    const Copy c { QString::fromLatin1(t.name), QString::fromLatin1(t.key) };
    const QString tableSql = storedSql(s, c.table);
    const QString copySql = onTheCopy(tableSql, QStringLiteral("CREATE TABLE ") + c.table + u' ',
                                      QStringLiteral("CREATE TABLE ") + c.copy() + u' ');
    const QList<CopiedIndex> indexes = copiedIndexes(s, t, due);
    QStringList indexStatements;
    for (const CopiedIndex &index : indexes) {
        const QString kind = index.sql.startsWith(QStringLiteral("CREATE UNIQUE "),
                                                  Qt::CaseInsensitive)
            ? QStringLiteral("CREATE UNIQUE INDEX ")
            : QStringLiteral("CREATE INDEX ");
        indexStatements << onTheCopy(index.sql, kind + index.name + QStringLiteral(" ON ") + c.table
                                         + u' ',
                                     kind + Copy::interim(index.name) + QStringLiteral(" ON ")
                                         + c.copy() + u' ');
    }
    if (copySql.isEmpty() || indexStatements.contains(QString()))
        return false;
    try {
        s.plain(QStringLiteral("BEGIN IMMEDIATE"));
        if (!hasTable(s, c.copy())) {
            if (inPlace(s, t, due)) {
                s.plain(QStringLiteral("ROLLBACK"));
                return true;
            }
            s.plain(copySql);
            for (const QString &statement : std::as_const(indexStatements))
                s.plain(statement);
            s.plain(QStringLiteral("create table %1 (k integer primary key)").arg(c.log()));
            s.plain(QStringLiteral("create table %1 (mark integer not null)").arg(c.mark()));
            s.plain(QStringLiteral("insert into %1 (mark) select coalesce(min(%2),1)-1 from %3")
                        .arg(c.mark(), c.key, c.table));
            const QString logged
                = QStringLiteral("insert or ignore into %1 (k) values (%2.%3);").arg(c.log());
            s.plain(QStringLiteral("create trigger %1 after insert on %2 begin %3 end")
                        .arg(c.trigger("ai"), c.table, logged.arg(u"new", c.key)));
            s.plain(QStringLiteral("create trigger %1 after delete on %2 begin %3 end")
                        .arg(c.trigger("ad"), c.table, logged.arg(u"old", c.key)));
            s.plain(QStringLiteral("create trigger %1 after update on %2 begin %3 %4 end")
                        .arg(c.trigger("au"), c.table, logged.arg(u"old", c.key),
                             logged.arg(u"new", c.key)));
        }
        QSqlQuery keys = s.exec(QStringLiteral("select coalesce(min(%1),0),coalesce(max(%1),0)"
                                               " from %2")
                                    .arg(c.key, c.table),
                                {});
        const qint64 first = keys.next() ? keys.value(0).toLongLong() : 0;
        const qint64 last = keys.value(1).toLongLong();
        keys.finish();
        s.plain(QStringLiteral("COMMIT"));
        for (;;) {
            s.plain(QStringLiteral("BEGIN IMMEDIATE"));
            if (!hasTable(s, c.copy())) {
                // Another set-up's copy took the place, or went.
                s.plain(QStringLiteral("ROLLBACK"));
                return inPlace(s, t, due);
            }
            QSqlQuery q = s.exec(QStringLiteral("select mark from ") + c.mark(), {});
            const qint64 from = q.next() ? q.value(0).toLongLong() : 0;
            q = s.exec(QStringLiteral("select max(%1) from (select %1 from %2 where %1>?"
                                      " order by %1 limit ?)")
                           .arg(c.key, c.table),
                       { from, rowsCopiedAtOnce() });
            const QVariant to = q.next() ? q.value(0) : QVariant();
            q.finish();
            if (to.isNull()) {
                takeThePlace(s, c, indexes, tableSql, copySql);
                s.plain(QStringLiteral("COMMIT"));
                return true;
            }
            const auto started = std::chrono::steady_clock::now();
            catchUp(s, c, from);
            s.exec(QStringLiteral("insert into %1 select * from %2 where %3>? and %3<=?")
                       .arg(c.copy(), c.table, c.key),
                   { from, to });
            s.exec(QStringLiteral("update %1 set mark=?").arg(c.mark()), { to });
            s.plain(QStringLiteral("COMMIT"));
            afterRange(s, QStringLiteral("建立索引"), c.log(), { first, last, to.toLongLong() },
                       started);
        }
    } catch (const DbError &e) {
        endBeside(s, e);
        qCInfo(lcDb).noquote() << "indexes made by CREATE INDEX instead:" << t.name
                               << e.description();
        try {
            s.plain(QStringLiteral("BEGIN IMMEDIATE"));
            dropCopy(s, c);
            s.plain(QStringLiteral("COMMIT"));
        } catch (const DbError &again) {
            endBeside(s, again);
        }
        return false;
    }
}


// Under the lock, a copy that a set-up beside the tills left unfinished goes: the step makes the
// indexes it was for, and its triggers would go on logging every change of the table.
void dropUnfinishedCopies(Session &s)
{
    QStringList tables;
    QSqlQuery q = s.exec(Sql("select substr(name,1,length(name)-10) from sqlite_master"
                             " where type='table' and name glob '*_swap_mark'"));
    while (q.next())
        tables << q.value(0).toString();
    q.finish();
    for (const QString &table : std::as_const(tables))
        dropCopy(s, Copy { table, {} });
}
} // namespace tavelro::db::setup
