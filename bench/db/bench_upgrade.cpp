// The upgrade from the schema before the journal's totals per day, on a shop of 1,000,000
// operations over 10,000 members and two years, while tills go on posting on cards of their own
// (each posting the member locked, the balance changed and a journal row written in one
// transaction), and now and then voiding an old operation (its amount set to nothing) or
// deleting one. Prints how long the upgrade took, the longest any posting took meanwhile (a
// till's wait), the postings made and those the server refused, and stops when the journal's
// kept totals differ from its rows afterwards. On the embedded back end and, when TAVELRO_TEST_PG
// names a server, on PostgreSQL. From 19, the upgrade starts before the journal's totals per
// kind and the timings' full-text index too. With a shop of another size, the operations and
// timings as told; with a reader (embedded), another connection holds read snapshots of that many
// seconds one after another (6 unless told; 0: until the upgrade ends) beside the tills and the
// upgrade. The tills pause 20 ms between postings, or as told: a range such as 1000-3000 ms
// (a shop's pace), each pause drawn from it. With checkpoints, one more connection checkpoints
// the log that many milliseconds apart. On the embedded back end the write-ahead log's largest
// size is printed, and its size after.
//
//     bench_upgrade [rounds [embedded|postgres [tills [23|19 [operations [reader [reads
//                   [pause [checkpoints]]]]]]]]]

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/rawsql.h"
#include "tests/support/journaltotals.h"
#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbconfig.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/setup/setup.h"
#include "foundation/db/transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

constexpr int Members = 10000;
int Operations = 1000000;
int Timings = 1000000;
int Tills = 4;
// A posting that waited longer than this waited for a hold of the upgrade's.
constexpr double LongWait = 200;
int From = 23;
// The seconds of each read snapshot another connection holds beside the upgrade; none at 0.
int ReaderSeconds = 0;
int ReaderSnapshots = 6; // 0: until the upgrade ends
// The milliseconds a till pauses between two postings, drawn from [PauseMin, PauseMax].
int PauseMin = 20, PauseMax = 20;
// The milliseconds between two checkpoints of another connection; none at 0.
int CheckpointMs = 0;

// The journal set-wise: an operation about every 63 seconds from 1 January 2023, four kinds in
// turn, three stores and ten operators, one member after another; and as many timings, one
// every 63 seconds too. Made after the downgrade, so that no trigger of what the upgrade brings
// fires per row; on the embedded back end the tables' indexes and full-text tables are made
// after their rows, which sorts once instead of placing each row in every index.
void addShop(const test::TestService &service, db::Connection &c)
{
    const bool pg = c.backend() == db::Backend::Postgres;
    const auto count = [pg](int last) {
        return pg ? u"generate_series(0, %1) as n(i)"_s.arg(last)
                  : u"(with recursive n(i) as (select 0 union all select i+1 from n"
                    " where i<%1) select i from n) n"_s.arg(last);
    };
    const QString time = pg ? u"timestamp '2023-01-01' + i * interval '63 seconds'"_s
                            : u"datetime('2023-01-01', '+' || (i*63) || ' seconds')"_s;
    bench::RawStatements raw(c);
    QStringList remade;
    if (!pg) {
        raw.plain(u"PRAGMA cache_size=-262144"_s);
        QSqlQuery q(c.handle());
        q.exec(u"select name,sql from sqlite_master where tbl_name in ('hy_caiwumx','hy_jishi')"
               " and type in ('index','trigger') and sql is not null"_s);
        QStringList dropped;
        while (q.next()) {
            dropped << u"drop %1 %2"_s.arg(q.value(1).toString().contains(u"TRIGGER"_s,
                                                                            Qt::CaseInsensitive)
                                                ? u"trigger"_s
                                                : u"index"_s,
                                            q.value(0).toString());
            remade << q.value(1).toString();
        }
        q.finish();
        for (const QString &statement : std::as_const(dropped))
            raw.plain(statement);
    }
    raw.begin();
    QSqlQuery members = raw.prepared(
        u"insert into hy_hy (userid,bianhao,ming) select ?, 'K' || i, 'M' || i from "_s
        + count(Members - 1));
    bench::RawStatements::exec(members, { service.userid });
    QSqlQuery journal = raw.prepared(
        u"insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,shijian)"
        " select ?, (select min(hyid) from hy_hy where userid=?) + i % %1, i % 3, i % 10,"
        " 'OP' || i, case i % 4 when 0 then '充值' when 1 then '消费' when 2 then '续卡'"
        " else '计时消费' end, (i % 500 + 1) * 1000000, (i % 300 + 1) * 1000000, '', %2"
        " from "_s.arg(Members)
            .arg(time)
        + count(Operations - 1));
    bench::RawStatements::exec(journal, { service.userid, service.userid });
    QSqlQuery timings = raw.prepared(
        u"insert into hy_jishi (userid,bianhao,hyid,spid,shijian1,shijian2,jiesuan)"
        " select ?, 'JS' || i, (select min(hyid) from hy_hy where userid=?) + i % %1, 0, %2, %2,"
        " 1 from "_s.arg(Members)
            .arg(time)
        + count(Timings - 1));
    bench::RawStatements::exec(timings, { service.userid, service.userid });
    if (!pg) {
        // The per-kind totals, which the dropped triggers kept before.
        if (From >= 20) {
            for (const QString &statement : db::fillRunningTotalsStatements())
                raw.plain(c.nativeText(statement));
        }
        for (const QString &statement : std::as_const(remade))
            raw.plain(statement);
        if (From >= 20)
            raw.plain(u"insert into hy_jishi_search(hy_jishi_search) values ('rebuild')"_s);
    }
    raw.plain(u"COMMIT"_s);
    c.analyze({ u"hy_caiwumx"_s, u"hy_hy"_s, u"hy_jishi"_s });
}

