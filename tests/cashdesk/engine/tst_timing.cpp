// Timed consumption on both back ends: the count of a span, the checks of OK, what a start, a
// settlement and a void write, the settlement refused once a timing is settled, two
// workstations voiding one timing, or settling one, at once, the periods and searches of the
// list, and the indexes its pages read.

#include "tests/members/workerprocess.h"

#include "tests/support/plans.h"
#include "tests/support/shop.h"
#include "tests/support/timezone.h"

#include "cashdesk/engine/checkout.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/sale.h"
#include "cashdesk/engine/timing.h"
#include "cashdesk/engine/listsearch.h"
#include "accounts/engine/employees.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/bulkinsert.h"
#include "foundation/db/model.h"
#include "foundation/db/namechars.h"
#include "foundation/db/searchcatalog.h"
#include "foundation/db/transaction.h"
#include "foundation/db/statistics.h"
#include "foundation/platform/clock.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

#include <functional>

using namespace tavelro;
using namespace tavelro::members;
using namespace tavelro::cashdesk;
using namespace Qt::StringLiterals;

namespace {

using test::dec;

enum class Card { StoredValue, Counted, CountedStoredValue };

const QDateTime kFrom(QDate(2026, 3, 1), QTime(10, 0, 0, 500));

struct Fixture : test::Shop
{
    qint64 billiards = addGoods(u"台球"_s, 0, false);
    qint64 room = addGoods(u"包间"_s, 0, false);
    qint64 cola = addGoods(u"可乐"_s);
    qint64 clerk = addEmployee(u"007"_s, u"小李"_s, did);
    qint64 lid = 0;
    qint64 hyid = 0;
    documents::DocumentNumber doc { kinds::TimedSale, QString::number(service.adminYgid) };

    // One card with the balance (money, or uses on a counted card), 10 points and a consumption
    // of 5; a stored-value card earns a point for every 10 spent.
    explicit Fixture(Card card = Card::StoredValue, const char *balance = "100")
    {
        for (const auto &[spid, unit, price] :
             { std::tuple { billiards, u"小时"_s, "12.5" }, std::tuple { room, u"天"_s, "200" },
               std::tuple { cola, u"瓶"_s, "3" } })
            conn.ExecuteSql(db::Sql("update hy_shangpin set danwei=?,jia=? where spid=?",
                                    { unit, QVariant::fromValue(dec(price)), spid }));
        if (card == Card::StoredValue) {
            lid = addCardType(u"储值卡"_s, { { "chongzhi", 1 }, { "jifen", 1 } });
            conn.Insert(u"hy_hyjifen"_s,
                        { { "userid", userid },
                          { "lid", lid },
                          { "xiaofei", QVariant::fromValue(dec("10")) },
                          { "jifen", QVariant::fromValue(dec("1")) } });
        } else if (card == Card::Counted) {
            lid = addCardType(u"计次卡"_s, { { "jici", 1 } });
        } else {
            lid = addCardType(u"充值计次卡"_s, { { "jici", 1 }, { "chongzhi", 1 } });
        }
        hyid = addMember(lid, u"K001"_s,
                         { { "ming", u"王小明"_s },
                           { "dianhua", u"13800000001"_s },
                           { "yufu", QVariant::fromValue(dec(balance)) },
                           { "jifen", QVariant::fromValue(dec("10")) },
                           { "xiaofei", QVariant::fromValue(dec("5")) } });
        setOption(u"jsxiaofei"_s, u"允许作废"_s, true);
        doc.open(conn, userid);
    }

    // Two hours of billiards at 12.5.
    SettleRequest request() const
    {
        SettleRequest r;
        r.hyid = hyid;
        r.shownCard = u"K001"_s;
        r.did = did;
        r.ygid = service.adminYgid;
        r.jingshou = clerk;
        r.beizhu = u"备注"_s;
        r.store = u"本店"_s;
        r.spid = billiards;
        r.unit = TimingUnit::Hour;
        r.from = kFrom;
        r.to = kFrom.addSecs(2 * 3600);
        r.jia = u"12.5"_s;
        r.jine = u"25"_s;
        return r;
    }

    QString start(const TimingRequest &r)
    {
        const TimingResult result = startTiming(conn, userid, doc, r);
        if (result.refusal)
            qWarning() << *result.refusal;
        doc.open(conn, userid);
        return result.bianhao;
    }

    // A timing of billiards by the hour, or of the room by the day, from `from` to `to`.
    QString start(TimingUnit unit, const QDateTime &from, const QDateTime &to)
    {
        TimingRequest r = request();
        r.unit = unit;
        r.spid = unit == TimingUnit::Day ? room : billiards;
        r.from = from;
        r.to = to;
        return start(r);
    }

    // What the postings change, as text, so a difference shows by name.
    QStringList state()
    {
        const db::Recordset m = conn.GetRecordset(
            db::Sql("select yufu,xiaofei,jifen from hy_hy where hyid=?", { hyid }));
        QStringList s { u"yufu "_s + m.decimal(u"yufu").toPlainText(),
                        u"xiaofei "_s + m.decimal(u"xiaofei").toPlainText(),
                        u"jifen "_s + m.decimal(u"jifen").toPlainText() };
        for (const char *table : { "hy_jishi", "hy_caiwumx", "hy_spxfmx", "hy_kucunmx" })
            s << QString::fromLatin1(table) + u' ' + QString::number(count(table));
        s << u"counter "_s + QString::number(documents::readCounter(conn, userid, kinds::TimedSale));
        s << u"queued "_s + QString::number(count("duanxin.fslb"));
        return s;
    }
};

// The numbers of the timings the list reads under the condition, in its order, a page at a time
// as the cursor reads them; `eachRow` is shown each row as it is read.
QStringList listed(Fixture &f, const db::Sql &condition, int pageRows = 2,
                   const std::function<void(const db::Recordset &)> &eachRow = {})
{
    QStringList numbers;
    db::Cursor cursor
        = f.conn.openCursor(timingListSelectFor(f.userid, condition) + condition, timingListOrder());
    for (db::Recordset page = cursor.fetch(pageRows); !page.atEnd(); page = cursor.fetch(pageRows)) {
        for (; !page.atEnd(); page.next()) {
            numbers << page.text(u"bianhao");
            if (eachRow)
                eachRow(page);
        }
    }
    return numbers;
}

// A timing's row as its key, number, price and amount, for telling whose figures a listed row
// shows.
QString timingRow(const db::Recordset &row)
{
    return u"%1 %2 %3 %4"_s.arg(row.integer(u"jsid"))
        .arg(row.text(u"bianhao"), row.decimal(u"jia").toPlainText(),
             row.decimal(u"jine").toPlainText());
}

// The statements of the list's first page under the condition, as the cursor sends them.
QList<db::Sql> firstPageStatements(Fixture &f, const db::Sql &condition)
{
    return db::Cursor::pageStatements(timingListSelectFor(f.userid, condition) + condition,
                                      timingListOrder(), {}, 501);
}

// The plan of the first page's stretch of settled timings under the condition, as planned for
// its values (the open ones, a fiftieth in Busy, are sorted at once).
QString settledStretchPlan(Fixture &f, const db::Sql &condition)
{
    return test::planOf(f.conn, firstPageStatements(f, condition).at(1), test::Planned::AsIs)
        .join(u'\n');
}

// The list's search by the named condition for the text (or the entry chosen in its list).
db::Sql searchedFor(Fixture &f, const QString &condition, const QString &text)
{
    return *search::where(u"计时消费查询"_s, condition,
                          { .value = text, .category = text, .userid = f.userid });
}

// The timings the plain search (a like on each timing's texts) lists for the condition asked.
QStringList listedPlainly(Fixture &f, const QString &condition, const search::Input &in)
{
    return listed(f, search::findCondition(u"计时消费查询"_s, condition)->where(in), 500);
}

// A busy shop's timings, as the list's plans meet them: a thousand timings an hour apart over
// the timed goods, every fiftieth still open, and members to find them by, analysed as the
// program analyses after a bulk change.
struct Busy : Fixture
{
    static constexpr int Timings = 1000;
    const QDateTime first = QDateTime(QDate(2025, 1, 1), QTime(8, 0));

    explicit Busy(int count = Timings)
    {
        db::Transaction t(conn);
        db::BulkInsert members(conn, u"hy_hy"_s, { "userid", "lid", "bianhao", "ming" });
        for (int i = 0; i < count; ++i)
            members.add({ userid, lid, u"M%1"_s.arg(i, 4, 10, QChar(u'0')), u"会员%1"_s.arg(i) });
        members.flush();
        const qint64 firstMember = conn.GetRecordset(db::Sql(
            "select min(hyid) as k from hy_hy where userid=? and bianhao like 'M%'", { userid }))
                                       .integer(u"k");
        db::BulkInsert timings(conn, u"hy_jishi"_s,
                               { "userid", "bianhao", "ygid", "hyid", "spid", "shijian1",
                                 "shijian2", "fangshi", "jiesuan" });
        for (int i = 0; i < count; ++i)
            timings.add({ userid, u"JSB%1"_s.arg(i, 4, 10, QChar(u'0')), clerk, firstMember + i,
                          i % 2 ? billiards : room, first.addSecs(3600LL * i),
                          first.addSecs(3600LL * i + 7200), u"小时"_s, i % 50 ? 1 : 0 });
        timings.flush();
        conn.analyze({ u"hy_hy"_s, u"hy_jishi"_s });
        t.commit();
        db::waitForAnalysesBeside();
    }

    // The embedded back end's statistics of a million timings as the program's analysis leaves
    // them: it read a thousand open timings at the start of the index of the order and took the
    // flag for the whole account there.
    void statisticsOfAMillion()
    {
        if (service.backend() != db::Backend::Sqlite)
            return;
        QSqlQuery stat(conn.handle());
        stat.exec(u"update sqlite_stat1 set stat=case idx when 'ix_hy_jishi_2' then '1000000 1000000 5000'"
                  " when 'ix_hy_jishi_4' then '1000000 1000000 1000000 1 1 1'"
                  " else '1000000 1000000 1' end where tbl='hy_jishi'"_s);
        stat.exec(u"analyze sqlite_schema"_s);
    }

