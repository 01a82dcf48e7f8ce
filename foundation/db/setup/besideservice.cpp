#include "foundation/db/dberror.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/namechars.h"
#include "foundation/db/setup/beside.h"
#include "foundation/db/setup/making.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlQuery>

#include <limits>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db::setup {

// The service's tills go on posting while a workstation of a new version upgrades the database,
// and the upgrade takes its locks in their order. Before its first change it locks the members'
// table EXCLUSIVE, which every posting on a card meets at its first step (the row lock on its
// member): such a posting is through or waits there holding nothing, so none of them holds the
// journal against the index and triggers the steps add to it next. Readers, and a void that holds
// its journal row while it waits for its member, do not stand in the way. Locked one by one as the
// steps come to them, a table the upgrade held while it waited for another, which a till held
// while it waited for the first, made the server end one of the two.
void lockTheMembers(Session &s)
{
    s.plain(QStringLiteral("LOCK TABLE yqb.hy_hy IN EXCLUSIVE MODE"));
}

// After the upgrade's commit, an index that stepped aside goes once no till holds its table:
// waiting on, it would hold every till that comes after, so it waits a moment at most, and a
// set-up or start that finds the table held leaves the index to the next one.
void dropRetiredIndexes(Session &s)
{
    if (s.backend() != Backend::Postgres)
        return;
    QStringList retired;
    for (Database d : allDatabases()) {
        QSqlQuery present = s.exec(
            Sql("select indexname from pg_indexes where schemaname=?", { databaseName(d) }));
        while (present.next()) {
            const QString name = present.value(0).toString();
            if (name.contains(RetiredEnding) || name == EarlierRetiredJournalIndex)
                retired << databaseName(d) + u'.' + name;
        }
    }
    for (const QString &index : std::as_const(retired)) {
        try {
            s.plain(QStringLiteral("BEGIN"));
            s.plain(QStringLiteral("SET LOCAL lock_timeout = '200ms'"));
            s.plain(QStringLiteral("DROP INDEX IF EXISTS ") + index);
            s.plain(QStringLiteral("COMMIT"));
        } catch (const DbError &) {
            quietly(s, QStringLiteral("ROLLBACK"));
            qCInfo(lcDb) << "the retired index" << index << "stays until the next start";
        }
    }
    // The grams function before goes once no index uses it any more.
    QSqlQuery before = s.exec(
        Sql("select to_regprocedure(?) is not null and not exists (select 1 from pg_indexes"
            " where schemaname='yqb' and indexdef like ?)",
            { QStringLiteral("yqb.%1(text)").arg(QLatin1StringView(RetiredShortGrams)),
              QStringLiteral("%.") + QLatin1StringView(RetiredShortGrams) + QStringLiteral("(%") }));
    const bool unused = before.next() && before.value(0).toBool();
    before.finish();
    if (!unused)
        return;
    // A workstation's login that does not own the function (the administrator's set-up made it)
    // starts all the same: the function goes at a start of its owner's.
    try {
        s.plain(QStringLiteral("DROP FUNCTION IF EXISTS yqb.") + QLatin1StringView(RetiredShortGrams)
                + QStringLiteral("(text)"));
    } catch (const DbError &e) {
        qCInfo(lcDb).noquote() << "the retired grams function stays until its owner starts:"
                               << e.description();
    }
}

namespace {

// The statement of an index of the service back end made beside the tills: it reads the table
// without locking it against them, waiting for the postings open at its start to end.
QString concurrently(QString statement)
{
    Q_ASSERT(statement.contains(u"INDEX IF NOT EXISTS "));
    return statement.replace(QStringLiteral("INDEX IF NOT EXISTS "),
                             QStringLiteral("INDEX CONCURRENTLY IF NOT EXISTS "));
}

// An index made beside the tills. One that fails (another set-up's change, a value that is
// not unique yet) is made again under the upgrade's lock, by its step, after what the step
// puts right first; the unusable one such a build leaves goes.
void buildBeside(Session &s, const QString &statement)
{
    try {
        s.plain(concurrently(statement));
    } catch (const DbError &e) {
        qCInfo(lcDb).noquote() << "made under the upgrade's lock instead:" << statement << "|"
                               << e.description();
        try {
            for (Database d : allDatabases())
                dropUnfinishedIndexes(s, d, true);
        } catch (const DbError &) {
        }
    }
}

} // namespace

