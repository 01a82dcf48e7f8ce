#include "foundation/db/setup/making.h"
#include "foundation/db/dberror.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/initialdata.h"
#include "foundation/db/namechars.h"
#include "foundation/db/recordset.h"
#include "foundation/db/setup/beside.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlQuery>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db::setup {

const QString RetiredEnding = QStringLiteral("_retired");
const QString EarlierRetiredJournalIndex = QStringLiteral("ix_hy_caiwumx_2_narrow");

namespace {

// The program version that the initial data publishes as current, so a single shop's version
// check finds nothing newer.
constexpr int ProgramVersion = 2007;

} // namespace

void insertInitialData(Session &s)
{
    for (const QString &unit : defaultUnits())
        s.exec(Sql("insert into yqb_chushi.jldanwei (danwei) values (?)", {unit}));
    for (const TemplateDefault &t : defaultTemplates())
        s.exec(Sql("insert into yqb_chushi.dxmoban (ming,neirong,luokuan,xt) values (?,?,?,1)",
                   {t.ming, t.neirong, t.luokuan}));
    for (const RightDefault &r : defaultRights())
        s.exec(Sql("insert into yqb_chushi.quan (ming,quan) values (?,?)", {r.ming, r.quan}));
    for (const OptionDefault &o : defaultOptions())
        s.exec(Sql("insert into yqb_chushi.shezhi (lei,ming,canshu) values (?,?,?)",
                   {o.lei, o.ming, o.canshu}));
    const ReceiptDefault r = defaultReceipt();
    s.exec(Sql("insert into yqb_chushi.xiaopiao (ziti1,ziti2,daxiao1,daxiao2,beizhu) "
               "values (?,?,?,?,?)",
               {r.ziti1, r.ziti2, r.daxiao1, r.daxiao2, r.beizhu}));
    s.exec(Sql("insert into yonghu.shengji (ming,banben,qiangzhi,beizhu) values (?,?,0,'')",
               {QStringLiteral("青禾坊云签本"), ProgramVersion}));
}

// An index of the model as Session::indexShapes() tells one of the service back end.
QString shapeOf(const Index &index)
{
    QStringList columns;
    for (const char *c : index.columns)
        columns << QString::fromLatin1(c).section(u' ', 0, 0); // without its order
    return (index.unique ? QStringLiteral("unique ") : QString()) + columns.join(u',');
}

// On the service back end, a model's index that stands under its name with other columns steps
// aside under the retired name, so that the model's can be made under it: the rename holds no
// till, where a drop would lock the table against every reader until the set-up commits. An
// index changed twice may find the name taken by its shape before, which a till kept from going
// (dropRetiredIndexes()): it takes the next free one.
void retireChangedIndexes(Session &s, const Table &table, const QHash<QString, QString> &shapes)
{
    for (std::size_t n = 0; n < table.indexes.size(); ++n) {
        const QString name = indexName(table, n);
        const auto shape = shapes.constFind(name);
        if (table.indexes[n].embeddedOnly || shape == shapes.constEnd()
            || *shape == shapeOf(table.indexes[n]))
            continue;
        QString retired = name + RetiredEnding;
        for (int again = 2; shapes.contains(retired); ++again)
            retired = name + RetiredEnding + QString::number(again);
        s.plain(QStringLiteral("ALTER INDEX %1.%2 RENAME TO %3")
                    .arg(databaseName(table.database), name, retired));
    }
}

// The service back end's index that a build beside the tills left unusable goes, so that its
// statement, IF NOT EXISTS, makes it. Beside the tills it goes without locking its table.
void dropUnfinishedIndexes(Session &s, Database db, bool besideTheTills)
{
    for (const QString &name : s.unfinishedIndexes(db))
        s.plain((besideTheTills ? QStringLiteral("DROP INDEX CONCURRENTLY IF EXISTS ")
                                : QStringLiteral("DROP INDEX IF EXISTS "))
                + name);
}