    // A settled timing of two hours in the room, started at `start`.
    void addSettled(const QString &number, const QDateTime &start)
    {
        conn.Insert(u"hy_jishi"_s, { { "userid", userid },
                                     { "bianhao", number },
                                     { "ygid", clerk },
                                     { "spid", room },
                                     { "shijian1", start },
                                     { "shijian2", start.addSecs(7200) },
                                     { "fangshi", u"小时"_s },
                                     { "jiesuan", 1 } });
    }

    // The timing of the list's middle, among the settled ones.
    qint64 middle()
    {
        return conn.GetRecordset(db::Sql("select jsid from hy_jishi where bianhao='JSB0501'"))
            .integer(u"jsid");
    }
};

// Busy's shop of 20,000 timings whose oldest fourth hold a number part the others lack,
// analysed: the part the list's connection finds by its numbers' trigram index.
struct OldNumbers : Busy
{
    static constexpr int Old = 5000;

    OldNumbers()
        : Busy(20000)
    {
        conn.ExecuteSql(db::Sql("update hy_jishi set bianhao='OLD'||bianhao where userid=?"
                                " and jsid<(select min(jsid)+? from hy_jishi where userid=?)",
                                { userid, Old, userid }));
        conn.analyze({ u"hy_jishi"_s });
        db::waitForAnalysesBeside();
    }

    db::Sql searched()
    {
        const search::Input in { .value = u"OLD"_s, .userid = userid, .conn = &conn };
        return *search::where(u"计时消费查询"_s, u"按照单据编号查找"_s, in);
    }
};

} // namespace

// How a search of the timing list reads its rows on the embedded back end: walking the list's
// order, by the keys its index gathered, or only the keys after the newest it counted.
enum Read { Walked, Gathered, Since };
Q_DECLARE_METATYPE(Read)