// Before the upgrade takes its locks, the service back end's indexes of today's model that the
// database lacks, and whose columns are there already, are made beside the tills, which go on
// posting meanwhile, so that the steps find them made: the lock is held for what only it
// allows. An index whose columns the model changed steps aside for the new one first.
void buildIndexesBeside(Session &s)
{
    const QSet<QString> columns = s.presentColumns();
    const auto hasColumns = [&](const Table &t, const std::vector<const char *> &wanted) {
        for (const char *c : wanted) {
            if (!columns.contains(databaseName(t.database) + u'.' + QLatin1StringView(t.name) + u'.'
                                  + QString::fromLatin1(c).section(u' ', 0, 0)))
                return false;
        }
        return true;
    };
    QStringList statements;
    for (Database d : allDatabases()) {
        dropUnfinishedIndexes(s, d, true);
        const QHash<QString, QString> shapes = s.indexShapes(d);
        for (const Table &t : tables()) {
            if (t.database != d)
                continue;
            std::vector<const char *> searched = t.searched;
            for (const char *c : t.shortSearchedOnService())
                searched.push_back(c);
            if (!hasColumns(t, searched))
                continue;
            retireChangedIndexes(s, t, shapes);
            for (std::size_t n = 0; n < t.indexes.size(); ++n) {
                const Index &index = t.indexes[n];
                if (!index.embeddedOnly && shapes.value(indexName(t, n)) != shapeOf(index)
                    && hasColumns(t, index.columns))
                    statements << indexStatement(t, n, Backend::Postgres);
            }
        }
        if (d != Database::Yqb)
            continue;
        // The grams indexes made by the function before step aside here, so that the new
        // function's are made beside the tills too.
        putMemberIndexesAside(s);
        const QSet<QString> present = s.presentIndexes(d);
        const QString trigrams = trigramSchema(s);
        if (!trigrams.isEmpty())
            statements << missingOnly(searchIndexStatements(d, Backend::Postgres, trigrams),
                                      present);
        // The function of the characters and pairs first, where no index uses it yet.
        const QStringList grams = shortGramsStatements(present);
        if (!grams.isEmpty()) {
            QSqlQuery function = s.exec(
                Sql("select to_regprocedure(?) is null",
                    { QStringLiteral("yqb.%1(text)").arg(QLatin1StringView(ShortGrams)) }));
            if (function.next() && function.value(0).toBool())
                s.plain(grams.first());
            function.finish();
            statements << grams.mid(1);
        }
    }
    for (const QString &statement : std::as_const(statements))
        buildBeside(s, statement);
}