// Back to the schema before: without the totals per day, the trigram index of operation
// numbers, the timings' keys per day, with the narrow index of members and the index of the
// timings' order without their members; from 19 without the
// totals per kind, the indexes of a kind's rows and of members' rows by store and operator, and
// (embedded) the index of an account's keys and the timings' full-text index too.
void downgrade(db::Connection &c)
{
    const bool pg = c.backend() == db::Backend::Postgres;
    const QStringList statements = pg
        ? QStringList { u"drop function hy_caiwurhz_keep() cascade"_s, u"drop table hy_caiwurhz"_s,
                        u"drop index ix_hy_caiwumx_trgm_bianhao"_s,
                        u"drop function hy_jishirq_keep() cascade"_s,
                        u"drop function hy_jishirq_move() cascade"_s }
        : QStringList {
              u"drop trigger hy_caiwurhz_ai"_s,       u"drop trigger hy_caiwurhz_ad"_s,
              u"drop trigger hy_caiwurhz_au"_s,       u"drop table hy_caiwurhz"_s,
              u"drop trigger hy_caiwumx_search_ai"_s, u"drop trigger hy_caiwumx_search_ad"_s,
              u"drop trigger hy_caiwumx_search_au"_s, u"drop table hy_caiwumx_search"_s,
              u"drop trigger hy_jishirq_ai"_s,        u"drop trigger hy_jishirq_au"_s
          };
    QStringList older;
    if (From < 20) {
        older = pg ? QStringList { u"drop function hy_caiwuhz_keep() cascade"_s }
                   : QStringList {
                         u"drop trigger hy_caiwuhz_ai"_s,      u"drop trigger hy_caiwuhz_ad"_s,
                         u"drop trigger hy_caiwuhz_au"_s,      u"drop trigger hy_jishi_search_ai"_s,
                         u"drop trigger hy_jishi_search_ad"_s, u"drop trigger hy_jishi_search_au"_s,
                         u"drop table hy_jishi_search"_s
                     };
        older << u"drop table hy_caiwuhz"_s << u"drop index ix_hy_caiwumx_6"_s
              << u"drop index ix_hy_caiwumx_8"_s;
        // The index of an account's keys is the embedded back end's alone.
        if (!pg)
            older << u"drop index ix_hy_caiwumx_7"_s;
    }
    for (const QString &statement : statements + older
             + QStringList { u"drop table hy_jishirq"_s, u"drop index ix_hy_caiwumx_2"_s,
                             u"create index ix_hy_caiwumx_2 on hy_caiwumx (userid,hyid)"_s,
                             u"drop index ix_hy_jishi_4"_s,
                             u"create index ix_hy_jishi_4 on hy_jishi"
                             " (userid,jiesuan,jsid desc,spid)"_s,
                             u"update schema_version set version=%1"_s.arg(From) }) {
        QSqlQuery q(c.handle());
        if (!q.exec(c.nativeText(statement)))
            qFatal("%s", qPrintable(statement));
    }
}