// The tables and indexes of today's model that a database lacks. On the service back end an
// index that is there already is left out: its statement, IF NOT EXISTS or not, would lock its
// table against every writer until the set-up commits. Those the upgrade made beside the tills
// before its lock (buildIndexesBeside()) are there already.
void createModelTables(Session &s, Database db)
{
    QSet<QString> present;
    if (s.backend() == Backend::Postgres) {
        dropUnfinishedIndexes(s, db, false);
        const QHash<QString, QString> shapes = s.indexShapes(db);
        for (const Table &t : tables()) {
            if (t.database == db)
                retireChangedIndexes(s, t, shapes);
        }
        present = s.presentIndexes(db);
    }
    for (const QString &statement : createStatements(db, s.backend(), present))
        s.plain(statement);
}

// The same for one table.
void createModelTable(Session &s, const Table &table)
{
    QSet<QString> present;
    if (s.backend() == Backend::Postgres) {
        dropUnfinishedIndexes(s, table.database, false);
        retireChangedIndexes(s, table, s.indexShapes(table.database));
        present = s.presentIndexes(table.database);
    }
    for (const QString &statement : createStatements(table, s.backend(), present))
        s.plain(statement);
}

namespace {

// The name an index statement of the model makes ("CREATE ... INDEX IF NOT EXISTS <name> ON").
QString indexNameOf(const QString &statement)
{
    static const QRegularExpression name(QStringLiteral("INDEX IF NOT EXISTS (\\S+) ON "));
    return name.match(statement).captured(1);
}

} // namespace

// The index statements of the service back end that make an index not present yet.
QStringList missingOnly(const QStringList &statements, const QSet<QString> &present)
{
    QStringList missing;
    for (const QString &statement : statements) {
        if (!present.contains(indexNameOf(statement)))
            missing << statement;
    }
    return missing;
}

// New tables and indexes of the main database; what is there already stays as it is. Every step
// that calls this creates the indexes of today's model, so the rows of an index that became
// unique are made unique first: an account's units once each, the first of a repeated one kept
// (version 6); an account's gifts once each, the first of a repeated one kept and its
// redemptions moved over to it, so the redemption detail still lists them (version 14).
void createMissingTables(Session &s)
{
    s.plain(QStringLiteral("delete from yqb.hy_jldanwei where jlid not in"
                           " (select min(jlid) from yqb.hy_jldanwei group by userid,danwei)"));
    s.plain(QStringLiteral(
        "update yqb.hy_hyjifencl set hydhid=(select min(b.hydhid) from yqb.hy_hyduihuan a"
        " join yqb.hy_hyduihuan b on b.userid=a.userid and b.wupin=a.wupin"
        " where a.hydhid=hy_hyjifencl.hydhid and a.userid=hy_hyjifencl.userid)"
        " where hydhid in (select hydhid from yqb.hy_hyduihuan where hydhid not in"
        " (select min(hydhid) from yqb.hy_hyduihuan group by userid,wupin))"));
    s.plain(QStringLiteral("delete from yqb.hy_hyduihuan where hydhid not in"
                           " (select min(hydhid) from yqb.hy_hyduihuan group by userid,wupin)"));
    createModelTables(s, Database::Yqb);
}

// Adds a column of today's model to a table. A database brought back to an earlier version by
// hand may have the column already: it stays as it is.
void addModelColumn(Session &s, Database db, const QString &table, const QString &column)
{
    // The embedded file holds the tables of every database under their own names.
    const Sql hasColumn = s.backend() == Backend::Postgres
        ? Sql("select count(*) from information_schema.columns where table_schema=?"
              " and table_name=? and column_name=?",
              { databaseName(db), table, column })
        : Sql("select count(*) from pragma_table_info(?) where name=?", { table, column });
    QSqlQuery probe = s.exec(hasColumn);
    const bool there = probe.next() && probe.value(0).toInt() > 0;
    probe.finish();
    if (!there)
        s.plain(addColumnStatement(db, table, column, s.backend()));
}