namespace {

// The service back end's work beside the tills that failed: `undo` ends what it began, and what
// it was to do falls to its step under the upgrade's lock. Always false, the work not done.
bool giveUpBeside(Session &s, const QString &undo, const char *what, const DbError &e)
{
    quietly(s, undo);
    qCInfo(lcDb).noquote() << what << "under the upgrade's lock:" << e.description();
    return false;
}

// The journal's totals per day summed beside the tills before the upgrade's lock. A second
// connection locks the journal against writers a moment, points its triggers at a table of
// changes and hands its view of the journal over to this connection, which sums the journal as
// it stood then while the tills go on posting, voiding and deleting: under the lock the
// upgrade adds what they changed to the sums (the step that keeps the totals). A failure on the
// way leaves the whole fill to the step.
bool fillDailyTotalsBeside(Session &s)
{
    try {
        createModelTable(s, *findTable(Database::Yqb, u"hy_caiwurhz"));
        const QStringList catchUp = dailyTotalsCatchUpStatements();
        s.plain(catchUp.first());
        Session begin(s.config());
        begin.plain(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
        // Held up longer, the tills waiting behind the lock would wait too long: the step fills.
        begin.plain(QStringLiteral("SET LOCAL lock_timeout = '500ms'"));
        begin.plain(QStringLiteral("LOCK TABLE yqb.hy_caiwumx IN SHARE ROW EXCLUSIVE MODE"));
        begin.plain(QStringLiteral("delete from yqb.") + QLatin1StringView(DailyTotalsCatchUp));
        for (const QString &statement : catchUp.mid(1))
            begin.plain(statement);
        QSqlQuery exported = begin.exec(Sql("select pg_export_snapshot()"));
        const QString snapshot = exported.next() ? exported.value(0).toString() : QString();
        exported.finish();
        // The server's own name of a view, which SET TRANSACTION takes as text alone.
        static const QRegularExpression serverName(QStringLiteral("^[0-9A-F]+-[0-9A-F]+-[0-9]+$"));
        if (!serverName.match(snapshot).hasMatch())
            throw DbError(QStringLiteral("unexpected snapshot name"));
        s.plain(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
        s.plain(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(snapshot));
        begin.plain(QStringLiteral("COMMIT"));
        for (const QString &statement : fillDailyTotalsStatements(Backend::Postgres))
            s.plain(statement);
        s.plain(QStringLiteral("COMMIT"));
        return true;
    } catch (const DbError &e) {
        return giveUpBeside(s, QStringLiteral("ROLLBACK"),
                            "the journal's totals per day are summed", e);
    }
}

// The statement run over the keys of the table of yqb, RangeRows of them at a time, with the
// range's bounds (?, ?].
void fillInRanges(Session &s, QStringView table, QStringView key, const QString &statement)
{
    QSqlQuery first
        = s.exec(QStringLiteral("select coalesce(min(%1),1)-1 from yqb.%2").arg(key, table), {});
    qint64 from = first.next() ? first.value(0).toLongLong() : 0;
    first.finish();
    for (;;) {
        QSqlQuery next
            = s.exec(QStringLiteral("select %1 from yqb.%2 where %1>? order by %1 limit 1 offset ?")
                         .arg(key, table),
                     { from, RangeRows - 1 });
        const qint64 to
            = next.next() ? next.value(0).toLongLong() : std::numeric_limits<qint64>::max();
        next.finish();
        s.exec(statement, { from, to });
        if (AfterRangeFilled)
            AfterRangeFilled(table.toString(), to);
        if (to == std::numeric_limits<qint64>::max())
            return;
        from = to;
    }
}

// The timings' first and last key per day gathered beside the tills before the upgrade's lock:
// their triggers first, which widen a day's keys as the tills start timings from then on, then
// the timings there already, a range of keys in each statement. A day's keys widened twice are
// no worse, so whatever the tills do meanwhile the keys enclose each day's timings. A failure
// on the way leaves the whole to the step.
bool fillTimingDaysBeside(Session &s)
{
    try {
        // A till that holds the timings would hold every till behind the triggers' lock.
        s.plain(QStringLiteral("SET lock_timeout = '500ms'"));
        createModelTable(s, *findTable(Database::Yqb, u"hy_jishirq"));
        for (const QString &statement : timingDaysStatements(Backend::Postgres))
            s.plain(statement);
        s.plain(QStringLiteral("RESET lock_timeout"));
        fillInRanges(s, u"hy_jishi", u"jsid", fillTimingDaysBetweenStatement(Backend::Postgres));
        return true;
    } catch (const DbError &e) {
        return giveUpBeside(s, QStringLiteral("RESET lock_timeout"),
                            "the timings' keys per day are gathered", e);
    }
}

// The set of the characters of the members' names made beside the tills before the upgrade's
// lock, as the timings' keys per day are: its triggers first, then the members there already, a
// range of keys in each statement, each member held against a change of its name meanwhile.
bool fillNameCharsBeside(Session &s)
{
    try {
        s.plain(QStringLiteral("SET lock_timeout = '500ms'"));
        createNameChars(s);
        s.plain(QStringLiteral("RESET lock_timeout"));
        fillInRanges(s, u"hy_hy", u"hyid", fillNameCharsBetweenStatement());
        // Its pages marked as seen by every transaction, so that its index is read alone from the
        // start, and its figures there for the planner.
        s.plain(QStringLiteral("VACUUM (ANALYZE) yqb.") + QLatin1StringView(NameChars));
        return true;
    } catch (const DbError &e) {
        return giveUpBeside(s, QStringLiteral("RESET lock_timeout"),
                            "the characters of the members' names are gathered", e);
    }
}

} // namespace

// The journal's totals per day, summed beside the tills; the totals per kind are summed from them
// in turn.
const Beside *dailyTotalsSummed()
{
    static const Beside work { .backend = Backend::Postgres, .work = fillDailyTotalsBeside };
    return &work;
}

// The timings' first and last key per day.
const Beside *timingDaysGathered()
{
    static const Beside work { .backend = Backend::Postgres, .work = fillTimingDaysBeside };
    return &work;
}

// The set of the characters of the members' names.
const Beside *nameCharsGathered()
{
    static const Beside work { .backend = Backend::Postgres, .work = fillNameCharsBeside };
    return &work;
}

} // namespace tavelro::db::setup