// The totals per day apart from the journal's rows, as the tests count them; on the embedded
// back end through the journal's sums made once and looked up by their key, where the tests'
// statement reads the journal again for every row of totals.
qint64 dailyTotalsApart(db::Connection &c)
{
    if (c.backend() == db::Backend::Postgres)
        return test::dailyTotalsApartFromJournal(c);
    bench::RawStatements raw(c);
    raw.plain(u"create temp table summed as select userid,substr(shijian,1,10) as riqi,lei,did,"
              "ygid,sum(jine) as jine,sum(mingxi) as mingxi,count(*) as shu,min(cwmxid) as first,"
              "max(cwmxid) as last from hy_caiwumx group by 1,2,3,4,5"_s);
    raw.plain(u"create unique index temp.summed_key on summed (userid,riqi,lei,did,ygid)"_s);
    QSqlQuery q = raw.prepared(
        u"select (select count(*) from summed s where not exists (select 1 from hy_caiwurhz t"
        " where t.userid=s.userid and t.riqi=s.riqi and t.lei=s.lei and t.did=s.did"
        " and t.ygid=s.ygid and t.jine=s.jine and t.mingxi=s.mingxi and t.shu=s.shu"
        " and t.cwmxid1<=s.first and t.cwmxid2>=s.last))"
        " + (select count(*) from hy_caiwurhz t where (t.shu<>0 or t.jine<>0 or t.mingxi<>0)"
        " and not exists (select 1 from summed s where s.userid=t.userid and s.riqi=t.riqi"
        " and s.lei=t.lei and s.did=t.did and s.ygid=t.ygid))"_s);
    bench::RawStatements::exec(q, {});
    const qint64 apart = q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    raw.plain(u"drop table temp.summed"_s);
    return apart;
}

// A till posting on its own cards until told to stop: the longest posting, those made and
// those refused, and each posting longer than LongWait with when it began (after `since`).
class Till
{
public:
    Till(qint64 userid, qint64 firstMember, int number,
         std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now())
        : m_thread([this, userid, firstMember, number, since] {
            db::CAdoConn conn;
            conn.Connect();
            for (int i = 0; !m_stop; ++i) {
                const qint64 hyid = firstMember + number * 100 + i % 100;
                const qint64 old = 1 + (qint64(number) * 7919 + qint64(i) * 104729) % Operations;
                const auto began = std::chrono::steady_clock::now();
                const double ms = bench::timed([&] {
                    try {
                        db::Transaction t(conn);
                        conn.GetRecordset(db::Sql("select yufu from hy_hy where hyid=?", { hyid })
                                          + db::Sql::forUpdate());
                        conn.ExecuteSql(
                            db::Sql("update hy_hy set yufu=yufu+1 where hyid=?", { hyid }));
                        if (i % 10 == 3)
                            conn.ExecuteSql(
                                db::Sql("update hy_caiwumx set jine=0 where cwmxid=?", { old }));
                        else if (i % 10 == 7)
                            conn.ExecuteSql(
                                db::Sql("delete from hy_caiwumx where cwmxid=?", { old }));
                        else
                            conn.Insert(u"hy_caiwumx"_s,
                                        { { "userid", userid },
                                          { "hyid", hyid },
                                          { "did", number % 3 },
                                          { "ygid", number },
                                          { "lei", u"充值"_s },
                                          { "jine", QVariant::fromValue(Decimal::fromInt(1)) },
                                          { "mingxi", QVariant::fromValue(Decimal::fromInt(1)) },
                                          { "shijian", QDateTime::currentDateTime() } });
                        t.commit();
                        ++m_posted;
                    } catch (const db::DbError &) {
                        ++m_refused;
                    }
                });
                m_longest = std::max(m_longest.load(), ms);
                if (ms > LongWait)
                    m_longWaits.push_back(
                        { std::chrono::duration<double, std::milli>(began - since).count(), ms });
                std::this_thread::sleep_for(std::chrono::milliseconds(
                    PauseMin + QRandomGenerator::global()->bounded(PauseMax - PauseMin + 1)));
            }
        })
    {
    }
    void stop()
    {
        m_stop = true;
        m_thread.join();
    }
    double longest() const { return m_longest; }
    // Read once the till stopped.
    const std::vector<std::pair<double, double>> &longWaits() const { return m_longWaits; }
    int posted() const { return m_posted; }
    int refused() const { return m_refused; }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<double> m_longest { 0 };
    std::vector<std::pair<double, double>> m_longWaits;
    std::atomic<int> m_posted { 0 };
    std::atomic<int> m_refused { 0 };
    std::thread m_thread;
};