// The schema the service back end's pg_trgm lives in; empty where the server lacks it.
QString trigramSchema(Session &s)
{
    QSqlQuery where = s.exec(Sql("select n.nspname from pg_extension e join pg_namespace n"
                                 " on n.oid=e.extnamespace where e.extname='pg_trgm'"));
    const QString schema = where.next() ? where.value(0).toString() : QString();
    where.finish();
    return schema;
}

// On the embedded back end, the empty index of characters and pairs of each table's short
// searched columns, and the set of those of its numbers, with their triggers.
void createShortGramsTables(Session &s)
{
    if (s.backend() != Backend::Sqlite)
        return;
    for (const Table &t : tables()) {
        if (!t.shortSearched.empty()) {
            s.plain(shortGramsTableStatement(t));
            for (const QString &statement : shortGramsTriggers(t))
                s.plain(statement);
        }
        if (!t.serviceShortSearched.empty()) {
            s.plain(numberGramsTableStatement(t));
            for (const QString &statement : numberGramsTriggers(t))
                s.plain(statement);
        }
    }
}

// On the service back end the set of the characters of the members' names and its triggers.
void createNameChars(Session &s)
{
    s.plain(nameCharsTableStatement());
    for (const QString &statement : nameCharsTriggers())
        s.plain(statement);
}

