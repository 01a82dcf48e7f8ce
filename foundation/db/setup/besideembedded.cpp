#include "foundation/db/damage.h"
#include "foundation/db/dberror.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/setup/beside.h"
#include "foundation/db/setup/making.h"
#include "foundation/db/setup/steps.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace tavelro::db::setup {

namespace {

// The full-text index of a table's searched columns, without its triggers, made empty.
void makeSearchIndexEmpty(Session &s, const Table &table)
{
    s.plain(searchIndexStatements(table, Backend::Sqlite).first());
    s.plain(QStringLiteral("insert into yqb.%1(%1) values ('delete-all')")
                .arg(searchTableName(table)));
}

} // namespace

// The trigram index of the timings' numbers.
const Beside *timingsSearchFilled()
{
    static const Table &timings = *findTable(Database::Yqb, u"hy_jishi");
    static const Beside fill {
        .backend = Backend::Sqlite,
        .table = "hy_jishi",
        .key = "jsid",
        .make =
            [](Session &s) {
                makeSearchIndexEmpty(s, timings);
            },
        .triggers = [] { return searchIndexStatements(timings, Backend::Sqlite).mid(1); },
        .between = [] { return QStringList { fillSearchTableBetweenStatement(timings) }; },
        .markTable = TimingsSearchFillMark,
        .turn = 1,
    };
    return &fill;
}

// The members' characters and pairs of characters of their names and addresses: a few dozen rows
// for each member, 2,000 members in a fifth of a second or so at a million.
const Beside *memberGramsFilled()
{
    static const Table &members = *findTable(Database::Yqb, u"hy_hy");
    static const Beside fill {
        .backend = Backend::Sqlite,
        .table = "hy_hy",
        .key = "hyid",
        .make =
            [](Session &s) {
                s.plain(shortGramsTableStatement(members));
                s.plain(QStringLiteral("delete from yqb.") + shortGramsTableName(members));
            },
        .triggers = [] { return shortGramsTriggers(members); },
        .between = [] { return QStringList { fillShortGramsBetweenStatement(members) }; },
        .rowsPerKey = 10,
        .turn = 2,
    };
    return &fill;
}

namespace {

// The sets of the characters and pairs of a table's numbers: each row's are read, few written.
Beside numberGramsFill(const Table &table, const char *key, const char *mark, int turn)
{
    return {
        .backend = Backend::Sqlite,
        .table = table.name,
        .key = key,
        .make =
            [&table](Session &s) {
                s.plain(numberGramsTableStatement(table));
                s.plain(QStringLiteral("delete from yqb.") + numberGramsTableName(table));
            },
        .triggers = [&table] { return numberGramsTriggers(table); },
        .between = [&table] { return QStringList { fillNumberGramsBetweenStatement(table) }; },
        .markTable = mark,
        .rowsPerKey = 5,
        .turn = turn,
    };
}

} // namespace

// Of the members' card and phone numbers.
const Beside *memberNumberGramsFilled()
{
    static const Beside fill
        = numberGramsFill(*findTable(Database::Yqb, u"hy_hy"), "hyid", "hy_hy_numgrams_fill", 3);
    return &fill;
}

// Of the timings' numbers.
const Beside *timingNumberGramsFilled()
{
    static const Beside fill = numberGramsFill(*findTable(Database::Yqb, u"hy_jishi"), "jsid",
                                               "hy_jishi_numgrams_fill", 4);
    return &fill;
}

// The timings' first and last key per day.
const Beside *timingDaysFilled()
{
    static const Beside fill {
        .backend = Backend::Sqlite,
        .table = "hy_jishi",
        .key = "jsid",
        .make =
            [](Session &s) {
                createModelTable(s, *findTable(Database::Yqb, u"hy_jishirq"));
                s.plain(QStringLiteral("delete from yqb.hy_jishirq"));
            },
        .triggers = [] { return timingDaysStatements(Backend::Sqlite); },
        .between = [] { return QStringList { fillTimingDaysBetweenStatement(Backend::Sqlite) }; },
        .turn = 5,
    };
    return &fill;
}

// The journal's totals per kind.
const Beside *kindTotalsFilled()
{
    static const Beside fill {
        .backend = Backend::Sqlite,
        .table = "hy_caiwumx",
        .key = "cwmxid",
        .make =
            [](Session &s) {
                createModelTable(s, *findTable(Database::Yqb, u"hy_caiwuhz"));
                s.plain(QStringLiteral("delete from yqb.hy_caiwuhz"));
            },
        .triggers = [] { return kindTotalsTriggers(); },
        .between = [] { return QStringList { fillKindTotalsBetweenStatement() }; },
        .markTable = "hy_caiwuhz_fill",
        .turn = 6,
    };
    return &fill;
}