// The embedded file's write-ahead log.
QString logFile()
{
    return db::DbConfig::current().embeddedFile() + u"-wal"_s;
}

// The write-ahead log's file now, in MiB.
double logFileMiB()
{
    return QFileInfo(logFile()).size() / 1048576.0;
}

// Another program's connection to the embedded file, for as long as `work` takes.
void onTheFile(const QString &name, const std::function<void(QSqlQuery &)> &work)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(db::DbConfig::current().embeddedFile());
        if (!db.open())
            qFatal("%s cannot open the file", qPrintable(name));
        QSqlQuery q(db);
        work(q);
    }
    QSqlDatabase::removeDatabase(name);
}

// Another program reading the embedded file beside the tills: each read snapshot held `seconds`,
// the next begun at once, so that the write-ahead log cannot start over while one is held; and the
// log's size looked at every 50 ms, its largest kept. With CheckpointMs, another connection
// checkpoints the log that often, as a till's does after its commit once the log is long.
class LogWatch
{
public:
    explicit LogWatch(int seconds)
        : m_sampler([this] {
            const QString log = logFile();
            while (!m_stop) {
                m_peak = std::max(m_peak.load(), QFileInfo(log).size());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        })
    {
        if (CheckpointMs > 0)
            m_checkpointer = std::thread([this] {
                onTheFile(u"bench-checkpointer"_s, [this](QSqlQuery &q) {
                    while (!m_stop) {
                        q.exec(u"pragma wal_checkpoint(PASSIVE)"_s);
                        q.finish();
                        std::this_thread::sleep_for(std::chrono::milliseconds(CheckpointMs));
                    }
                });
            });
        if (seconds <= 0)
            return;
        m_reader = std::thread([this, seconds] {
            onTheFile(u"bench-reader"_s, [this, seconds](QSqlQuery &q) {
                while (!m_stop && (ReaderSnapshots == 0 || m_snapshots < ReaderSnapshots)) {
                    // A read refused (the file busy a moment) is tried again, as another
                    // program would, and counted.
                    if (!q.exec(u"BEGIN"_s) || !q.exec(u"select count(*) from hy_hy"_s)) {
                        if (m_refused++ == 0)
                            qWarning("a read refused: %s", qPrintable(q.lastError().text()));
                        q.finish();
                        q.exec(u"ROLLBACK"_s);
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        continue;
                    }
                    q.finish();
                    ++m_snapshots;
                    for (int i = 0; i < seconds * 20 && !m_stop; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    q.exec(u"COMMIT"_s);
                }
                if (!m_stop)
                    m_readerEnded = std::chrono::steady_clock::now();
            });
        });
    }
    void stop()
    {
        m_stop = true;
        for (std::thread *t : { &m_reader, &m_checkpointer }) {
            if (t->joinable())
                t->join();
        }
        m_sampler.join();
    }
    double peakMiB() const { return m_peak / 1048576.0; }
    int snapshots() const { return m_snapshots; }
    int readsRefused() const { return m_refused; }
    // When the reader ended its last snapshot on its own, before it was stopped; none otherwise.
    std::optional<std::chrono::steady_clock::time_point> readerEnded() const
    {
        return m_readerEnded;
    }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_peak { 0 };
    std::atomic<int> m_snapshots { 0 };
    std::atomic<int> m_refused { 0 };
    std::optional<std::chrono::steady_clock::time_point> m_readerEnded; // read once stopped
    std::thread m_sampler, m_reader, m_checkpointer;
};

// On the embedded back end every part of the upgrade holds the file's one write lock, so each
// till waits for the longest of them: each part timed again in a transaction rolled back.
void printWriteLockParts(db::Connection &c, const QString &name)
{
    const struct
    {
        const char *what;
        QString statement;
    } parts[] = {
        { "the index of a store's and operator's rows",
          u"create index ix_again on hy_caiwumx"
          " (userid,did,ygid,cwmxid,shijian,lei,jine,mingxi,bianhao,hyid)"_s },
        { "the index of members' rows by store and operator",
          u"create index ix_again on hy_caiwumx"
          " (userid,hyid,did,ygid,shijian,lei,jine,mingxi,cwmxid)"_s },
        { "the trigram index of operation numbers",
          u"insert into hy_caiwumx_search(hy_caiwumx_search) values ('rebuild')"_s },
        { "the totals per day summed",
          u"insert into hy_caiwurhz (userid,riqi,lei,did,ygid,jine,mingxi,shu,cwmxid1,cwmxid2)"
          " select userid,substr(shijian,1,10),lei,did,ygid,sum(jine),sum(mingxi),count(*),"
          "min(cwmxid),max(cwmxid) from hy_caiwumx group by userid,substr(shijian,1,10),lei,"
          "did,ygid"_s },
        { "the totals per kind summed",
          u"insert into hy_caiwuhz (userid,lei,jine,mingxi,shu) select userid,lei,sum(jine),"
          "sum(mingxi),count(*) from hy_caiwumx group by userid,lei"_s },
        { "the timings' keys per day gathered",
          u"insert into hy_jishirq (userid,riqi,jsid1,jsid2) select userid,substr(shijian1,1,10),"
          "min(jsid),max(jsid) from hy_jishi where shijian1 is not null"
          " group by userid,substr(shijian1,1,10)"_s },
    };
    bench::RawStatements raw(c);
    for (const auto &part : parts) {
        raw.begin();
        for (const char *table : { "hy_caiwurhz", "hy_caiwuhz", "hy_jishirq" })
            raw.plain(u"delete from "_s + QLatin1StringView(table));
        const double ms = bench::timed([&] { raw.plain(part.statement); });
        raw.plain(u"ROLLBACK"_s);
        QTextStream(stdout) << name << ": " << part.what << " under the write lock: " << ms
                            << " ms\n";
    }
    // The first index again with the sorter's settings the upgrade's connection could take (the
    // parts above run with the shop's large cache and the sorter in memory, as the tills'
    // connections have it).
    const struct
    {
        const char *what;
        QStringList on, off;
    } settings[] = {
        { "the default cache", { u"PRAGMA cache_size=-2000"_s, u"PRAGMA temp_store=FILE"_s }, {} },
        { "the default cache and 4 sorter threads",
          { u"PRAGMA cache_size=-2000"_s, u"PRAGMA temp_store=FILE"_s, u"PRAGMA threads=4"_s },
          { u"PRAGMA threads=0"_s } },
        { "the default cache and the sorter in memory",
          { u"PRAGMA cache_size=-2000"_s, u"PRAGMA temp_store=MEMORY"_s },
          { u"PRAGMA temp_store=DEFAULT"_s } },
        { "the default cache, the sorter in memory and 4 sorter threads",
          { u"PRAGMA cache_size=-2000"_s, u"PRAGMA temp_store=MEMORY"_s, u"PRAGMA threads=4"_s },
          { u"PRAGMA temp_store=DEFAULT"_s, u"PRAGMA threads=0"_s } },
        { "a cache of 16 MB, the sorter in memory and 4 sorter threads",
          { u"PRAGMA cache_size=-16384"_s, u"PRAGMA temp_store=MEMORY"_s, u"PRAGMA threads=4"_s },
          { u"PRAGMA temp_store=DEFAULT"_s, u"PRAGMA threads=0"_s } },
        { "a cache of 64 MB, the sorter in memory and 4 sorter threads",
          { u"PRAGMA cache_size=-65536"_s, u"PRAGMA temp_store=MEMORY"_s, u"PRAGMA threads=4"_s },
          { u"PRAGMA temp_store=DEFAULT"_s, u"PRAGMA threads=0"_s } },
        { "a cache of 64 MB and the sorter in memory",
          { u"PRAGMA cache_size=-65536"_s, u"PRAGMA temp_store=MEMORY"_s },
          { u"PRAGMA temp_store=DEFAULT"_s } },
    };
    for (const auto &setting : settings) {
        for (const QString &statement : setting.on)
            raw.plain(statement);
        raw.begin();
        const double ms = bench::timed([&] { raw.plain(parts[0].statement); });
        raw.plain(u"ROLLBACK"_s);
        for (const QString &statement : setting.off)
            raw.plain(statement);
        QTextStream(stdout) << name << ": " << parts[0].what << ", " << setting.what
                            << ", under the write lock: " << ms << " ms\n";
    }
    raw.plain(u"PRAGMA cache_size=-262144"_s);
    raw.plain(u"PRAGMA temp_store=MEMORY"_s);
}

void run(db::Backend backend, int rounds)
{
    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
    const bool embedded = backend == db::Backend::Sqlite;
    std::vector<double> upgrades, waits, peaks;
    for (int r = 0; r < rounds; ++r) {
        test::TestService service(backend);
        db::CAdoConn c;
        c.Connect();
        downgrade(c);
        const double built = bench::timed([&] { addShop(service, c); });
        QTextStream(stdout) << name << ": round " << r + 1 << ": the shop built in " << built
                            << " ms\n";
        const qint64 firstMember
            = c.GetRecordset(
                   db::Sql("select min(hyid) as m from hy_hy where userid=?", { service.userid }))
                  .integer(u"m");
        // The same tills first without the upgrade: what a posting waits on this machine anyway.
        double alone = 0;
        double aloneLog = 0;
        // The log the shop was made through is cut back, so that the largest sizes are those of
        // the tills and the upgrade.
        if (embedded)
            QSqlQuery(c.handle()).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        {
            LogWatch watch(embedded ? ReaderSeconds : 0);
            std::vector<std::unique_ptr<Till>> tills;
            for (int t = 0; t < Tills; ++t)
                tills.push_back(std::make_unique<Till>(service.userid, firstMember, t));
            std::this_thread::sleep_for(std::chrono::seconds(10));
            for (auto &t : tills) {
                t->stop();
                alone = std::max(alone, t->longest());
            }
            watch.stop();
            aloneLog = watch.peakMiB();
        }
        if (embedded)
            QSqlQuery(c.handle()).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        LogWatch watch(embedded ? ReaderSeconds : 0);
        std::vector<std::unique_ptr<Till>> tills;
        const auto upgradeBegins
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        for (int t = 0; t < Tills; ++t)
            tills.push_back(std::make_unique<Till>(service.userid, firstMember, t, upgradeBegins));
        std::this_thread::sleep_for(upgradeBegins - std::chrono::steady_clock::now());
        // What the upgrade's box says of a wait, as it comes (seconds after the upgrade began).
        const auto began = std::chrono::steady_clock::now();
        QString told;
        const double upgrade = bench::timed([&] {
            db::ensureDatabase(
                db::DbConfig::current(), db::FileCheck::None, std::chrono::minutes(1),
                [&](const QString &stage) {
                    // Each wait once: what the box says between two ranges is told again.
                    const bool newWait = stage.startsWith(u"等待"_s) && stage != told;
                    told = stage;
                    if (!newWait)
                        return;
                    QTextStream(stdout)
                        << name << ": round " << r + 1 << ": the box at "
                        << QString::number(std::chrono::duration<double>(
                                               std::chrono::steady_clock::now() - began)
                                               .count(),
                                           'f', 1)
                        << " s, the log's file " << logFileMiB()
                        << " MiB: " << QString(stage).replace(u'\n', u" / "_s) << Qt::endl;
                });
        });
        const auto ended = std::chrono::steady_clock::now();
        const double logAfterUpgrade = embedded ? logFileMiB() : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        double longest = 0;
        int posted = 0, refused = 0;
        std::vector<std::pair<double, double>> holds;
        for (auto &t : tills) {
            t->stop();
            holds.insert(holds.end(), t->longWaits().begin(), t->longWaits().end());
            longest = std::max(longest, t->longest());
            posted += t->posted();
            refused += t->refused();
        }
        watch.stop();
        const qint64 apart = dailyTotalsApart(c) + test::totalsApartFromJournal(c);
        if (apart != 0 || db::storedSchemaVersion(db::DbConfig::current()) != db::schemaVersion())
            qFatal("the upgrade left %lld totals apart from the journal", apart);
        QTextStream(stdout) << name << ": round " << r + 1 << ": the upgrade took " << upgrade
                            << " ms; " << Tills << " tills posted " << posted << " times ("
                            << refused << " refused), the longest posting " << longest
                            << " ms; 10 s of the same postings without the upgrade: the longest "
                            << alone << " ms\n";
        if (embedded) {
            QSqlQuery check(c.handle());
            check.exec(u"pragma integrity_check"_s);
            QTextStream out(stdout);
            out << name << ": round " << r + 1 << ": the log's largest size " << watch.peakMiB()
                << " MiB beside the upgrade (" << watch.snapshots() << " read snapshots of "
                << ReaderSeconds << " s";
            if (watch.readsRefused() > 0)
                out << ", " << watch.readsRefused() << " reads refused";
            if (CheckpointMs > 0)
                out << ", a checkpoint every " << CheckpointMs << " ms";
            out << "), " << aloneLog << " MiB beside the tills alone; the log's file "
                << logAfterUpgrade << " MiB as the upgrade ended, " << logFileMiB()
                << " MiB once the tills and the reader stopped; integrity check: "
                << (check.next() ? check.value(0).toString() : u"failed"_s) << '\n';
            if (const auto readerEnded = watch.readerEnded(); readerEnded && *readerEnded < ended)
                out << name << ": round " << r + 1 << ": the upgrade ended "
                    << std::chrono::duration<double>(ended - *readerEnded).count()
                    << " s after the reader's last snapshot\n";
            peaks.push_back(watch.peakMiB());
        }
        // The tills wait for one hold of the file together: postings that overlap are one wait.
        std::sort(holds.begin(), holds.end());
        QTextStream out(stdout);
        out << name << ": round " << r + 1 << ": the waits over " << LongWait
            << " ms (begun s after the upgrade began: ms):";
        for (std::size_t i = 0; i < holds.size();) {
            auto [began, ms] = holds[i];
            double end = began + ms;
            for (++i; i < holds.size() && holds[i].first < end; ++i) {
                ms = std::max(ms, holds[i].second);
                end = std::max(end, holds[i].first + holds[i].second);
            }
            out << ' ' << QString::number(began / 1000, 'f', 1) << ": " << qRound(ms);
        }
        out << '\n';
        upgrades.push_back(upgrade);
        waits.push_back(longest);
        if (backend == db::Backend::Sqlite)
            printWriteLockParts(c, name);
    }
    QTextStream(stdout) << name << ": upgrade" << (From < 20 ? " from 19" : "")
                        << " beside tills at " << Operations << " operations: longest wait "
                        << bench::median(waits) << " ms (the upgrade " << bench::median(upgrades)
                        << " ms";
    if (embedded)
        QTextStream(stdout) << "; the log's largest size " << bench::median(peaks) << " MiB"
                            << (ReaderSeconds > 0 ? u" beside a reader"_s : QString());
    QTextStream(stdout) << "; medians of " << rounds << ")\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 3)
        Tills = std::max(0, QString::fromLocal8Bit(argv[3]).toInt());
    if (argc > 4)
        From = QString::fromLocal8Bit(argv[4]).toInt() < 20 ? 19 : 23;
    if (argc > 5)
        Operations = Timings = std::max(10000, QString::fromLocal8Bit(argv[5]).toInt());
    if (argc > 6)
        ReaderSeconds = std::max(0, QString::fromLocal8Bit(argv[6]).toInt());
    if (argc > 7)
        ReaderSnapshots = std::max(0, QString::fromLocal8Bit(argv[7]).toInt());
    if (argc > 8) {
        const QStringList pause = QString::fromLocal8Bit(argv[8]).split(u'-');
        PauseMin = std::max(1, pause.value(0).toInt());
        PauseMax = std::max(PauseMin, pause.value(1, pause.value(0)).toInt());
    }
    if (argc > 9)
        CheckpointMs = std::max(0, QString::fromLocal8Bit(argv[9]).toInt());
    return bench::runOnBackends(argc, argv, 1, run);
}