class TestTiming : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // The whole hours or days of the whole span, truncated toward zero.
    void count_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("count");
        const int hour = int(TimingUnit::Hour), day = int(TimingUnit::Day);
        const qint64 h = 3600;
        for (const auto &[name, seconds, hours, days] :
             { std::tuple { "0 h", qint64(0), 0, 0 }, std::tuple { "59 min", 59 * 60LL, 0, 0 },
               std::tuple { "1 h", h, 1, 0 }, std::tuple { "1 h 59 min", h + 59 * 60, 1, 0 },
               std::tuple { "24 h", 24 * h, 24, 1 }, std::tuple { "25 h", 25 * h, 25, 1 },
               std::tuple { "3 days", 72 * h, 72, 3 }, std::tuple { "end before start", -h, -1, 0 },
               std::tuple { "a day before", -24 * h, -24, -1 } }) {
            QTest::addRow("hours, %s", name) << hour << seconds << hours;
            QTest::addRow("days, %s", name) << day << seconds << days;
        }
        // Days are counted between the dates: 14 hours over midnight make one.
        QTest::newRow("days, over midnight") << day << 14 * h << 1;
    }

    void count()
    {
        QFETCH(int, unit);
        QFETCH(qint64, seconds);
        QFETCH(int, count);
        QCOMPARE(timingCount(TimingUnit(unit), kFrom, kFrom.addSecs(seconds)), count);
    }

    void amounts()
    {
        QCOMPARE(timingAmount(dec("12.5"), 3), dec("37.5"));
        QCOMPARE(priceForAmount(dec("100"), 3), dec("33.3"));
        QCOMPARE(priceForAmount(dec("0.25"), 1), dec("0.3")); // a half away from zero
        QCOMPARE(priceForAmount(dec("100"), 0), std::nullopt);
        QCOMPARE(storedStart(TimingUnit::Hour, kFrom), QDateTime(kFrom.date(), QTime(10, 0)));
        QCOMPARE(storedStart(TimingUnit::Day, kFrom), QDateTime(kFrom.date(), QTime(0, 0)));
        QCOMPARE(storedEnd(TimingUnit::Day, kFrom), QDateTime(kFrom.date(), QTime(23, 59, 59)));
    }

    void goodsLookup()
    {
        Fixture f;
        f.conn.ExecuteSql(db::Sql("update hy_shangpin set bianma='T1' where spid=?", { f.room }));
        const auto ids = [](const QList<TimedGoods> &list) {
            QList<qint64> out;
            for (const TimedGoods &g : list)
                out << g.spid;
            return out;
        };
        QCOMPARE(ids(timedGoods(f.conn, f.userid)), (QList<qint64> { f.billiards, f.room }));
        QCOMPARE(ids(findTimedGoods(f.conn, f.userid, u"T1"_s)), QList<qint64> { f.room });
        QCOMPARE(ids(findTimedGoods(f.conn, f.userid, u"可乐"_s)), QList<qint64> {});
        QCOMPARE(timedGoodsById(f.conn, f.userid, f.room)->unit, TimingUnit::Day);
        QVERIFY(!timedGoodsById(f.conn, f.userid, f.cola));
    }

    // Every refusal of OK writes nothing and takes no number.
    void startRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no member") << u"member"_s << kNoMember;
        QTest::newRow("another card shown") << u"card"_s << kNoMember;
        QTest::newRow("void card") << u"void"_s << kSaleCardExpiredOrVoid;
        QTest::newRow("expired card") << u"expired"_s << kSaleCardExpiredOrVoid;
        QTest::newRow("no goods") << u"goods"_s << kTimingNoGoods;
        QTest::newRow("59 minutes") << u"59min"_s << kTimingBadSpan;
        QTest::newRow("end before start") << u"before"_s << kTimingBadSpan;
        QTest::newRow("days on one date") << u"oneday"_s << kTimingBadSpan;
        QTest::newRow("goods not timed") << u"cola"_s << kTimingNotTimedGoods;
        QTest::newRow("goods no longer timed") << u"untimed"_s << kTimingNotTimedGoods;
        QTest::newRow("no employee") << u"employee"_s << accounts::kEmployeeMissing;
        QTest::newRow("negative amount") << u"negative"_s << u"计时金额不能为负数!"_s;
        QTest::newRow("three decimals") << u"decimals"_s << u"计时单价小数不能超过2位!"_s;
    }

    void startRefused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, refusal);
        Fixture f;
        TimingRequest r = f.request();
        if (fault == u"member")
            r.hyid = 0;
        else if (fault == u"card")
            r.shownCard = u"K002"_s;
        else if (fault == u"void")
            f.conn.ExecuteSql(db::Sql("update hy_hy set zuofei=1 where hyid=?", { f.hyid }));
        else if (fault == u"expired") {
            f.conn.ExecuteSql(db::Sql("update hy_hylei set daoqi=1 where lid=?", { f.lid }));
            f.conn.ExecuteSql(db::Sql("update hy_hy set daoqi=? where hyid=?",
                                      { platform::today().addDays(-1), f.hyid }));
        } else if (fault == u"goods")
            r.spid = 0;
        else if (fault == u"59min")
            r.to = r.from.addSecs(59 * 60);
        else if (fault == u"before")
            r.to = r.from.addSecs(-3600);
        else if (fault == u"oneday") {
            r.unit = TimingUnit::Day;
            r.spid = f.room;
        } else if (fault == u"cola")
            r.spid = f.cola;
        else if (fault == u"untimed")
            f.conn.ExecuteSql(
                db::Sql("update hy_shangpin set danwei='个' where spid=?", { f.billiards }));
        else if (fault == u"employee")
            r.jingshou = 0;
        else if (fault == u"negative")
            r.jine = u"-25"_s;
        else if (fault == u"decimals")
            r.jia = u"12.505"_s;
        const QStringList before = f.state();
        const QString shown = f.doc.text();
        const TimingResult result = startTiming(f.conn, f.userid, f.doc, r);
        QCOMPARE(result.refusal, refusal);
        QCOMPARE(f.state(), before);
        QCOMPARE(f.doc.text(), shown);
    }

    // The price and amount fields' texts as the start stores them: an empty field is 0, as the
    // dialog has always posted it, and a text that is no number is refused by the field's name,
    // never stored as 0; a negative figure is refused as one.
    void figuresAsTyped_data()
    {
        QTest::addColumn<QString>("jia");
        QTest::addColumn<QString>("jine");
        QTest::addColumn<QString>("refusal"); // empty: started with these figures
        QTest::newRow("as the dialog works them out") << u"12.5"_s << u"25"_s << QString();
        QTest::newRow("empty price") << QString() << u"25"_s << QString();
        QTest::newRow("empty amount") << u"12.5"_s << QString() << QString();
        for (const QString &text : { u"７"_s, u"NaN"_s, u"-"_s, u"1e5"_s }) {
            QTest::addRow("price \"%s\"", qPrintable(text))
                << text << u"25"_s << u"计时单价不是有效的数字!"_s;
            QTest::addRow("amount \"%s\"", qPrintable(text))
                << u"12.5"_s << text << u"计时金额不是有效的数字!"_s;
        }
        QTest::newRow("price of -5") << u"-5"_s << u"25"_s << u"计时单价不能为负数!"_s;
        QTest::newRow("a price beyond the limit")
            << u"1000000000"_s << u"25"_s << u"计时单价数值超出范围!"_s;
    }

    void figuresAsTyped()
    {
        QFETCH(QString, jia);
        QFETCH(QString, jine);
        QFETCH(QString, refusal);
        Fixture f;
        TimingRequest r = f.request();
        r.jia = jia;
        r.jine = jine;
        const QStringList before = f.state();
        const TimingResult result = startTiming(f.conn, f.userid, f.doc, r);
        QCOMPARE(result.refusal.value_or(QString()), refusal);
        if (!refusal.isEmpty()) {
            QCOMPARE(f.state(), before);
            return;
        }
        const std::optional<StoredTiming> stored = loadTiming(f.conn, f.userid, result.bianhao);
        QVERIFY(stored);
        QCOMPARE(stored->jia, jia.isEmpty() ? Decimal() : dec(qPrintable(jia)));
        QCOMPARE(stored->jine, jine.isEmpty() ? Decimal() : dec(qPrintable(jine)));
    }

    // The row of a start: the times to the second (days from the first date's start to the last
    // date's end), the texts as typed, quotes and all; numbers of open timings are never issued
    // again, even by a counter that fell behind.
    void startStores()
    {
        Fixture f;
        TimingRequest r = f.request();
        r.beizhu = u"it's \"靠窗\" -- '); drop table hy_jishi; "_s + QString(60, u'长');
        const QString first = f.start(r);
        QCOMPARE(first, f.doc.text().left(first.size() - 3) + u"001"_s);
        r.unit = TimingUnit::Day;
        r.spid = f.room;
        r.to = r.from.addDays(3);
        r.jia = r.jine = u"600"_s;
        f.conn.ExecuteSql(db::Sql("update hy_bianhao set bianhao='1' where lei=? and userid=?",
                                  { kinds::TimedSale.lei, f.userid }));
        f.doc.open(f.conn, f.userid);
        const QString second = f.start(r);
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);

        const std::optional<StoredTiming> hours = loadTiming(f.conn, f.userid, first);
        QVERIFY(hours);
        QCOMPARE(hours->beizhu, r.beizhu);
        QCOMPARE(hours->start, QDateTime(kFrom.date(), QTime(10, 0)));
        QCOMPARE(hours->end, QDateTime(kFrom.date(), QTime(12, 0)));
        QCOMPARE(hours->goods.ming, u"台球"_s);
        QCOMPARE(hours->jine, dec("25"));
        QVERIFY(!hours->settled);
        QVERIFY(!hours->operation);
        const std::optional<StoredTiming> days = loadTiming(f.conn, f.userid, second);
        QCOMPARE(days->goods.unit, TimingUnit::Day);
        QCOMPARE(days->start, QDateTime(kFrom.date(), QTime(0, 0)));
        QCOMPARE(days->end, QDateTime(kFrom.date().addDays(3), QTime(23, 59, 59)));
        QVERIFY(!loadTiming(f.conn, f.userid, u"JSXF404"_s));
    }

    // A settlement charges the amount of the settlement's request (the timing keeps its start
    // figures), and the void gives back exactly what it stored, whatever the rules are by then,
    // and takes its notice off the queue. A top-up stays: it is a recharge of its own.
    void settleAndVoid_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("topUp");
        QTest::addColumn<QStringList>("after"); // yufu, xiaofei, jifen
        QTest::addColumn<QString>("earned");
        // 25 at 1 point per 10: 2.5 gives 3.
        QTest::newRow("stored value") << int(Card::StoredValue) << u"100"_s << u"0"_s
                                      << QStringList { u"75"_s, u"30"_s, u"13"_s } << u"3"_s;
        QTest::newRow("stored value, topped up")
            << int(Card::StoredValue) << u"10"_s << u"15"_s
            << QStringList { u"0"_s, u"30"_s, u"13"_s } << u"3"_s;
        // Counted uses are never taken for time, also on a counted card with stored value.
        QTest::newRow("counted") << int(Card::Counted) << u"4"_s << u"0"_s
                                 << QStringList { u"4"_s, u"30"_s, u"10"_s } << u"0"_s;
        QTest::newRow("counted and stored value")
            << int(Card::CountedStoredValue) << u"4"_s << u"0"_s
            << QStringList { u"4"_s, u"30"_s, u"10"_s } << u"0"_s;
    }

    void settleAndVoid()
    {
        QFETCH(int, card);
        QFETCH(QString, balance);
        QFETCH(QString, topUp);
        QFETCH(QStringList, after);
        QFETCH(QString, earned);
        Fixture f(Card(card), balance.toLatin1().constData());
        f.conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=100 where yhid=?", { f.userid }));
        f.conn.ExecuteSql(db::Sql("update hy_dxmoban set neirong=? where ming=? and userid=?",
                                  { u"{消费金额} {时间1} {时间2}"_s, kinds::TimedSale.lei,
                                    f.userid }));
        f.setOption(u"jsxiaofei"_s, u"结账发送短信"_s, true);
        SettleRequest started = f.request();
        started.jine = u"20"_s;
        const QString bianhao = f.start(started);
        const QStringList before = f.state();
        SettleRequest r = f.request();
        r.to = r.from.addSecs(3 * 3600);
        r.topUp = dec(topUp.toLatin1().constData());

        const TimingResult result = settleTiming(f.conn, f.userid, bianhao, r, true);

        QCOMPARE(result.refusal, std::nullopt);
        QCOMPARE(result.bianhao, bianhao);
        QCOMPARE(result.count, 3);
        QCOMPARE(result.amount, dec("25"));
        QCOMPARE(result.earned, dec(earned.toLatin1().constData()));
        QCOMPARE(result.topUpBianhao.isEmpty(), topUp == u"0");
        QCOMPARE(f.state().mid(0, 3),
                 (QStringList { u"yufu "_s + after[0], u"xiaofei "_s + after[1],
                                u"jifen "_s + after[2] }));
        // The notice tells the amount charged and the timing's own times.
        QCOMPARE(result.notice.outcome, Notice::Ready);
        QCOMPARE(result.notice.text, u"25 2026-03-01 10:00:00 2026-03-01 12:00:00"_s);
        QCOMPARE(f.state().last(), u"queued 1"_s);
        const std::optional<StoredTiming> settled = loadTiming(f.conn, f.userid, bianhao);
        QVERIFY(settled->settled);
        QCOMPARE(settled->jine, dec("20"));
        QCOMPARE(settled->operation->jine, dec("25"));
        const db::Recordset line = f.conn.GetRecordset(
            db::Sql("select shu,jia,zhekou,jine from hy_spxfmx where bianhao=?", { bianhao }));
        QCOMPARE(line.decimal(u"shu"), dec("2"));
        QCOMPARE(line.decimal(u"zhekou"), dec("100"));
        QCOMPARE(f.count("hy_kucunmx"), 0);

        // Rules changed since do not matter to the void.
        f.conn.ExecuteSql(db::Sql("update hy_hylei set chongzhi=1-chongzhi,jifen=1-jifen"
                                  " where lid=?",
                                  { f.lid }));
        QCOMPARE(voidTiming(f.conn, f.userid, bianhao), std::nullopt);
        const bool toppedUp = !result.topUpBianhao.isEmpty();
        QStringList expected = before;
        expected[0] = u"yufu "_s
            + (dec(balance.toLatin1().constData()) + (toppedUp ? r.topUp : Decimal())).toPlainText();
        expected[3] = u"hy_jishi 0"_s;
        expected[4] = u"hy_caiwumx "_s + QString::number(toppedUp ? 1 : 0);
        QCOMPARE(f.state(), expected);
        QCOMPARE(voidTiming(f.conn, f.userid, bianhao), kNoSuchTiming);
    }

    // A settlement goes only once, only for the timing's own member, and only while the card
    // covers it; a refused one writes nothing.
    void settleRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("settled") << u"settled"_s << kTimingSettled;
        QTest::newRow("journal row of the number") << u"journal"_s << kTimingSettled;
        QTest::newRow("voided") << u"voided"_s << kNoSuchTiming;
        QTest::newRow("another member") << u"member"_s << kNoMember;
        QTest::newRow("balance short") << u"short"_s << kSaleBalanceChanged;
        QTest::newRow("goods not timed") << u"cola"_s << kTimingNotTimedGoods;
        // Money never tops up uses, whatever the dialog offers.
        QTest::newRow("top-up of a counted card") << u"counted top-up"_s << kTopUpNotMoney;
        QTest::newRow("top-up of a counted card with stored value")
            << u"counted stored top-up"_s << kTopUpNotMoney;
    }

    void settleRefused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, refusal);
        Fixture f(fault == u"counted top-up"         ? Card::Counted
                      : fault == u"counted stored top-up" ? Card::CountedStoredValue
                                                          : Card::StoredValue);
        const QString bianhao = f.start(f.request());
        SettleRequest r = f.request();
        if (fault.endsWith(u"top-up"))
            r.topUp = dec("5");
        if (fault == u"settled") {
            QCOMPARE(settleTiming(f.conn, f.userid, bianhao, r, false).refusal, std::nullopt);
        } else if (fault == u"journal") {
            f.conn.Insert(u"hy_caiwumx"_s,
                          { { "userid", f.userid },
                            { "hyid", f.hyid },
                            { "bianhao", bianhao },
                            { "lei", kinds::TimedSale.lei } });
        } else if (fault == u"voided") {
            QCOMPARE(voidTiming(f.conn, f.userid, bianhao), std::nullopt);
        } else if (fault == u"member") {
            r.hyid = f.addMember(f.lid, u"K002"_s,
                                 { { "yufu", QVariant::fromValue(dec("100")) } });
            r.shownCard = u"K002"_s;
        } else if (fault == u"short") {
            r.jine = u"100.01"_s;
        } else if (fault == u"cola") {
            r.spid = f.cola;
        }
        const QStringList before = f.state();
        QCOMPARE(settleTiming(f.conn, f.userid, bianhao, r, false).refusal, refusal);
        QCOMPARE(f.state(), before);
    }

    // A timing whose employee, goods or member was deleted under it (the deletes refuse that
    // now; older data and raw deletes hold such rows) stays listed with that name empty. It
    // settles with an employee and timed goods that are there, and voids open or settled; one
    // without its member has nobody to charge and is voided.
    void aTimingThatLostANameStaysListed_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("listed"); // 经手人/会员/商品
        QTest::addColumn<QString>("refusal"); // settling with what the timing names
        QTest::newRow("employee") << u"employee"_s << u"/王小明/台球"_s
                                  << accounts::kEmployeeMissing;
        QTest::newRow("goods") << u"goods"_s << u"小李/王小明/"_s << kTimingNotTimedGoods;
        QTest::newRow("member") << u"member"_s << u"小李//台球"_s << kNoMember;
    }

    void aTimingThatLostANameStaysListed()
    {
        QFETCH(QString, gone);
        QFETCH(QString, listed);
        QFETCH(QString, refusal);
        Fixture f;
        const QString settled = f.start(f.request());
        QCOMPARE(settleTiming(f.conn, f.userid, settled, f.request(), false).refusal, std::nullopt);
        const QString open = f.start(f.request());
        if (gone == u"employee")
            f.conn.ExecuteSql(db::Sql("delete from hy_yuangong where ygid=?", { f.clerk }));
        else if (gone == u"goods")
            f.conn.ExecuteSql(db::Sql("delete from hy_shangpin where spid=?", { f.billiards }));
        else
            f.conn.ExecuteSql(db::Sql("delete from hy_hy where hyid=?", { f.hyid }));

        QStringList rows;
        for (db::Recordset rs
             = f.conn.GetRecordset(timingListSelect(f.userid) + db::Sql(" order by a.jsid"));
             !rs.atEnd(); rs.next())
            rows << rs.text(u"bianhao") + u' ' + rs.text(u"jingshou") + u'/' + rs.text(u"hy") + u'/'
                    + rs.text(u"sp");
        QCOMPARE(rows, (QStringList { settled + u' ' + listed, open + u' ' + listed }));

        QCOMPARE(settleTiming(f.conn, f.userid, open, f.request(), false).refusal, refusal);
        QCOMPARE(loadTiming(f.conn, f.userid, open).has_value(), gone != u"member");
        if (gone != u"member") {
            SettleRequest r = f.request();
            r.jingshou = f.service.adminYgid;
            r.spid = f.room;
            r.unit = TimingUnit::Day;
            r.to = r.from.addDays(1);
            r.jia = r.jine = u"50"_s;
            QCOMPARE(settleTiming(f.conn, f.userid, open, r, false).refusal, std::nullopt);
            QCOMPARE(f.state().first(), u"yufu 25"_s);
        }
        QCOMPARE(voidTiming(f.conn, f.userid, open), std::nullopt);
        QCOMPARE(voidTiming(f.conn, f.userid, settled), std::nullopt);
        QCOMPARE(f.count("hy_jishi"), 0);
        QCOMPARE(f.count("hy_caiwumx"), 0);
        if (gone != u"member")
            QCOMPARE(f.state().first(), u"yufu 100"_s);
    }

    // A month holds the timings that start in it, a range those that start on its first day or
    // later and end by the end of its last, whatever order they were started in: one started
    // later for an earlier time, or moved there, is still listed, and one of another time
    // between them is not. A period without timings finds none.
    void periodsHoldTheirTimings_data()
    {
        QTest::addColumn<QString>("period"); // March, March's days, 1 April or May
        QTest::addColumn<QString>("change"); // a March timing started after April's, or moved
        QTest::addColumn<QString>("expected"); // newest first
        QTest::newRow("a month") << u"month"_s << QString() << u"RCB"_s;
        QTest::newRow("a month, a timing started later for it")
            << u"month"_s << u"backdated"_s << u"ERCB"_s;
        QTest::newRow("a month, a timing moved into it") << u"month"_s << u"moved"_s << u"DRCB"_s;
        QTest::newRow("a range, a timing ending after it between")
            << u"days"_s << QString() << u"RB"_s;
        QTest::newRow("a range, a timing started later for it")
            << u"days"_s << u"backdated"_s << u"ERB"_s;
        QTest::newRow("a day") << u"april"_s << QString() << u"D"_s;
        QTest::newRow("a day, its timing moved out of it") << u"april"_s << u"moved"_s << QString();
        QTest::newRow("a month without timings") << u"may"_s << u"backdated"_s << QString();
    }

    void periodsHoldTheirTimings()
    {
        QFETCH(QString, period);
        QFETCH(QString, change);
        QFETCH(QString, expected);
        Fixture f;
        QMap<QString, QChar> letters;
        const auto start = [&](QChar letter, const QDateTime &from, const QDateTime &to,
                               TimingUnit unit = TimingUnit::Hour) {
            const QString bianhao = f.start(unit, from, to);
            letters.insert(bianhao, letter);
            return bianhao;
        };
        const auto at = [](int month, int day, int hour, int minute = 0) {
            return QDateTime(QDate(2026, month, day), QTime(hour, minute));
        };
        // February's last minutes into March, March's first moment, March's last hour into
        // April, the days of 30 and 31 March (to 23:59:59 of the range's last day), April's
        // first moment.
        start(u'A', at(2, 28, 23, 59), at(3, 1, 1));
        start(u'B', at(3, 1, 0), at(3, 1, 2));
        start(u'C', at(3, 31, 23), at(4, 1, 1));
        start(u'R', at(3, 30, 9), at(3, 31, 9), TimingUnit::Day);
        const QString april = start(u'D', at(4, 1, 0), at(4, 1, 2));
        if (change == u"backdated")
            start(u'E', at(3, 15, 10), at(3, 15, 12));
        if (change == u"moved")
            f.conn.ExecuteSql(db::Sql("update hy_jishi set shijian1=?,shijian2=? where bianhao=?",
                                      { at(3, 20, 10), at(3, 20, 12), april }));
        const db::Sql within = period == u"month" ? timingsOfMonth(f.userid, 2026, 3)
            : period == u"may"                    ? timingsOfMonth(f.userid, 2026, 5)
            : period == u"days" ? timingsWithin(f.userid, QDate(2026, 3, 1), QDate(2026, 3, 31))
                                : timingsWithin(f.userid, QDate(2026, 4, 1), QDate(2026, 4, 1));
        QString found;
        for (const QString &bianhao : listed(f, within))
            found += letters.value(bianhao, u'?');
        QCOMPARE(found, expected);
    }

    // A zone's summer time may skip a day's midnight (São Paulo's 2018-11-04 began at 01:00,
    // Asunción's 2017-10-01 too): a timing by the day started on it is stored from that day's
    // 00:00:00, as a workstation in another zone stores it, and a period from that day, or to the
    // day before it, or the month it begins, holds the timings that start in it, whichever zone
    // wrote them.
    void aDayWhoseMidnightWasSkipped_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day"); // the day whose midnight was skipped
        QTest::addColumn<int>("from"); // days after `day`
        QTest::addColumn<int>("to"); // days after `day`; below `from`: the month of `day`
        QTest::addColumn<QString>("expected"); // newest first
        const QDate saoPaulo(2018, 11, 4);
        QTest::newRow("the day") << "America/Sao_Paulo"_ba << saoPaulo << 0 << 0 << u"SC"_s;
        QTest::newRow("a week from the day")
            << "America/Sao_Paulo"_ba << saoPaulo << 0 << 6 << u"ESCB"_s;
        QTest::newRow("up to the day before")
            << "America/Sao_Paulo"_ba << saoPaulo << -4 << -1 << u"A"_s;
        QTest::newRow("a month whose first day it is")
            << "America/Asuncion"_ba << QDate(2017, 10, 1) << 0 << -1 << u"ESCB"_s;
    }
    void aDayWhoseMidnightWasSkipped()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        const test::TimeZoneScope scope(zone);
        Fixture f;
        const auto at = [&](int days, int hour, int minute = 0) {
            return QDateTime(day.addDays(days), QTime(hour, minute));
        };
        QMap<QString, QChar> letters;
        letters.insert(f.start(TimingUnit::Hour, at(-1, 22), at(-1, 23, 30)), u'A');
        const QString byDay = f.start(TimingUnit::Day, at(0, 10), at(1, 10));
        letters.insert(byDay, u'B');
        letters.insert(f.start(TimingUnit::Hour, at(0, 1), at(0, 2)), u'C');
        {
            const test::TimeZoneScope elsewhere("Asia/Shanghai");
            letters.insert(f.start(TimingUnit::Hour, at(0, 0, 10), at(0, 1, 20)), u'S');
        }
        letters.insert(f.start(TimingUnit::Hour, at(1, 0), at(1, 1)), u'E');
        QCOMPARE(letters.size(), 5);

        const db::Recordset stored = f.conn.GetRecordset(
            db::Sql("select shijian1 from hy_jishi where bianhao=?", { byDay }));
        QCOMPARE(stored.text(u"shijian1"), day.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s);
        QCOMPARE(loadTiming(f.conn, f.userid, byDay)->start, day.startOfDay());

        const db::Sql within = to < from
            ? timingsOfMonth(f.userid, day.year(), day.month())
            : timingsWithin(f.userid, day.addDays(from), day.addDays(to));
        QString found;
        for (const QString &bianhao : listed(f, within))
            found += letters.value(bianhao, u'?');
        QCOMPARE(found, expected);
    }

    // The list's searches within numbers, members and goods find exactly what the plain search
    // within the texts finds, by the indexes of numbers, members' and goods' texts.
    void searchesFindWhatThePlainSearchFinds_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("number") << u"按照单据编号查找"_s << u"JSB0007"_s << 1;
        QTest::newRow("number, part") << u"按照单据编号查找"_s << u"JSB000"_s << 10;
        QTest::newRow("member's name") << u"按照会员查找"_s << u"会员12"_s << 11;
        QTest::newRow("member's card number") << u"按照会员查找"_s << u"M0012"_s << 1;
        QTest::newRow("member's name, short") << u"按照会员查找"_s << u"会员"_s << Busy::Timings;
        QTest::newRow("goods' name") << u"按照商品查找"_s << u"包间"_s << Busy::Timings / 2;
        QTest::newRow("goods, none") << u"按照商品查找"_s << u"可乐"_s << 0;
        QTest::newRow("number, two") << u"按照单据编号查找"_s << u"b0"_s << Busy::Timings;
        QTest::newRow("number, one, none") << u"按照单据编号查找"_s << u"Q"_s << 0;
        QTest::newRow("member's card number, two") << u"按照会员查找"_s << u"m0"_s << Busy::Timings;
        QTest::newRow("member, one, none") << u"按照会员查找"_s << u"龘"_s << 0;
    }

    void searchesFindWhatThePlainSearchFinds()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(int, count);
        cashdesk::registerListSearch();
        Busy f;
        const search::Input in { .value = value, .userid = f.userid, .today = QDate::currentDate() };
        const auto indexed = search::where(u"计时消费查询"_s, condition, in);
        const auto plain = search::findCondition(u"计时消费查询"_s, condition);
        QVERIFY(indexed && plain);
        const QStringList found = listed(f, *indexed, 100);
        QCOMPARE(found.size(), count);
        QCOMPARE(found, listed(f, plain->where(in), 100));
        QCOMPARE(indexed->render(db::Backend::Sqlite).text.contains(u" match ?"_s),
                 value.toUcs4().size() >= 3);
    }

    // A search beside a period on the embedded back end reads the period as a stretch of the
    // list's order, and one without a period the whole order: a text or unit common among its
    // timings is tested as the order reaches each, a rare one (or one nobody has) reads just the
    // keys its own index finds between the period's.
    // A number part nobody has reads only the timings started since it was counted; a
    // member's text gathered finds a member that holds it since.
    // Either way the rows are the plain search's, and no page sorts. 25,000 timings, so that
    // all dates are too many to walk for a rare text; a month is walked whatever it searches.
    void aSearchBesideAPeriodWalksOrGathers_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("month");
        QTest::addColumn<Read>("read");
        QTest::addColumn<int>("count");
        const QString number = u"按照单据编号查找"_s;
        const QString member = u"按照会员查找"_s;
        QTest::newRow("a number part all hold") << number << u"JSB"_s << false << Walked << 25000;
        QTest::newRow("a number part of eleven")
            << number << u"JSB2412"_s << false << Gathered << 11;
        QTest::newRow("a number nobody has") << number << u"JSBX"_s << false << Since << 0;
        QTest::newRow("a number's two characters all hold")
            << number << u"b2"_s << false << Walked << 6000;
        QTest::newRow("a number's character nobody has") << number << u"Q"_s << false << Since << 0;
        QTest::newRow("a number part, a month") << number << u"JSB2"_s << true << Walked << 718;
        QTest::newRow("a name part of eleven members")
            << member << u"会员1234"_s << false << Gathered << 11;
        QTest::newRow("a name part of a ninth") << member << u"会员1"_s << false << Walked << 11111;
        // One or two characters: names by their characters and pairs, and card and phone
        // numbers by the set of theirs, which holds the digits, not the names' characters.
        QTest::newRow("a member's character of three")
            << member << u"甲"_s << false << Gathered << 3;
        QTest::newRow("a member's two characters nobody has")
            << member << u"龘龘"_s << false << Gathered << 0;
        QTest::newRow("a member's two characters all hold")
            << member << u"会员"_s << false << Walked << 25000;
        QTest::newRow("a card's two characters") << member << u"m2"_s << false << Walked << 6000;
        QTest::newRow("goods nobody has")
            << u"按照商品查找"_s << u"没有此物"_s << false << Gathered << 0;
        const QString unit = u"按照计时方式查找"_s;
        QTest::newRow("a unit nobody has") << unit << u"天"_s << false << Gathered << 0;
        QTest::newRow("a unit all have") << unit << u"小时"_s << false << Walked << 25000;
    }

    void aSearchBesideAPeriodWalksOrGathers()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(bool, month);
        QFETCH(Read, read);
        QFETCH(int, count);
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the service back end reads a search and its period by its own planner");
        cashdesk::registerListSearch();
        Busy f(25000);
        f.statisticsOfAMillion();
        f.conn.ExecuteSql(db::Sql("update hy_hy set ming='甲'||ming where userid=? and bianhao in"
                                  " ('M0007','M1234','M20000')",
                                  { f.userid }));
        search::Input in { .value = value,
                           .category = value,
                           .byTime = true,
                           .from = month ? QDate(2027, 6, 1) : QDate(2000, 1, 1),
                           .to = month ? QDate(2027, 6, 30) : QDate(2027, 12, 31),
                           .userid = f.userid };
        // Over all dates and alone the counts are the same, and so is the choice.
        for (const bool byTime : month ? QList { true } : QList { true, false }) {
            in.byTime = byTime;
            in.conn = nullptr;
            const db::Sql plain = *search::where(u"计时消费查询"_s, condition, in);
            in.conn = &f.conn;
            const db::Sql asked = *search::where(u"计时消费查询"_s, condition, in);
            QVERIFY(narrowedByPeriod(asked));
            // A timing started since the text was counted is found all the same (alone, the
            // last reading: counted again, it would be gathered).
            if (read == Since && !byTime) {
                f.addSettled(u"JSN"_s + value + u"%1"_s.arg(count),
                             QDateTime(QDate(2027, 12, 30), QTime(8, 0)));
                ++count;
            }
            // So is a member whose phone was given the text since it was looked for.
            if (condition == u"按照会员查找"_s && read == Gathered && !byTime) {
                f.conn.ExecuteSql(db::Sql("update hy_hy set dianhua=? where userid=? and bianhao=?",
                                          { u"1%1"_s.arg(value), f.userid, u"M0100"_s }));
                ++count;
            }
            const db::Sql select = timingListSelect(f.userid, true) + asked;
            QStringList found;
            db::Cursor cursor = f.conn.openCursor(select, timingListOrder());
            for (db::Recordset page = cursor.fetch(5000); !page.atEnd(); page = cursor.fetch(5000))
                for (; !page.atEnd(); page.next())
                    found << page.text(u"bianhao");
            QCOMPARE(found.size(), count);
            QCOMPARE(found, listed(f, plain, 5000));
            const QList<db::Sql> statements
                = db::Cursor::pageStatements(select, timingListOrder(), {}, 501);
            for (qsizetype i = 0; i + 1 < statements.size(); ++i) {
                const QString plan = test::planOf(f.conn, statements.at(i)).join(u'\n');
                QVERIFY2(!plan.contains(u"TEMP B-TREE"_s), qPrintable(plan));
                const QString by = read == Gathered
                    ? u"ix_hy_jishi_4 (userid=? AND jiesuan=? AND jsid=?)"_s
                    : byTime || read == Since
                    ? u"ix_hy_jishi_4 (userid=? AND jiesuan=? AND jsid>?"_s
                    : u"ix_hy_jishi_4 (userid=? AND jiesuan=?)"_s;
                QVERIFY2(plan.contains(by), qPrintable(plan));
            }
        }
    }

    // On the embedded back end one or two characters that no timing's number holds, by the set
    // of the numbers' characters and pairs, are answered without reading the timings or the
    // index of their numbers: each took a scan of either. The rows are the plain search's.
    void aNumberTextNoneHoldsReadsNoTiming_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("byTime");
        QTest::newRow("one character") << u"Q"_s << false;
        QTest::newRow("two characters") << u"BJ"_s << false;
        QTest::newRow("two characters, all dates") << u"BJ"_s << true;
    }

    void aNumberTextNoneHoldsReadsNoTiming()
    {
        QFETCH(QString, value);
        QFETCH(bool, byTime);
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the service back end looks them up in its index of characters and pairs");
        cashdesk::registerListSearch();
        Busy f(25000);
        f.statisticsOfAMillion();
        search::Input in { .value = value,
                           .byTime = byTime,
                           .from = QDate(2000, 1, 1),
                           .to = QDate(2027, 12, 31),
                           .userid = f.userid };
        const db::Sql plain = *search::where(u"计时消费查询"_s, u"按照单据编号查找"_s, in);
        in.conn = &f.conn;
        // SQLite's virtual machine steps, by the thousand, while the search is asked (a second
        // time: the first reads the schema again after the statistics): a scan of the timings
        // or of their numbers' index took about 300,000, the days' bounds take about 13,000.
        search::where(u"计时消费查询"_s, u"按照单据编号查找"_s, in);
        const QVariant handle = f.conn.handle().driver()->handle();
        QVERIFY(qstrcmp(handle.typeName(), "sqlite3*") == 0);
        sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
        int thousands = 0;
        sqlite3_progress_handler(
            db, 1000, [](void *n) { return ++*static_cast<int *>(n), 0; }, &thousands);
        const db::Sql asked = *search::where(u"计时消费查询"_s, u"按照单据编号查找"_s, in);
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        QVERIFY2(thousands < 50, qPrintable(QString::number(thousands)));
        QCOMPARE(listed(f, asked, 100), listed(f, plain, 100));
        QVERIFY(listed(f, asked, 100).isEmpty());
    }

    // On the service back end a search within the timings' own numbers is the condition on
    // the list's rows alone, which the planner serves by the numbers' trigram index or by the
    // list's order as the text is rare or common: no statement gathers every timing that holds
    // the text before the page. The only subqueries look up the names of the page's timings.
    void numberSearchReadsTheListsOwnRows()
    {
        cashdesk::registerListSearch();
        Busy f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end finds numbers by their trigram table's candidates");
        const db::Sql condition = searchedFor(f, u"按照单据编号查找"_s, u"JSB000"_s);
        const QRegularExpression name(u"on hy_(yuangong|hy|shangpin) n(_\\d)?$"_s);
        for (const db::Sql &statement : firstPageStatements(f, condition)) {
            const QStringList plan = test::planOf(f.conn, statement, test::Planned::AsIs);
            for (qsizetype i = 0; i < plan.size(); ++i) {
                QVERIFY2(!plan.at(i).contains(u"InitPlan"_s), qPrintable(plan.join(u'\n')));
                if (plan.at(i).contains(u"SubPlan"_s))
                    QVERIFY2(i + 1 < plan.size() && name.match(plan.at(i + 1)).hasMatch(),
                             qPrintable(plan.join(u'\n')));
            }
        }
    }

    // A number part that a fourth of the timings hold, all of them at the list's far end,
    // asked on the list's connection to the service back end: the settled timings are gathered
    // by the numbers' trigram index and sorted. Taking them for spread evenly over the order,
    // the planner walked three fourths of the list to reach them.
    void aNumberPartTheNewestTimingsLackIsGathered()
    {
        cashdesk::registerListSearch();
        OldNumbers f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end counts a number part in its trigram table");
        const db::Sql found = f.searched();
        QCOMPARE(listed(f, found, 500).size(), OldNumbers::Old);
        const QString plan = settledStretchPlan(f, found);
        QVERIFY2(plan.contains(u"ix_hy_jishi_trgm_bianhao"_s), qPrintable(plan));
    }

    // On the embedded back end a number part that more timings hold than are gathered, but
    // one in a thousand of the newest, is looked up among its newest holders by their keys on
    // the settled timings' walk: the walk read each timing it passed for its number (half of a
    // million for a year's part). The rows are the plain search's, and a timing started since
    // the part was counted is among them.
    void aNumberPartFewOfTheNewestHoldLooksUpItsNewestHolders()
    {
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the service back end reads a number part by its own planner");
        cashdesk::registerListSearch();
        // More holders than are gathered, older than the newest timings that are counted.
        constexpr int Timings = 75000;
        constexpr int Old = 55000;
        Busy f(Timings);
        f.statisticsOfAMillion();
        f.conn.ExecuteSql(db::Sql("update hy_jishi set bianhao='OLD'||bianhao where userid=? and"
                                  " (jsid<(select min(jsid)+? from hy_jishi where userid=?)"
                                  " or jsid%1000=0)",
                                  { f.userid, Old, f.userid }));
        const search::Input in { .value = u"OLD"_s, .userid = f.userid, .conn = &f.conn };
        const db::Sql found = *search::where(u"计时消费查询"_s, u"按照单据编号查找"_s, in);
        f.addSettled(u"OLDSINCE"_s, QDateTime(QDate(2032, 1, 1), QTime(8, 0)));
        const QStringList listedFound = listed(f, found, 500);
        QCOMPARE(listedFound, listedPlainly(f, u"按照单据编号查找"_s, in));
        QVERIFY(listedFound.size() > Old && listedFound.contains(u"OLDSINCE"_s));
        const db::Sql select = timingListSelect(f.userid, narrowedByPeriod(found)) + found;
        const QString plan = test::planOf(f.conn, db::Cursor::pageStatements(
                                                      select, timingListOrder(), {}, 501)
                                                      .at(1))
                                 .join(u'\n');
        QVERIFY2(plan.contains(u"ix_hy_jishi_4 (userid=? AND jiesuan=?)"_s)
                     && plan.contains(u"hy_jishi_search"_s) && !plan.contains(u"TEMP B-TREE"_s),
                 qPrintable(plan));
    }

    // A page gathered and sorted on the service back end looks up the names of its own timings
    // alone, once they are sorted and cut to the page: through the joins, the member, goods and
    // employee of every timing gathered were looked up before the sort (a month's number part
    // took a quarter of a second at a million timings). The names stay those of the joins.
    void aGatheredPageLooksUpOnlyItsOwnNames()
    {
        cashdesk::registerListSearch();
        OldNumbers f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end reads the names through the joins");
        const db::Sql found = f.searched();
        const QString plan = settledStretchPlan(f, found);
        QVERIFY2(plan.contains(u"Sort"_s) && !plan.contains(u"Join"_s), qPrintable(plan));
        db::Cursor cursor
            = f.conn.openCursor(timingListSelect(f.userid) + found, timingListOrder());
        const db::Recordset page = cursor.fetch(3);
        QCOMPARE(page.size(), 3);
        QCOMPARE(page.text(u"hy"_s).left(2), u"会员"_s);
        QCOMPARE(page.text(u"jingshou"_s), u"小李"_s);
        QVERIFY(!page.text(u"sp"_s).isEmpty());
    }

    // A member's text (a card part) on the service back end: the members found are looked up
    // once, by their key, and the timings through them. An array of them tested on each timing
    // is walked element by element: a card part of a tenth of a million members took seconds.
    void memberSearchTestsNoTimingAlongTheMembersFound()
    {
        cashdesk::registerListSearch();
        Busy f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end reads a list subquery as a set");
        const db::Sql condition = searchedFor(f, u"按照会员查找"_s, u"M00"_s);
        QCOMPARE(listed(f, condition, 500).size(), 100);
        for (const db::Sql &statement : firstPageStatements(f, condition)) {
            const QStringList plan = test::planOf(f.conn, statement, test::Planned::AsIs);
            bool timings = false;
            for (const QString &line : plan) {
                if (line.contains(u"->"_s) || !line.startsWith(u' '))
                    timings = line.contains(u"on hy_jishi a"_s);
                QVERIFY2(!timings || !line.contains(u"ANY"_s), qPrintable(plan.join(u'\n')));
            }
        }
    }

    // A member's text that thousands of members hold, all of them behind the list's newest
    // timings: the list's order is walked, each timing's member looked up among the members
    // found once by their index (hashed on the service back end), without a sort. Each timing's
    // member was read and tested as the walk passed it: a card part of a tenth of a million
    // members, whose timings lay behind four hundred thousand others, took seconds.
    void aMemberTextTheNewestTimingsLackFindsItsMembersOnce()
    {
        cashdesk::registerListSearch();
        Busy f(30000);
        f.statisticsOfAMillion();
        constexpr int Old = 6000;
        f.conn.ExecuteSql(db::Sql("update hy_hy set bianhao='OLD'||bianhao where userid=? and"
                                  " bianhao like 'M%' and hyid<(select min(hyid)+? from hy_hy"
                                  " where userid=? and bianhao like 'M%')",
                                  { f.userid, Old, f.userid }));
        // A few of those members have more timings, each of its own number and figures: a row
        // the service back end reads by its key alone must show that key's timing, which a
        // settlement or void then acts on, not another of its member's.
        const qint64 firstOld
            = f.conn
                  .GetRecordset(db::Sql("select min(hyid) as k from hy_hy where userid=? and"
                                        " bianhao like 'OLD%'",
                                        { f.userid }))
                  .integer(u"k");
        int more = 0;
        for (const int member : { 0, Old / 2, Old - 1 }) {
            for (const int settled : { 1, 0 }) {
                ++more;
                const QDateTime start = f.first.addSecs(3600LL * (30000 + more));
                f.conn.Insert(
                    u"hy_jishi"_s,
                    { { "userid", f.userid },
                      { "bianhao", u"JSX%1"_s.arg(more) },
                      { "ygid", f.clerk },
                      { "hyid", firstOld + member },
                      { "spid", f.billiards },
                      { "shijian1", start },
                      { "shijian2", start.addSecs(7200) },
                      { "fangshi", u"小时"_s },
                      { "jia", QVariant::fromValue(Decimal::fromInt(more)) },
                      { "jine", QVariant::fromValue(dec("12.5") * Decimal::fromInt(more)) },
                      { "jiesuan", settled } });
            }
        }
        f.conn.analyze({ u"hy_hy"_s });
        db::waitForAnalysesBeside();
        QHash<qint64, QString> timings;
        for (db::Recordset t = f.conn.GetRecordset(db::Sql(
                 "select jsid,bianhao,jia,jine from hy_jishi where userid=?", { f.userid }));
             !t.atEnd(); t.next())
            timings.insert(t.integer(u"jsid"), timingRow(t));
        const search::Input in { .value = u"OLD"_s, .userid = f.userid, .conn = &f.conn };
        const db::Sql found = *search::where(u"计时消费查询"_s, u"按照会员查找"_s, in);
        QStringList rows;
        QStringList theirTimings;
        const QStringList listedFound = listed(f, found, 500, [&](const db::Recordset &row) {
            rows << timingRow(row);
            theirTimings << timings.value(row.integer(u"jsid"));
        });
        QCOMPARE(listedFound.size(), Old + more);
        QCOMPARE(rows, theirTimings);
        QCOMPARE(listedFound, listedPlainly(f, u"按照会员查找"_s, in));
        // The settled timings' stretch of a page, as the window reads it.
        const QString plan = settledStretchPlan(f, found);
        // The members are found column by column, each column's rows tested on it alone: a
        // member's row found by its card number was tested on its name as well. The service
        // back end tests them on the entries of the index of the order, and reads the rows of
        // the page alone.
        static const QRegularExpression allColumnsAtOnce(u"~~\\*? [^\n]* OR "_s);
        if (f.service.backend() == db::Backend::Postgres)
            QVERIFY2(search::testsJoinedKeyAlone(found) && plan.contains(u"hashed SubPlan"_s)
                         && !plan.contains(u"Sort"_s) && !allColumnsAtOnce.match(plan).hasMatch()
                         && plan.contains(u"Index Only Scan using ix_hy_jishi_4 on hy_jishi a"_s),
                     qPrintable(plan));
        else
            QVERIFY2(plan.contains(u"hy_hy_search"_s) && !plan.contains(u"TEMP B-TREE"_s),
                     qPrintable(plan));
    }

    // One character beyond ASCII that many members hold, asked on the list's connection: the
    // timings listed are those whose member holds it in any text searched, whatever the case (a
    // card or phone number, a spelling), as the plain search finds them. On the service back end
    // each timing the walk passes is looked up among the members found once, from the set of the
    // names' characters and by the index of the other texts' characters, and hashed: the walk
    // read every such timing's member and tested its texts (a character of 6 % of a million
    // members: a quarter of a second for a page).
    void aNameCharacterManyHoldFindsItsMembersOnce_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        // A fifth of the names, a card number and a phone number.
        QTest::newRow("a Chinese character") << u"郑"_s << 202;
        // A tenth of the names in the upper case, a spelling in the lower.
        QTest::newRow("a letter of two cases") << u"ä"_s << 101;
    }
    void aNameCharacterManyHoldFindsItsMembersOnce()
    {
        QFETCH(QString, value);
        QFETCH(int, count);
        cashdesk::registerListSearch();
        Busy f;
        const auto members = [&](const db::Sql &set, const db::Sql &which) {
            f.conn.ExecuteSql(db::Sql("update hy_hy set ") + set
                              + db::Sql(" where userid=? and bianhao like 'M%' and ", { f.userid })
                              + which);
        };
        if (value != value.toUpper() && f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end folds the case of ASCII letters alone");
        members(db::Sql("ming=ming||'郑'"), db::Sql("cast(substr(bianhao,2) as integer) % 5 = 0"));
        members(db::Sql("ming=ming||'Ä'"), db::Sql("cast(substr(bianhao,2) as integer) % 10 = 3"));
        members(db::Sql("bianhao='M郑'||bianhao"), db::Sql("bianhao='M0001'"));
        members(db::Sql("dianhua='1郑'"), db::Sql("bianhao='M0002'"));
        members(db::Sql("pinyin='zä'"), db::Sql("bianhao='M0004'"));
        f.conn.analyze({ u"hy_hy"_s });
        db::waitForAnalysesBeside();
        const search::Input in { .value = value, .userid = f.userid, .conn = &f.conn };
        const db::Sql found = *search::where(u"计时消费查询"_s, u"按照会员查找"_s, in);
        const QStringList listedFound = listed(f, found, 500);
        QCOMPARE(listedFound.size(), count);
        QCOMPARE(listedFound, listedPlainly(f, u"按照会员查找"_s, in));
        if (f.service.backend() != db::Backend::Postgres)
            return;
        QVERIFY(
            found.render(db::Backend::Postgres).text.contains(QLatin1StringView(db::NameChars)));
        const QString plan = settledStretchPlan(f, found);
        QVERIFY2(plan.contains(u"hashed SubPlan"_s) && !plan.contains(u"on hy_hy b"_s),
                 qPrintable(plan));
    }

    // On the service back end one or two characters that no number or member holds are looked
    // up in the index of the characters and pairs of the numbers, or of every member's text
    // searched, and a unit no timing has in the index of the units: the list's order was
    // walked to its end for them, testing each timing.
    void whatNoTimingHoldsReadsItsIndex_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("index");
        QTest::newRow("number, one")
            << u"按照单据编号查找"_s << u"Q"_s << u"ix_hy_jishi_grams_bianhao"_s;
        QTest::newRow("number, two")
            << u"按照单据编号查找"_s << u"B9"_s << u"ix_hy_jishi_grams_bianhao"_s;
        QTest::newRow("member, card number's two")
            << u"按照会员查找"_s << u"N9"_s << u"ix_hy_hy_grams_bianhao"_s;
        QTest::newRow("member, phone's one")
            << u"按照会员查找"_s << u"龘"_s << u"ix_hy_hy_grams_dianhua"_s;
        QTest::newRow("a unit") << u"按照计时方式查找"_s << u"天"_s << u"ix_hy_jishi_6"_s;
    }

    void whatNoTimingHoldsReadsItsIndex()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(QString, index);
        cashdesk::registerListSearch();
        Busy f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end finds these by tables and counts of its own");
        const db::Sql found = searchedFor(f, condition, value);
        QCOMPARE(listed(f, found, 100).size(), 0);
        // The open timings' stretch and the settled ones'; the flags beyond them, which the
        // planner knows no timing holds, are sought in the index of the flag.
        const QList<db::Sql> statements = firstPageStatements(f, found);
        for (qsizetype i = 0; i < statements.size() - 1; ++i) {
            const QString plan
                = test::planOf(f.conn, statements.at(i), test::Planned::AsIs).join(u'\n');
            QVERIFY2(plan.contains(index), qPrintable(plan));
        }
    }

    // On the service back end no statement of a short text's lookup is planned with parallel
    // workers, whatever the planner reckons they save: their start cost more than the lookup.
    // Nor is one of the open or the settled timings alone, whose statement of the other flag's
    // stretch holds no timing: the planner sent workers after the settled ones for it.
    void shortLookupsStartNoWorkers_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("onTheListsConnection");
        for (const bool asked : { false, true }) {
            const char *how = asked ? ", counted first" : "";
            QTest::addRow("number, one%s", how) << u"按照单据编号查找"_s << u"Q"_s << asked;
            QTest::addRow("member, two%s", how) << u"按照会员查找"_s << u"龘龘"_s << asked;
            QTest::addRow("member, two of a few%s", how) << u"按照会员查找"_s << u"99"_s << asked;
        }
        QTest::newRow("the open ones") << u"显示正在计时消费"_s << QString() << false;
        QTest::newRow("the settled ones") << u"显示已结算消费"_s << QString() << false;
    }

    void shortLookupsStartNoWorkers()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(bool, onTheListsConnection);
        cashdesk::registerListSearch();
        Busy f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end has no parallel workers");
        const search::Input in { .value = value,
                                 .userid = f.userid,
                                 .conn = onTheListsConnection ? &f.conn : nullptr };
        const db::Sql found = *search::where(u"计时消费查询"_s, condition, in);
        QList<db::Sql> statements = firstPageStatements(f, found);
        if (const auto sample = search::orderSample(u"计时消费查询"_s, condition, in))
            statements << sample->byIndex;
        // Workers for nothing: a plan with them where the planner may make one.
        f.conn.GetRecordset(db::Sql("select set_config('parallel_setup_cost','0',false),"
                                    "set_config('parallel_tuple_cost','0',false),"
                                    "set_config('min_parallel_table_scan_size','0',false),"
                                    "set_config('min_parallel_index_scan_size','0',false)"));
        for (const db::Sql &statement : statements) {
            const QString plan = test::planOf(f.conn, statement).join(u'\n');
            QVERIFY2(!plan.contains(u"Gather"_s), qPrintable(plan));
        }
    }

    // Asked on the list's connection to the service back end, a text that many timings or
    // members hold is tested with a like on each timing as the list reads its order; one that
    // few hold finds its rows first: one or two characters by the index of their characters and
    // pairs, a member's longer text by its candidates. Either way the same timings are listed.
    // A text held often by the oldest timings or their members alone, which the list reads
    // last, is rare where it starts.
    void searchesWalkTheOrderOrGather_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("timings");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("walked");
        const QString number = u"按照单据编号查找"_s;
        const QString member = u"按照会员查找"_s;
        const int all = Busy::Timings;
        QTest::newRow("number, two, all") << number << u"B0"_s << all << all << true;
        QTest::newRow("number, one, none") << number << u"Q"_s << all << 0 << false;
        QTest::newRow("member, three, a tenth") << member << u"会员1"_s << all << 111 << true;
        QTest::newRow("member, three, one") << member << u"会员123"_s << all << 1 << false;
        QTest::newRow("member, three, none") << member << u"会员A"_s << all << 0 << false;
        QTest::newRow("member, two, all") << member << u"会员"_s << all << all << true;
        QTest::newRow("member, two, none") << member << u"龘龘"_s << all << 0 << false;
        QTest::newRow("number, two, the oldest only") << number << u"B0"_s << 4000 << 1000 << false;
        QTest::newRow("member, two, the oldest only") << member << u"M0"_s << 4000 << 1000 << false;
        const QString goods = u"按照商品查找"_s;
        QTest::newRow("goods, two, half") << goods << u"包间"_s << all << all / 2 << true;
        QTest::newRow("goods, two, none") << goods << u"可乐"_s << all << 0 << false;
        QTest::newRow("goods, three, none") << goods << u"台球桌"_s << all << 0 << false;
    }

    void searchesWalkTheOrderOrGather()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(int, timings);
        QFETCH(int, count);
        QFETCH(bool, walked);
        cashdesk::registerListSearch();
        Busy f(timings);
        const search::Input in { .value = value, .userid = f.userid, .conn = &f.conn };
        const db::Sql found = *search::where(u"计时消费查询"_s, condition, in);
        const QStringList listedFound = listed(f, found, 500);
        QCOMPARE(listedFound.size(), count);
        QCOMPARE(listedFound, listedPlainly(f, condition, in));
        if (f.service.backend() != db::Backend::Postgres)
            return;
        // Walked, no row's characters and pairs are worked out. The goods' texts have none.
        const QString text = found.render(db::Backend::Postgres).text;
        QCOMPARE(text.contains(u"any(array("_s), !walked);
        QCOMPARE(text.contains(QLatin1StringView(db::ShortGrams)),
                 !walked && value.toUcs4().size() < 3 && condition != u"按照商品查找"_s);
    }

    // A goods text that most timings' goods hold, among thousands of goods no timing has, asked
    // on the list's connection to the service back end: the settled timings walk the list's
    // order, each timing's goods tested as it is read. By the goods' statistics the planner took
    // the text for a rare one and gathered every timing of its goods to sort them: seconds for the
    // page after the open timings at a million timings.
    void aGoodsTextMostTimingsHoldWalksTheOrder()
    {
        cashdesk::registerListSearch();
        Busy f(4000);
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end finds the goods by their full-text table");
        {
            db::Transaction t(f.conn);
            db::BulkInsert goods(f.conn, u"hy_shangpin"_s, { "userid", "ming", "bianma" });
            for (int i = 0; i < 5000; ++i)
                goods.add({ f.userid, u"商品%1"_s.arg(i), u"SP%1"_s.arg(i) });
            goods.flush();
            f.conn.analyze({ u"hy_shangpin"_s });
            t.commit();
            db::waitForAnalysesBeside();
        }
        const search::Input in { .value = u"包间"_s, .userid = f.userid, .conn = &f.conn };
        const db::Sql found = *search::where(u"计时消费查询"_s, u"按照商品查找"_s, in);
        QCOMPARE(listed(f, found, 500).size(), 2000);
        const QString plan = settledStretchPlan(f, found);
        QVERIFY2(!plan.contains(u"Sort"_s) && !plan.contains(u"ix_hy_jishi_2"_s), qPrintable(plan));
    }

    // A member's text that the timings of the period asked hold and the account's newest
    // timings lack, on the list's connection to the service back end: the period's timings are
    // read in the list's order, each one's member tested as it is read, and the page stops as
    // soon as it is full. Sampled among the account's newest timings, the text was taken for a
    // rare one, and every timing of the period was gathered and sorted for the page (a month's
    // forty thousand for a card part that a tenth of a million members hold).
    void aMemberTextThePeriodHoldsWalksThePeriod_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("count");
        // The members of the first thousand timings, which January's 734 all have.
        QTest::newRow("two characters, a month")
            << u"M0"_s << QDate(2025, 1, 1) << QDate(2025, 1, 31) << 734;
        // The members of the second thousand timings, which hold those from the 15th of
        // February to the 14th of March.
        QTest::newRow("three characters, a month")
            << u"会员1"_s << QDate(2025, 2, 15) << QDate(2025, 3, 14) << 670;
    }

    void aMemberTextThePeriodHoldsWalksThePeriod()
    {
        QFETCH(QString, value);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, count);
        cashdesk::registerListSearch();
        Busy f(4000);
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP(
                "the embedded back end reads a search beside a period by the counts of its index");
        const search::Input in { .value = value,
                                 .byTime = true,
                                 .from = from,
                                 .to = to,
                                 .userid = f.userid,
                                 .conn = &f.conn };
        const db::Sql found = *search::where(u"计时消费查询"_s, u"按照会员查找"_s, in);
        const search::Input plain {
            .value = value, .byTime = true, .from = from, .to = to, .userid = f.userid
        };
        const QStringList listedFound = listed(f, found, 500);
        QCOMPARE(listedFound.size(), count);
        QCOMPARE(listedFound,
                 listed(f, *search::where(u"计时消费查询"_s, u"按照会员查找"_s, plain), 500));
        // The stretch of settled timings of a page of twenty, as the window reads it.
        const db::Sql statement = db::Cursor::pageStatements(
                                      timingListSelect(f.userid, narrowedByPeriod(found)) + found,
                                      timingListOrder(), {}, 21)
                                      .at(1);
        const QString plan = test::planOf(f.conn, statement, test::Planned::AsIs).join(u'\n');
        QVERIFY2(!plan.contains(u"Sort"_s), qPrintable(plan));
        // The sample that decided it is read from the period's newest timing on, in the list's
        // order: with the period's times beside its keys the planner took a month for fewer
        // timings than the sample, and gathered and sorted all of them.
        const search::OrderSample sample
            = *search::orderSample(u"计时消费查询"_s, u"按照会员查找"_s, in);
        const QString samplePlan
            = test::planOf(f.conn, sample.inOrder, test::Planned::AsIs).join(u'\n');
        QVERIFY2(!samplePlan.contains(u"Sort"_s), qPrintable(samplePlan));
    }

    // On the service back end the planner reckons with a period's true share of the timings,
    // its keys read as it plans: with bounds it could not read it took any period for a two
    // hundredth of them, and walked a year's keys testing each timing's member where the
    // member's own few timings answer.
    void periodsArePlannedByTheirShare_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("settled"); // the settled timings in the period
        QTest::newRow("all dates") << QDate(2000, 1, 1) << QDate(2026, 12, 31) << 980;
        QTest::newRow("January") << QDate(2025, 1, 1) << QDate(2025, 1, 31) << 719;
    }

    void periodsArePlannedByTheirShare()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, settled);
        Busy f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end is told the bounds' share (likelihood())");
        const db::Sql period = timingsWithin(f.userid, from, to);
        QCOMPARE(listed(f, period + db::Sql(" and a.jiesuan=1"), 500).size(), settled);
        // The stretch of settled timings.
        const db::Sql statement = db::Cursor::pageStatements(timingListSelect(f.userid) + period,
                                                             timingListOrder(), {}, 51)
                                      .at(1);
        const QString plan = test::planOf(f.conn, statement, test::Planned::Estimated).join(u'\n');
        const QRegularExpressionMatch estimate
            = QRegularExpression(u"on hy_jishi a .*rows=(\\d+)"_s).match(plan);
        QVERIFY2(estimate.hasMatch(), qPrintable(plan));
        QVERIFY2(estimate.captured(1).toInt() >= settled / 4, qPrintable(plan));
        // The keys are values by then: none is read again for each timing tested.
        QVERIFY2(!plan.contains(u"hy_jishirq"_s), qPrintable(plan));
    }

    // An employee's timings beside a period, asked on the list's connection to the service back
    // end: the planner reckons with the employee's true share of the timings. Through the name
    // it took an employee who started every timing for one who started a few hundredth, and
    // gathered and sorted a month's timings where the walk of the order fills the page at once.
    void anEmployeeBesideAPeriodIsPlannedByItsShare()
    {
        cashdesk::registerListSearch();
        Busy f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end's statements are unchanged");
        const search::Input in { .category = u"小李"_s,
                                 .byTime = true,
                                 .from = QDate(2025, 1, 1),
                                 .to = QDate(2025, 1, 31),
                                 .userid = f.userid,
                                 .conn = &f.conn };
        const db::Sql asked = *search::where(u"计时消费查询"_s, u"按照经手人查找"_s, in);
        const db::Sql byName = search::findCondition(u"计时消费查询"_s, u"按照经手人查找"_s)
                                   ->where({ .category = u"小李"_s })
            + timingsWithin(f.userid, in.from, in.to);
        QCOMPARE(listed(f, asked, 500).size(), 734);
        QCOMPARE(listed(f, asked, 500), listed(f, byName, 500));
        // The stretch of settled timings, as the planner reckons them joined with their
        // employees.
        const QString plan
            = test::planOf(f.conn, firstPageStatements(f, asked).at(1), test::Planned::Estimated)
                  .join(u'\n');
        const QRegularExpressionMatch estimate
            = QRegularExpression(u"^Limit .*rows=(\\d+)"_s).match(plan);
        QVERIFY2(estimate.hasMatch(), qPrintable(plan));
        QVERIFY2(estimate.captured(1).toInt() >= 719 / 4, qPrintable(plan));
    }

    // Every statement of a page reads the list in the order of an index (of the flag and the
    // key, or of the key alone among settled timings), and a month by the stretch of its keys:
    // none sorts the account's timings, and the flags beyond open and settled are sought in the
    // index of the flag. A search by member reads its few timings by the index of their members.
    // The embedded back end plans with the statistics of a million timings; the service back
    // end plans a test's few rows by what is cheapest for them: with table scans and sorts
    // priced out, it shows that an index serves the order (bench_scale shows its plans over a
    // million timings).
    void pagesReadTheIndexes_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("first page") << u"first"_s;
        QTest::newRow("page after a settled timing") << u"after"_s;
        QTest::newRow("a month, by its keys") << u"month"_s;
        QTest::newRow("member") << u"member"_s;
        QTest::newRow("a unit alone") << u"unit"_s;
    }

    void pagesReadTheIndexes()
    {
        QFETCH(QString, page);
        cashdesk::registerListSearch();
        Busy f;
        f.statisticsOfAMillion();
        const bool pg = f.service.backend() == db::Backend::Postgres;
        // A search's timings are those it found, whatever their flag, sorted: its first stretch
        // shows how it finds them.
        const bool bySearch = page == u"member";
        if (pg && bySearch)
            QSKIP("the service back end finds a test's few members and timings as cheaply by any way");
        db::Sql condition;
        QVariantList last;
        if (page == u"after")
            last = { 1, f.middle() };
        else if (page == u"month")
            condition = timingsOfMonth(f.userid, 2025, 1);
        else if (page == u"unit")
            condition = *search::where(u"计时消费查询"_s, u"按照计时方式查找"_s,
                                       { .category = u"小时"_s, .userid = f.userid });
        else if (bySearch)
            condition = *search::where(u"计时消费查询"_s, u"按照会员查找"_s,
                                       { .value = u"会员123"_s, .userid = f.userid });
        // A month is asked as the window opens, alone.
        const bool period = page == u"month";
        const QList<db::Sql> statements = db::Cursor::pageStatements(
            timingListSelect(f.userid, period) + condition, timingListOrder(), last, 501);
        QCOMPARE(statements.size(), last.isEmpty() ? 3 : 2);
        for (qsizetype i = 0; i < (bySearch ? 1 : statements.size()); ++i) {
            const bool beyond = i == statements.size() - 1;
            const QString plan
                = test::planOf(f.conn, statements.at(i), test::Planned::WithoutScansOrSorts)
                      .join(u'\n');
            if (bySearch) {
                QVERIFY2(plan.contains(u"ix_hy_jishi_5"_s), qPrintable(plan));
                continue;
            }
            QVERIFY2(!plan.contains(pg ? u"Sort"_s : u"TEMP B-TREE"_s), qPrintable(plan));
            // A period's open timings are sought by the flag among its keys, never among
            // all of its timings by the keys alone.
            if (!pg) {
                QVERIFY2(plan.contains(u"ix_hy_jishi_4"_s)
                             || (!period && !beyond && plan.contains(u"INTEGER PRIMARY KEY"_s)),
                         qPrintable(plan));
            }
            if (page == u"month" && !beyond)
                QVERIFY2(plan.contains(pg ? u"jsid >="_s : u"jsid>?"_s)
                             || (!pg && plan.contains(u"rowid>?"_s)),
                         qPrintable(plan));
        }
    }

    void voidNotAllowed()
    {
        Fixture f;
        const QString bianhao = f.start(f.request());
        f.setOption(u"jsxiaofei"_s, u"允许作废"_s, false);
        QCOMPARE(voidTiming(f.conn, f.userid, bianhao), kVoidNotAllowed);
        QCOMPARE(f.count("hy_jishi"), 1);
    }

    // Two workstations voiding one settled timing at the same moment take it back once: both
    // reach the void while a third holds the timing, and go on together when it lets go.
    void twoWorkstationsVoidOneTimingOnce()
    {
        Fixture f;
        const QString bianhao = f.start(f.request());
        QCOMPARE(settleTiming(f.conn, f.userid, bianhao, f.request(), false).refusal,
                 std::nullopt);
        const QStringList results = test::twiceAtOnce(
            f.service, f.conn, db::Sql("select jsid from hy_jishi where bianhao=?", { bianhao }),
            u"voidtiming"_s, { f.service.databaseSetting(), QString::number(f.userid), bianhao });
        QCOMPARE(results, (QStringList { u"ok"_s, u"refused: "_s + kNoSuchTiming }));
        QCOMPARE(f.state().mid(0, 3),
                 (QStringList { u"yufu 100"_s, u"xiaofei 5"_s, u"jifen 10"_s }));
    }

    // Two workstations settling one timing at the same moment charge the card once: both reach
    // the settlement while a third holds the card, and the second finds the timing settled.
    void twoWorkstationsSettleOneTimingOnce()
    {
        Fixture f;
        const QString bianhao = f.start(f.request());
        const QStringList results = test::twiceAtOnce(
            f.service, f.conn, db::Sql("select yufu from hy_hy where hyid=?", { f.hyid }),
            u"settletiming"_s,
            { f.service.databaseSetting(), QString::number(f.userid), bianhao,
              QString::number(f.service.adminYgid), QString::number(f.did) });
        QCOMPARE(results, (QStringList { u"ok"_s, u"refused: "_s + kTimingSettled }));
        // 25 taken once, 3 points for it.
        QCOMPARE(f.state().mid(0, 3),
                 (QStringList { u"yufu 75"_s, u"xiaofei 30"_s, u"jifen 13"_s }));
        QCOMPARE(f.count("hy_caiwumx"), 1);
    }
};

QTEST_GUILESS_MAIN(TestTiming)
#include "tst_timing.moc"