// The journal's totals per day and the trigram index of its operation numbers.
const Beside *dailyTotalsFilled()
{
    static const Table &journal = *findTable(Database::Yqb, u"hy_caiwumx");
    static const Beside fill {
        .backend = Backend::Sqlite,
        .table = "hy_caiwumx",
        .key = "cwmxid",
        .make =
            [](Session &s) {
                createModelTable(s, *findTable(Database::Yqb, u"hy_caiwurhz"));
                s.plain(QStringLiteral("delete from yqb.hy_caiwurhz"));
                makeSearchIndexEmpty(s, journal);
            },
        .triggers =
            [] {
                return dailyTotalsStatements(Backend::Sqlite)
                    + searchIndexStatements(journal, Backend::Sqlite).mid(1);
            },
        .between =
            [] {
                return QStringList { fillDailyTotalsBetweenStatement(),
                                     fillSearchTableBetweenStatement(journal) };
            },
        .markTable = JournalFillMark,
        .turn = 7,
    };
    return &fill;
}

// A range of 20,000 rows takes about a tenth of a second on a workstation.
int RangeRows = 20000;
std::function<void(const QString &, qint64)> AfterRangeFilled;
// A range of the journal's copy at 1,000,000 rows wrote up to 1,100 pages (4.3 MiB) of log: what
// the upgrade leaves in it stays well under 128 MiB.
qint64 LogAllowedBeside = 32 * 1024 * 1024;

// Whether the embedded back end's fill of a step began beside the tills and waits for the step.
bool fillBegun(Session &s, const QString &mark)
{
    return s.backend() == Backend::Sqlite && hasTable(s, mark);
}