// The trigram indexes of the searched columns, filled from the rows there already. On the service
// back end they need pg_trgm, which a server may lack or the role may not be allowed to create:
// then searches go on as scans, as before, and the log says why.
void createSearchIndexes(Session &s)
{
    if (s.backend() == Backend::Sqlite) {
        // One the upgrade began to fill beside the tills is landed by its step
        // (finishFillBeside()): made and filled here, the rows above the mark would go in twice.
        const auto filling = [&s](const Table &t) {
            return (&t == findTable(Database::Yqb, u"hy_caiwumx")
                    && fillBegun(s, QString::fromLatin1(JournalFillMark)))
                || (&t == findTable(Database::Yqb, u"hy_jishi")
                    && fillBegun(s, QString::fromLatin1(TimingsSearchFillMark)));
        };
        for (const Table &t : tables()) {
            if (t.database != Database::Yqb || t.searched.empty() || filling(t))
                continue;
            for (const QString &statement : searchIndexStatements(t, Backend::Sqlite))
                s.plain(statement);
            s.plain(fillSearchTableStatement(t));
        }
        return;
    }
    s.plain(QStringLiteral("SAVEPOINT trigram_indexes"));
    try {
        s.plain(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA yqb"));
        // Installed before, it may live in another schema.
        const QString schema = trigramSchema(s);
        for (const QString &statement :
             missingOnly(searchIndexStatements(Database::Yqb, Backend::Postgres, schema),
                         s.presentIndexes(Database::Yqb)))
            s.plain(statement);
        s.plain(QStringLiteral("RELEASE SAVEPOINT trigram_indexes"));
    } catch (const DbError &e) {
        // The server rolled back the whole set-up, not only this part: it runs again whole.
        if (isTransient(e))
            throw;
        qCInfo(lcDb).noquote() << "no trigram indexes: searches within member texts scan the"
                                  " members instead:" << e.description();
        s.plain(QStringLiteral("ROLLBACK TO SAVEPOINT trigram_indexes"));
    }
}

// The triggers that keep the running totals, and the totals filled from the rows there already,
// in the set-up's transaction: the embedded file's writers wait for all of it, and on the service
// back end making a trigger locks its table against writers until the set-up commits, so no row
// changes between the fill and the first change the triggers count.
void createRunningTotals(Session &s, bool fill)
{
    for (Database d : allDatabases()) {
        for (const QString &statement : runningTotalsStatements(d, s.backend()))
            s.plain(statement);
    }
    if (!fill)
        return;
    for (const QString &statement : fillRunningTotalsStatements())
        s.plain(statement);
}

// On the service back end, the totals per kind summed from the totals per day the upgrade summed
// beside the tills and what the tills changed since (see fillDailyTotalsBeside()): a few rows a
// day instead of the whole journal, while the triggers just made hold the journal still.
void sumKindTotalsFromTheDays(Session &s)
{
    s.plain(QStringLiteral("delete from yqb.hy_caiwuhz"));
    s.plain(QStringLiteral("insert into yqb.hy_caiwuhz (userid,lei,jine,mingxi,shu)"
                           " select userid,lei,sum(jine),sum(mingxi),sum(shu) from"
                           " (select userid,lei,jine,mingxi,shu from yqb.hy_caiwurhz union all"
                           " select userid,lei,jine,mingxi,shu from yqb.%1) d group by userid,lei")
                .arg(QLatin1StringView(DailyTotalsCatchUp)));
}

namespace {

// The members' indexes that version 25 puts aside (RetiredEnding) where the database has them:
// the balances' (the service back end made it up to version 24) and the grams' made by the
// function before, which goes with them.
QStringList memberIndexesAside()
{
    const Table &members = *findTable(Database::Yqb, u"hy_hy");
    return QStringList { QStringLiteral("yqb.")
                         + indexOver(members, { "userid", "lid", "yufu", "xiaofei", "jifen" }) }
    + shortGramsIndexNames();
}

} // namespace

// Puts them aside, where a database has them as made before: a grams index an upgrade made just
// now by the new function stays. A rename does not lock the members against the tills.
void putMemberIndexesAside(Session &s)
{
    for (const QString &index : memberIndexesAside()) {
        QSqlQuery before = s.exec(
            Sql("select indexdef not like ? from pg_indexes where schemaname='yqb'"
                " and indexname=?",
                { QStringLiteral("%.") + QLatin1StringView(ShortGrams) + QStringLiteral("(%"),
                  index.section(u'.', 1) }));
        const bool aside = before.next() && before.value(0).toBool();
        before.finish();
        if (aside)
            s.plain(QStringLiteral("ALTER INDEX %1 RENAME TO %2%3")
                        .arg(index, index.section(u'.', 1), RetiredEnding));
    }
}

// The service back end's indexes of the short searched columns' characters and pairs that the
// database lacks, with their function.
void createShortGramsIndexes(Session &s)
{
    for (const QString &statement : shortGramsStatements(s.presentIndexes(Database::Yqb)))
        s.plain(statement);
}

bool hasTable(Session &s, const QString &name)
{
    QSqlQuery q = s.exec(Sql("select count(*) from yqb.sqlite_master where type='table' and name=?",
                             { name }));
    const bool there = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return there;
}

// The columns of an index of the embedded file, joined by commas; empty where it has none.
QString embeddedIndexColumns(Session &s, const QString &name)
{
    QStringList columns;
    QSqlQuery q = s.exec(Sql("select name from pragma_index_info(?) order by seqno", { name }));
    while (q.next())
        columns << q.value(0).toString();
    q.finish();
    return columns.join(u',');
}

bool sameColumns(const QString &present, const Index &index)
{
    QStringList columns;
    for (const char *c : index.columns)
        columns << QString::fromLatin1(c).section(u' ', 0, 0); // without its order
    return present == columns.join(u',');
}

// The embedded back end's index of the model that stands under its name with other columns
// goes, so that the model's is made under the name (SQLite renames no index).
void dropChangedEmbeddedIndex(Session &s, const Table &table, std::size_t position)
{
    const QString name = indexName(table, position);
    const QString present = embeddedIndexColumns(s, name);
    if (!present.isEmpty() && !sameColumns(present, table.indexes[position]))
        s.plain(QStringLiteral("DROP INDEX IF EXISTS yqb.") + name);
}

// The step of an index of the model that takes other columns under its name: the embedded back
// end's goes first; the service back end's steps aside in createModelTable().
std::function<void(Session &)> indexWithOtherColumns(QStringView table, std::size_t position)
{
    return [table, position](Session &s) {
        const Table &t = *findTable(Database::Yqb, table);
        if (s.backend() == Backend::Sqlite)
            dropChangedEmbeddedIndex(s, t, position);
        createModelTable(s, t);
    };
}

} // namespace tavelro::db::setup
