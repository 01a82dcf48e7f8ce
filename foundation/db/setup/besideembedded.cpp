// The embedded back end's work beside the tills: the records of the figures each step fills, the
// fills themselves and the indexes made before the lock. A large table's indexes come by a copy
// of it (tablecopy.cpp); between two ranges of either, the tills take their turn and the log is
// kept in bounds (besidepause.cpp).

#include "foundation/db/dberror.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/setup/beside.h"
#include "foundation/db/setup/making.h"
#include "foundation/db/setup/steps.h"

#include <QLoggingCategory>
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
            afterRange(s, stage, mark, { first, last, to }, started);
        }
    } catch (const DbError &e) {
        endBeside(s, e);
        qCInfo(lcDb).noquote() << "filled under the upgrade's lock instead:" << f.table
                               << e.description();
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
        if (copyWithIndexes(s, t, due))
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