namespace {

// The name of a trigger its statement makes.
QString triggerName(const QString &statement)
{
    return statement.section(u' ', 5, 5); // CREATE TRIGGER IF NOT EXISTS <name>
}

// The triggers that keep a fill's figures while it fills them (another fill of the table keeps
// its own).
void dropFillingTriggers(Session &s, const Beside &f)
{
    for (const QString &trigger : f.triggers())
        s.plain(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(trigger)
                + QLatin1StringView(FillingEnding));
}

// A write transaction of the embedded back end's work beside the tills that failed: it rolls
// back and leaves its part to the upgrade's lock, unless the file is held elsewhere, for which
// the upgrade would wait as long again.
void endBeside(Session &s, const DbError &e)
{
    quietly(s, QStringLiteral("ROLLBACK"));
    if (isHeldElsewhere(e))
        throw e;
}

// What the operator reads of a fill while it runs: the rows it reads its figures from.
QString fillStage(const Beside &f)
{
    const QLatin1StringView table(f.table);
    if (table == u"hy_hy")
        return QStringLiteral("整理会员资料");
    if (table == u"hy_jishi")
        return QStringLiteral("整理计时消费");
    return QStringLiteral("整理操作流水");
}

struct Keys
{
    qint64 first, last, to; // the first and last key when the work began, the last key done
};

struct Log
{
    qint64 frames = 0, takenIn = 0;
};

// What of the write-ahead log is taken into the file: a passive checkpoint copies what no reader's
// snapshot still needs, and waits for no reader and holds no till.
Log takeInTheLog(Session &s)
{
    QSqlQuery q = s.exec(Sql("pragma wal_checkpoint(PASSIVE)"));
    return q.next() ? Log { q.value(1).toLongLong(), q.value(2).toLongLong() } : Log {};
}

// While another program holds a read snapshot, the log cannot start over and grows by all the
// work writes: 12.7 GB of a million journal rows copied beside a reader of 20-second snapshots,
// and a full disk stops every till. So past LogAllowedBeside the work writes no more until the
// log starts over. It starts over only at a write that began once the log was taken in whole and
// while no reader holds a snapshot begun before that; a reader begun after it reads the file
// alone. With snapshots one after another, every write pins the next one, so the work rewrites
// its mark as a probe only after the log has stood taken in whole and unwritten for a while, and
// doubles the while after each probe that found it held: once the while is longer than a
// snapshot, one passes without a write and the probe finds the log free.
void waitForTheLog(Session &s, const QString &markTable)
{
    Log log = takeInTheLog(s);
    QSqlQuery q = s.exec(Sql("pragma page_size"));
    const qint64 allowed = LogAllowedBeside / ((q.next() ? q.value(0).toLongLong() : 4096) + 24);
    q.finish();
    const qint64 began = log.frames;
    std::chrono::milliseconds quiet(0);
    qint64 seen = log.frames;
    auto since = std::chrono::steady_clock::now();
    bool told = false;
    while (log.frames > allowed && log.frames >= began) {
        const auto now = std::chrono::steady_clock::now();
        if (log.takenIn != log.frames || log.frames != seen) {
            seen = log.frames;
            since = now;
        } else if (now - since >= quiet) {
            // Written away and back: SQLite writes no page that a statement leaves as it was.
            s.plain(QStringLiteral("BEGIN IMMEDIATE"));
            for (int twice = 0; twice < 2; ++twice)
                s.plain(QStringLiteral("update %1 set mark=-1-mark").arg(markTable));
            s.plain(QStringLiteral("COMMIT"));
            quiet = std::clamp(quiet * 2, std::chrono::milliseconds(100),
                               std::chrono::milliseconds(32000));
            seen = -1;
            log = takeInTheLog(s);
            continue;
        }
        // Where no snapshot holds the log, the first probe starts it over: the operator sees
        // nothing of it.
        if (!std::exchange(told, true))
            s.tell(QStringLiteral("等待其他程序读完数据库…"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        log = takeInTheLog(s);
    }
}

// After a range's write transaction beside the tills: the operator is told the share of the
// keys done, of all up to the last key then (work taken up again after a stop goes on from what
// it had), and the tills waiting for the file take their turn in a pause as long as the range
// took, and long enough for a till's wait, which looks again every 10 ms at most, to look twice;
// then the log is taken in (waitForTheLog(), which rewrites the mark in `markTable`).
void afterRange(Session &s, const QString &stage, const QString &mark, const QString &markTable,
                const Keys &keys, std::chrono::steady_clock::time_point started)
{
    if (keys.last > keys.first)
        s.tell(QStringLiteral("%1 %2%").arg(stage).arg(std::clamp<qint64>(
            (keys.to - keys.first) * 100 / (keys.last - keys.first), 0, 100)));
    if (AfterRangeFilled)
        AfterRangeFilled(mark, keys.to);
    std::this_thread::sleep_for(std::max<std::chrono::steady_clock::duration>(
        std::chrono::steady_clock::now() - started, std::chrono::milliseconds(20)));
    waitForTheLog(s, markTable);
}

} // namespace

// The figures filled beside the tills, a range of keys in each write transaction, with a pause
// after each in which the tills waiting for the file take their turn; the keys the tills add
// meanwhile are left to the step. Another set-up of the file that fills at the same time goes on
// from the mark this one left, and one that stops on the way is taken up from it by the next
// start. A failure leaves the rest to the step.
void fillBeside(Session &s, const Beside &f, int version)
{
    const QString mark = f.mark();
    const QString table = QLatin1StringView(f.table);
    const QString key = QLatin1StringView(f.key);
    const auto landed = [&] {
        if (s.version() < version)
            return false;
        s.plain(QStringLiteral("ROLLBACK"));
        return true;
    };
    try {
        s.plain(QStringLiteral("BEGIN IMMEDIATE"));
        if (landed())
            return;
        if (!hasTable(s, mark)) {
            f.make(s);
            dropFillingTriggers(s, f);
            for (const QString &trigger : f.triggers())
                s.plain(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(trigger));
            for (const QString &trigger : fillingTriggers(f.triggers(), key, mark, version))
                s.plain(trigger);
            s.plain(QStringLiteral("create table yqb.%1 (mark integer not null)").arg(mark));
            s.plain(QStringLiteral("insert into yqb.%1 (mark) select coalesce(min(%2),1)-1"
                                   " from yqb.%3")
                        .arg(mark, key, table));
        }
        s.plain(QStringLiteral("COMMIT"));
        const QString stage = fillStage(f);
        s.tell(stage);
        // The share of the keys filled, of all up to the last key then: a fill taken up again
        // after a stop goes on from what it had.
        qint64 first = -1;
        qint64 last = 0;
        for (;;) {
            s.plain(QStringLiteral("BEGIN IMMEDIATE"));
            if (landed())
                return;
            QSqlQuery q = s.exec(QStringLiteral("select mark from yqb.%1").arg(mark), {});
            const qint64 from = q.next() ? q.value(0).toLongLong() : 0;
            if (first < 0) {
                q = s.exec(QStringLiteral("select coalesce(min(%1),1)-1,coalesce(max(%1),0)"
                                          " from yqb.%2")
                               .arg(key, table),
                           {});
                first = q.next() ? q.value(0).toLongLong() : 0;
                last = q.value(1).toLongLong();
            }
            q = s.exec(QStringLiteral("select %1 from yqb.%2 where %1>? order by %1 limit 1"
                                      " offset ?")
                           .arg(key, table),
                       { from, std::max(1, RangeRows / f.rowsPerKey) - 1 });
            if (!q.next()) {
                s.plain(QStringLiteral("ROLLBACK"));
                return;
            }
            const qint64 to = q.value(0).toLongLong();
            q.finish();
            const auto started = std::chrono::steady_clock::now();
            for (const QString &statement : f.between())
                s.exec(statement, { from, to });
            s.exec(QStringLiteral("update yqb.%1 set mark=?").arg(mark), { to });
            s.plain(QStringLiteral("COMMIT"));
            afterRange(s, stage, mark, QStringLiteral("yqb.") + mark, { first, last, to }, started);
        }
    } catch (const DbError &e) {
        endBeside(s, e);
        qCInfo(lcDb).noquote() << "filled under the upgrade's lock instead:" << f.table
                               << e.description();
    }
}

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
// table without a key of its own, or whose statements are not as SQLite writes them, or a copy
// that failed (it goes).
bool copyWithIndexes(Session &s, const Table &t, const std::vector<std::size_t> &due)
{
    if (!t.key)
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
            afterRange(s, QStringLiteral("建立索引"), c.log(), c.mark(),
                       { first, last, to.toLongLong() }, started);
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

// Before the lock, each index of the model the file lacks, or has with other columns, is made in
// a write transaction of its own, with a pause after it: the tills wait for one index at a time
// instead of for all of them and the rest of the upgrade together. A large table's are made by a
// copy of it instead (copyWithIndexes()), as one CREATE INDEX of 1,000,000 journal rows held the
// tills 1.2 to 2.9 s. One whose columns the file lacks yet, or that fails (values not unique yet),
// is left to its step.
void buildIndexesBesideEmbedded(Session &s)
{
    for (const Table &t : tables()) {
        QSet<QString> columns;
        QSqlQuery q = s.exec(
            Sql("select name from pragma_table_info(?)", { QString::fromLatin1(t.name) }));
        while (q.next())
            columns << q.value(0).toString();
        q.finish();
        std::vector<std::size_t> due;
        for (std::size_t n = 0; n < t.indexes.size() && !columns.isEmpty(); ++n) {
            const Index &index = t.indexes[n];
            if (!sameColumns(embeddedIndexColumns(s, indexName(t, n)), index)
                && std::all_of(index.columns.begin(), index.columns.end(), [&](const char *c) {
                       return columns.contains(QString::fromLatin1(c).section(u' ', 0, 0));
                   }))
                due.push_back(n);
        }
        if (due.empty())
            continue;
        s.tell(QStringLiteral("建立索引"));
        if (largerThanACopysRange(s, t) && copyWithIndexes(s, t, due))
            continue;
        for (std::size_t n : due) {
            try {
                s.plain(QStringLiteral("BEGIN IMMEDIATE"));
                dropChangedEmbeddedIndex(s, t, n);
                s.plain(indexStatement(t, n, Backend::Sqlite));
                s.plain(QStringLiteral("COMMIT"));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            } catch (const DbError &e) {
                endBeside(s, e);
            }
        }
    }
}

// Under the upgrade's lock, the step of a fill begun beside the tills adds the rows above its
// mark and makes the triggers of its figures; false where there was no such fill.
bool finishFillBeside(Session &s, const Beside &f)
{
    const QString mark = f.mark();
    if (!fillBegun(s, mark))
        return false;
    QSqlQuery q = s.exec(QStringLiteral("select mark from yqb.%1").arg(mark), {});
    const qint64 from = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    for (const QString &statement : f.between())
        s.exec(statement, { from, std::numeric_limits<qint64>::max() });
    dropFillingTriggers(s, f);
    for (const QString &trigger : f.triggers())
        s.plain(trigger);
    s.plain(QStringLiteral("DROP TABLE yqb.") + mark);
    return true;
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

// A fill whose step is landed: its mark and its triggers, which fire no more, go.
void dropLandedFills(Session &s, int stored)
{
    for (const Step &step : steps()) {
        if (step.version > stored)
            break;
        for (const Beside *f : step.beside) {
            if (f->backend == Backend::Sqlite && hasTable(s, f->mark())) {
                dropFillingTriggers(s, *f);
                s.plain(QStringLiteral("DROP TABLE yqb.") + f->mark());
            }
        }
    }
}

} // namespace tavelro::db::setup
