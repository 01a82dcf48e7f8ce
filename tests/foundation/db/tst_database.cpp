// The database layer on a real database: the embedded files and, when the run has a server,
// PostgreSQL. Every test runs once per back end (see addBackendRows).

#include "tests/support/journaltotals.h"
#include "tests/support/testservice.h"
#include "tests/support/workstations.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/bulkinsert.h"
#include "foundation/db/damage.h"
#include "foundation/db/dberror.h"
#include "foundation/db/initialdata.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/lockwait.h"
#include "foundation/db/model.h"
#include "foundation/db/setup/setup.h"
#include "foundation/db/statistics.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/paths.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QFile>
#include <QSqlQuery>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <atomic>
#include <latch>
#include <thread>
#include <numeric>
#include <optional>

#include <sqlite3.h>

using namespace tavelro;
using namespace tavelro::db;
using namespace Qt::StringLiterals;

namespace {


qint64 addMember(Connection &c, qint64 userid, const QString &bianhao, const QString &phone = {},
                 Decimal yufu = {})
{
    return c.Insert(QStringLiteral("hy_hy"), {{"userid", userid}, {"bianhao", bianhao},
                                              {"ming", QStringLiteral("会员")}, {"dianhua", phone},
                                              {"yufu", QVariant::fromValue(yufu)}});
}

qint64 countOf(Connection &c, const Sql &sql)
{
    Recordset rs = c.GetRecordset(sql);
    return rs.integer(u"n");
}

// The statement that reads the columns of a table's index in their order, as `n`.
Sql indexColumns(const Connection &c, const QString &table, const QString &index)
{
    if (c.backend() == Backend::Sqlite)
        return Sql("select group_concat(name) as n from (select name from pragma_index_info(?)"
                   " order by seqno)",
                   { index });
    return Sql("select string_agg(a.attname, ',' order by k.o) as n from pg_index i,"
               " unnest(i.indkey::int2[]) with ordinality k(n, o) join pg_attribute a on"
               " a.attrelid=cast(? as regclass) and a.attnum=k.n"
               " where i.indexrelid=cast(? as regclass)",
               { table, index });
}

// Whether the condition came true within 20 s; a test that goes on either way can end the
// threads it started before it fails.
bool waitUntil(const std::function<bool()> &condition)
{
    for (const QDeadlineTimer patience(20000); !patience.hasExpired(); QThread::msleep(20)) {
        if (condition())
            return true;
    }
    return false;
}

// How far the embedded upgrade's fill beside the tills came: the key its mark table holds, 0
// before it starts and after it lands.
qint64 fillMark(Connection &c, const QString &table)
{
    QSqlQuery q(c.handle());
    return q.exec(u"select mark from "_s + table) && q.next() ? q.value(0).toLongLong() : 0;
}

// 100 operations in a file put back before the journal's wide index of members' rows (schema 41),
// whose upgrade makes it by a copy of the journal; false where a statement failed.
bool addJournalBeforeItsWideIndex(Connection &c, qint64 userid)
{
    c.ExecuteSql(Sql("insert into hy_caiwumx (userid,bianhao,lei,jine) select ?, 'OP' || i,"
                     " '充值', i*100 from (with recursive n(i) as (select 1 union all"
                     " select i+1 from n where i<100) select i from n)",
                     { userid }));
    QSqlQuery q(c.handle());
    return q.exec(u"drop index ix_hy_caiwumx_2"_s)
        && q.exec(u"create index ix_hy_caiwumx_2 on hy_caiwumx (userid,hyid)"_s)
        && q.exec(u"update schema_version set version=41"_s);
}

// Parks the embedded upgrade's fill whose mark `mark` keeps once it has filled up to `key`, until
// let go: a till then changes rows on both sides of a known mark, however slowly it is scheduled.
class ParkedFill
{
public:
    ParkedFill(const QString &mark, qint64 key)
    {
        setAfterRangeFilled([this, mark, key](const QString &filled, qint64 to) {
            if (filled != mark || to < key || m_parked.exchange(true))
                return;
            m_reached.release();
            m_goOn.acquire();
        });
    }
    ~ParkedFill()
    {
        letGo();
        setAfterRangeFilled({});
    }
    Q_DISABLE_COPY_MOVE(ParkedFill)

    // Whether the fill came so far.
    bool reached() { return m_reached.tryAcquire(1, 20000); }
    void letGo()
    {
        if (!m_letGo.exchange(true))
            m_goOn.release();
    }

private:
    QSemaphore m_reached;
    QSemaphore m_goOn;
    std::atomic<bool> m_parked { false };
    std::atomic<bool> m_letGo { false };
};

// The upgrade as another workstation starts it, on a thread of its own: the text of its
// failure, if any, lands in `failure`. It waits `busyWait` for a file another holds.
std::thread upgradeBeside(QString &failure,
                          std::chrono::milliseconds busyWait = std::chrono::minutes(1))
{
    return std::thread([&failure, busyWait] {
        try {
            ensureDatabase(DbConfig::current(), FileCheck::None, busyWait);
        } catch (const DbError &e) {
            failure = e.description();
        }
    });
}

// The embedded upgrade as another workstation starts it, its fill of `mark` parked once it has
// filled up to `key` while a till does `work` in a transaction it holds longer than the upgrade
// waits for the file: the upgrade gives up there, its failure in `failure`. Whether the fill
// came so far.
bool fillStoppedByATill(CAdoConn &till, const QString &mark, qint64 key, QString &failure,
                        const std::function<void()> &work)
{
    setRowsFilledAtOnce(1);
    bool halfway = false;
    {
        ParkedFill parked(mark, key);
        std::thread upgrade = upgradeBeside(failure, std::chrono::milliseconds(300));
        halfway = parked.reached();
        Transaction t(till);
        work();
        parked.letGo();
        upgrade.join();
        t.commit();
    }
    setRowsFilledAtOnce(20000);
    return halfway;
}

// The frames the embedded file's write-ahead log holds, by a passive checkpoint of `c`'s: a busy
// answer (another connection inside a checkpoint) has no figures, and is asked again.
qint64 logFrames(Connection &c)
{
    for (;;) {
        QSqlQuery q(c.handle());
        if (q.exec(u"pragma wal_checkpoint(PASSIVE)"_s) && q.next() && q.value(0).toInt() == 0)
            return q.value(1).toLongLong();
        QThread::msleep(5);
    }
}

// A connection of the test's own to the embedded file, outside the program's connections: it
// waits for another's lock no longer than `busyMs`.
QSqlDatabase openTheFile(const QString &name, int busyMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    db.setDatabaseName(DbConfig::current().embeddedFile());
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(busyMs));
    db.open();
    return db;
}

// The statements that make the service's server refuse to build the index beside the tills,
// before the upgrade's lock, so that its step makes it under the lock.
QStringList refusedBesideTheTills(const QString &index)
{
    return { u"create function refuse_beside() returns event_trigger language plpgsql as $$"
             " begin if current_query() ilike '%concurrently%%1 %' then"
             " raise exception 'not beside the tills'; end if; end $$"_s.arg(index),
             u"create event trigger refuse_beside on ddl_command_start"
             " execute function refuse_beside()"_s };
}

// The texts of the failed connects while it lives.
class ConnectFailures
{
public:
    ConnectFailures()
        : m_previous(setConnectFailureReporter([this](const QString &text) { texts << text; }))
    {
    }
    ~ConnectFailures() { setConnectFailureReporter(std::move(m_previous)); }
    Q_DISABLE_COPY_MOVE(ConnectFailures)

    QStringList texts;

private:
    ConnectFailureReporter m_previous;
};

bool fails(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &) {
        return true;
    }
    return false;
}

// Another workstation of the shop that holds the embedded file's write lock, from its making
// until it is let go or `longestMs` passed, whichever comes first.
class WriteLockHolder
{
public:
    WriteLockHolder(qint64 userid, int longestMs)
        : m_thread(QThread::create([this, userid, longestMs] {
            CAdoConn workstation;
            Transaction t(workstation);
            workstation.ExecuteSql(Sql("update hy_dian set dizhi=dizhi where userid=?", { userid }));
            m_holding.release();
            QElapsedTimer held;
            held.start();
            while (!m_stop && !held.hasExpired(longestMs))
                QThread::msleep(5);
            m_letGoByItself = !m_stop;
        }))
    {
        m_thread->start();
        m_holding.acquire();
    }
    ~WriteLockHolder() { letGo(); }
    Q_DISABLE_COPY_MOVE(WriteLockHolder)

    // Lets the lock go; true when it was still held until then.
    bool letGo()
    {
        m_stop = true;
        return m_thread->wait(QDeadlineTimer(90000)) && !m_letGoByItself;
    }

private:
    QSemaphore m_holding;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_letGoByItself { false };
    std::unique_ptr<QThread> m_thread;
};

// Splits the one data file into the layout of earlier versions: a file per database, each in
// write-ahead-log mode, the others beside yqb.db.
void splitIntoFourFiles(const DbConfig &config)
{
    const QString name = QStringLiteral("split");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(config.embeddedFile());
        QVERIFY(db.open());
        QSqlQuery q(db);
        const auto run = [&q](const QString &statement) {
            QVERIFY2(q.exec(statement), qPrintable(statement + u' ' + q.lastError().text()));
        };
        for (Database d : allDatabases()) {
            if (d == Database::Yqb)
                continue;
            const QString schema = databaseName(d);
            q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + schema);
            q.addBindValue(config.fileOf(schema));
            QVERIFY(q.exec());
            run(QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(schema));
            for (const QString &statement : createStatements(d, Backend::Sqlite))
                run(statement);
            for (const Table &t : tables()) {
                if (t.database != d)
                    continue;
                const QString table = QString::fromLatin1(t.name);
                run(QStringLiteral("insert into %1.%2 select * from main.%2").arg(schema, table));
                if (t.key) {
                    run(QStringLiteral("delete from %1.sqlite_sequence where name='%2'")
                            .arg(schema, table));
                    run(QStringLiteral(
                            "insert into %1.sqlite_sequence select * from main.sqlite_sequence"
                            " where name='%2'")
                            .arg(schema, table));
                }
                run(QStringLiteral("drop table main.%1").arg(table));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The first row of a query on the embedded file, read past the layer (which refuses a damaged
// file); empty when the query fails.
// A member written into the shop's embedded file, whose page a failing disk then damages when
// `damaged`; false when the damage could not be done.
bool memberInFile(const test::TestService &service, const QString &file, bool damaged)
{
    {
        CAdoConn c;
        addMember(c, service.userid, QStringLiteral("K1"));
    }
    return !damaged || test::damageTablePage(file, QStringLiteral("hy_hy"));
}

QVariantList rowOfFile(const QString &file, const QString &query)
{
    QVariantList row;
    const QString name = QStringLiteral("tst-plain");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QSqlQuery q(db);
        if (db.open() && q.exec(query) && q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return row;
}

QMap<QString, qint64> rowsPerTable(Connection &c)
{
    QMap<QString, qint64> rows;
    for (const Table &t : tables()) {
        const QString name = databaseName(t.database) + u'.' + QString::fromLatin1(t.name);
        rows[name] = countOf(c, Sql("select count(*) as n from ") + Sql::identifier(name));
    }
    return rows;
}

// The characters and pairs the service back end's function of that name gives texts of every
// kind it meets (none, one character, cases, characters beyond the basic plane, a line's end, a
// text longer than a name), each text's in order.
QStringList gramsOf(Connection &c, const char *function)
{
    const QStringList texts { u""_s,        u"a"_s,
                              u"王"_s,      u"王小明"_s,
                              u"aAbB aa"_s, u"ÄÖ中文ab\n"_s,
                              u"𠀀x𠀀"_s,   u"王小明Ab路𠀀"_s.repeated(12) };
    QStringList out;
    for (const QString &text : texts) {
        Recordset rs = c.GetRecordset(Sql("select array_to_string(array(select g from unnest(")
                                      + Sql::identifier(QString::fromLatin1(function))
                                      + Sql("(?)) g order by g), '|') as g", { text }));
        out << rs.text(u"g");
    }
    return out;
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void everyTableAndTheInitialDataExist()
    {
        // The set-up itself on an empty database, not the copy of a template other tests get.
        test::TestService service(test::currentBackend(), test::TestService::Schema::Made);
        CAdoConn c;
        for (const Table &t : tables()) {
            const QString name = databaseName(t.database) + u'.' + QString::fromLatin1(t.name);
            // An unqualified name is only known on its own database; ask the owner there.
            const QString probe = t.database == Database::Yqb ? QString::fromLatin1(t.name) : name;
            QVERIFY2(!fails([&] { c.GetRecordset(Sql("select * from ") + Sql::identifier(probe) + Sql(" where 1=0")); }),
                     qPrintable(name));
        }
        QCOMPARE(countOf(c, Sql("select count(*) as n from yqb_chushi.quan")), 24);
        QCOMPARE(countOf(c, Sql("select count(*) as n from yqb_chushi.shezhi")), defaultOptions().size());
        QCOMPARE(countOf(c, Sql("select count(*) as n from yqb_chushi.dxmoban where xt=1")), 5);
        QCOMPARE(countOf(c, Sql("select count(*) as n from yqb_chushi.jldanwei where danwei in ('小时','天')")), 2);
        Recordset receipt = c.GetRecordset(Sql("select * from yqb_chushi.xiaopiao"));
        QCOMPARE(receipt.size(), 1);
        QCOMPARE(receipt.text(u"ziti1"), QStringLiteral("宋体"));
        QCOMPARE(receipt.integer(u"daxiao2"), 96);
        QCOMPARE(receipt.text(u"beizhu"), QStringLiteral("谢谢您的惠顾,欢迎您再次光临!"));

        // A second set-up finds everything in place and adds nothing.
        ensureDatabase(DbConfig::current());
        QCOMPARE(countOf(c, Sql("select count(*) as n from yqb_chushi.quan")), 24);
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());

        // A database of version 1 gains the accounts' phone-bound state, its rows reading 0, the
        // journal's record of what a recharge or sale changed, its old rows reading NULL, the members',
        // the goods' and a goods' movements' indexes in key order, the member reports' index of figures, the timings' indexes of
        // their order and members and of their numbers' trigrams, the goods' index of codes and of a category's goods in key order
        // (in place of the category's alone), and an account's units once each (the first of a
        // repeated one kept, the other account's alike left alone), and queued messages their operation's key, empty
        // for those queued before.
        const qint64 oldRow = c.Insert(QStringLiteral("hy_caiwumx"), { { "userid", 1 }, { "lei", QStringLiteral("充值") } });
        const qint64 oldMessage = c.Insert(QStringLiteral("duanxin.fslb"), { { "yhid", 1 }, { "hao", QStringLiteral("13800000000") } });
        const bool embedded = c.backend() == Backend::Sqlite;
        const Sql keyOrderIndexes = embedded
            ? Sql("select count(*) as n from sqlite_master where name in ('ix_hy_hy_5','ix_hy_shangpin_3','ix_hy_kucunmx_5','ix_hy_hy_8',"
                  "'ix_hy_jishi_4','ix_hy_jishi_5','ix_hy_shangpin_4','hy_jishi_search')")
            : Sql("select count(*) as n from pg_indexes where indexname in ('ix_hy_hy_5','ix_hy_shangpin_3','ix_hy_kucunmx_5','ix_hy_hy_grams_dizhi',"
                  "'ix_hy_jishi_4','ix_hy_jishi_5','ix_hy_shangpin_4','ix_hy_jishi_trgm_bianhao')");
        QCOMPARE(countOf(c, keyOrderIndexes), 8);
        const Sql categoryKeys = embedded
            ? Sql("select count(*) as n from pragma_index_info('ix_hy_shangpin_2') where name='spid'")
            : Sql("select count(*) as n from pg_indexes where indexname='ix_hy_shangpin_2' and indexdef like '%spid%'");
        QCOMPARE(countOf(c, categoryKeys), 1);
        for (const char *downgrade : { "alter table yonghu.yonghu drop column bangding",
                                       "alter table hy_caiwumx drop column jiudaoqi",
                                       "alter table hy_caiwumx drop column yufuzeng",
                                       "alter table hy_caiwumx drop column jifenzeng",
                                       "drop index ix_hy_hy_5",
                                       "drop index ix_hy_shangpin_3",
                                       "drop index ix_hy_kucunmx_5",
                                       "drop index ix_hy_jishi_4",
                                       "drop index ix_hy_jishi_5",
                                       "drop index ix_hy_shangpin_4",
                                       "drop index ix_hy_shangpin_2",
                                       "create index ix_hy_shangpin_2 on hy_shangpin (userid,leiid)",
                                       "drop index ux_hy_jldanwei_1",
                                       "drop index duanxin.ix_fslb_2",
                                       "alter table duanxin.fslb drop column bianhao",
                                       "create index ix_hy_jldanwei_1 on hy_jldanwei (userid,danwei)" })
            QVERIFY(QSqlQuery(c.handle()).exec(c.nativeText(QString::fromLatin1(downgrade))));
        const QStringList searchDowngrade = embedded
            ? QStringList { QStringLiteral("drop trigger hy_jishi_search_ai"), QStringLiteral("drop trigger hy_jishi_search_ad"),
                            QStringLiteral("drop trigger hy_jishi_search_au"), QStringLiteral("drop table hy_jishi_search"),
                            QStringLiteral("drop index ix_hy_hy_8") }
            : QStringList { QStringLiteral("drop index ix_hy_jishi_trgm_bianhao"), QStringLiteral("drop index ix_hy_hy_grams_dizhi") };
        for (const QString &downgrade : searchDowngrade)
            QVERIFY(QSqlQuery(c.handle()).exec(c.nativeText(downgrade)));
        QCOMPARE(countOf(c, categoryKeys), 0);
        const qint64 other = service.userid + 1;
        const auto addUnit = [&](qint64 userid) {
            return c.Insert(QStringLiteral("hy_jldanwei"), { { "userid", userid }, { "danwei", QStringLiteral("桶") } });
        };
        const qint64 firstUnit = addUnit(service.userid);
        addUnit(service.userid);
        addUnit(other);
        const Sql units("select count(*) as n, min(jlid) as first from hy_jldanwei where danwei='桶' and userid=?", { service.userid });
        QCOMPARE(countOf(c, units), 2);
        c.ExecuteSql(Sql("update schema_version set version=1"));
        c.close();
        QVERIFY(fails([&] { c.GetRecordset(Sql("select bangding from yonghu.yonghu")); }));
        c.close();
        QVERIFY(fails([&] { c.GetRecordset(Sql("select yufuzeng from hy_caiwumx")); }));
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(countOf(c, Sql("select count(*) as n from yonghu.yonghu where bangding=0")), 1);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx where cwmxid=? and jiudaoqi is null and yufuzeng is null and jifenzeng is null", { oldRow })), 1);
        QCOMPARE(countOf(c, keyOrderIndexes), 8);
        QCOMPARE(countOf(c, categoryKeys), 1);
        QCOMPARE(countOf(c, Sql("select count(*) as n from duanxin.fslb where fslbid=? and bianhao=''", { oldMessage })), 1);
        QCOMPARE(countOf(c, units), 1);
        QCOMPARE(c.GetRecordset(units).integer(u"first"), firstUnit);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_jldanwei where danwei='桶' and userid=?", { other })), 1);
        QVERIFY(fails([&] { addUnit(service.userid); }));

        // Each class reaches its own database by unqualified names.
        CAdoConnChushi chushi;
        QCOMPARE(countOf(chushi, Sql("select count(*) as n from quan")), 24);
        CAdoConnYonghu yonghu;
        QCOMPARE(countOf(yonghu, Sql("select count(*) as n from yonghu where yhid=?", {service.userid})), 1);
        CAdoConnDuanxin duanxin;
        QCOMPARE(countOf(duanxin, Sql("select shu as n from cangku where yhid=?", {service.userid})), 10);
    }

    // A database from before the gifts were held once each keeps the first of a repeated gift,
    // and the redemptions of the others name it from then on; another account's gift of the same
    // name stays, and the name cannot be added twice again.
    void repeatedGiftsBecomeOne()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hyduihuan")), 0);
        for (const char *downgrade : { "drop index ux_hy_hyduihuan_1",
                                       "create index ix_hy_hyduihuan_1 on hy_hyduihuan (userid,wupin)" })
            QVERIFY(QSqlQuery(c.handle()).exec(c.nativeText(QString::fromLatin1(downgrade))));
        c.ExecuteSql(Sql("update schema_version set version=13"));
        const qint64 other = service.userid + 1;
        const auto addGift = [&](qint64 userid, const QString &wupin) {
            return c.Insert(QStringLiteral("hy_hyduihuan"), { { "userid", userid }, { "wupin", wupin } });
        };
        const auto redeem = [&](qint64 hydhid) {
            return c.Insert(QStringLiteral("hy_hyjifencl"), { { "userid", service.userid }, { "hydhid", hydhid } });
        };
        const qint64 first = addGift(service.userid, QStringLiteral("毛巾"));
        const qint64 cup = addGift(service.userid, QStringLiteral("水杯"));
        const qint64 again = addGift(service.userid, QStringLiteral("毛巾"));
        const qint64 othersTowel = addGift(other, QStringLiteral("毛巾"));
        const qint64 redeemedFirst = redeem(first);
        const qint64 redeemedAgain = redeem(again);
        const qint64 redeemedCup = redeem(cup);
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        const Sql gifts("select count(*) as n from hy_hyduihuan where hydhid in (?,?,?,?)",
                        { first, cup, again, othersTowel });
        QCOMPARE(countOf(c, gifts), 3);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hyduihuan where hydhid=?", { again })), 0);
        for (const auto &[row, gift] : { std::pair { redeemedFirst, first }, std::pair { redeemedAgain, first },
                                         std::pair { redeemedCup, cup } })
            QCOMPARE(c.GetRecordset(Sql("select hydhid from hy_hyjifencl where hyclid=?", { row })).integer(u"hydhid"),
                     gift);
        QVERIFY(fails([&] { addGift(service.userid, QStringLiteral("水杯")); }));
    }

    // A database from before the journal's kept totals gets them in its upgrade, summed from
    // its journal for every account and kind, exactly, and kept from then on; the index that
    // finds a kind's first and last row comes with them.
    void journalTotalsComeWithTheUpgrade()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const bool embedded = service.backend() == Backend::Sqlite;
        const Sql kindIndex = embedded
            ? Sql("select count(*) as n from sqlite_master where name='ix_hy_caiwumx_6'")
            : Sql("select count(*) as n from pg_indexes where indexname='ix_hy_caiwumx_6'");
        const QStringList downgrade = embedded
            ? QStringList { u"drop trigger hy_caiwuhz_ai"_s, u"drop trigger hy_caiwuhz_ad"_s,
                            u"drop trigger hy_caiwuhz_au"_s, u"drop table hy_caiwuhz"_s,
                            u"drop index ix_hy_caiwumx_6"_s }
            : QStringList { u"drop function hy_caiwuhz_keep() cascade"_s,
                            u"drop table hy_caiwuhz"_s, u"drop index ix_hy_caiwumx_6"_s };
        QCOMPARE(countOf(c, kindIndex), 1);
        for (const QString &statement : downgrade)
            QVERIFY2(QSqlQuery(c.handle()).exec(c.nativeText(statement)), qPrintable(statement));
        c.ExecuteSql(Sql("update schema_version set version=19"));
        const qint64 other = service.userid + 1;
        const auto write = [&](qint64 userid, const QString &lei, const char *jine) {
            c.Insert(u"hy_caiwumx"_s,
                     { { "userid", userid },
                       { "lei", lei },
                       { "jine", QVariant::fromValue(*Decimal::parse(QString::fromLatin1(jine))) },
                       { "mingxi", QVariant::fromValue(Decimal::fromInt(1)) } });
        };
        write(service.userid, u"充值"_s, "0.1");
        write(service.userid, u"充值"_s, "0.2");
        write(service.userid, u"消费"_s, "5");
        write(other, u"充值"_s, "7");
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(countOf(c, kindIndex), 1);
        QCOMPARE(test::totalsApartFromJournal(c), 0);
        const Recordset recharges = c.GetRecordset(
            Sql("select jine,mingxi,shu from hy_caiwuhz where userid=? and lei='充值'",
                { service.userid }));
        QCOMPARE(recharges.decimal(u"jine").toPlainText() + u' '
                     + recharges.decimal(u"mingxi").toPlainText() + u' '
                     + QString::number(recharges.integer(u"shu")),
                 u"0.3 2 2"_s);
        write(other, u"续卡"_s, "1");
        c.ExecuteSql(
            Sql("delete from hy_caiwumx where userid=? and lei='消费'", { service.userid }));
        QCOMPARE(test::totalsApartFromJournal(c), 0);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwuhz where shu>0")), 3);
    }

    // A database from before the journal's totals per day gets them in its upgrade, summed from
    // its journal for every account, day, kind, store and operator, and kept from then on; the
    // trigram index of its operation numbers comes with them, holding the numbers there already,
    // and the narrow index of members gives way to today's under its name. So does one of the
    // version just before, and one whose upgrade makes the other lists' indexes first.
    void journalDailyTotalsComeWithTheUpgrade_data()
    {
        QTest::addColumn<int>("from");
        QTest::addRow("the version before") << 23;
        QTest::addRow("before the lists' indexes") << 20;
    }
    void journalDailyTotalsComeWithTheUpgrade()
    {
        QFETCH(int, from);
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const bool embedded = service.backend() == Backend::Sqlite;
        const Sql numberIndex = embedded
            ? Sql("select count(*) as n from hy_caiwumx_search where hy_caiwumx_search match"
                  " '\"Q-0\"'")
            : Sql("select count(*) as n from pg_indexes where indexname='ix_hy_caiwumx_trgm_bianhao'");
        const Sql memberIndexColumns = embedded
            ? Sql("select count(*) as n from pragma_index_info('ix_hy_caiwumx_2')")
            : Sql("select indnatts as n from pg_index where indexrelid='ix_hy_caiwumx_2'::regclass");
        QStringList downgrade = embedded
            ? QStringList { u"drop trigger hy_caiwurhz_ai"_s, u"drop trigger hy_caiwurhz_ad"_s,
                            u"drop trigger hy_caiwurhz_au"_s, u"drop table hy_caiwurhz"_s,
                            u"drop trigger hy_caiwumx_search_ai"_s,
                            u"drop trigger hy_caiwumx_search_ad"_s,
                            u"drop trigger hy_caiwumx_search_au"_s,
                            u"drop table hy_caiwumx_search"_s }
            : QStringList { u"drop function hy_caiwurhz_keep() cascade"_s,
                            u"drop table hy_caiwurhz"_s,
                            u"drop index ix_hy_caiwumx_trgm_bianhao"_s };
        downgrade << u"drop index ix_hy_caiwumx_2"_s
                  << u"create index ix_hy_caiwumx_2 on hy_caiwumx (userid,hyid)"_s;
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwurhz")), 0);
        QCOMPARE(countOf(c, memberIndexColumns), 10);
        for (const QString &statement : downgrade)
            QVERIFY2(QSqlQuery(c.handle()).exec(c.nativeText(statement)), qPrintable(statement));
        c.ExecuteSql(Sql("update schema_version set version=?", { from }));
        const qint64 other = service.userid + 1;
        int written = 0;
        const auto write = [&](qint64 userid, const QString &lei, qint64 did, const QDate &day) {
            c.Insert(u"hy_caiwumx"_s,
                     { { "userid", userid },
                       { "bianhao", u"Q-%1"_s.arg(written++) },
                       { "lei", lei },
                       { "did", did },
                       { "jine", QVariant::fromValue(*Decimal::parse(u"0.1"_s)) },
                       { "mingxi", QVariant::fromValue(Decimal::fromInt(1)) },
                       { "shijian", QDateTime(day, QTime(23, 59, 59)) } });
        };
        write(service.userid, u"充值"_s, service.did, QDate(2024, 3, 1));
        write(service.userid, u"充值"_s, service.did, QDate(2024, 3, 1));
        write(service.userid, u"充值"_s, 0, QDate(2024, 3, 1));
        write(service.userid, u"消费"_s, service.did, QDate(2024, 3, 2));
        write(other, u"充值"_s, 0, QDate(2024, 3, 1));
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        if (!embedded) {
            // The narrow index stepped aside for the wide one and went after the commit.
            QCOMPARE(countOf(c, Sql("select count(*) as n from pg_indexes where indexname like"
                                    " 'ix_hy_caiwumx_2%'")),
                     1);
        }
        QCOMPARE(test::dailyTotalsApartFromJournal(c), 0);
        const Recordset day = c.GetRecordset(
            Sql("select jine,shu from hy_caiwurhz where userid=? and riqi=? and lei='充值' and did=?",
                { service.userid, QDate(2024, 3, 1), service.did }));
        QCOMPARE(day.decimal(u"jine").toPlainText() + u' ' + QString::number(day.integer(u"shu")),
                 u"0.2 2"_s);
        QCOMPARE(countOf(c, numberIndex), 1);
        QCOMPARE(countOf(c, memberIndexColumns), 10);
        write(other, u"续卡"_s, 0, QDate(2024, 3, 2));
        c.ExecuteSql(Sql("delete from hy_caiwumx where userid=? and lei='消费'", { service.userid }));
        QCOMPARE(test::dailyTotalsApartFromJournal(c), 0);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwurhz where shu>0")), 4);
    }

    // A database from before the timings' keys per day gets them in its upgrade, gathered from
    // its timings for every account and day of their starts, and kept from then on.
    void timingDaysComeWithTheUpgrade()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const bool embedded = service.backend() == Backend::Sqlite;
        const QStringList downgrade = embedded
            ? QStringList { u"drop trigger hy_jishirq_ai"_s, u"drop trigger hy_jishirq_au"_s,
                            u"drop table hy_jishirq"_s }
            : QStringList { u"drop function hy_jishirq_keep() cascade"_s,
                            u"drop function hy_jishirq_move() cascade"_s,
                            u"drop table hy_jishirq"_s };
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_jishirq")), 0);
        for (const QString &statement : downgrade)
            QVERIFY2(QSqlQuery(c.handle()).exec(c.nativeText(statement)), qPrintable(statement));
        c.ExecuteSql(Sql("update schema_version set version=24"));
        const qint64 other = service.userid + 1;
        QList<qint64> keys;
        const auto start = [&](qint64 userid, const QDateTime &from) {
            keys << c.Insert(u"hy_jishi"_s,
                             { { "userid", userid },
                               { "bianhao", u"J-%1"_s.arg(keys.size()) },
                               { "shijian1", from },
                               { "shijian2", from.addSecs(3600) },
                               { "jiesuan", 0 } });
        };
        const QDateTime morning(QDate(2024, 3, 1), QTime(9, 0));
        start(service.userid, morning);
        start(other, morning);
        start(service.userid, morning.addDays(1));
        start(service.userid, morning.addSecs(14 * 3600));
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        // Started afterwards, on the first day again.
        start(service.userid, morning.addSecs(3600));
        const auto days = [&] {
            QStringList out;
            for (Recordset rs = c.GetRecordset(Sql("select userid,riqi,jsid1,jsid2 from hy_jishirq"
                                                   " order by userid,riqi"));
                 !rs.atEnd(); rs.next())
                out << u"%1 %2 %3-%4"_s
                           .arg(rs.integer(u"userid") == other ? u"other"_s : u"shop"_s,
                                rs.date(u"riqi").toString(Qt::ISODate))
                           .arg(keys.indexOf(rs.integer(u"jsid1")))
                           .arg(keys.indexOf(rs.integer(u"jsid2")));
            return out;
        };
        QCOMPARE(days(),
                 (QStringList { u"shop 2024-03-01 0-4"_s, u"shop 2024-03-02 2-2"_s,
                                u"other 2024-03-01 1-1"_s }));
    }

    // A service database from before the members' kept figures gets them in its upgrade,
    // summed from its members of every account and card type, and kept from then on.
    void memberTotalsComeWithTheUpgrade()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded back end reads the totals from its index of the figures");
        test::TestService service(test::currentBackend());
        CAdoConn c;
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hyleihz")), 0);
        for (const QString &statement : { u"drop function hy_hyleihz_add() cascade"_s,
                                          u"drop function hy_hyleihz_remove() cascade"_s,
                                          u"drop function hy_hyleihz_change() cascade"_s,
                                          u"drop table hy_hyleihz"_s })
            QVERIFY2(QSqlQuery(c.handle()).exec(c.nativeText(statement)), qPrintable(statement));
        c.ExecuteSql(Sql("update schema_version set version=27"));
        const qint64 other = service.userid + 1;
        const auto add = [&](qint64 userid, qint64 lid, const QString &bianhao, qint64 yufu) {
            c.Insert(u"hy_hy"_s, { { "userid", userid }, { "lid", lid }, { "bianhao", bianhao },
                                   { "yufu", QVariant::fromValue(Decimal::fromInt(yufu)) },
                                   { "jifen", QVariant::fromValue(Decimal::fromInt(3)) } });
        };
        add(service.userid, 1, u"A"_s, 100);
        add(service.userid, 1, u"B"_s, 20);
        add(service.userid, 2, u"C"_s, 5);
        add(other, 1, u"A"_s, 7);
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        c.ExecuteSql(Sql("update hy_hy set yufu=yufu+?,lid=? where userid=? and bianhao=?",
                         { QVariant::fromValue(Decimal::fromInt(1)), 2, service.userid, u"B"_s }));
        const auto sums = [&](const Sql &from) {
            QStringList out;
            for (Recordset rs = c.GetRecordset(from); !rs.atEnd(); rs.next())
                out << rs.text(u"userid") + u' ' + rs.text(u"lid") + u' ' + rs.text(u"yufu") + u' '
                        + rs.text(u"jifen");
            return out;
        };
        const QStringList kept = sums(Sql("select userid,lid,sum(yufu) as yufu,sum(jifen) as jifen"
                                          " from hy_hyleihz group by userid,lid"
                                          " order by userid,lid"));
        QCOMPARE(kept.size(), 3);
        QCOMPARE(kept, sums(Sql("select userid,lid,sum(yufu) as yufu,sum(jifen) as jifen"
                                " from hy_hy group by userid,lid order by userid,lid")));
    }

    // A service database from before the set of the characters of the members' names gets it in
    // its upgrade, gathered from the members of every account, and kept from then on as names
    // are given, changed and taken away: each character beyond ASCII once per member, in lower
    // case.
    void nameCharsComeWithTheUpgrade()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded back end finds a name's characters in its table of them");
        test::TestService service(test::currentBackend());
        CAdoConn c;
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hy_chars")), 0);
        QCOMPARE(test::backBeforeTheNameChars(c), QString());
        const qint64 other = service.userid + 1;
        const auto add = [&](qint64 userid, const QString &bianhao, const QString &ming) {
            return c.Insert(
                u"hy_hy"_s,
                { { "userid", userid }, { "lid", 1 }, { "bianhao", bianhao }, { "ming", ming } });
        };
        const qint64 a = add(service.userid, u"A"_s, u"郑小郑A1"_s);
        const qint64 b = add(service.userid, u"B"_s, u"Éva郑"_s);
        const qint64 n = add(service.userid, u"N"_s, QString());
        const qint64 o = add(other, u"A"_s, u"ab郑"_s);
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        const auto set = [&] {
            QStringList out;
            for (Recordset rs = c.GetRecordset(Sql("select userid,gram,hyid from hy_hy_chars"));
                 !rs.atEnd(); rs.next())
                out << u"%1 %2 %3"_s.arg(rs.integer(u"userid"))
                           .arg(rs.text(u"gram"))
                           .arg(rs.integer(u"hyid"));
            out.sort();
            return out;
        };
        const auto row = [](qint64 userid, const QString &gram, qint64 hyid) {
            return u"%1 %2 %3"_s.arg(userid).arg(gram).arg(hyid);
        };
        const auto sorted = [](QStringList rows) {
            rows.sort();
            return rows;
        };
        const qint64 u = service.userid;
        QCOMPARE(set(),
                 sorted({ row(u, u"小"_s, a), row(u, u"郑"_s, a), row(u, u"é"_s, b),
                          row(u, u"郑"_s, b), row(other, u"郑"_s, o) }));
        c.ExecuteSql(Sql("update hy_hy set ming=? where hyid=?", { u"王小"_s, a }));
        c.ExecuteSql(Sql("update hy_hy set ming=? where hyid=?", { u"钱"_s, n }));
        c.ExecuteSql(Sql("update hy_hy set yufu=yufu+1 where hyid=?", { b }));
        c.ExecuteSql(Sql("delete from hy_hy where hyid=?", { o }));
        const qint64 d = add(u, u"D"_s, u"孙"_s);
        QCOMPARE(set(),
                 sorted({ row(u, u"小"_s, a), row(u, u"王"_s, a), row(u, u"é"_s, b),
                          row(u, u"郑"_s, b), row(u, u"钱"_s, n), row(u, u"孙"_s, d) }));
    }

    // An upgrade that the server rolls back to end a deadlock with a till runs again whole, a
    // part that would go on without its indexes included, and lands; one that the server rolls
    // back each time stays at its version and says so in the system's words.
    void anUpgradeTheServerRollsBackRunsAgainWhole_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("failures");
        QTest::addRow("an index of the upgrade, once") << 18 << u"ix_hy_hy_grams_dizhi"_s << 1;
        QTest::addRow("a trigram index in its part, once") << 8 << u"ix_hy_hy_trgm_ming"_s << 1;
        QTest::addRow("an index of the upgrade, every time") << 18 << u"ix_hy_hy_grams_dizhi"_s << 99;
    }

    void anUpgradeTheServerRollsBackRunsAgainWhole()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded file's upgrade holds its one lock and never deadlocks");
        QFETCH(int, from);
        QFETCH(QString, index);
        QFETCH(int, failures);
        test::TestService service(Backend::Postgres);
        CAdoConn c;
        const Sql indexes("select count(*) as n from pg_indexes where schemaname='yqb'"
                          " and indexname like 'ix_hy_hy_%'");
        const qint64 all = countOf(c, indexes);
        QStringList statements { u"drop index %1"_s.arg(index),
                                 u"update schema_version set version=%1"_s.arg(from),
                                 u"create sequence raised"_s,
                                 u"create function flaky() returns event_trigger language plpgsql"
                                 " as $$ begin if exists (select 1 from pg_event_trigger_ddl_commands()"
                                 " where object_identity='yqb.%1') and nextval('yqb.raised') <= %2 then"
                                 " raise exception 'rolled back' using errcode = '40P01'; end if;"
                                 " end $$"_s.arg(index).arg(failures),
                                 u"create event trigger flaky on ddl_command_end"
                                 " execute function flaky()"_s };
        statements << refusedBesideTheTills(index);
        for (const QString &statement : std::as_const(statements))
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));
        c.close();
        QString shown;
        try {
            ensureDatabase(DbConfig::current());
        } catch (const DbError &e) {
            shown = e.description();
        }
        const bool lands = failures == 1;
        QCOMPARE(shown, lands ? QString() : kConcurrentChangeText);
        QCOMPARE(storedSchemaVersion(DbConfig::current()), lands ? schemaVersion() : from);
        QCOMPARE(countOf(c, indexes), lands ? all : all - 1);
    }

    // On the service back end a balance update changes no indexed column, so the row's new
    // version stays on its page (HOT) and no index is written, however long the member's texts;
    // on a database made now and on one of the version before, whose grams function and indexes
    // go, the new function giving each text the same grams as the old one gave.
    void aBalanceUpdateWritesNoIndex_data()
    {
        QTest::addColumn<bool>("upgraded");
        QTest::addRow("made now") << false;
        QTest::addRow("upgraded") << true;
    }
    void aBalanceUpdateWritesNoIndex()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded file has no pages kept apart for updates");
        QFETCH(bool, upgraded);
        test::TestService service(Backend::Postgres);
        CAdoConn c;
        QVERIFY(c.Connect());
        const auto grams = [&](const char *function) { return gramsOf(c, function); };
        if (upgraded) {
            QStringList back { u"drop function %1(text) cascade"_s.arg(QLatin1StringView(ShortGrams)),
                               u"create function short_grams(t text) returns text[] language sql immutable strict"
                               " as $$ select array(select distinct substr(lower(t), i, n) from generate_series(1, char_length(t)) i,"
                               " (values (1), (2)) g(n) where i + n - 1 <= char_length(t)) $$"_s,
                               u"create index ix_hy_hy_8 on hy_hy (userid,lid,yufu,xiaofei,jifen)"_s,
                               u"alter table hy_hy reset (fillfactor)"_s,
                               u"update schema_version set version=24"_s };
            // Each on its own table: ix_<table>_grams_<column>.
            for (const QString &index : shortGramsIndexNames())
                back << u"create index %1 on %2 using gin (short_grams(%3))"_s.arg(
                    index.section(u'.', 1), index.section(u'.', 1).section(u"_grams_"_s, 0, 0).mid(3),
                    index.section(u"_grams_"_s, 1));
            for (const QString &statement : std::as_const(back))
                QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));
            const QStringList before = grams("short_grams");
            c.close();
            ensureDatabase(DbConfig::current());
            QCOMPARE(grams(ShortGrams), before);
            QCOMPARE(countOf(c, Sql("select count(*) as n from pg_proc where proname='short_grams'")), 0);
            QCOMPARE(countOf(c, Sql("select count(*) as n from pg_indexes where indexname like '%retired'")), 0);
        }
        QCOMPARE(countOf(c, Sql("select count(*) as n from pg_indexes where tablename='hy_hy' and indexname='ix_hy_hy_8'")), 0);
        QCOMPARE(countOf(c, Sql("select count(*) as n from pg_indexes where schemaname='yqb'"
                                " and indexdef like ?", { u"%"_s + QLatin1StringView(ShortGrams) + u"(%"_s })),
                 shortGramsIndexNames().size());
        QCOMPARE(c.GetRecordset(Sql("select array_to_string(reloptions, ',') as o from pg_class where oid='yqb.hy_hy'::regclass"))
                     .text(u"o"),
                 u"fillfactor=80"_s);

        const QString longText = QString(32767, u'路');
        const qint64 hyid = c.Insert(u"hy_hy"_s, { { "userid", service.userid }, { "bianhao", u"LONG"_s },
                                                    { "ming", longText }, { "dizhi", longText } });
        Transaction posting(c);
        c.ExecuteSql(Sql("update hy_hy set yufu=yufu+?,xiaofei=xiaofei+?,jifen=jifen+? where hyid=? and userid=?",
                         { QVariant::fromValue(Decimal::fromInt(5)), QVariant::fromValue(Decimal::fromInt(5)),
                           QVariant::fromValue(Decimal::fromInt(1)), hyid, service.userid }));
        QCOMPARE(countOf(c, Sql("select pg_stat_get_xact_tuples_hot_updated('yqb.hy_hy'::regclass) as n")), 1);
        posting.commit();
    }

    // The function of characters and pairs made as a statement of SQL is replaced under its name
    // by one that gives each text the same grams: the indexes made by it stay as they are.
    void theGramsFunctionIsReplacedWhereItStands()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded back end keeps the characters and pairs in a table");
        test::TestService service(Backend::Postgres);
        CAdoConn c;
        QVERIFY(c.Connect());
        const QString earlier
            = u"create or replace function %1(t text) returns text[] language sql immutable strict"
              " parallel safe as $$ select array(select distinct g"
              " from string_to_array(lower(t), null) a, unnest(a, a[2:]) u(c, d),"
              " lateral (values (c), (c || d)) v(g) where g is not null) $$"_s.arg(
                  QLatin1StringView(ShortGrams));
        QVERIFY(QSqlQuery(c.handle()).exec(earlier));
        c.ExecuteSql(Sql("update schema_version set version=37"));
        const auto language = [&] {
            return c
                .GetRecordset(
                    Sql("select l.lanname from pg_proc p join pg_language l on l.oid=p.prolang"
                        " where p.oid=to_regprocedure(?)",
                        { u"yqb.%1(text)"_s.arg(QLatin1StringView(ShortGrams)) }))
                .text(u"lanname");
        };
        const Sql indexes(
            "select string_agg(k.oid::text, ',' order by k.oid) as o from pg_indexes x"
            " join pg_namespace n on n.nspname=x.schemaname join pg_class k"
            " on k.relname=x.indexname and k.relnamespace=n.oid where x.indexdef like ?",
            { u"%"_s + QLatin1StringView(ShortGrams) + u"(%"_s });
        QCOMPARE(language(), u"sql"_s);
        const QStringList grams = gramsOf(c, ShortGrams);
        const QString made = c.GetRecordset(indexes).text(u"o");
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(language(), u"plpgsql"_s);
        QCOMPARE(gramsOf(c, ShortGrams), grams);
        QCOMPARE(c.GetRecordset(indexes).text(u"o"), made);
        QCOMPARE(made.split(u',').size(), shortGramsIndexNames().size());
    }

    // A workstation upgrades the database while a till's posting is open: the till reads the
    // members, holds a journal row as a void does while it waits for its member, and writes a
    // table that the upgrade leaves as it is. None of it holds the upgrade up.
    void anUpgradeWaitsForNoTillThatHoldsWhatItLeaves()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded file's writers take turns at its one lock");
        test::TestService service(Backend::Postgres);
        CAdoConn c;
        const qint64 hyid = addMember(c, service.userid, u"OPEN"_s);
        const qint64 row = c.Insert(u"hy_caiwumx"_s, { { "userid", service.userid }, { "hyid", hyid } });
        for (const QString &statement :
             { u"drop function hy_caiwuhz_keep() cascade"_s, u"drop table hy_caiwuhz"_s,
               u"drop index ix_hy_caiwumx_6"_s,
               u"drop index ix_hy_caiwumx_2"_s,
               u"create index ix_hy_caiwumx_2 on hy_caiwumx (userid,hyid)"_s,
               u"update schema_version set version=18"_s })
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));

        CAdoConn till;
        Transaction open(till);
        countOf(till, Sql("select count(*) as n from hy_hy where userid=?", { service.userid }));
        till.GetRecordset(Sql("select hyid from hy_caiwumx where cwmxid=?", { row }) + Sql::forUpdate());
        till.ExecuteSql(Sql("update hy_kucun set kucun=kucun where userid=?", { service.userid }));
        std::atomic<bool> done = false;
        QString failure;
        std::thread upgrade([&] {
            try {
                ensureDatabase(DbConfig::current());
            } catch (const DbError &e) {
                failure = e.description();
            }
            done = true;
        });
        for (const QDeadlineTimer patience(20000); !done && !patience.hasExpired();)
            QThread::msleep(20);
        const bool besideTheTill = done;
        open.commit();
        upgrade.join();
        QVERIFY2(besideTheTill, "the upgrade waited for the till");
        QCOMPARE(failure, QString());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        // The narrow index stepped aside for the wide one; the till's journal row kept it, and
        // the next start drops it.
        const Sql retired("select count(*) as n from pg_indexes where indexname="
                          "'ix_hy_caiwumx_2_retired'");
        QCOMPARE(countOf(c, retired), 1);
        QCOMPARE(countOf(c,
                         Sql("select indnatts as n from pg_index"
                             " where indexrelid='ix_hy_caiwumx_2'::regclass")),
                 10);
        dropRetiredIndexes(DbConfig::current());
        QCOMPARE(countOf(c, retired), 0);
    }

    // A workstation's login that owns nothing the set-up made (the administrator's login made the
    // service) starts while the grams function before and an index stepped aside still stand:
    // the start goes on without dropping them, and the owner's next start drops both.
    void aStartByALoginThatOwnsNothingGoesOn()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("logins are the service's");
        test::TestService service(Backend::Postgres);
        CAdoConn c;
        QVERIFY(c.Connect());
        const QString login = u"tavelro_till_%1"_s.arg(QCoreApplication::applicationPid());
        test::onServer(u"drop role if exists %1"_s.arg(login));
        const auto dropLogin = qScopeGuard([&] {
            QSqlQuery(c.handle()).exec(u"drop owned by %1"_s.arg(login));
            c.close();
            test::onServer(u"drop role if exists %1"_s.arg(login));
        });
        QStringList setUp { u"create role %1 login password 'till'"_s.arg(login),
                            u"create function yqb.%1(text) returns text[] language sql immutable"
                            " as 'select array[$1]'"_s.arg(QLatin1StringView(RetiredShortGrams)),
                            u"create index ix_hy_hy_2_retired on hy_hy (userid)"_s };
        for (const char *schema : { "yqb", "yonghu", "duanxin", "yqb_chushi" })
            setUp << u"grant usage on schema %1 to %2"_s.arg(QLatin1StringView(schema), login)
                  << u"grant select, insert, update, delete on all tables in schema %1 to %2"_s
                         .arg(QLatin1StringView(schema), login);
        for (const QString &statement : std::as_const(setUp))
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));
        const Sql left("select (select count(*) from pg_indexes where indexname="
                       "'ix_hy_hy_2_retired') + (select count(*) from pg_proc where proname=?) as n",
                       { QString::fromLatin1(RetiredShortGrams) });
        QCOMPARE(countOf(c, left), 2);

        QUrl asTill(service.databaseSetting());
        asTill.setUserName(login);
        asTill.setPassword(u"till"_s);
        platform::setDatabaseOverride(asTill.toString());
        try {
            dropRetiredIndexes(DbConfig::current());
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.description()));
        }
        platform::setDatabaseOverride(service.databaseSetting());
        QCOMPARE(countOf(c, left), 2);
        dropRetiredIndexes(DbConfig::current());
        QCOMPARE(countOf(c, left), 0);
    }

    // The journal's index of members' figures, from before the index of a store's and operator's
    // keys took its name, gives way to that one. On the service back end it steps aside while its
    // own narrow shape before still stands under the retired name, as a till at that earlier
    // upgrade left it: it takes another name, and both go after the upgrade.
    void theIndexOfMembersGivesWayAgain()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const bool embedded = service.backend() == Backend::Sqlite;
        const Sql columns = indexColumns(c, u"hy_caiwumx"_s, u"ix_hy_caiwumx_2"_s);
        const QString today = u"userid,did,ygid,cwmxid,shijian,lei,jine,mingxi,bianhao,hyid"_s;
        QCOMPARE(c.GetRecordset(columns).text(u"n"), today);
        QStringList downgrade { u"drop index ix_hy_caiwumx_2"_s,
                                u"create index ix_hy_caiwumx_2 on hy_caiwumx"
                                " (userid,hyid,shijian,lei,jine,mingxi,cwmxid)"_s,
                                u"update schema_version set version=34"_s };
        if (!embedded)
            downgrade.prepend(u"create index ix_hy_caiwumx_2_retired on hy_caiwumx (userid,hyid)"_s);
        for (const QString &statement : std::as_const(downgrade))
            QVERIFY2(QSqlQuery(c.handle()).exec(c.nativeText(statement)), qPrintable(statement));
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(c.GetRecordset(columns).text(u"n"), today);
        if (!embedded)
            QCOMPARE(countOf(c, Sql("select count(*) as n from pg_indexes where indexname like"
                                    " 'ix_hy_caiwumx_2%'")),
                     1);
    }

    // The timings' index of the list's order gains each one's member, which a search by member
    // tests there before it reads the timing, in place of the index without it.
    void theTimingsOrderGainsTheirMembers()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const Sql columns = indexColumns(c, u"hy_jishi"_s, u"ix_hy_jishi_4"_s);
        const QString today = u"userid,jiesuan,jsid,spid,hyid"_s;
        QCOMPARE(c.GetRecordset(columns).text(u"n"), today);
        for (const QString &statement :
             { u"drop index ix_hy_jishi_4"_s,
               u"create index ix_hy_jishi_4 on hy_jishi (userid,jiesuan,jsid desc,spid)"_s,
               u"update schema_version set version=41"_s })
            QVERIFY2(QSqlQuery(c.handle()).exec(c.nativeText(statement)), qPrintable(statement));
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(c.GetRecordset(columns).text(u"n"), today);
        if (service.backend() == Backend::Postgres)
            QCOMPARE(countOf(c,
                             Sql("select count(*) as n from pg_indexes where indexname like"
                                 " 'ix_hy_jishi_4%'")),
                     1);
    }

    // A large table's index with other columns comes by a copy of the table, a range of keys at a
    // time, that then takes its place: the tills' changes between the ranges, on both sides of
    // the copy's mark, hold, and so do those after the last range, which only the copy's last
    // catching up takes in; the table comes out as a new file has it, with its indexes,
    // triggers and kept totals, and gives no key it gave before.
    void aLargeTablesIndexComesByACopyThatHoldsTheTillsChanges_data()
    {
        QTest::addColumn<bool>("afterTheLast");
        QTest::newRow("after the 8th range") << false;
        QTest::newRow("after the last range") << true;
    }

    void aLargeTablesIndexComesByACopyThatHoldsTheTillsChanges()
    {
        QFETCH(bool, afterTheLast);
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("the service back end builds the index concurrently");
        test::TestService service(Backend::Sqlite);
        CAdoConn c;
        const auto schemaOf = [&c] {
            QStringList rows;
            QSqlQuery q(c.handle());
            q.exec(u"select type,name,tbl_name,sql from sqlite_master where tbl_name like"
                   " 'hy_caiwumx%' or name like '%swap%'"_s);
            while (q.next())
                rows << QStringList { q.value(0).toString(), q.value(1).toString(),
                                      q.value(2).toString(), q.value(3).toString() }
                            .join(u'|');
            rows.sort();
            return rows;
        };
        c.ExecuteSql(Sql("insert into hy_caiwumx (userid,did,ygid,bianhao,lei,jine,mingxi)"
                         " select ?, i%3, i%10, 'OP' || i, '充值', i*100, i from"
                         " (with recursive n(i) as (select 1 union all select i+1 from n"
                         " where i<300) select i from n)",
                         { service.userid }));
        const QStringList made = schemaOf();
        const auto key = [&c](int i) {
            return countOf(c, Sql("select cwmxid as n from hy_caiwumx where bianhao=?",
                                  { u"OP%1"_s.arg(i) }));
        };
        const qint64 first = key(1), last = key(300);
        for (const QString &statement :
             { u"drop index ix_hy_caiwumx_2"_s,
               u"create index ix_hy_caiwumx_2 on hy_caiwumx (userid,hyid)"_s,
               u"update schema_version set version=41"_s })
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));
        // The till changes rows the copy has (the first 80, or all) and rows it has not yet, and
        // takes a key after all of them that it deletes again: after the 8th range, or after the
        // last, where its row brings one more range, after which it changes the rows, so that
        // only the copy's last catching up takes the changes in.
        qint64 till = 0, gone = 0;
        bool changed = false;
        // The copy's pages become the table's: a copy refused at the swap leaves the table on its
        // own pages, its index made by CREATE INDEX while every till waits.
        qint64 copyRoot = 0;
        const auto rootOf = [&c](const QString &name) {
            return countOf(c, Sql("select rootpage as n from sqlite_master where name=?", { name }));
        };
        setRowsFilledAtOnce(80);
        setAfterRangeFilled([&](const QString &copy, qint64 to) {
            if (copy != u"hy_caiwumx_swap_log"_s)
                return;
            copyRoot = rootOf(u"hy_caiwumx_swap"_s);
            if (to == (afterTheLast ? last : first + 79)) {
                till = c.Insert(u"hy_caiwumx"_s,
                                { { "userid", service.userid },
                                  { "bianhao", u"TILL"_s },
                                  { "lei", u"充值"_s },
                                  { "jine", QVariant::fromValue(Decimal::fromInt(5)) } });
                gone = c.Insert(u"hy_caiwumx"_s,
                                { { "userid", service.userid }, { "lei", u"充值"_s } });
                c.ExecuteSql(Sql("delete from hy_caiwumx where cwmxid=?", { gone }));
            }
            if (to == (afterTheLast ? till : first + 79)) {
                c.ExecuteSql(Sql("update hy_caiwumx set jine=7 where cwmxid in (?,?)",
                                 { first + 9, first + 209 }));
                c.ExecuteSql(Sql("delete from hy_caiwumx where cwmxid in (?,?,?)",
                                 { first + 19, first + 219, last }));
                changed = true;
            }
        });
        const auto restore = qScopeGuard([] {
            setAfterRangeFilled({});
            setRowsFilledAtOnce(20000);
        });
        ensureDatabase(DbConfig::current());
        QVERIFY2(changed, "the copy ran in ranges beside the till");
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QVERIFY(copyRoot > 0);
        QCOMPARE(rootOf(u"hy_caiwumx"_s), copyRoot);
        QCOMPARE(schemaOf(), made);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx")), 300 - 3 + 1);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx where jine=7")), 2);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx where cwmxid in (?,?,?)",
                                { first + 19, first + 219, last })),
                 0);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx indexed by ix_hy_caiwumx_2"
                                " where userid=? and bianhao='TILL'",
                                { service.userid })),
                 1);
        // A posting after the upgrade is kept in the totals, by a key after every one given.
        const qint64 after = c.Insert(
            u"hy_caiwumx"_s, { { "userid", service.userid }, { "lei", u"充值"_s },
                               { "jine", QVariant::fromValue(Decimal::fromInt(3)) } });
        QVERIFY(gone > last + 1);
        QVERIFY(after > gone);
        QCOMPARE(test::totalsApartFromJournal(c), 0);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx_search where"
                                " hy_caiwumx_search match 'TILL'")),
                 1);
        QSqlQuery check(c.handle());
        QVERIFY(check.exec(u"pragma integrity_check"_s) && check.next());
        QCOMPARE(check.value(0).toString(), u"ok"_s);
    }

    // While another program holds a read snapshot begun after a range of the copy, the log
    // cannot start over: past its bound (a real one, of a few ranges) the copy writes no further
    // range until the snapshot ends, and tells the operator why. Another connection's checkpoint
    // under way meanwhile, whose answer is busy, is no answer of the log's. A second snapshot,
    // begun before the first ends, holds the log taken in whole: the copy's look at whether it
    // can start over waits for nobody, and a till posts as if there were no upgrade. Once the
    // snapshots end the copy goes on to the end.
    void aCopyWaitsAtItsBoundWhileAReaderHoldsItsSnapshot()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("the service back end has no write-ahead log of its own to bound");
        test::TestService service(Backend::Sqlite);
        CAdoConn c;
        QVERIFY(addJournalBeforeItsWideIndex(c, service.userid));
        constexpr qint64 Bound = 192 * 1024;
        setRowsFilledAtOnce(80);
        const qint64 boundBefore = setLogAllowedBeside(Bound);
        std::atomic<bool> waiting = false, done = false;
        std::thread reader;
        QSemaphore begun;
        qint64 markAtWait = -1, markHeld = -2, markHeldAgain = -3, logAtWait = 0, rangeLog = 0,
               lastLog = -1;
        int ranges = 0;
        bool tillPosted = false, checkpointHeld = false;
        setAfterRangeFilled([&](const QString &copy, qint64) {
            if (copy != u"hy_caiwumx_swap_log"_s || reader.joinable())
                return;
            // The most log a range wrote of the first three: the log grew by it, or started
            // over before it.
            const qint64 log = logFrames(c);
            if (lastLog >= 0)
                rangeLog = std::max(rangeLog, log > lastLog ? log - lastLog : log);
            lastLog = log;
            if (++ranges < 3)
                return;
            reader = std::thread([&] {
                CAdoConn first, second, look;
                for (CAdoConn *conn : { &first, &second, &look })
                    conn->Connect();
                QSqlQuery q(first.handle()), q2(second.handle());
                q.exec(u"BEGIN"_s);
                q.exec(u"select count(*) from hy_caiwumx"_s);
                q.finish();
                begun.release();
                for (const QDeadlineTimer patience(20000);
                     !waiting && !done && !patience.hasExpired();)
                    QThread::msleep(5);
                markAtWait = fillMark(look, u"hy_caiwumx_swap_mark"_s);
                logAtWait = logFrames(look);
                {
                    // Another connection inside a checkpoint for a while, as it waits for this
                    // snapshot: meanwhile every other checkpoint is answered busy.
                    QSqlDatabase other = openTheFile(u"tavelro-test-checkpoint"_s, 0);
                    struct Held
                    {
                        std::atomic<bool> inside = false, letGo = false;
                    } held;
                    sqlite3_busy_handler(
                        *static_cast<sqlite3 *const *>(other.driver()->handle().constData()),
                        [](void *h, int) {
                            auto *held = static_cast<Held *>(h);
                            held->inside = true;
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                            return held->letGo ? 0 : 1;
                        },
                        &held);
                    std::thread checkpoint([&] {
                        QSqlQuery full(other);
                        for (const QDeadlineTimer patience(20000);
                             !held.inside && !patience.hasExpired();)
                            full.exec(u"pragma wal_checkpoint(FULL)"_s);
                    });
                    for (const QDeadlineTimer patience(20000);
                         !held.inside && !patience.hasExpired();)
                        QThread::msleep(5);
                    checkpointHeld = held.inside;
                    QThread::msleep(300);
                    held.letGo = true;
                    checkpoint.join();
                }
                QSqlDatabase::removeDatabase(u"tavelro-test-checkpoint"_s);
                // The copy would write its next range now had it taken the busy answer for a
                // short log.
                QThread::msleep(200);
                markHeld = fillMark(look, u"hy_caiwumx_swap_mark"_s);
                q2.exec(u"BEGIN"_s);
                q2.exec(u"select count(*) from hy_hy"_s);
                q2.finish();
                q.exec(u"COMMIT"_s);
                QThread::msleep(200);
                {
                    // A till's posting waits for nothing of the upgrade's wait.
                    QSqlDatabase till = openTheFile(u"tavelro-test-till"_s, 2000);
                    tillPosted = QSqlQuery(till).exec(
                        u"insert into hy_caiwumx (userid,bianhao,lei,jine) values (%1,'TILL',"
                        "'充值',100)"_s.arg(service.userid));
                }
                QSqlDatabase::removeDatabase(u"tavelro-test-till"_s);
                markHeldAgain = fillMark(look, u"hy_caiwumx_swap_mark"_s);
                q2.exec(u"COMMIT"_s);
            });
            begun.acquire();
        });
        const auto restore = qScopeGuard([&] {
            done = true;
            if (reader.joinable())
                reader.join();
            setAfterRangeFilled({});
            setRowsFilledAtOnce(20000);
            setLogAllowedBeside(boundBefore);
        });
        QStringList told;
        ensureDatabase(DbConfig::current(), FileCheck::None, std::chrono::minutes(1),
                       [&](const QString &stage) {
                           told << stage;
                           if (stage.startsWith(u"等待其他程序读完数据库…"_s))
                               waiting = true;
                       });
        done = true;
        QVERIFY2(reader.joinable(), "the reader began after a few ranges");
        reader.join();
        QVERIFY2(waiting, "the copy waited for the reader");
        QVERIFY(checkpointHeld);
        QCOMPARE(markHeld, markAtWait);
        QCOMPARE(markHeldAgain, markAtWait);
        QVERIFY(tillPosted);
        // Within a range of its bound: the wait began after the first range past it.
        const qint64 frame = 4096 + 24;
        QVERIFY2(rangeLog > 0 && Bound / frame > 2 * rangeLog, "the bound holds a few ranges");
        QVERIFY2(logAtWait * frame > Bound && logAtWait * frame <= Bound + rangeLog * frame,
                 qPrintable(u"%1 frames of log at the wait, %2 a range"_s.arg(logAtWait).arg(
                     rangeLog)));
        QCOMPARE(told.count(u"等待其他程序读完数据库…"_s), 1);
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx")), 101);
        QCOMPARE(test::totalsApartFromJournal(c), 0);
        QSqlQuery check(c.handle());
        QVERIFY(check.exec(u"pragma integrity_check"_s) && check.next());
        QCOMPARE(check.value(0).toString(), u"ok"_s);
    }

    // Beside another program's read snapshots one after another, the log never stands free of
    // them; yet it can start over whenever one begins on a log taken in whole. The copy, which
    // waits past its bound after every range here, looks without writing and goes on at such a
    // moment: it ends while the snapshots go on.
    void aCopyGoesOnBesideSnapshotsOneAfterAnother()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("the service back end has no write-ahead log of its own to bound");
        test::TestService service(Backend::Sqlite);
        CAdoConn c;
        QVERIFY(addJournalBeforeItsWideIndex(c, service.userid));
        setRowsFilledAtOnce(80);
        const qint64 boundBefore = setLogAllowedBeside(0);
        std::atomic<bool> done = false;
        bool readerStopped = false;
        std::thread reader([&] {
            CAdoConn snapshot;
            snapshot.Connect();
            QSqlQuery q(snapshot.handle());
            for (const QDeadlineTimer patience(20000); !done;) {
                // Past its patience the reader stops, and writes now and then as a till would,
                // which starts the log over for a copy that never does it without a write.
                if (patience.hasExpired()) {
                    readerStopped = true;
                    q.exec(u"pragma user_version=%1"_s.arg(QRandomGenerator::global()->bounded(
                        1, 1000)));
                    QThread::msleep(20);
                    continue;
                }
                q.exec(u"BEGIN"_s);
                q.exec(u"select count(*) from hy_hy"_s);
                q.finish();
                QThread::msleep(100);
                q.exec(u"COMMIT"_s);
            }
        });
        const auto restore = qScopeGuard([&] {
            done = true;
            if (reader.joinable())
                reader.join();
            setRowsFilledAtOnce(20000);
            setLogAllowedBeside(boundBefore);
        });
        int waits = 0;
        ensureDatabase(DbConfig::current(), FileCheck::None, std::chrono::minutes(1),
                       [&waits](const QString &stage) {
                           waits += stage == u"等待其他程序读完数据库…"_s;
                       });
        done = true;
        reader.join();
        QVERIFY2(!readerStopped, "the copy ended while the snapshots went on");
        QVERIFY2(waits >= 3, qPrintable(u"%1 waits"_s.arg(waits)));
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx")), 100);
        QCOMPARE(test::totalsApartFromJournal(c), 0);
    }

    // A log that a reader let grow shrinks back to what is kept of it when a till next starts it
    // over: SQLite keeps the log's file at the largest it grew until the last connection
    // closes, unless the connection that starts it over limits it.
    void aLogThatGrewShrinksWhenATillStartsItOver()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("the service back end has no write-ahead log of its own");
        test::TestService service(Backend::Sqlite);
        CAdoConn till, reader;
        till.Connect();
        reader.Connect();
        QSqlQuery write(till.handle());
        QVERIFY(write.exec(u"create table scratch (b blob)"_s));
        QSqlQuery read(reader.handle());
        QVERIFY(read.exec(u"BEGIN"_s) && read.exec(u"select count(*) from hy_hy"_s));
        read.finish();
        QVERIFY(write.exec(u"insert into scratch values (zeroblob(%1))"_s.arg(
            EmbeddedLogKept + EmbeddedLogKept / 4)));
        QVERIFY(read.exec(u"COMMIT"_s));
        const QFileInfo log(DbConfig::current().embeddedFile() + u"-wal"_s);
        QVERIFY(log.size() > EmbeddedLogKept);
        // The first posting after the snapshot takes the log in, the next starts it over.
        for (int posting = 0; posting < 2; ++posting)
            QVERIFY(write.exec(u"insert into scratch values (1)"_s));
        QFileInfo after(log.absoluteFilePath());
        QVERIFY2(after.size() <= EmbeddedLogKept, qPrintable(QString::number(after.size())));
    }

    // A copy that a till stopped on the way, holding the file longer than the upgrade waits,
    // stays in the file, and the next start goes on with it from its mark: the change the till
    // made to a row the copy had holds, and nothing of the copy is left.
    void aCopyStoppedOnTheWayGoesOnAtTheNextStart()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("the service back end builds the index concurrently");
        test::TestService service(Backend::Sqlite);
        CAdoConn c;
        QVERIFY(addJournalBeforeItsWideIndex(c, service.userid));
        const qint64 first = countOf(c, Sql("select min(cwmxid) as n from hy_caiwumx"));
        CAdoConn till;
        QString failure;
        QVERIFY(fillStoppedByATill(till, u"hy_caiwumx_swap_log"_s, first + 20, failure, [&] {
            till.ExecuteSql(Sql("update hy_caiwumx set jine=7 where cwmxid=?", { first + 1 }));
        }));
        QVERIFY(!failure.isEmpty());
        QVERIFY(fillMark(c, u"hy_caiwumx_swap_mark"_s) >= first + 20);
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(c.GetRecordset(indexColumns(c, u"hy_caiwumx"_s, u"ix_hy_caiwumx_2"_s)).text(u"n"),
                 u"userid,did,ygid,cwmxid,shijian,lei,jine,mingxi,bianhao,hyid"_s);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx where jine=7")), 1);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx")), 100);
        QCOMPARE(countOf(c, Sql("select count(*) as n from sqlite_master where name like"
                                " '%swap%'")),
                 0);
        QCOMPARE(test::totalsApartFromJournal(c), 0);
    }

    // Tills post, void and delete while the upgrade sums the journal's totals per day beside
    // them, before it takes its lock: the totals it lands with hold every change exactly, those
    // the sum saw and those it did not. So do the timings' keys per day, gathered before the
    // lock too, of a timing started while the upgrade waits for its lock. From before the
    // totals per kind, those summed from the totals per day hold the changes too.
    void theDailyTotalsHoldWhatTillsChangedBesideTheUpgrade_data()
    {
        QTest::addColumn<int>("from");
        QTest::newRow("with the totals per kind") << 23;
        QTest::newRow("before the totals per kind") << 19;
    }

    void theDailyTotalsHoldWhatTillsChangedBesideTheUpgrade()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded back end fills a range of keys at a time (the test below)");
        test::TestService service(Backend::Postgres);
        CAdoConn c;
        const qint64 hyid = addMember(c, service.userid, u"RACE"_s);
        const auto write = [&](Connection &conn, const QDate &day, qint64 did) {
            return conn.Insert(u"hy_caiwumx"_s,
                               { { "userid", service.userid },
                                 { "hyid", hyid },
                                 { "lei", u"充值"_s },
                                 { "did", did },
                                 { "jine", QVariant::fromValue(*Decimal::parse(u"0.1"_s)) },
                                 { "mingxi", QVariant::fromValue(Decimal::fromInt(1)) },
                                 { "shijian", QDateTime(day, QTime(12, 0)) } });
        };
        const auto start = [&](const QDate &day) {
            return c.Insert(u"hy_jishi"_s, { { "userid", service.userid },
                                             { "shijian1", QDateTime(day, QTime(9, 0)) },
                                             { "jiesuan", 0 } });
        };
        const QDate before(2024, 3, 1), meanwhile(2024, 3, 2);
        const qint64 voided = write(c, before, service.did);
        const qint64 deleted = write(c, before, service.did);
        write(c, before, 0);
        const qint64 started = start(before);
        QFETCH(int, from);
        QStringList downgrade { u"drop function hy_caiwurhz_keep() cascade"_s,
                                u"drop table hy_caiwurhz"_s,
                                u"drop function hy_jishirq_keep() cascade"_s,
                                u"drop function hy_jishirq_move() cascade"_s,
                                u"drop table hy_jishirq"_s,
                                u"update schema_version set version=%1"_s.arg(from) };
        if (from < 20)
            downgrade << u"drop function hy_caiwuhz_keep() cascade"_s << u"drop table hy_caiwuhz"_s;
        for (const QString &statement : std::as_const(downgrade))
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));

        // A till holds its member, so the upgrade waits at its lock once it summed the journal.
        CAdoConn till;
        Transaction open(till);
        till.GetRecordset(Sql("select hyid from hy_hy where hyid=?", { hyid }) + Sql::forUpdate());
        QString failure;
        std::thread upgrade = upgradeBeside(failure);
        const bool waits = waitUntil([&] { return test::lockWaiters(c) > 0; });
        const qint64 summed = countOf(c, Sql("select count(*) as n from hy_caiwurhz"));
        // Another till of the shop posts, voids and deletes meanwhile.
        write(c, meanwhile, service.did);
        write(c, before, service.did);
        c.ExecuteSql(Sql("update hy_caiwumx set jine=0, did=0 where cwmxid=?", { voided }));
        c.ExecuteSql(Sql("delete from hy_caiwumx where cwmxid=?", { deleted }));
        // And starts a timing, whose day the keys per day gathered before the lock lack.
        const qint64 startedMeanwhile = start(meanwhile);
        open.commit();
        upgrade.join();
        QVERIFY(waits);
        QCOMPARE(summed, 2);
        QStringList days;
        for (Recordset rs = c.GetRecordset(Sql("select riqi,jsid1,jsid2 from hy_jishirq"
                                               " where userid=? order by riqi",
                                               { service.userid }));
             !rs.atEnd(); rs.next())
            days << u"%1 %2 %3"_s.arg(rs.date(u"riqi").toString(Qt::ISODate))
                        .arg(rs.integer(u"jsid1"))
                        .arg(rs.integer(u"jsid2"));
        QCOMPARE(days, (QStringList { u"2024-03-01 %1 %1"_s.arg(started),
                                      u"2024-03-02 %1 %1"_s.arg(startedMeanwhile) }));
        QCOMPARE(failure, QString());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(test::dailyTotalsApartFromJournal(c), 0);
        QCOMPARE(test::totalsApartFromJournal(c), 0);
        QCOMPARE(countOf(c,
                         Sql("select count(*) as n from pg_tables where tablename=?",
                             { QString::fromLatin1(DailyTotalsCatchUp) })),
                 0);
        // The triggers add to the totals themselves from then on.
        write(c, meanwhile, 0);
        QCOMPARE(test::dailyTotalsApartFromJournal(c), 0);
        QCOMPARE(test::totalsApartFromJournal(c), 0);
    }

    // On the embedded back end the upgrade fills the journal's totals per day, the trigram
    // index of its operation numbers and the timings' keys per day beside the tills, a range of
    // keys in each write transaction. Tills post, void, move and delete rows on both sides of
    // how far it came, hold the file until the upgrade gives up, and change rows again before
    // the next start goes on from there: the figures it lands with hold every change once. So
    // does a file from before the journal's totals per kind and the timings' full-text index,
    // whose totals per kind are filled beside the tills too, and whose other steps before the
    // fills' own (the members' full-text index) run under the lock between.
    void theFiguresFilledBesideTheTillsHoldTheirChangesAndGoOnAfterAStop_data()
    {
        QTest::addColumn<int>("from");
        QTest::addRow("the version before") << 23;
        QTest::addRow("before the totals per kind") << 19;
    }
    void theFiguresFilledBesideTheTillsHoldTheirChangesAndGoOnAfterAStop()
    {
        QFETCH(int, from);
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("the service back end sums the journal from a view of it (the test above)");
        test::TestService service(Backend::Sqlite);
        CAdoConn c;
        const qint64 hyid = addMember(c, service.userid, u"FILL"_s);
        QList<qint64> rows, timings;
        const auto write = [&](int day, qint64 did) {
            rows << c.Insert(u"hy_caiwumx"_s,
                             { { "userid", service.userid },
                               { "hyid", hyid },
                               { "bianhao", u"F-%1"_s.arg(rows.size()) },
                               { "lei", u"充值"_s },
                               { "did", did },
                               { "jine", QVariant::fromValue(*Decimal::parse(u"0.1"_s)) },
                               { "mingxi", QVariant::fromValue(Decimal::fromInt(1)) },
                               { "shijian", QDateTime(QDate(2024, 3, day), QTime(12, 0)) } });
        };
        const auto start = [&](int day) {
            timings << c.Insert(u"hy_jishi"_s,
                                { { "userid", service.userid },
                                  { "bianhao", u"J-%1"_s.arg(timings.size()) },
                                  { "shijian1", QDateTime(QDate(2024, 3, day), QTime(9, 0)) },
                                  { "jiesuan", 0 } });
        };
        for (int i = 0; i < 10; ++i) {
            write(1 + i % 3, i % 2 ? service.did : 0);
            start(1 + i % 3);
        }
        QStringList downgrade { u"drop trigger hy_caiwurhz_ai"_s,
                                u"drop trigger hy_caiwurhz_ad"_s,
                                u"drop trigger hy_caiwurhz_au"_s,
                                u"drop table hy_caiwurhz"_s,
                                u"drop trigger hy_caiwumx_search_ai"_s,
                                u"drop trigger hy_caiwumx_search_ad"_s,
                                u"drop trigger hy_caiwumx_search_au"_s,
                                u"drop table hy_caiwumx_search"_s,
                                u"drop trigger hy_jishirq_ai"_s,
                                u"drop trigger hy_jishirq_au"_s,
                                u"drop table hy_jishirq"_s };
        if (from < 20)
            downgrade << u"drop trigger hy_caiwuhz_ai"_s << u"drop trigger hy_caiwuhz_ad"_s
                      << u"drop trigger hy_caiwuhz_au"_s << u"drop table hy_caiwuhz"_s
                      << u"drop trigger hy_jishi_search_ai"_s
                      << u"drop trigger hy_jishi_search_ad"_s
                      << u"drop trigger hy_jishi_search_au"_s << u"drop table hy_jishi_search"_s;
        downgrade << u"update schema_version set version=%1"_s.arg(from);
        for (const QString &statement : std::as_const(downgrade))
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));
        const auto mark = [&] { return fillMark(c, u"hy_caiwumx_fill"_s); };
        QString failure;
        // A till changes rows on both sides of where the fill stops.
        const bool halfway = fillStoppedByATill(c, u"hy_caiwumx_fill"_s, rows[4], failure, [&] {
            write(1, service.did);
            write(3, 0);
            // Each change to a row below the mark and to one above it.
            for (const int row : { 1, 8 })
                c.ExecuteSql(Sql("update hy_caiwumx set jine=0, did=? where cwmxid=?",
                                 { service.did, rows[row] }));
            for (const int row : { 2, 7 })
                c.ExecuteSql(Sql("update hy_caiwumx set shijian=? where cwmxid=?",
                                 { QDateTime(QDate(2024, 3, 5), QTime(8, 0)), rows[row] }));
            for (const int row : { 3, 6 })
                c.ExecuteSql(
                    Sql("update hy_caiwumx set bianhao='F-X' where cwmxid=?", { rows[row] }));
            for (const int row : { 0, 9 })
                c.ExecuteSql(Sql("delete from hy_caiwumx where cwmxid=?", { rows[row] }));
            start(4);
            c.ExecuteSql(Sql("update hy_jishi set shijian1=? where jsid=?",
                             { QDateTime(QDate(2024, 3, 6), QTime(9, 0)), timings[9] }));
            c.ExecuteSql(Sql("update hy_jishi set bianhao='J-X' where jsid=?", { timings[3] }));
        });
        QVERIFY(halfway);
        QVERIFY(!failure.isEmpty());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), from);
        QCOMPARE(mark(), rows[4]);
        // Before the next start, a till voids a row the fill holds already.
        c.ExecuteSql(Sql("update hy_caiwumx set jine=0 where cwmxid=?", { rows[5] }));
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(test::dailyTotalsApartFromJournal(c), 0);
        QCOMPARE(test::totalsApartFromJournal(c), 0);
        // Each row's number once as it stands, none of a row deleted or as it stood before.
        for (const auto &[number, found] : { std::pair(u"F-X"_s, 2), std::pair(u"F-11"_s, 1),
                                              std::pair(u"F-5"_s, 1), std::pair(u"F-0"_s, 0),
                                              std::pair(u"F-9"_s, 0), std::pair(u"F-3"_s, 0),
                                              std::pair(u"F-6"_s, 0) })
            QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx_search where"
                                    " hy_caiwumx_search match ?",
                                    { u'"' + number + u'"' })),
                     found);
        for (const auto &[number, found] : { std::pair(u"J-X"_s, 1), std::pair(u"J-3"_s, 0),
                                             std::pair(u"J-10"_s, 1), std::pair(u"J-0"_s, 1) })
            QCOMPARE(countOf(c,
                             Sql("select count(*) as n from hy_jishi_search where"
                                 " hy_jishi_search match ?",
                                 { u'"' + number + u'"' })),
                     found);
        const auto days = [&] {
            QStringList out;
            for (Recordset rs = c.GetRecordset(
                     Sql("select riqi,jsid1,jsid2 from hy_jishirq order by riqi"));
                 !rs.atEnd(); rs.next())
                out << u"%1 %2-%3"_s.arg(rs.date(u"riqi").toString(Qt::ISODate))
                           .arg(timings.indexOf(rs.integer(u"jsid1")))
                           .arg(timings.indexOf(rs.integer(u"jsid2")));
            return out;
        };
        QCOMPARE(days(),
                 (QStringList { u"2024-03-01 0-9"_s, u"2024-03-02 1-7"_s, u"2024-03-03 2-8"_s,
                                u"2024-03-04 10-10"_s, u"2024-03-06 9-9"_s }));
        QCOMPARE(countOf(c, Sql("select count(*) as n from sqlite_master where name like"
                                " '%fill%'")),
                 0);
        // The step's own triggers keep them from then on.
        write(2, 0);
        c.ExecuteSql(Sql("delete from hy_caiwumx where cwmxid=?", { rows[4] }));
        QCOMPARE(test::dailyTotalsApartFromJournal(c), 0);
    }

    // On the embedded back end the upgrade fills the members' characters and pairs beside the
    // tills too, and the set of those of their numbers. Members added, renamed and deleted on
    // both sides of how far it came while a till holds the file, and renamed again before the
    // next start, are each indexed as they stand once it lands (the set holds every character
    // and pair of their numbers), and its triggers keep them from then on. The till stops
    // either fill on the way.
    void theMembersGramsFilledBesideTheTillsHoldTheirChanges_data()
    {
        QTest::addColumn<QString>("stopped");
        QTest::newRow("characters and pairs") << u"hy_hy_fill"_s;
        QTest::newRow("numbers' set") << u"hy_hy_numgrams_fill"_s;
    }

    void theMembersGramsFilledBesideTheTillsHoldTheirChanges()
    {
        QFETCH(QString, stopped);
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("the service back end keeps them in indexes of the members' table");
        test::TestService service(Backend::Sqlite);
        CAdoConn c;
        QList<qint64> members;
        for (int i = 0; i < 8; ++i)
            members << addMember(c, service.userid, u"G%1"_s.arg(i));
        const auto rename = [&](qint64 hyid, const QString &name, const QString &address) {
            c.ExecuteSql(Sql("update hy_hy set ming=?,pinyin=?,dizhi=? where hyid=?",
                             { name, name.right(1), address, hyid }));
        };
        for (int i = 0; i < members.size(); ++i)
            rename(members[i], u"会员%1"_s.arg(i), u"东街%1号"_s.arg(i));
        const Table &table = *findTable(Database::Yqb, u"hy_hy");
        // A table of grams as it stands (kept) against the same made anew by `fill` from the
        // members, as `compare` counts them; it stands as before after.
        const auto againstFresh
            = [&](const QString &grams, const QString &fill, const QString &compare) -> qint64 {
            QSqlQuery q(c.handle());
            bool made = q.exec(u"create temp table kept as select * from "_s + grams)
                && q.exec(u"delete from "_s + grams) && q.prepare(fill);
            q.addBindValue(0);
            q.addBindValue(std::numeric_limits<qint64>::max());
            made = made && q.exec() && q.exec(compare.arg(grams)) && q.next();
            const qint64 n = made ? q.value(0).toLongLong() : -1;
            const bool kept
                = q.exec(u"select count(*) from kept"_s) && q.next() && q.value(0).toLongLong() > 0;
            made = q.exec(u"delete from "_s + grams)
                && q.exec(u"insert into %1 select * from kept"_s.arg(grams))
                && q.exec(u"drop table kept"_s);
            return made && kept ? n : -1;
        };
        // The members' grams as they stand, against those made anew from the members.
        const auto apart = [&] {
            return againstFresh(u"hy_hy_grams"_s, fillShortGramsBetweenStatement(table),
                                u"select (select count(*) from (select * from kept except select *"
                                " from %1))+(select count(*) from (select * from %1 except"
                                " select * from kept))"_s);
        };
        // The characters and pairs of the members' numbers as they stand that the set lacks.
        const auto numbersMissing = [&] {
            return againstFresh(u"hy_hy_numgrams"_s, fillNumberGramsBetweenStatement(table),
                                u"select count(*) from (select * from %1 except select * from"
                                " kept)"_s);
        };
        QCOMPARE(apart(), 0);
        for (const QString &statement :
             { u"drop trigger hy_hy_grams_ai"_s, u"drop trigger hy_hy_grams_ad"_s,
               u"drop trigger hy_hy_grams_au"_s, u"drop table hy_hy_grams"_s,
               u"drop trigger hy_hy_numgrams_ai"_s, u"drop trigger hy_hy_numgrams_au"_s,
               u"drop table hy_hy_numgrams"_s, u"update schema_version set version=31"_s })
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));
        const auto mark = [&] { return fillMark(c, stopped); };
        QString failure;
        // A till adds, renames and deletes members on both sides of where the fill stops.
        const bool halfway = fillStoppedByATill(c, stopped, members[3], failure, [&] {
            members << addMember(c, service.userid, u"G8"_s, u"139"_s);
            c.ExecuteSql(Sql("update hy_hy set bianhao=? where hyid=?", { u"X1"_s, members[1] }));
            rename(members[8], u"新来的"_s, u"西路"_s);
            rename(members[1], u"改名甲"_s, u"南街"_s);
            rename(members[6], u"改名乙"_s, u"北街"_s);
            for (const qint64 gone : { members[2], members[7] })
                c.ExecuteSql(Sql("delete from hy_hy where hyid=?", { gone }));
        });
        QVERIFY(halfway);
        QVERIFY(!failure.isEmpty());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), 31);
        QCOMPARE(mark(), members[3]);
        // Before the next start, a till renames a member the fill holds already.
        rename(members[0], u"又改名"_s, u"中路"_s);
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        QCOMPARE(countOf(c,
                         Sql("select count(*) as n from sqlite_master where name like"
                             " '%fill%'")),
                 0);
        QCOMPARE(apart(), 0);
        QCOMPARE(numbersMissing(), 0);
        // The step's own triggers keep them from then on.
        rename(members[3], u"再改名"_s, u"东路"_s);
        c.ExecuteSql(Sql("delete from hy_hy where hyid=?", { members[4] }));
        addMember(c, service.userid, u"G9"_s, u"Z5"_s);
        c.ExecuteSql(Sql("update hy_hy set dianhua=? where hyid=?", { u"Y7"_s, members[0] }));
        QCOMPARE(apart(), 0);
        QCOMPARE(numbersMissing(), 0);
    }

    // The upgrade takes the members before anything else. Without, a till that holds its
    // member and goes on to the journal would wait for an upgrade that holds the journal (a
    // column added to it) and waits for the members (an index that could not be made beside
    // the tills), and the server would end one of the two.
    void anUpgradeTakesTheMembersFirst()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded file's writers take turns at its one lock");
        test::TestService service(Backend::Postgres);
        CAdoConn c;
        const qint64 hyid = addMember(c, service.userid, u"FIRST"_s);
        for (const QString &statement :
             QStringList { u"alter table hy_caiwumx drop column jifenzeng"_s,
                           u"drop index ix_hy_hy_6"_s, u"update schema_version set version=11"_s }
                 + refusedBesideTheTills(u"ix_hy_hy_6"_s))
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));
        const auto deadlocks = [&] {
            return countOf(c,
                           Sql("select deadlocks as n from pg_stat_database"
                               " where datname=current_database()"));
        };
        const qint64 deadlocksBefore = deadlocks();

        CAdoConn till;
        Transaction posting(till);
        till.ExecuteSql(Sql("update hy_hy set yufu=yufu+1 where hyid=?", { hyid }));
        QString failure;
        std::thread upgrade = upgradeBeside(failure);
        const bool waits = waitUntil([&] { return test::lockWaiters(c) > 0; });
        bool posted = true;
        try {
            till.Insert(u"hy_caiwumx"_s, { { "userid", service.userid }, { "hyid", hyid } });
            posting.commit();
        } catch (const DbError &) {
            posted = false;
        }
        upgrade.join();
        QVERIFY(waits);
        QVERIFY(posted);
        QCOMPARE(failure, QString());
        // A server process counts its deadlocks once it is idle or gone. Tests that run beside
        // this one upgrade databases of their own on the same server.
        QTRY_COMPARE(countOf(c,
                             Sql("select count(*) as n from pg_stat_activity"
                                 " where application_name='tavelro-setup'"
                                 " and datname=current_database()")),
                     0);
        c.ExecuteSql(Sql("select pg_stat_clear_snapshot()"));
        QCOMPARE(deadlocks(), deadlocksBefore);
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
    }

    // Members of a database before the birthday keys get theirs: month * 100 + day of chusheng as
    // the program reads it, none where it reads no day; the reminders' indexes come with them.
    void existingMembersGainTheirBirthdayKeys()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const bool embedded = service.backend() == Backend::Sqlite;
        const Sql keyIndexes = embedded
            ? Sql("select count(*) as n from sqlite_master where name in ('ix_hy_hy_6','ix_hy_hy_7')")
            : Sql("select count(*) as n from pg_indexes where indexname in ('ix_hy_hy_6','ix_hy_hy_7')");
        QCOMPARE(countOf(c, keyIndexes), 2);
        for (const char *downgrade : { "drop index ix_hy_hy_6", "drop index ix_hy_hy_7",
                                       "alter table hy_hy drop column srmd" })
            QVERIFY(QSqlQuery(c.handle()).exec(c.nativeText(QString::fromLatin1(downgrade))));
        c.ExecuteSql(Sql("update schema_version set version=7"));
        struct Member
        {
            QVariant chusheng;
            int nong;
            QVariant srmd;
        };
        QList<Member> members {
            { QDate(1990, 12, 30), 0, 1230 },
            { QDate(2000, 2, 29), 0, 229 },
            { QDate(1990, 8, 15), 1, 815 }, // lunar: the stored month and day
            { QVariant(), 0, QVariant() },
        };
        if (embedded) {
            members.append({ QStringLiteral("1990-05-06 12:00:00"), 0, 506 });
            members.append({ QStringLiteral("1990-02-30"), 0, QVariant() });
            members.append({ QStringLiteral("生日"), 0, QVariant() });
        }
        QList<qint64> ids;
        for (const Member &m : std::as_const(members))
            ids.append(c.Insert(QStringLiteral("hy_hy"),
                                { { "userid", service.userid },
                                  { "bianhao", QStringLiteral("S%1").arg(ids.size()) },
                                  { "nong", m.nong },
                                  { "chusheng", m.chusheng } }));
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(storedSchemaVersion(DbConfig::current()), schemaVersion());
        for (qsizetype i = 0; i < members.size(); ++i) {
            const Recordset rs = c.GetRecordset(Sql("select srmd from hy_hy where hyid=?", { ids[i] }));
            QCOMPARE(rs.isNull(u"srmd"), members[i].srmd.isNull());
            if (!members[i].srmd.isNull())
                QCOMPARE(rs.integer(u"srmd"), members[i].srmd.toLongLong());
        }
        QCOMPARE(countOf(c, keyIndexes), 2);
    }

    void anyTextIsStoredAndReadBackUnchanged()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const QStringList texts {
            QStringLiteral("O'Brien"), QStringLiteral("''"), QStringLiteral("C:\\dir\\"),
            QStringLiteral("100%"), QStringLiteral("a_b"), QStringLiteral("a?b"),
            QStringLiteral("张三"), QStringLiteral("'; delete from hy_hy; --"),
            QStringLiteral("line\nbreak"), QStringLiteral("😀 emoji"), QStringLiteral("  blanks  "),
        };
        int n = 0;
        for (const QString &text : texts) {
            const QString bianhao = QStringLiteral("C%1").arg(++n);
            const qint64 hyid = c.Insert(QStringLiteral("hy_hy"),
                                         {{"userid", service.userid}, {"bianhao", bianhao},
                                          {"ming", text}, {"beizhu", text}});
            Recordset byKey = c.GetRecordset(Sql("select ming,beizhu from hy_hy where hyid=? and userid=?",
                                                 {hyid, service.userid}));
            QCOMPARE(byKey.text(u"ming"), text);
            // As a condition the text matches itself and nothing else.
            Recordset byText = c.GetRecordset(Sql("select hyid from hy_hy where ming=? and userid=?",
                                                  {text, service.userid}));
            QCOMPARE(byText.size(), 1);
            QCOMPARE(byText.integer(u"hyid"), hyid);
            c.ExecuteSql(Sql("update hy_hy set beizhu=? where hyid=? and userid=?",
                             {text + text, hyid, service.userid}));
            QCOMPARE(c.GetRecordset(Sql("select beizhu from hy_hy where hyid=?", {hyid})).text(u"beizhu"),
                     text + text);
        }
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hy where userid=?", {service.userid})),
                 texts.size());
        // A search for a percent sign finds the one text that has it, not every row.
        Recordset pct = c.GetRecordset(Sql("select ming from hy_hy where ")
                                       + Sql::contains(Sql("ming"), QStringLiteral("%"))
                                       + Sql(" and userid=?", {service.userid}));
        QCOMPARE(pct.size(), 1);
    }

    // Rows written in bulk, over more than one batch, come back as written: texts that mean
    // something to a statement or to an array, the empty text, the text NULL, no date, negative
    // and fractional amounts.
    void rowsWrittenInBulkComeBackAsWritten()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const QStringList texts {
            QStringLiteral("O'Brien"), QStringLiteral("say \"hi\""), QStringLiteral("C:\\dir\\"),
            QStringLiteral("{a,b}"), QStringLiteral("NULL"), QStringLiteral(""),
            QStringLiteral("张三"), QStringLiteral("line\nbreak"), QStringLiteral("  blanks  "),
            QStringLiteral("😀,\"{}\\"), QStringLiteral("$1 ? :a"),
        };
        Transaction t(c);
        BulkInsert rows(c, QStringLiteral("hy_hy"),
                        { "userid", "bianhao", "ming", "jifen", "nong", "daoqi", "beizhu" });
        const qsizetype count = rows.batchRows() + 3;
        const auto points = [](qsizetype i) { return Decimal::fromInt(int(i) - 5) / Decimal::fromInt(4); };
        const auto expiry = [](qsizetype i) { return i % 3 ? QVariant(QDate(2026, 1, 1).addDays(i)) : QVariant(); };
        for (qsizetype i = 0; i < count; ++i)
            rows.add({ service.userid, QStringLiteral("B%1").arg(i), texts.at(i % texts.size()),
                       QVariant::fromValue(points(i)), int(i % 2), expiry(i),
                       texts.at((i + 1) % texts.size()) });
        rows.flush();
        t.commit();
        Recordset rs = c.GetRecordset(Sql("select bianhao,ming,jifen,nong,daoqi,beizhu from hy_hy"
                                          " where userid=? order by hyid",
                                          { service.userid }));
        QCOMPARE(qsizetype(rs.size()), count);
        for (qsizetype i = 0; i < count; ++i, rs.next()) {
            QCOMPARE(rs.text(u"bianhao"), QStringLiteral("B%1").arg(i));
            QCOMPARE(rs.text(u"ming"), texts.at(i % texts.size()));
            QCOMPARE(rs.text(u"beizhu"), texts.at((i + 1) % texts.size()));
            QCOMPARE(rs.decimal(u"jifen"), points(i));
            QCOMPARE(rs.integer(u"nong"), qint64(i % 2));
            QCOMPARE(rs.date(u"daoqi"), expiry(i).toDate());
        }
    }

    void moneyStaysExact()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const qint64 hyid = addMember(c, service.userid, QStringLiteral("M1"), {}, Decimal::fromInt(10));
        for (const char *amount : {"0.1", "0.2"})
            c.Insert(QStringLiteral("hy_caiwumx"),
                     {{"userid", service.userid}, {"hyid", hyid}, {"bianhao", QStringLiteral("CZ1")},
                      {"lei", QStringLiteral("充值")},
                      {"jine", QVariant::fromValue(*Decimal::parse(QString::fromLatin1(amount)))}});
        Recordset sum = c.GetRecordset(Sql("select sum(jine) as heji from hy_caiwumx where userid=?",
                                           {service.userid}));
        QCOMPARE(sum.decimal(u"heji").toPlainText(), QStringLiteral("0.3"));
        QCOMPARE(sum.decimal(u"heji"), *Decimal::parse(u"0.3"));

        // A balance moves by a relative update guarded by what it holds: the second charge of
        // the whole balance changes nothing.
        const Sql charge = Sql("update hy_hy set yufu=yufu-? where hyid=? and userid=? and yufu>=?",
                               {QVariant::fromValue(Decimal::fromInt(10)), hyid, service.userid,
                                QVariant::fromValue(Decimal::fromInt(10))});
        QCOMPARE(c.ExecuteSql(charge), 1);
        QCOMPARE(c.ExecuteSql(charge), 0);
        QCOMPARE(c.GetRecordset(Sql("select yufu from hy_hy where hyid=?", {hyid})).decimal(u"yufu"),
                 Decimal());
    }

    void aFailingStatementInATransactionLeavesNoRow()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        addMember(c, service.userid, QStringLiteral("TAKEN"));
        const Sql members = Sql("select count(*) as n from hy_hy where userid=?", {service.userid});
        QVERIFY(fails([&] {
            Transaction t(c);
            addMember(c, service.userid, QStringLiteral("NEW"));
            addMember(c, service.userid, QStringLiteral("TAKEN")); // the card number is taken
            t.commit();
        }));
        QCOMPARE(countOf(c, members), 1);

        // An inner guard that gives up takes the whole posting with it.
        QVERIFY(fails([&] {
            Transaction outer(c);
            addMember(c, service.userid, QStringLiteral("OUTER"));
            {
                Transaction inner(c);
                addMember(c, service.userid, QStringLiteral("INNER"));
            }
            outer.commit();
        }));
        QCOMPARE(countOf(c, members), 1);

        // A posting refuses to run outside a transaction; inside one it runs and lands.
        QVERIFY(fails([&] { requireTransaction(c); }));
        {
            Transaction t(c);
            requireTransaction(c);
            addMember(c, service.userid, QStringLiteral("LANDS"));
            t.commit();
        }
        QCOMPARE(countOf(c, members), 2);
        QVERIFY(!c.inTransaction());
    }

    // A part that fails inside a posting is taken back alone, with what it announced and changed
    // in memory, an inner guard's giving up included; the posting lands. On the service back end
    // the failed statement would otherwise refuse every later one and the commit.
    void aFailedPartOfAPostingGoesAloneAtItsSavepoint()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        QStringList announced;
        c.setChangeReceiver([&](const QStringList &topics) { announced << topics; });
        addMember(c, service.userid, QStringLiteral("TAKEN"));
        const Sql members = Sql("select count(*) as n from hy_hy where userid=?", {service.userid});
        QVERIFY(fails([&] { Savepoint outside(c); }));
        int undone = 0;
        {
            Transaction t(c);
            addMember(c, service.userid, QStringLiteral("POSTING"));
            c.announce(QStringLiteral("posting"));
            {
                Savepoint part(c);
                c.announce(QStringLiteral("part"));
                c.onRollback([&] { ++undone; });
                addMember(c, service.userid, QStringLiteral("PART"));
                {
                    Transaction inner(c);
                    QVERIFY(fails([&] { addMember(c, service.userid, QStringLiteral("TAKEN")); }));
                }
            }
            QCOMPARE(undone, 1);
            {
                Savepoint kept(c);
                addMember(c, service.userid, QStringLiteral("KEPT"));
                kept.release();
            }
            t.commit();
        }
        QCOMPARE(announced, QStringList { QStringLiteral("posting") });
        QCOMPARE(countOf(c, members), 3);
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hy where bianhao='PART'")), 0);
    }

    // The owner's hourly upkeep runs once, after the commit that found its hour come and after
    // that commit's changes went out, outside any transaction; its failure reaches nobody, and
    // the posting has landed.
    void theUpkeepFollowsItsCommitAndNeverFailsIt()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        QStringList seen;
        bool outside = true;
        c.setChangeReceiver([&](const QStringList &topics) { seen << topics; });
        c.setUpkeep([&](Connection &conn) {
            seen << QStringLiteral("upkeep");
            outside = outside && !conn.inTransaction();
            throw DbError(QStringLiteral("refused"));
        });
        for (const QString &card : { u"BEFORE"_s, u"DUE"_s, u"AFTER"_s }) {
            if (card == u"DUE")
                c.upkeepAtNextCommit();
            Transaction t(c);
            addMember(c, service.userid, card);
            c.announce(QStringLiteral("members"));
            t.commit();
        }
        QCOMPARE(seen, QStringList({ u"members"_s, u"members"_s, u"upkeep"_s, u"members"_s }));
        QVERIFY(outside);
        QCOMPARE(
            countOf(c, Sql("select count(*) as n from hy_hy where userid=?", { service.userid })),
            3);
    }

    // The server rolls a posting back whole to end a deadlock or a conflict of serializable
    // transactions: the posting runs again from its first read, a few times, wherever in it the
    // failure came (in a part of it, or found again by a statement after it), and lands once. A
    // posting joined to another runs again only with the one it joined. Any other failure, and
    // the last of the tries, reach the operator in the system's words.
    void aPostingTheServerRollsBackRunsAgainWhole_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QString>("text");
        QTest::addRow("deadlock once") << u"40P01"_s << 1 << u"statement"_s << 2 << QString();
        QTest::addRow("serialization failure once") << u"40001"_s << 1 << u"statement"_s << 2 << QString();
        QTest::addRow("deadlock in a part") << u"40P01"_s << 1 << u"part"_s << 2 << QString();
        QTest::addRow("deadlock, then a read") << u"40P01"_s << 1 << u"read after"_s << 2 << QString();
        QTest::addRow("deadlock in a posting joined to another")
            << u"40P01"_s << 1 << u"joined"_s << 2 << QString();
        QTest::addRow("deadlock every time")
            << u"40P01"_s << 99 << u"statement"_s << 5 << kConcurrentChangeText;
        QTest::addRow("a refusal") << u"P0001"_s << 99 << u"statement"_s << 1
                                   << failureText(u"P0001"_s, Backend::Postgres);
    }

    void aPostingTheServerRollsBackRunsAgainWhole()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded file's writers take turns at its one lock and never deadlock");
        QFETCH(QString, code);
        QFETCH(int, failures);
        QFETCH(QString, where);
        QFETCH(int, tries);
        QFETCH(QString, text);
        test::TestService service(Backend::Postgres);
        CAdoConn c;
        const qint64 hyid = addMember(c, service.userid, u"RETRY"_s);
        addMember(c, service.userid, u"TAKEN"_s);
        // The journal's insert fails with the code the first times; the count survives rollbacks.
        for (const QString &statement :
             { u"create sequence raised"_s,
               u"create function flaky() returns trigger language plpgsql as $$ begin"
               " if nextval('raised') <= %1 then raise exception 'rolled back' using errcode = '%2';"
               " end if; return new; end $$"_s.arg(failures).arg(code),
               u"create trigger flaky before insert on hy_caiwumx for each row"
               " execute function flaky()"_s })
            QVERIFY2(QSqlQuery(c.handle()).exec(statement), qPrintable(statement));

        int attempts = 0;
        int innerAttempts = 0;
        const auto journal = [&] {
            c.Insert(u"hy_caiwumx"_s, { { "userid", service.userid }, { "hyid", hyid } });
        };
        // Writes back what it read: only a run from the first read again keeps the card right.
        const auto posting = [&] {
            ++attempts;
            Transaction t(c);
            const Decimal seen
                = c.GetRecordset(Sql("select yufu from hy_hy where hyid=?", { hyid }) + Sql::forUpdate())
                      .decimal(u"yufu");
            c.ExecuteSql(Sql("update hy_hy set yufu=? where hyid=?",
                             { QVariant::fromValue(seen + Decimal::fromInt(1)), hyid }));
            if (where == u"part") {
                Savepoint part(c);
                try {
                    journal();
                    part.release();
                } catch (const DbError &) {
                }
            } else if (where == u"read after") {
                try {
                    journal();
                } catch (const DbError &) {
                    // What a posting reads to tell a refusal from a fault.
                    countOf(c, Sql("select count(*) as n from hy_hy where hyid=?", { hyid }));
                    throw;
                }
            } else if (where == u"joined") {
                runPosting(c, [&] {
                    ++innerAttempts;
                    Transaction inner(c);
                    journal();
                    inner.commit();
                });
            } else {
                journal();
            }
            t.commit();
        };
        QString shown;
        try {
            runPosting(c, posting);
        } catch (const DbError &e) {
            shown = e.description();
        }
        QCOMPARE(shown, text);
        QCOMPARE(attempts, tries);
        if (where == u"joined")
            QCOMPARE(innerAttempts, tries);
        const bool lands = text.isEmpty();
        QCOMPARE(c.GetRecordset(Sql("select yufu from hy_hy where hyid=?", { hyid })).decimal(u"yufu"),
                 Decimal::fromInt(lands ? 1 : 0));
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx where hyid=?", { hyid })),
                 lands ? 1 : 0);

        // The rollback ended with its transaction: a part of the next posting fails alone.
        {
            Transaction t(c);
            addMember(c, service.userid, u"AFTER"_s);
            {
                Savepoint part(c);
                QVERIFY(fails([&] { addMember(c, service.userid, u"TAKEN"_s); }));
            }
            t.commit();
        }
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hy where bianhao='AFTER'")), 1);
    }

    // Two tills lock two cards in opposite orders: the server ends one of them, which runs again
    // and lands after the other.
    void twoPostingsThatDeadlockBothLand()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded file's writers take turns at its one lock and never deadlock");
        test::TestService service(Backend::Postgres);
        qint64 cards[2];
        {
            CAdoConn c;
            cards[0] = addMember(c, service.userid, u"D1"_s);
            cards[1] = addMember(c, service.userid, u"D2"_s);
        }
        std::latch bothHoldOne(2);
        QAtomicInt attempts;
        const int failures = test::runWorkstations(2, [&](int w) {
            CAdoConn c;
            runPosting(c, [&] {
                const bool first = attempts.fetchAndAddRelaxed(1) < 2;
                Transaction t(c);
                for (const int card : { w, 1 - w }) {
                    c.ExecuteSql(Sql("update hy_hy set yufu=yufu+1 where hyid=?", { cards[card] }));
                    if (first && card == w)
                        bothHoldOne.arrive_and_wait();
                }
                t.commit();
            });
        });
        QCOMPARE(failures, 0);
        QCOMPARE(attempts.loadRelaxed(), 3);
        CAdoConn c;
        for (const qint64 card : { cards[0], cards[1] })
            QCOMPARE(
                countOf(c,
                        Sql("select count(*) as n from hy_hy where yufu=2 and hyid=?", { card })),
                1);
    }

    void uniqueWithinTheAccountOnly()
    {
        test::TestService service(test::currentBackend());
        const qint64 other = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
        CAdoConn c;
        addMember(c, service.userid, QStringLiteral("A1"), QStringLiteral("13711111111"));
        QVERIFY(fails([&] { addMember(c, service.userid, QStringLiteral("A1")); }));
        QVERIFY(fails([&] { addMember(c, service.userid, QStringLiteral("A2"), QStringLiteral("13711111111")); }));
        // Members without a phone do not collide with each other.
        addMember(c, service.userid, QStringLiteral("A3"));
        addMember(c, service.userid, QStringLiteral("A4"));
        // Another account may use the same card number and phone.
        addMember(c, other, QStringLiteral("A1"), QStringLiteral("13711111111"));
        // Account user names and phones are unique over all accounts.
        QVERIFY(fails([&] { service.addAccount(QStringLiteral("shop"), QStringLiteral("13600000000")); }));
        QVERIFY(fails([&] { service.addAccount(QStringLiteral("third"), QStringLiteral("13900000000")); }));
    }

    void eachInsertBindsItsOwnColumns()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const qint64 userid = service.userid;
        // One table on one connection: other columns, and the same columns in another order.
        const qint64 first = c.Insert(QStringLiteral("hy_hy"), {{"userid", userid}, {"bianhao", QStringLiteral("N1")},
                                                                {"ming", QStringLiteral("甲")}});
        const qint64 reordered = c.Insert(QStringLiteral("hy_hy"), {{"ming", QStringLiteral("乙")},
                                                                    {"bianhao", QStringLiteral("N2")},
                                                                    {"userid", userid}});
        const qint64 more = c.Insert(QStringLiteral("hy_hy"), {{"userid", userid}, {"bianhao", QStringLiteral("N3")},
                                                               {"ming", QStringLiteral("丙")},
                                                               {"beizhu", QStringLiteral("备注")}});
        const auto row = [&](qint64 hyid) {
            Recordset rs = c.GetRecordset(Sql("select bianhao,ming,beizhu from hy_hy where hyid=? and userid=?",
                                              {hyid, userid}));
            return QStringList {rs.text(u"bianhao"), rs.text(u"ming"), rs.text(u"beizhu")};
        };
        QCOMPARE(row(first), (QStringList {QStringLiteral("N1"), QStringLiteral("甲"), QString()}));
        QCOMPARE(row(reordered), (QStringList {QStringLiteral("N2"), QStringLiteral("乙"), QString()}));
        QCOMPARE(row(more), (QStringList {QStringLiteral("N3"), QStringLiteral("丙"), QStringLiteral("备注")}));

        // A name the model does not know is refused, also once the table has been written.
        QVERIFY(fails([&] {
            c.Insert(QStringLiteral("hy_hy"), {{"userid", userid}, {"bianhao", QStringLiteral("N4")},
                                               {"no_such_column", 1}});
        }));
        QVERIFY(fails([&] { c.Insert(QStringLiteral("no_such_table"), {{"userid", userid}}); }));
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hy where userid=?", {userid})), 3);
    }

    // Names are found again quickly, so a name held in a buffer that now says something else
    // must still find its own column; days stored as texts read as the format reads them.
    void columnsAndDaysAreReadByWhatTheNameSays()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        Recordset rs = c.GetRecordset(
            Sql("select 'a' as ming, 'b' as dizh, '2024-02-29' as d1, '2024-02-30' as d2, "
                "'2024-1-5' as d3, '2024-03-01 10:00:00' as d4, '2024-03-02T08:00:00' as d5, "
                "'x024-03-01' as d6"));
        QString name = QString::fromLatin1("ming"); // its own buffer, changed in place below
        const QChar *place = name.constData();
        QCOMPARE(rs.text(name), QStringLiteral("a"));
        for (int i = 0; i < 4; ++i)
            name[i] = QLatin1String("DIZH")[i];
        QCOMPARE(name.constData(), place);
        QCOMPARE(rs.text(name), QStringLiteral("b"));
        QCOMPARE(rs.date(u"d1"), QDate(2024, 2, 29));
        QVERIFY(!rs.date(u"d2").isValid());
        QVERIFY(!rs.date(u"d3").isValid());
        QCOMPARE(rs.date(u"d4"), QDate(2024, 3, 1));
        QCOMPARE(rs.date(u"d5"), QDate(2024, 3, 2));
        QVERIFY(!rs.date(u"d6").isValid());
    }

    void aRecordsetSurvivesTheNextQuery()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        QList<qint64> keys;
        for (int i = 1; i <= 3; ++i)
            keys << addMember(c, service.userid, QStringLiteral("K%1").arg(i), {}, Decimal::fromInt(i));
        Recordset members = c.GetRecordset(Sql("select * from hy_hy where userid=? order by hyid", {service.userid}));
        QStringList seen;
        QList<qint64> seenKeys;
        QList<Decimal> balances;
        for (; !members.atEnd(); members.next()) {
            // Another query on the same object while the first result is being walked.
            c.GetRecordset(Sql("select * from hy_quan where userid=?", {service.userid}));
            // The first, a middle and a late column of each row belong to that row.
            seenKeys << members.integer(u"hyid");
            seen << members.text(u"bianhao");
            balances << members.decimal(u"yufu");
        }
        QCOMPARE(seen, (QStringList {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")}));
        QCOMPARE(seenKeys, keys);
        QCOMPARE(balances, (QList<Decimal> {Decimal::fromInt(1), Decimal::fromInt(2), Decimal::fromInt(3)}));
        QVERIFY(fails([&] { members.text(u"bianhao"); }));        // past the end
        members.first();
        QVERIFY(fails([&] { members.text(u"no_such_column"); }));
        QCOMPARE(members.text(u"BIANHAO"), QStringLiteral("K1"));  // names are case-insensitive
    }

    void aCursorHandsOutEveryRecordOncePageByPage_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pageRows");
        QTest::addColumn<QString>("key");
        QTest::addRow("none") << 0 << 3 << QStringLiteral("hyid");
        QTest::addRow("one page, short") << 2 << 3 << QStringLiteral("hyid");
        QTest::addRow("exactly one page") << 3 << 3 << QStringLiteral("hyid");
        QTest::addRow("pages and a rest") << 7 << 3 << QStringLiteral("hyid");
        QTest::addRow("a record a page") << 4 << 1 << QStringLiteral("hyid");
        QTest::addRow("a text key, pages and a rest") << 7 << 3 << QStringLiteral("bianhao");
        QTest::addRow("past the first read") << 1100 << 400 << QStringLiteral("hyid");
        // Void cards last, each group newest first.
        QTest::addRow("two columns, the key descending") << 7 << 3 << QStringLiteral("zuofei,hyid desc");
        QTest::addRow("two columns, past the first read") << 1100 << 400 << QStringLiteral("zuofei,hyid desc");
        // The first column's values read a stretch each: a value without cards, and cards of a
        // value beyond those named, come in their place.
        QTest::addRow("two columns, the first by its values") << 7 << 3 << QStringLiteral("zuofei in -1|0|1,hyid desc");
        QTest::addRow("two columns, cards beyond the values") << 7 << 2 << QStringLiteral("zuofei in 0,hyid desc");
        QTest::addRow("two columns, the values descending") << 7 << 3 << QStringLiteral("zuofei desc in 1|0,hyid");
        QTest::addRow("two columns by values, past the first read") << 1100 << 400 << QStringLiteral("zuofei in 0|1,hyid desc");
    }

    // The pages give exactly the rows of the whole statement in the cursor's order, numbered on.
    void aCursorHandsOutEveryRecordOncePageByPage()
    {
        QFETCH(int, records);
        QFETCH(int, pageRows);
        QFETCH(QString, key);
        Order order; // "column[ desc][ in value|value],...": the key last
        for (const QString &part : key.split(u',')) {
            QVariantList values;
            if (part.contains(QStringLiteral(" in "))) {
                for (const QString &value : part.section(QStringLiteral(" in "), 1).split(u'|'))
                    values << value.toInt();
            }
            order.append({ part.section(u' ', 0, 0), part.section(u' ', 1, 1) == u"desc", values });
        }
        test::TestService service(test::currentBackend());
        CAdoConn c;
        {
            Transaction t(c);
            // Numbers out of the keys' order, so the order is the cursor's and not the table's.
            for (int i = records; i >= 1; --i)
                addMember(c, service.userid, QStringLiteral("K%1").arg(i, 5, 10, QChar(u'0')));
            c.ExecuteSql(Sql("update hy_hy set zuofei=1 where userid=? and hyid % 3=0", { service.userid }));
            t.commit();
        }
        // A condition that leaves rows out between the ones shown.
        const Sql select("select hyid, bianhao, zuofei from hy_hy where userid=? and bianhao not like ?",
                         { service.userid, QStringLiteral("%0") });
        QStringList expected;
        for (Recordset rs = c.GetRecordset(select + Cursor::orderBy(order)); !rs.atEnd(); rs.next())
            expected << rs.text(u"bianhao");
        QCOMPARE(expected.size(), records - records / 10);

        Cursor cursor = c.openCursor(select, order);
        QStringList seen;
        QList<int> positions;
        // The pages go back to the cursor as a grid gives them back; a copy kept of every other
        // page must still hold its own records when the cursor has read on into the room.
        QList<Recordset> kept;
        while (!cursor.atEnd()) {
            Recordset page = cursor.fetch(pageRows);
            QVERIFY(page.size() >= 1 && page.size() <= pageRows);
            if (positions.size() % (2 * pageRows) == 0)
                kept << page;
            for (; !page.atEnd(); page.next()) {
                positions << page.position();
                seen << page.text(u"bianhao");
            }
            cursor.recycle(std::exchange(page, {}));
        }
        QCOMPARE(seen, expected);
        for (Recordset &page : kept) {
            for (page.first(); !page.atEnd(); page.next())
                QCOMPARE(page.text(u"bianhao"), expected.at(page.position()));
        }
        QList<int> counted(expected.size());
        std::iota(counted.begin(), counted.end(), 0);
        QCOMPARE(positions, counted); // the pages go on counting
        QCOMPARE(cursor.fetched(), expected.size());
        QVERIFY(cursor.fetch(pageRows).isEmpty());
        QVERIFY(fails([&] {
            c.openCursor(Sql("select no_such_column from hy_hy where 1=1"), QStringLiteral("hyid"));
        }));
        // A key the rows do not carry cannot tell where the next page starts.
        QVERIFY(fails([&] {
            c.openCursor(Sql("select bianhao from hy_hy where 1=1"), QStringLiteral("hyid"));
        }));
    }

    // A cursor's records carry the values, types and nulls a whole result read at once carries,
    // on every record of a read, not only its first: whole numbers, reals, texts, days, nulls.
    void aCursorReadsTheValuesAWholeResultReads()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const QString texts[] = { QStringLiteral("K1"), QStringLiteral("会员 ✓ 𠀋"), QString() };
        for (const QString &text : texts) {
            const qint64 hyid = addMember(c, service.userid, QStringLiteral("B") + text, {},
                                          Decimal::fromInt(7));
            c.ExecuteSql(Sql("update hy_hy set beizhu=?,chusheng=?,srmd=? where hyid=?",
                             { text.isNull() ? QStringLiteral("") : text,
                               text.isNull() ? QVariant() : QVariant(QDate(1990, 5, 17)),
                               text.isNull() ? QVariant() : QVariant(517), hyid }));
        }
        const Sql select("select hyid,bianhao,beizhu,chusheng,srmd,yufu,yufu*0.5 as half,"
                         "cast(null as integer) as absent from hy_hy where userid=?",
                         { service.userid });
        const Recordset whole = c.GetRecordset(select + Cursor::orderBy(QStringLiteral("hyid")));
        QCOMPARE(whole.size(), 3);
        const int width = int(whole.columnNames().size());
        Cursor cursor = c.openCursor(select, QStringLiteral("hyid"));
        for (Recordset expected = whole; !expected.atEnd(); expected.next()) {
            const Recordset page = cursor.fetch(1);
            QCOMPARE(page.size(), 1);
            for (int i = 0; i < width; ++i) {
                const QVariant &got = page.at(i);
                const QVariant &want = expected.at(i);
                QVERIFY2(got.metaType() == want.metaType() && got.isNull() == want.isNull()
                             && got == want,
                         qPrintable(QStringLiteral("record %1, %2: %3 against %4")
                                        .arg(expected.position())
                                        .arg(whole.columnNames().at(i))
                                        .arg(QDebug::toString(got), QDebug::toString(want))));
            }
        }
        QVERIFY(cursor.atEnd());
    }

    // Each page is read as the database is then: rows added with a key past the last one read
    // show, rows deleted before their page do not, none shows twice; the connection works and
    // posts in between.
    void aCursorReadsEachPageAsTheDatabaseIsThen()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const int records = 1000;
        QMap<int, qint64> keys;
        {
            Transaction t(c);
            for (int i = 1; i <= records; ++i)
                keys.insert(i, addMember(c, service.userid, QStringLiteral("K%1").arg(i)));
            t.commit();
        }
        Cursor cursor
            = c.openCursor(Sql("select hyid, bianhao from hy_hy where userid=? and bianhao<>?",
                               { service.userid, QStringLiteral("K5") }),
                           QStringLiteral("hyid"));
        QStringList seen;
        const auto take = [&](int n) {
            for (Recordset page = cursor.fetch(n); !page.atEnd(); page.next())
                seen << page.text(u"bianhao");
        };
        take(600);
        QCOMPARE(seen.last(), QStringLiteral("K601"));
        // One read and one to come go; another workstation adds one.
        for (const qint64 gone : { keys[1], keys[700] })
            c.ExecuteSql(Sql("delete from hy_hy where hyid=?", { gone }));
        {
            CAdoConn other;
            addMember(other, service.userid, QStringLiteral("L1"));
        }
        {
            Transaction t(c);
            addMember(c, service.userid, QStringLiteral("L2"));
            t.commit();
        }
        {
            Transaction t(c);
            addMember(c, service.userid, QStringLiteral("L3"));
        }
        take(100000);
        QVERIFY(cursor.atEnd());
        QStringList expected;
        for (int i = 1; i <= records; ++i) {
            if (i != 5 && i != 700)
                expected << QStringLiteral("K%1").arg(i);
        }
        expected << QStringLiteral("L1") << QStringLiteral("L2");
        QCOMPARE(seen, expected);
    }

    // Lists left half read hold nothing open in the database: on the service back end no
    // connection and no transaction besides the list's own connection, idle; on the embedded one
    // no read that keeps the log from being folded back into the file. Inside a transaction a
    // cursor sees the transaction's rows.
    void halfReadCursorsHoldNothingOpen()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const int records = 1203;
        c.ExecuteSql(Sql("with recursive r(i) as (select 1 union all select i+1 from r where i<?)"
                         " insert into hy_hy(userid,bianhao,ming) select ?,'K'||i,'?''x' from r",
                         { records, service.userid }));
        const Sql members("select hyid, bianhao, ming, ? as tag from hy_hy where userid=?",
                          { QStringLiteral("a'?"), service.userid });
        const Sql connections(
            "select count(*) as n, sum(case when state='idle' then 0 else 1 end) as busy"
            " from pg_stat_activity where datname=current_database() and pid<>pg_backend_pid()"
            " and backend_type='client backend'");
        CAdoConn watcher;
        const auto others = [&] {
            const Recordset rs = watcher.GetRecordset(connections);
            return std::pair(rs.integer(u"n"), rs.integer(u"busy"));
        };
        const bool onServer = test::currentBackend() == Backend::Postgres;
        const std::pair<qint64, qint64> before = onServer ? others() : std::pair<qint64, qint64>();

        std::vector<Cursor> halfRead;
        for (int i = 0; i < 20; ++i) {
            halfRead.push_back(c.openCursor(members, QStringLiteral("hyid")));
            QCOMPARE(halfRead.back().fetch(10 + i).size(), 10 + i);
        }
        if (onServer) {
            QCOMPARE(others(), before);
        }
        // Another workstation writes meanwhile; the embedded one then folds the whole log back
        // into the file.
        addMember(watcher, service.userid, QStringLiteral("W1"));
        if (!onServer) {
            const Recordset rs = watcher.GetRecordset(Sql("PRAGMA wal_checkpoint(TRUNCATE)"));
            QCOMPARE(rs.integer(u"busy"), 0);
        }
        // They read on where they stopped.
        for (int i = 0; i < 20; ++i) {
            int read = 10 + i;
            while (!halfRead[i].atEnd()) {
                for (Recordset page = halfRead[i].fetch(400); !page.atEnd(); page.next(), ++read) {
                    if (page.text(u"bianhao") != u"W1")
                        QCOMPARE(page.text(u"ming"), QStringLiteral("?'x"));
                    QCOMPARE(page.text(u"tag"), QStringLiteral("a'?"));
                }
            }
            QCOMPARE(read, records + 1);
        }

        Transaction t(c);
        const qint64 inside = addMember(c, service.userid, QStringLiteral("T1"));
        Cursor cursor = c.openCursor(Sql("select hyid from hy_hy where userid=? and bianhao=?",
                                         { service.userid, QStringLiteral("T1") }),
                                     QStringLiteral("hyid"));
        QCOMPARE(cursor.fetch(5).integer(u"hyid"), inside);
    }

    // The program's statements are short: the server's JIT, where the planner guesses a high
    // cost, would compile for far longer than they run.
    void theServersJitIsOff()
    {
        test::TestService service(test::currentBackend());
        if (service.backend() != Backend::Postgres)
            QSKIP("the embedded back end has no JIT");
        CAdoConn c;
        c.GetRecordset(Sql("select 1 as one"));
        QSqlQuery show(c.handle());
        QVERIFY(show.exec(QStringLiteral("show jit")) && show.next());
        QCOMPARE(show.value(0).toString(), QStringLiteral("off"));
    }

    // A statement is made for its back end before it runs, the first one of a connection too.
    void aConnectionTellsItsBackEndBeforeItConnects()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        QVERIFY(!c.isOpen());
        QCOMPARE(c.backend(), service.backend());
        c.close();
        QCOMPARE(c.backend(), service.backend());
    }

    // A statement kept prepared is planned for its values at every run: after five runs the
    // server would otherwise settle on one plan for any values, and what a list reads for a
    // year would depend on the days asked before on the connection. A read by key may keep the
    // plan the server settles on, and so may a posting's statements within its transaction; the
    // list's read, run between reads by key, is planned afresh still.
    void aKeptStatementIsPlannedForItsValuesEachTime_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::addRow("outside a transaction: a window's reads") << false;
        QTest::addRow("within a transaction: a posting's") << true;
    }
    void aKeptStatementIsPlannedForItsValuesEachTime()
    {
        QFETCH(bool, inTransaction);
        test::TestService service(test::currentBackend());
        if (service.backend() != Backend::Postgres)
            QSKIP("the embedded back end plans each statement once, for any values");
        CAdoConn c;
        std::optional<Transaction> posting;
        if (inTransaction)
            posting.emplace(c);
        for (int day = 1; day <= 8; ++day) {
            c.GetRecordset(Sql("select count(*) as n from hy_caiwumx where userid=? and shijian>=?",
                               { service.userid, QDateTime(QDate(2024, 1, day), QTime(0, 0)) }));
            c.GetRecordset(Sql("select bianhao from hy_bianhao where lei=? and userid=?",
                               { QString::number(day), service.userid })
                           + Sql::byKey());
        }
        const auto plans = [&](const QString &ending) {
            QSqlQuery q(c.handle());
            q.prepare(
                QStringLiteral("select generic_plans, custom_plans from pg_prepared_statements"
                               " where statement like '%' || ?"));
            q.addBindValue(ending);
            if (!q.exec() || !q.next())
                return std::pair { -1, -1 };
            return std::pair { q.value(0).toInt(), q.value(1).toInt() };
        };
        const auto [listGeneric, listCustom]
            = plans(u"from hy_caiwumx where userid=$1 and shijian>=$2"_s);
        const auto [keyGeneric, keyCustom] = plans(u"from hy_bianhao where lei=$1 and userid=$2"_s);
        QVERIFY(keyGeneric > 0);
        QCOMPARE(keyGeneric + keyCustom, 8);
        if (inTransaction) {
            QVERIFY(listGeneric > 0);
        } else {
            QCOMPARE(listGeneric, 0);
            QCOMPARE(listCustom, 8);
        }
    }

    // A workstation that looked members up by an index while their number grew leaves the
    // planner's statistics of them renewed when it closes, as SQLite asks of a closing connection.
    void aClosingConnectionRenewsTheStatisticsItsStatementsNeeded()
    {
        test::TestService service(test::currentBackend());
        if (service.backend() != Backend::Sqlite)
            QSKIP("the service keeps its statistics itself");
        CAdoConn c;
        {
            Transaction t(c);
            for (int i = 1; i <= 300; ++i)
                addMember(c, service.userid, QStringLiteral("S%1").arg(i));
            t.commit();
        }
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hy where userid=? and lid=?"
                                " and daoqi<?",
                                { service.userid, 1, QDate(2000, 1, 1) })),
                 0);
        c.close();
        QVERIFY(countOf(c, Sql("select count(*) as n from sqlite_stat1 where tbl='hy_hy'")) > 0);
    }

    // After an analysis, whether asked for after a bulk change or run by the connection's own
    // upkeep when it closes, the planner counts for the account column the rows of an account:
    // those of the table over its accounts, however few rows the analysis read. Planned by a
    // thousand rows of a million, a list read a whole account and sorted it for each page.
    void theAccountColumnCountsAnAccountsRows_data()
    {
        QTest::addColumn<bool>("atClose");
        QTest::addRow("after a bulk change") << false;
        QTest::addRow("at the closing connection's upkeep") << true;
    }

    void theAccountColumnCountsAnAccountsRows()
    {
        QFETCH(bool, atClose);
        test::TestService service(test::currentBackend());
        const bool embedded = service.backend() == Backend::Sqlite;
        if (atClose && !embedded)
            QSKIP("the service keeps its statistics itself");
        CAdoConn c;
        // Three thousand rows of the shop and thirty of another account among them: more than
        // an analysis of the embedded back end reads of an index.
        const qint64 other = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000009"));
        c.ExecuteSql(Sql("with recursive n(i) as (select 1 union all select i+1 from n where i<3030)"
                         " insert into hy_caiwumx (userid,did,ygid,lei) select case when i%101=0"
                         " then cast(? as bigint) else cast(? as bigint) end,case when i%1000=0 then 2 else 1 end,"
                         "i%7,'充值' from n",
                         { other, service.userid }));
        if (!atClose) {
            c.analyze({ QStringLiteral("hy_caiwumx") });
        } else {
            QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx where userid=? and did=?",
                                    { service.userid, 2 })),
                     3);
            c.close();
        }
        if (!embedded) {
            // The shop's own count, which the service's statistics keep for each account.
            QSqlQuery plan(c.handle());
            QVERIFY(plan.exec(QStringLiteral("explain (format json) select * from hy_caiwumx where userid=%1")
                                  .arg(service.userid)));
            QVERIFY(plan.next());
            const double rows = QJsonDocument::fromJson(plan.value(0).toString().toUtf8())
                                    .array().at(0)[QStringLiteral("Plan")][QStringLiteral("Plan Rows")]
                                    .toDouble();
            QVERIFY2(rows > 2700 && rows < 3300, qPrintable(QString::number(rows)));
            return;
        }
        const Table &journal = *findTable(Database::Yqb, u"hy_caiwumx");
        int indexes = 0;
        for (std::size_t i = 0; i < journal.indexes.size(); ++i) {
            const QString stat = c.GetRecordset(Sql("select stat from sqlite_stat1 where idx=?",
                                                    { indexName(journal, i) }))
                                     .text(u"stat");
            const qint64 rows = stat.section(u' ', 0, 0).toLongLong();
            QVERIFY2(rows > 1000, qPrintable(stat));
            QCOMPARE(stat.section(u' ', 1, 1).toLongLong(), (rows + 1) / 2);
            // Nearly every row is of one store: more rows than an analysis reads.
            if (qstrcmp(journal.indexes[i].columns[1], "did") == 0)
                QCOMPARE(stat.section(u' ', 2, 2).toLongLong(), (rows + 1) / 2);
            ++indexes;
        }
        QCOMPARE(indexes, 8);
    }

    // The embedded file of an earlier version gains the journal's index of each account's keys,
    // by which a page of an account's list reads its rows; on the service back end the primary
    // key is that index, and no second one is made.
    void theJournalGainsAnIndexOfEachAccountsKeys()
    {
        test::TestService service(test::currentBackend());
        const bool embedded = service.backend() == Backend::Sqlite;
        CAdoConn c;
        const QString name
            = indexOver(*findTable(Database::Yqb, u"hy_caiwumx"), { "userid", "cwmxid" });
        const Sql index = embedded
            ? Sql("select count(*) as n from sqlite_master where name=?", { name })
            : Sql("select count(*) as n from pg_indexes where indexname=?", { name });
        QCOMPARE(countOf(c, index), embedded ? 1 : 0);
        if (!embedded)
            return;
        QVERIFY(QSqlQuery(c.handle()).exec(QStringLiteral("drop index ") + name));
        c.ExecuteSql(Sql("update schema_version set version=20"));
        c.close();
        ensureDatabase(DbConfig::current());
        QCOMPARE(countOf(c, index), 1);
    }

    // A posting that asked for an analysis returns without it: the analysis runs beside, on a
    // connection of its own, and every connection of the program plans by the figures it leaves
    // from its next statement on, one that planned by the figures before among them.
    void aPostingLeavesItsAnalysisBeside()
    {
        test::TestService service(test::currentBackend());
        if (service.backend() != Backend::Sqlite)
            QSKIP("the service's analyses hold no lock the workstations wait for");
        CAdoConn c;
        c.analyze({ QStringLiteral("hy_dian") });
        // Figures by which a timing's goods is the rarer of its goods and member.
        const auto figures = [&](const char *spid, const char *hyid) {
            QSqlQuery q(c.handle());
            QVERIFY(q.exec(QStringLiteral("delete from sqlite_stat1 where tbl='hy_jishi'")));
            QVERIFY(q.exec(QStringLiteral("insert into sqlite_stat1 values"
                                          " ('hy_jishi','ix_hy_jishi_2','1000 1000 %1'),"
                                          " ('hy_jishi','ix_hy_jishi_5','1000 1000 %2')")
                               .arg(QLatin1StringView(spid), QLatin1StringView(hyid))));
        };
        figures("1", "1000");
        const Sql both("select jsid from hy_jishi where userid=? and spid=? and hyid=?",
                       { service.userid, 1, 2 });
        const auto planned = [&](Connection &conn) {
            conn.GetRecordset(both);
            QSqlQuery plan(conn.handle());
            const Sql::Rendered r = both.render(Backend::Sqlite);
            plan.prepare(QStringLiteral("explain query plan ") + r.text);
            for (const QVariant &v : r.values)
                plan.addBindValue(v);
            return plan.exec() && plan.next() ? plan.value(3).toString() : plan.lastError().text();
        };
        CAdoConn lists;
        QVERIFY2(planned(lists).contains(u"ix_hy_jishi_2"), qPrintable(planned(lists)));

        holdAnalysesBeside();
        {
            Transaction t(c);
            c.Insert(QStringLiteral("hy_hyduihuan"),
                     { { "userid", service.userid }, { "wupin", QStringLiteral("毛巾") } });
            c.analyze({ QStringLiteral("hy_hyduihuan") });
            t.commit();
        }
        const Sql gifts("select count(*) as n from sqlite_stat1 where tbl='hy_hyduihuan'");
        QCOMPARE(countOf(c, gifts), 0);
        figures("1000", "1");
        releaseAnalysesBeside();
        waitForAnalysesBeside();
        QCOMPARE(countOf(c, gifts), 1);
        QVERIFY2(planned(lists).contains(u"ix_hy_jishi_5"), qPrintable(planned(lists)));
    }

    // The program's exit does not wait for another workstation's write lock: an analysis beside
    // that waits for it is given up.
    void anAnalysisWaitingForTheWriteLockIsGivenUpAtTheEnd()
    {
        test::TestService service(test::currentBackend());
        if (service.backend() != Backend::Sqlite)
            QSKIP("the service's analyses run on the workstation's connection");
        CAdoConn c;
        c.GetRecordset(Sql("select count(*) as n from hy_dian"));
        // Another workstation holds the write lock until the analysis was stopped (or a minute).
        WriteLockHolder other(service.userid, 60000);
        const quint64 committed = analysesBeside();
        analyseBeside(c.config().embeddedFile(), QStringLiteral("analyze hy_dian"),
                      findTable(Database::Yqb, u"hy_dian"));
        const auto analysing = [] {
            const QStringList names = QSqlDatabase::connectionNames();
            return std::any_of(names.cbegin(), names.cend(), [](const QString &name) {
                return name.startsWith(u"tavelro-statistics-");
            });
        };
        QTRY_VERIFY(analysing());
        QTest::qWait(100);
        stopAnalysesBeside();
        QVERIFY(other.letGo());
        QVERIFY(!analysing());
        QCOMPARE(analysesBeside(), committed);
    }

    // A connection reads the figures of an analysis beside at its next statement, but a list's
    // read does not wait for another workstation's write lock to do so: it reads by the figures
    // it has, and the new ones at a later statement.
    void aReadWaitsForNoWriterToRenewItsFigures()
    {
        test::TestService service(test::currentBackend());
        if (service.backend() != Backend::Sqlite)
            QSKIP("the service back end's statistics are the server's");
        CAdoConn lists;
        QCOMPARE(countOf(lists, Sql("select count(*) as n from hy_dian where userid=?",
                                    { service.userid })),
                 1);
        const quint64 committed = analysesBeside();
        analyseBeside(lists.config().embeddedFile(), QStringLiteral("analyze hy_dian"),
                      findTable(Database::Yqb, u"hy_dian"));
        waitForAnalysesBeside();
        QCOMPARE(analysesBeside(), committed + 1);
        // Let go by itself well before a statement's own wait for the lock ends.
        WriteLockHolder other(service.userid, 10000);
        QCOMPARE(countOf(lists, Sql("select count(*) as n from hy_dian where userid=?",
                                    { service.userid })),
                 1);
        QVERIFY(other.letGo());
    }

    // Each wait of a connection for another workstation's write lock has the whole of its
    // bound, however long ago the connection last waited: timed from its thread's first wait,
    // every wait a minute after it gave up at once.
    void eachWaitForTheWriteLockHasItsWholeBound()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        test::TestService service(Backend::Sqlite);
        const QStringList names { u"tavelro-test-other"_s, u"tavelro-test-waiting"_s };
        const auto removed = qScopeGuard([&names] {
            for (const QString &name : names)
                QSqlDatabase::removeDatabase(name);
        });
        // The other workstation lets go as soon as this one waits for it: the bound alone
        // decides whether the wait goes on, however slowly the machine runs.
        struct Waiting
        {
            LockWait wait { std::chrono::milliseconds(50) };
            QSqlDatabase other;
            int waits = 0;
        } waiting;
        const auto waitForTheOther = [](void *w, int attempt) {
            auto *self = static_cast<Waiting *>(w);
            const int goOn = LockWait::handler(&self->wait, attempt);
            if (attempt == 0) {
                ++self->waits;
                QSqlQuery(self->other).exec(u"ROLLBACK"_s);
            }
            return goOn;
        };
        const auto open = [](const QString &name) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(DbConfig::current().embeddedFile());
            db.open();
            return db;
        };
        waiting.other = open(names.first());
        const QSqlDatabase db = open(names.last());
        QVERIFY(waiting.other.isOpen() && db.isOpen());
        sqlite3_busy_handler(*static_cast<sqlite3 *const *>(db.driver()->handle().constData()),
                             waitForTheOther, &waiting);
        for (int wait = 1; wait <= 2; ++wait) {
            // The second wait begins longer than the bound after the first.
            if (wait > 1)
                std::this_thread::sleep_for(2 * waiting.wait.limit);
            QVERIFY(QSqlQuery(waiting.other).exec(u"BEGIN IMMEDIATE"_s));
            QSqlQuery write(db);
            QVERIFY2(write.exec(u"update hy_dian set dizhi=dizhi"_s),
                     qPrintable(write.lastError().text()));
            QCOMPARE(waiting.waits, wait);
        }
    }

    void closingTheConnectionEndsItsCursors()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        for (int i = 1; i <= 3; ++i)
            addMember(c, service.userid, QStringLiteral("K%1").arg(i));
        Cursor cursor
            = c.openCursor(Sql("select hyid from hy_hy where userid=?", { service.userid }),
                           QStringLiteral("hyid"));
        QCOMPARE(cursor.fetch(1).size(), 1);
        c.close();
        QVERIFY(cursor.atEnd());
        QVERIFY(cursor.fetch(5).isEmpty());
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_hy where userid=?", {service.userid})), 3);
    }

    // The embedded back end's times are texts; a time that does not exist keeps its day, as
    // the format read it.
    void readsTheTextsOfTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::addRow("a time") << QStringLiteral("2024-06-01 12:34:56") << QDateTime(QDate(2024, 6, 1), QTime(12, 34, 56));
        QTest::addRow("with fractions") << QStringLiteral("2024-06-01 12:34:56.250") << QDateTime(QDate(2024, 6, 1), QTime(12, 34, 56));
        QTest::addRow("a day alone") << QStringLiteral("2024-06-01") << QDate(2024, 6, 1).startOfDay();
        QTest::addRow("an hour that does not exist") << QStringLiteral("2024-06-01 25:00:00") << QDate(2024, 6, 1).startOfDay();
        QTest::addRow("a day that does not exist") << QStringLiteral("2024-02-30 10:00:00") << QDateTime();
        QTest::addRow("no time") << QStringLiteral("2024-06-01 1a:00:00") << QDate(2024, 6, 1).startOfDay();
    }

    void readsTheTextsOfTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(readDateTime(QVariant(text)), expected);
    }

    void dateIdiomsAgreeOnBothBackEnds()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        c.Insert(QStringLiteral("hy_hy"), {{"userid", service.userid}, {"bianhao", QStringLiteral("D1")},
                                           {"chusheng", QDate(2020, 2, 29)}, {"daoqi", QDate(2024, 12, 31)}});
        Recordset rs = c.GetRecordset(
            Sql("select chusheng, ") + Sql::year(Sql("chusheng")) + Sql(" as y, ") + Sql::month(Sql("chusheng"))
            + Sql(" as m, ") + Sql::day(Sql("chusheng")) + Sql(" as d, ") + Sql::daysBetween(Sql("chusheng"), Sql("daoqi")) + Sql(" as days, ")
            + Sql::addYears(Sql("?", {1}), Sql("chusheng")) + Sql(" as next_year, ")
            + Sql::addYears(Sql("?", {4}), Sql("chusheng")) + Sql(" as leap_year, ")
            + Sql::addDays(Sql("?", {-1}), Sql("chusheng")) + Sql(" as day_before, ")
            + Sql::daysBetween(Sql("?", {QDate(2020, 3, 1)}), Sql("chusheng")) + Sql(" as back")
            + Sql(" from hy_hy where userid=?", {service.userid}));
        QCOMPARE(rs.integer(u"y"), 2020);
        QCOMPARE(rs.integer(u"m"), 2);
        QCOMPARE(rs.integer(u"d"), 29);
        QCOMPARE(rs.integer(u"days"), QDate(2020, 2, 29).daysTo(QDate(2024, 12, 31)));
        QCOMPARE(rs.date(u"next_year"), QDate(2021, 2, 28));
        QCOMPARE(rs.date(u"leap_year"), QDate(2024, 2, 29));
        QCOMPARE(rs.date(u"day_before"), QDate(2020, 2, 28));
        QCOMPARE(rs.integer(u"back"), -1);
        QCOMPARE(rs.date(u"chusheng"), QDate(2020, 2, 29));
        QCOMPARE(rs.text(u"chusheng"), QStringLiteral("2020-02-29"));

        // Insertion times are local, and compare as text against day bounds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        c.Insert(QStringLiteral("hy_caiwumx"), {{"userid", service.userid}, {"lei", QStringLiteral("充值")}});
        Recordset j = c.GetRecordset(Sql("select shijian, ") + Sql::text120(Sql("shijian"))
                                     + Sql(" as t from hy_caiwumx where userid=? and ", {service.userid})
                                     + Sql::text120(Sql("shijian")) + Sql(" between ? and ?",
                                     {QDate::currentDate().toString(u"yyyy-MM-dd 00:00:00"),
                                      QDate::currentDate().toString(u"yyyy-MM-dd 24:00:00")}));
        QCOMPARE(j.size(), 1);
        const QDateTime stamp = j.dateTime(u"shijian");
        QVERIFY2(stamp >= before.addSecs(-1) && stamp <= QDateTime::currentDateTime().addSecs(2),
                 qPrintable(stamp.toString(Qt::ISODate)));
        QCOMPARE(j.text(u"t"), stamp.toString(u"yyyy-MM-dd HH:mm:ss"));

        // Text search ignores the case of Latin letters, as the shops are used to.
        c.Insert(QStringLiteral("hy_hy"), {{"userid", service.userid}, {"bianhao", QStringLiteral("VIP-abc")}});
        QCOMPARE(c.GetRecordset(Sql("select * from hy_hy where ") + Sql::contains(Sql("bianhao"), QStringLiteral("ABC"))
                                + Sql(" and userid=?", {service.userid})).size(), 1);
    }

    void twoWorkstationsNeverLoseAnUpdate_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::addRow("relative update") << false;
        // Begun plainly, two embedded transactions would both read, and the later writer would
        // fail at once ("database is locked": its snapshot is stale, waiting cannot help). A
        // posting's transaction takes the write lock as it begins, so the second waits its turn.
        QTest::addRow("read, then write what was read") << true;
    }

    void twoWorkstationsNeverLoseAnUpdate()
    {
        QFETCH(bool, readFirst);
        test::TestService service(test::currentBackend());
        qint64 hyid = 0;
        {
            CAdoConn c;
            hyid = addMember(c, service.userid, QStringLiteral("W1"));
        }
        constexpr int Workers = 4;
        constexpr int Postings = 25;
        const int failures = test::runWorkstations(Workers, [&](int) {
            CAdoConn c;  // each workstation its own connection
            for (int i = 0; i < Postings; ++i) {
                Transaction t(c);
                Sql points = Sql("jifen+1");
                if (readFirst) {
                    const qint64 seen
                        = c.GetRecordset(Sql("select jifen from hy_hy where hyid=? and userid=?",
                                             { hyid, service.userid })
                                         + Sql::forUpdate())
                              .integer(u"jifen");
                    QThread::yieldCurrentThread();
                    points = Sql("?", { seen + 1 });
                }
                c.ExecuteSql(Sql("update hy_hy set yufu=yufu+?, jifen=",
                                 { QVariant::fromValue(*Decimal::parse(u"0.01")) })
                             + points
                             + Sql(" where hyid=? and userid=?", { hyid, service.userid }));
                c.Insert(QStringLiteral("hy_caiwumx"), {{"userid", service.userid}, {"hyid", hyid}});
                t.commit();
            }
        });
        QCOMPARE(failures, 0);
        CAdoConn c;
        Recordset rs = c.GetRecordset(Sql("select yufu, jifen from hy_hy where hyid=?", {hyid}));
        QCOMPARE(rs.decimal(u"yufu").toPlainText(), QStringLiteral("1"));
        QCOMPARE(rs.decimal(u"jifen"), Decimal::fromRaw(Workers * Postings));
        QCOMPARE(countOf(c, Sql("select count(*) as n from hy_caiwumx where hyid=?", {hyid})), Workers * Postings);
    }

    // What the operator reads of a failure the database reported: a lost connection, another
    // workstation's change or lock, a full disk as such; anything else as a refusal named by its
    // code, whose cause only the log holds.
    void failuresAreToldInTheSystemsWords_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const int service = int(Backend::Postgres);
        const int embedded = int(Backend::Sqlite);
        QTest::addRow("deadlock") << service << u"40P01"_s << kConcurrentChangeText;
        QTest::addRow("serialization failure") << service << u"40001"_s << kConcurrentChangeText;
        QTest::addRow("connection broken") << service << u"08006"_s << kConnectionLostText;
        QTest::addRow("server shut down") << service << u"57P01"_s << kConnectionLostText;
        QTest::addRow("server starting") << service << u"57P03"_s << kConnectionLostText;
        QTest::addRow("lock not granted") << service << u"55P03"_s << kLockWaitText;
        QTest::addRow("statement timed out") << service << u"57014"_s << kLockWaitText;
        QTest::addRow("disk full") << service << u"53100"_s << kDiskFullText;
        QTest::addRow("refused") << service << u"23505"_s
                                 << u"数据库拒绝了本次操作(错误代码 23505),本次操作未完成,详细原因已记入日志。"_s;
        QTest::addRow("no code") << service << QString()
                                 << u"数据库操作失败,本次操作未完成,详细原因已记入日志。"_s;
        QTest::addRow("embedded busy") << embedded << u"5"_s << kLockWaitText;
        QTest::addRow("embedded table locked") << embedded << u"6"_s << kLockWaitText;
        QTest::addRow("embedded busy, extended code") << embedded << u"517"_s << kLockWaitText;
        QTest::addRow("embedded disk full") << embedded << u"13"_s << kDiskFullText;
        QTest::addRow("embedded refused") << embedded << u"2067"_s
                                          << u"数据库拒绝了本次操作(错误代码 2067),本次操作未完成,详细原因已记入日志。"_s;
    }

    void failuresAreToldInTheSystemsWords()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("needs no server: run once");
        QFETCH(int, backend);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(failureText(code, Backend(backend)), text);
    }

    void anUnreachableServerFailsOnceAndQuickly()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("needs no server: run once");
        ConnectFailures failures;
        // Nothing listens on port 1 of the loopback address.
        platform::setDatabaseOverride(QStringLiteral("postgresql://nobody:secret@127.0.0.1:1/none"));
        QElapsedTimer timer;
        timer.start();
        CAdoConn c;
        QVERIFY(!c.Connect());
        QCOMPARE(sharedConnectedFlag(), 0);
        const QString unreachable = cannotConnectText(u"postgresql://nobody@127.0.0.1:1/none"_s);
        QCOMPARE(failures.texts, QStringList { unreachable });
        // The set-up says the same.
        try {
            ensureDatabase(DbConfig::current());
            QFAIL("the set-up reached no server");
        } catch (const DbError &e) {
            QCOMPARE(e.description(), unreachable);
        }
        // The failed connection is not tried again by the next query: it fails at once.
        QVERIFY(fails([&] { c.GetRecordset(Sql("select 1")); }));
        QCOMPARE(failures.texts.size(), 1);
        QVERIFY(timer.elapsed() < 10000);

        CAdoConnYonghu accounts;
        QVERIFY(fails([&] { accounts.GetRecordset(Sql("select * from yonghu")); }));
        QCOMPARE(failures.texts.last(), QStringLiteral("无法获得用户信息,请检测网络设置!"));
        QCOMPARE(sharedConnectedFlag(), 0);
        platform::clearDatabaseOverride();
    }

    // The server ends a connection's session under it (a restart, a dropped network): the
    // statement that meets the loss tells it in the system's words, nothing of its transaction
    // lands, and the next query connects again by itself, without the program starting anew.
    void aLostServerConnectionFailsOnceThenConnectsAgain()
    {
        if (test::currentBackend() != Backend::Postgres)
            QSKIP("the embedded file has no server to lose");
        test::TestService service(Backend::Postgres);
        CAdoConn c;
        CAdoConn server;
        const auto cut = [&] {
            const qint64 pid = c.GetRecordset(Sql("select pg_backend_pid() as p")).integer(u"p");
            server.GetRecordset(Sql("select pg_terminate_backend(?) as t", {pid}));
            QTRY_COMPARE(countOf(server, Sql("select count(*) as n from pg_stat_activity where pid=?",
                                             {pid})),
                         0);
        };
        const Sql members = Sql("select count(*) as n from hy_hy where userid=?", {service.userid});

        cut();
        QString lost;
        try {
            c.GetRecordset(members);
        } catch (const DbError &e) {
            lost = e.description();
        }
        QCOMPARE(lost, kConnectionLostText);
        QCOMPARE(countOf(c, members), 0);

        QVERIFY(fails([&] {
            Transaction t(c);
            addMember(c, service.userid, QStringLiteral("HALF"));
            cut();
            addMember(c, service.userid, QStringLiteral("LOST"));
            t.commit();
        }));
        // A part that gives way to its failure (a notice queued with its posting) cannot let the
        // posting land over the lost connection, and the commit tells the loss again.
        QString partLost, commitLost;
        try {
            Transaction t(c);
            addMember(c, service.userid, QStringLiteral("HALF"));
            {
                Savepoint part(c);
                cut();
                try {
                    addMember(c, service.userid, QStringLiteral("LOST"));
                    part.release();
                } catch (const DbError &e) {
                    partLost = e.description();
                }
            }
            t.commit();
        } catch (const DbError &e) {
            commitLost = e.description();
        }
        QVERIFY(!partLost.isEmpty());
        QCOMPARE(commitLost, partLost);
        {
            Transaction t(c);
            addMember(c, service.userid, QStringLiteral("LANDS"));
            t.commit();
        }
        QCOMPARE(countOf(server, members), 1);
    }

    // A file that cannot be opened is named; a damaged one (its header too) is named as damaged,
    // with what the operator can do about it, whether a connection or the start's set-up meets
    // it first.
    void aMissingEmptyOrDamagedFileIsNamedAndLeftAlone_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("setUpFirst");
        QTest::addRow("missing") << false << QByteArray() << false << false;
        QTest::addRow("empty") << true << QByteArray() << false << false;
        const QByteArray header("SQLite format 3\0", 16);
        const std::pair<const char *, QByteArray> damage[] = {
            {"damaged header", QByteArray(4096, 'x')},
            {"cut off in its header", header.left(10)},
            {"damaged after its header", header + QByteArray(4080, 'x')},
        };
        for (const auto &[what, content] : damage) {
            QTest::addRow("%s, a connection first", what) << true << content << true << false;
            QTest::addRow("%s, the set-up first", what) << true << content << true << true;
        }
    }

    void aMissingEmptyOrDamagedFileIsNamedAndLeftAlone()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        QFETCH(bool, setUpFirst);
        test::TestService service(Backend::Sqlite);
        ConnectFailures failures;
        const QString file = DbConfig::current().embeddedFile();
        const QString expected
            = damaged ? damagedFileText(file) : QStringLiteral("无法打开数据库文件 ") + file;
        QVERIFY(QFile::remove(file));
        if (present) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const auto leftAlone = [&] {
            QCOMPARE(QFile::exists(file), present);
            if (present) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), content);
            }
        };
        const auto connect = [&] {
            CAdoConn c;
            QVERIFY(!c.Connect());
            QCOMPARE(failures.texts.last(), expected);
            QCOMPARE(sharedConnectedFlag(), 0);
            leftAlone(); // the connection made no empty database
        };
        // The start-up's set-up refuses it by the same text rather than build on it.
        const auto setUp = [&] {
            if (!present)
                return;
            try {
                ensureDatabase(DbConfig::current());
                QFAIL("the set-up accepted the file");
            } catch (const DbError &e) {
                QCOMPARE(e.description(), expected);
            }
            leftAlone();
        };

        if (setUpFirst) {
            setUp();
            connect();
        } else {
            connect();
            setUp();
        }
        // A damaged file stays refused by every connection of the program, and the program's lock
        // stays behind at its end, so that the next start checks the file first.
        QCOMPARE(isDamaged(file), damaged);
    }

    void aStatementThatMeetsADamagedPageStopsEveryWrite_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addRow("all rows read at once") << QStringLiteral("rows");
        QTest::addRow("rows read page by page") << QStringLiteral("cursor");
        QTest::addRow("an update") << QStringLiteral("update");
        QTest::addRow("an insert") << QStringLiteral("insert");
    }

    void aStatementThatMeetsADamagedPageStopsEveryWrite()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        QFETCH(QString, route);
        test::TestService service(Backend::Sqlite);
        const DbConfig config = DbConfig::current();
        const QString file = config.embeddedFile();
        // Members on many pages: a read hands out rows before it meets the damaged last one.
        {
            CAdoConn c;
            Transaction t(c);
            for (int i = 0; i < 300; ++i)
                addMember(c, service.userid, QStringLiteral("K%1").arg(i));
            t.commit();
        }
        QVERIFY(test::damageTablePage(file, QStringLiteral("hy_hy")));
        const QString damaged = damagedFileText(file);
        QVERIFY(damaged.contains(file));

        CAdoConn c;
        const Sql members = Sql("select * from hy_hy where userid=?", { service.userid });
        try {
            if (route == u"rows") {
                c.GetRecordset(members + Cursor::orderBy(QStringLiteral("hyid")));
            } else if (route == u"cursor") {
                Cursor cursor = c.openCursor(members, QStringLiteral("hyid"));
                while (!cursor.atEnd())
                    cursor.fetch(50);
            } else if (route == u"update") {
                c.ExecuteSql(Sql("update hy_hy set beizhu=? where userid=?",
                                 {QStringLiteral("老客户"), service.userid}));
            } else {
                addMember(c, service.userid, QStringLiteral("NEW"));
            }
            QFAIL("the damaged page went unnoticed");
        } catch (const DbError &e) {
            QCOMPARE(e.description(), damaged);
        }

        // From now on nothing goes into the file, through any connection of the program.
        const QString phone = QStringLiteral("0571-0000000");
        const std::vector<std::pair<const char *, std::function<void()>>> refused {
            {"a write elsewhere",
             [&] { c.ExecuteSql(Sql("update hy_dian set dianhua=? where did=?", {phone, service.did})); }},
            {"a new connection",
             [&] {
                 CAdoConn other;
                 other.Insert(QStringLiteral("hy_dian"),
                              {{"userid", service.userid}, {"ming", QStringLiteral("分店")}});
             }},
            {"a transaction on another database", [] { CAdoConnDuanxin sms; Transaction t(sms); }},
            {"a read on another database",
             [] { CAdoConnYonghu accounts; accounts.GetRecordset(Sql("select * from yonghu")); }},
            {"the set-up", [&] { ensureDatabase(config); }},
        };
        for (const auto &[what, attempt] : refused) {
            try {
                attempt();
                QFAIL(what);
            } catch (const DbError &e) {
                QVERIFY2(e.description() == damaged, what);
            }
        }
        QCOMPARE(rowOfFile(file, QStringLiteral("select count(*), max(dianhua) from hy_dian")),
                 QVariantList({1, QStringLiteral("0571-88888888")}));
    }

    // A posting that was under way on one connection when another found the file damaged.
    void aTransactionUnderWayCommitsNothingIntoADamagedFile()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        test::TestService service(Backend::Sqlite);
        const QString file = DbConfig::current().embeddedFile();
        {
            CAdoConn c;
            addMember(c, service.userid, QStringLiteral("K1"));
        }
        QVERIFY(test::damageTablePage(file, QStringLiteral("hy_hy")));

        CAdoConn writer;
        Transaction posting(writer);
        writer.Insert(QStringLiteral("hy_dian"), {{"userid", service.userid}, {"ming", QStringLiteral("分店")}});
        CAdoConn reader;
        QVERIFY(fails([&] { reader.GetRecordset(Sql("select * from hy_hy where userid=?", {service.userid})); }));
        try {
            posting.commit();
            QFAIL("the posting went into the damaged file");
        } catch (const DbError &e) {
            QCOMPARE(e.description(), damagedFileText(file));
        }
        QVERIFY(!writer.inTransaction());
        QCOMPARE(rowOfFile(file, QStringLiteral("select count(*) from hy_dian")), QVariantList({1}));
    }

    // The quick check beside the work: damage it finds stops every write at once and is signalled
    // once; a sound file goes on unhindered.
    void theQuickCheckBesideTheWork_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addRow("damaged file") << true;
        QTest::addRow("sound file") << false;
    }

    void theQuickCheckBesideTheWork()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        QFETCH(bool, damaged);
        test::TestService service(Backend::Sqlite);
        const QString file = DbConfig::current().embeddedFile();
        QVERIFY(memberInFile(service, file, damaged));
        CAdoConn writer;
        const auto write = [&] {
            return !fails([&] {
                writer.ExecuteSql(Sql("update hy_dian set dianhua=? where did=?",
                                      {QStringLiteral("0571-0000000"), service.did}));
            });
        };

        QuickCheckBeside check(file);
        QSignalSpy told(&check, &QuickCheckBeside::damaged);
        QSignalSpy notRun(&check, &QuickCheckBeside::couldNotRun);
        check.start();
        QCOMPARE(check.wait(), damaged ? QuickCheckBeside::Outcome::Damaged
                                       : QuickCheckBeside::Outcome::Sound);
        // Marked before anybody was told: the windows' thread has not heard of it yet.
        QCOMPARE(isDamaged(file), damaged);
        QCOMPARE(write(), !damaged);
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), damaged ? 1 : 0);
        QCOMPARE(notRun.size(), 0);
    }

    // A check that cannot read the file for another cause than damage (here a connection that
    // never opened) tells it in the system's words and leaves the file unmarked.
    void aCheckThatCannotReadTheFileSaysSo()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        test::TestService service(Backend::Sqlite);
        const QString file = DbConfig::current().embeddedFile();
        const QString name = QStringLiteral("tst-unread");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            try {
                quickCheck(db, file);
                QFAIL("an unread file passed the check");
            } catch (const DbError &e) {
                QCOMPARE(e.description(), unreadableFileText(file));
                QVERIFY(!isHeldElsewhere(e));
            }
        }
        QSqlDatabase::removeDatabase(name);
        QVERIFY(!isDamaged(file));
    }

    // A new version's upgrade writes before the check beside a clean start answers: the start
    // reads the file through first, and a damaged file keeps its version and gets no step.
    void anUpgradeWaitsForTheFilesCheck_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addRow("damaged file") << true;
        QTest::addRow("sound file") << false;
    }

    void anUpgradeWaitsForTheFilesCheck()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        QFETCH(bool, damaged);
        test::TestService service(Backend::Sqlite);
        const QString file = DbConfig::current().embeddedFile();
        const int before = schemaVersion() - 1;
        {
            CAdoConn c;
            c.ExecuteSql(Sql("update schema_version set version=?", { before }));
        }
        QVERIFY(memberInFile(service, file, damaged));
        QString refusal;
        try {
            ensureDatabase(DbConfig::current(), FileCheck::None);
        } catch (const DbError &e) {
            refusal = e.description();
        }
        QCOMPARE(refusal, damaged ? damagedFileText(file) : QString());
        QCOMPARE(rowOfFile(file, QStringLiteral("select max(version) from schema_version")),
                 QVariantList({ damaged ? before : schemaVersion() }));
    }

    // A write the program makes while the check beside still reads waits for its verdict: into a
    // damaged file it is refused, into a sound one it lands once the verdict is in. The check
    // holds its verdict back until the write waits, or is through without waiting.
    void aWriteWaitsForTheCheckBesideVerdict_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("posting"); // in a transaction, or a statement of its own
        QTest::addRow("damaged file, a statement") << true << false;
        QTest::addRow("damaged file, a posting") << true << true;
        QTest::addRow("sound file, a statement") << false << false;
        QTest::addRow("sound file, a posting") << false << true;
    }

    void aWriteWaitsForTheCheckBesideVerdict()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        QFETCH(bool, damaged);
        QFETCH(bool, posting);
        test::TestService service(Backend::Sqlite);
        const QString file = DbConfig::current().embeddedFile();
        QVERIFY(memberInFile(service, file, damaged));
        const QString phone = QStringLiteral("0571-0000000");

        QuickCheckBeside check(file, std::chrono::hours(1));
        check.holdVerdict();
        check.start();
        std::atomic<bool> waiting = false;
        std::atomic<bool> done = false;
        QString waitedFor;
        const VerdictWaiter before
            = setVerdictWaiter([&](const QString &checked, const std::function<void()> &wait) {
                  waitedFor = checked;
                  waiting = true;
                  wait();
              });
        QString outcome;
        std::thread writer([&] {
            try {
                CAdoConn c;
                const Sql update("update hy_dian set dianhua=? where did=?",
                                 { phone, service.did });
                if (posting) {
                    Transaction t(c);
                    c.ExecuteSql(update);
                    t.commit();
                } else {
                    c.ExecuteSql(update);
                }
                outcome = QStringLiteral("written");
            } catch (const DbError &e) {
                outcome = e.description();
            }
            done = true;
        });
        auto end = qScopeGuard([&] {
            check.releaseVerdict();
            writer.join();
            setVerdictWaiter(before);
        });
        // The check has read the file and keeps its verdict back: a write that does not wait for
        // it is through before it is told.
        QTRY_VERIFY_WITH_TIMEOUT(waiting || done, 60000);
        QVERIFY2(waiting, qPrintable(outcome));
        QCOMPARE(waitedFor, file);
        QCOMPARE(rowOfFile(file, QStringLiteral("select dianhua from hy_dian")),
                 QVariantList({ QStringLiteral("0571-88888888") }));
        check.releaseVerdict();
        QCOMPARE(check.wait(),
                 damaged ? QuickCheckBeside::Outcome::Damaged : QuickCheckBeside::Outcome::Sound);
        writer.join();
        setVerdictWaiter(before);
        end.dismiss();
        QCOMPARE(outcome, damaged ? damagedFileText(file) : QStringLiteral("written"));
        QCOMPARE(rowOfFile(file, QStringLiteral("select dianhua from hy_dian")),
                 QVariantList({ damaged ? QStringLiteral("0571-88888888") : phone }));
    }

    // A file another program holds locked: the check gives up after its wait for the lock and
    // says so, without a verdict; and the program's end stops a check waiting for the lock at
    // once, however long it would wait.
    void aCheckLockedOutSaysSoAndNeverHoldsTheEnd()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        test::TestService service(Backend::Sqlite);
        const QString file = DbConfig::current().embeddedFile();
        test::FileLockedElsewhere lock(file);
        QVERIFY(lock.held());
        {
            QuickCheckBeside check(file, std::chrono::milliseconds(50));
            QSignalSpy told(&check, &QuickCheckBeside::damaged);
            QSignalSpy notRun(&check, &QuickCheckBeside::couldNotRun);
            check.start();
            QCOMPARE(check.wait(), QuickCheckBeside::Outcome::NotRun);
            QCoreApplication::processEvents();
            QCOMPARE(notRun.size(), 1);
            QCOMPARE(told.size(), 0);
            QVERIFY(!isDamaged(file));
        }
        // A loose bound: the wait it must not sit out is an hour.
        QElapsedTimer ended;
        int notRun = 0;
        {
            QuickCheckBeside check(file, std::chrono::hours(1));
            QObject::connect(&check, &QuickCheckBeside::couldNotRun, &check, [&] { ++notRun; },
                             Qt::DirectConnection);
            check.start();
            QThread::msleep(200); // long enough for it to meet the lock
            ended.start();
        }
        QVERIFY2(ended.elapsed() < 30000, qPrintable(QString::number(ended.elapsed())));
        // Stopped by the end, not unable to run: nobody is told.
        QCOMPARE(notRun, 0);
        QVERIFY(!isDamaged(file));
    }

    void aTextWithANulIsRefusedAlike_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addRow("an insert") << QStringLiteral("insert");
        QTest::addRow("a statement's value") << QStringLiteral("update");
        QTest::addRow("a search") << QStringLiteral("search");
        QTest::addRow("a cursor's condition") << QStringLiteral("cursor");
    }

    void aTextWithANulIsRefusedAlike()
    {
        QFETCH(QString, route);
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const qint64 hyid = addMember(c, service.userid, QStringLiteral("K1"));
        const QString nul = QStringLiteral("张") + QChar(u'\0') + QStringLiteral("三");
        const Sql byName = Sql("select hyid from hy_hy where ming=?", {nul});
        try {
            if (route == u"insert")
                addMember(c, service.userid, nul);
            else if (route == u"update")
                c.ExecuteSql(Sql("update hy_hy set beizhu=? where hyid=?", {nul, hyid}));
            else if (route == u"search")
                c.GetRecordset(Sql("select hyid from hy_hy where ") + Sql::contains(Sql("ming"), nul));
            else
                c.openCursor(byName, QStringLiteral("hyid"));
            QFAIL("the text was taken");
        } catch (const DbError &e) {
            QCOMPARE(e.description(), QStringLiteral("文字中含有空字符(NUL),数据库不能保存,请删除后重试。"));
        }
        // Nothing of it landed, and the connection goes on working.
        Recordset rs = c.GetRecordset(
            Sql("select count(*) as n, max(beizhu) as beizhu from hy_hy where userid=?", {service.userid}));
        QCOMPARE(rs.integer(u"n"), 1);
        QCOMPARE(rs.text(u"beizhu"), QString());
    }

    void anOlderDataFolderMovesIntoOneFile_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addRow("first start") << QString();
        QTest::addRow("after a merge cut short") << QStringLiteral("merging");
        QTest::addRow("after a start cut short past the switch") << QStringLiteral("switched");
    }

    void anOlderDataFolderMovesIntoOneFile()
    {
        if (test::currentBackend() != Backend::Sqlite)
            QSKIP("embedded files only");
        QFETCH(QString, cut);
        test::TestService service(Backend::Sqlite);
        const DbConfig config = DbConfig::current();
        QMap<QString, qint64> before;
        {
            CAdoConn c;
            addMember(c, service.userid, QStringLiteral("M1"));
            // A queue key handed out before and deleted since is never handed out again.
            c.Insert(QStringLiteral("duanxin.fslb"),
                     { { "fslbid", 500 }, { "yhid", service.userid } });
            c.ExecuteSql(Sql("delete from duanxin.fslb where fslbid=500"));
            before = rowsPerTable(c);
        }
        splitIntoFourFiles(config);
        QStringList others;
        for (const char *name : { "yonghu", "duanxin", "yqb_chushi" })
            others << config.fileOf(QString::fromLatin1(name));
        for (const QString &file : others)
            QVERIFY(QFile::exists(file));

        const QString merging = config.embeddedFile() + QStringLiteral(".merge");
        const QString aside = service.dataRoot() + QStringLiteral("/aside");
        if (cut == u"merging") {
            QFile half(merging);
            QVERIFY(half.open(QIODevice::WriteOnly));
            half.write(QByteArray("SQLite format 3\0", 16) + QByteArray(1000, '\1'));
        } else if (cut == u"switched") {
            // The merged file took yqb.db's place, and the old files were not removed yet.
            QVERIFY(QDir().mkpath(aside));
            for (const QString &file : others)
                QVERIFY(QFile::copy(file, aside + u'/' + QFileInfo(file).fileName()));
            ensureDatabase(config);
            for (const QString &file : others)
                QVERIFY(QFile::copy(aside + u'/' + QFileInfo(file).fileName(), file));
        }
        ensureDatabase(config);

        for (const QString &file : others) {
            for (const char *suffix : { "", "-wal", "-shm" })
                QVERIFY2(!QFile::exists(file + QLatin1StringView(suffix)), qPrintable(file));
        }
        QVERIFY(!QFile::exists(merging));
        QCOMPARE(storedSchemaVersion(config), schemaVersion());
        CAdoConn c;
        QCOMPARE(rowsPerTable(c), before);
        QCOMPARE(c.Insert(QStringLiteral("duanxin.fslb"), { { "yhid", service.userid } }), 501);
        CAdoConnYonghu accounts;
        QCOMPARE(countOf(accounts,
                         Sql("select count(*) as n from yonghu where yhid=?", { service.userid })),
                 1);
    }

    void aFailedStatementLogsNoValues()
    {
        test::TestService service(test::currentBackend());
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &context, const QString &text) {
                if (QLatin1StringView(context.category) == u"tavelro.db")
                    logged << text;
            });
        const QString digest = QStringLiteral("5ecre7d16e57");
        CAdoConn c;
        // A name that is taken, and a refused row whose detail on the server repeats its values.
        for (const QVariant &name : { QVariant(QStringLiteral("shop")), QVariant() }) {
            QVERIFY(fails([&] {
                c.Insert(QStringLiteral("yonghu.yonghu"),
                         { { "yonghu", name },
                           { "mima", digest },
                           { "dianhua", QStringLiteral("13512345678") } });
            }));
        }
        qInstallMessageHandler(previous);
        QCOMPARE(logged.size(), 2);
        for (const QString &line : std::as_const(logged)) {
            QVERIFY2(line.contains(QStringLiteral("insert into yonghu.yonghu")), qPrintable(line));
            QVERIFY2(!line.contains(digest) && !line.contains(QStringLiteral("13512345678")),
                     qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
