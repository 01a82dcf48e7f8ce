// The operation journal's statements on both back ends, over a journal of every kind of
// operation posted through the cash desk's and the member cards' postings: the lines with their
// names (empty where the operator and store are gone, never missing), the consumptions signed,
// every condition of the opening and of the query dialog, quotes taken as typed, and the totals
// summed by the database over the whole query; a voided operation is no longer found.

#include "journalshop.h"

#include "tests/support/journaltotals.h"
#include "tests/support/plans.h"
#include "tests/support/timezone.h"

#include "reports/engine/journal.h"

#include "foundation/db/cursor.h"
#include "foundation/db/dberror.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <functional>
#include <memory>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// What narrows the journal: the opening's card, kind and month, or the query dialog's fields
// (the store and operator by the shop's 一店 and 收银员).
struct Condition
{
    reports::JournalFilter filter;
    bool byStore = false;
    bool byOperator = false;
};

Condition opening(const QString &card, const QString &kind, int month = 0)
{
    Condition c;
    c.filter.card = card;
    c.filter.lei = kind;
    if (month) {
        c.filter.from = QDateTime(QDate(2024, month, 1), QTime(0, 0));
        c.filter.to = c.filter.from.addMonths(1);
    }
    return c;
}

Condition asked(reports::JournalQuery fields, bool byStore = false, bool byOperator = false)
{
    if (!fields.from.isValid())
        fields.from = QDate(2024, 1, 1);
    if (!fields.to.isValid())
        fields.to = QDate(2024, 12, 31);
    return { reports::journalFilter(fields), byStore, byOperator };
}

reports::JournalQuery q(std::initializer_list<std::pair<const char *, QString>> texts)
{
    reports::JournalQuery fields;
    for (const auto &[name, text] : texts) {
        const QByteArray field(name);
        if (field == "kahao")
            fields.kahao = text;
        else if (field == "ming")
            fields.ming = text;
        else if (field == "lei")
            fields.lei = text;
        else if (field == "bianhao")
            fields.bianhao = text;
        else if (field == "from")
            fields.from = QDate::fromString(text, Qt::ISODate);
        else if (field == "to")
            fields.to = QDate::fromString(text, Qt::ISODate);
    }
    return fields;
}

// What happens to the journal after the shop's postings.
using Change = std::function<void(test::JournalShop &)>;

// The other shop's account, whose recharge shares the journal.
qint64 otherShop(test::JournalShop &shop)
{
    return shop.conn.GetRecordset(db::Sql("select userid from hy_caiwumx where bianhao='CZ-OTHER'"))
        .integer(u"userid");
}

QString totalsText(const reports::JournalTotals &t)
{
    return u"%1 %2 %3-%4 %5"_s.arg(t.jine.toPlainText(), t.mingxi.toPlainText())
        .arg(t.first)
        .arg(t.last)
        .arg(t.rows);
}

} // namespace

Q_DECLARE_METATYPE(Condition)
Q_DECLARE_METATYPE(reports::JournalFilter)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(reports::JournalTotalsRoute)
Q_DECLARE_METATYPE(reports::JournalPageRoute)

class TestJournal : public QObject
{
    Q_OBJECT

    // The shop of the rows of one function on one back end, made for its first row, where the
    // rows only read it: a shop is posted anew on a new database, seconds on a busy server.
    std::unique_ptr<test::JournalShop> m_shared;
    QByteArray m_sharedFor;

    static QByteArray sharedKey()
    {
        return QByteArray(QTest::currentTestFunction()) + ' '
            + QByteArray::number(int(test::currentBackend()));
    }

    // `add` puts what the function's rows read beside the shop's postings, once.
    test::JournalShop &sharedShop(const std::function<void(test::JournalShop &)> &add = {})
    {
        if (!m_shared) {
            m_shared = std::make_unique<test::JournalShop>();
            m_sharedFor = sharedKey();
            if (add)
                add(*m_shared);
        }
        return *m_shared;
    }

    // The kinds of the lines the list reads, a page of two at a time, as the journal's window
    // reads them, and their totals.
    static QStringList listed(test::JournalShop &shop, const reports::JournalFilter &filter,
                              reports::JournalTotals *totals = nullptr)
    {
        const reports::JournalList list = reports::journalList(shop.conn, shop.userid, filter);
        if (totals)
            *totals = list.totals;
        QStringList found;
        db::Cursor cursor
            = shop.conn.openCursor(list.select + list.where, reports::journalKey());
        for (db::Recordset page = cursor.fetch(2); !page.atEnd(); page = cursor.fetch(2)) {
            for (; !page.atEnd(); page.next())
                found << page.text(u"lei");
        }
        return found;
    }

    // A table of routes: a condition, the route of its totals and that of its first page.
    static void addRouteColumns()
    {
        QTest::addColumn<Condition>("condition");
        QTest::addColumn<reports::JournalTotalsRoute>("totals");
        QTest::addColumn<reports::JournalPageRoute>("page");
    }

    // The route journalPage() takes for the row's condition on the shop.
    static void routeOf(test::JournalShop &shop)
    {
        QFETCH(Condition, condition);
        QFETCH(reports::JournalTotalsRoute, totals);
        QFETCH(reports::JournalPageRoute, page);
        if (condition.byStore)
            condition.filter.did = shop.store1;
        if (condition.byOperator)
            condition.filter.ygid = shop.cashier;
        QCOMPARE(reports::journalRouteName(
                     reports::journalPage(shop.conn, shop.userid, condition.filter).route),
                 reports::journalRouteName({ totals, page }));
    }

    // The index of the journal's members, stores and operators.
    static QString storeOperatorIndex()
    {
        return db::indexOver(
            *db::findTable(db::Database::Yqb, u"hy_caiwumx"),
            { "userid", "hyid", "did", "ygid", "shijian", "lei", "jine", "mingxi", "cwmxid" });
    }

    // The index of a store's and operator's keys.
    static QString storeOperatorKeysIndex()
    {
        return db::indexOver(*db::findTable(db::Database::Yqb, u"hy_caiwumx"),
                             { "userid", "did", "ygid", "cwmxid", "shijian", "lei", "jine",
                               "mingxi", "bianhao", "hyid" });
    }

    // The statement of a list's first page.
    static db::Sql firstPage(const reports::JournalList &list)
    {
        return list.select + list.where + db::Cursor::orderBy(reports::journalKey())
            + db::Sql(" limit ?", { 501 });
    }

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init()
    {
        // Gone before another function makes its own: the services share the process's settings.
        if (m_sharedFor != sharedKey())
            m_shared.reset();
        test::skipRowWithoutServer();
    }
    void cleanupTestCase() { m_shared.reset(); }

    // Every line in the order written, the names joined by the account, the consumptions signed.
    void linesOfEveryKind()
    {
        test::JournalShop shop;
        QStringList lines;
        for (db::Recordset rs = shop.conn.GetRecordset(reports::journalSelect(shop.userid)
                                                       + db::Cursor::orderBy(reports::journalKey()));
             !rs.atEnd(); rs.next()) {
            QStringList cells;
            for (const char *column : { "bianhao", "lei", "kahao", "ming", "hylei", "jingshou",
                                        "dian" })
                cells << rs.text(QString::fromLatin1(column));
            for (const char *column : { "jine", "mingxi", "xjine", "xmingxi" })
                cells << rs.decimal(QString::fromLatin1(column)).toPlainText();
            cells << rs.dateTime(u"shijian").toString(u"yyyy-MM-dd HH:mm:ss"_s);
            lines << cells.join(u'|');
        }
        QCOMPARE(lines,
                 (QStringList {
                     shop.renewal + u"|续卡|K001|王小明|次卡|收银员|一店|300|10|300|10|2024-03-01 00:00:00"_s,
                     shop.recharge + u"|充值|K'02|O'Brien|储值卡|收银员|一店|100|100|100|100|2024-03-31 23:59:59"_s,
                     shop.sale + u"|消费|K'02|O'Brien|储值卡|||20|20|-20|-20|2024-04-01 00:00:00"_s,
                     u"JS'1|计时消费|K001|王小明|次卡|收银员|一店|0|8.5|0|-8.5|2024-02-29 23:59:59"_s,
                 }));
    }

    // The lines each condition leaves, by kind, and their totals: cash, then amount and uses.
    void conditionsAndTotals_data()
    {
        QTest::addColumn<Condition>("condition");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("totals");
        const QStringList all { u"续卡"_s, u"充值"_s, u"消费"_s, u"计时消费"_s };
        QTest::newRow("nothing") << Condition() << all << u"380 81.5"_s;
        QTest::newRow("a kind handed in") << opening({}, u"消费"_s) << QStringList { u"消费"_s }
                                          << u"-20 -20"_s;
        QTest::newRow("a card handed in, exactly")
            << opening(u"K001"_s, {}) << QStringList { u"续卡"_s, u"计时消费"_s } << u"300 1.5"_s;
        QTest::newRow("a card of a part is no card") << opening(u"K00"_s, {}) << QStringList()
                                                      << u"0 0"_s;
        QTest::newRow("a card with a quote")
            << opening(u"K'02"_s, u"充值"_s) << QStringList { u"充值"_s } << u"100 100"_s;
        QTest::newRow("a month: its first and last second, not the next day's first")
            << opening({}, {}, 3) << QStringList { u"续卡"_s, u"充值"_s } << u"400 110"_s;
        QTest::newRow("a month and a kind") << opening({}, u"续卡"_s, 3)
                                            << QStringList { u"续卡"_s } << u"300 10"_s;
        QTest::newRow("query: the period alone")
            << asked(q({ { "from", u"2024-03-01"_s }, { "to", u"2024-03-31"_s } }))
            << QStringList { u"续卡"_s, u"充值"_s } << u"400 110"_s;
        QTest::newRow("query: the end before the start")
            << asked(q({ { "from", u"2024-04-01"_s }, { "to", u"2024-03-01"_s } })) << QStringList()
            << u"0 0"_s;
        QTest::newRow("query: a quote within the card number")
            << asked(q({ { "kahao", u"'"_s } })) << QStringList { u"充值"_s, u"消费"_s }
            << u"80 80"_s;
        QTest::newRow("query: part of the holder, any case")
            << asked(q({ { "ming", u"o'b"_s } })) << QStringList { u"充值"_s, u"消费"_s }
            << u"80 80"_s;
        QTest::newRow("query: a quote in the operation number")
            << asked(q({ { "bianhao", u"S'"_s } })) << QStringList { u"计时消费"_s } << u"0 -8.5"_s;
        QTest::newRow("query: % is no wildcard") << asked(q({ { "kahao", u"%"_s } }))
                                                  << QStringList() << u"0 0"_s;
        QTest::newRow("query: a kind") << asked(q({ { "lei", u"续卡"_s } }))
                                       << QStringList { u"续卡"_s } << u"300 10"_s;
        QTest::newRow("query: the store")
            << asked(q({}), true) << QStringList { u"续卡"_s, u"充值"_s, u"计时消费"_s }
            << u"400 101.5"_s;
        QTest::newRow("query: the operator and a kind")
            << asked(q({ { "lei", u"充值"_s } }), false, true) << QStringList { u"充值"_s }
            << u"100 100"_s;
        QTest::newRow("query: the store and the operator, as the dialog opens")
            << asked(q({}), true, true) << QStringList { u"续卡"_s, u"充值"_s, u"计时消费"_s }
            << u"400 101.5"_s;
        QTest::newRow("query: from before the first operation to before the last")
            << asked(q({ { "from", u"2024-01-01"_s }, { "to", u"2024-03-31"_s } }))
            << QStringList { u"续卡"_s, u"充值"_s, u"计时消费"_s } << u"400 101.5"_s;
        QTest::newRow("query: one day to its last second")
            << asked(q({ { "from", u"2024-03-31"_s }, { "to", u"2024-03-31"_s } }))
            << QStringList { u"充值"_s } << u"100 100"_s;
        QTest::newRow("query: the holder's whole name and the store")
            << asked(q({ { "ming", u"王小明"_s } }), true) << QStringList { u"续卡"_s, u"计时消费"_s }
            << u"300 1.5"_s;
        QTest::newRow("query: one character of the holder")
            << asked(q({ { "ming", u"明"_s } })) << QStringList { u"续卡"_s, u"计时消费"_s }
            << u"300 1.5"_s;
        QTest::newRow("query: two characters of the card number, and a kind")
            << asked(q({ { "kahao", u"'0"_s }, { "lei", u"消费"_s } })) << QStringList { u"消费"_s }
            << u"-20 -20"_s;
        QTest::newRow("query: a card number and one character of the holder")
            << asked(q({ { "kahao", u"K001"_s }, { "ming", u"小"_s } }))
            << QStringList { u"续卡"_s, u"计时消费"_s } << u"300 1.5"_s;
        QTest::newRow("query: an operation number in another period")
            << asked(q({ { "bianhao", u"JS'"_s }, { "from", u"2024-03-01"_s } })) << QStringList()
            << u"0 0"_s;
        QTest::newRow("query: another shop's holder")
            << asked(q({ { "ming", u"外人"_s } })) << QStringList() << u"0 0"_s;
        QTest::newRow("query: another shop's operation number")
            << asked(q({ { "bianhao", u"CZ-OTHER"_s } })) << QStringList() << u"0 0"_s;
        Condition hours;
        hours.filter.from = QDateTime(QDate(2024, 3, 31), QTime(12, 0));
        hours.filter.to = QDateTime(QDate(2024, 4, 1), QTime(0, 0, 1));
        QTest::newRow("a period of hours") << hours << QStringList { u"充值"_s, u"消费"_s }
                                           << u"80 80"_s;
    }
    void conditionsAndTotals()
    {
        QFETCH(Condition, condition);
        QFETCH(QStringList, kinds);
        QFETCH(QString, totals);
        test::JournalShop &shop = sharedShop();
        reports::JournalFilter filter = condition.filter;
        if (condition.byStore)
            filter.did = shop.store1;
        if (condition.byOperator)
            filter.ygid = shop.cashier;
        reports::JournalTotals sums;
        QCOMPARE(listed(shop, filter, &sums), kinds);
        QCOMPARE(sums.jine.toPlainText() + u' ' + sums.mingxi.toPlainText(), totals);
        QCOMPARE(sums.rows, kinds.size());
    }

    // A zone with summer time may skip a midnight (São Paulo's 2018-11-04 began at 01:00): a
    // query's day still runs from its first instant, as does the day after its last, and holds
    // the times of its first hour that a workstation in another zone wrote.
    void aDayWhoseMidnightWasSkipped_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("rechargeZone"); // empty: São Paulo
        QTest::addColumn<QTime>("rechargeAt"); // on the day
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("totals");
        QTest::newRow("the day") << u"2018-11-04"_s << u"2018-11-04"_s << QByteArray() << QTime(1, 0)
                                 << QStringList { u"充值"_s, u"消费"_s } << u"80 80"_s;
        QTest::newRow("up to the day before")
            << u"2018-11-01"_s << u"2018-11-03"_s << QByteArray() << QTime(1, 0)
            << QStringList { u"续卡"_s } << u"300 10"_s;
        QTest::newRow("the day, its first hour written elsewhere")
            << u"2018-11-04"_s << u"2018-11-04"_s << "Asia/Shanghai"_ba << QTime(0, 30)
            << QStringList { u"充值"_s, u"消费"_s } << u"80 80"_s;
        QTest::newRow("up to the day before, the day's first hour written elsewhere")
            << u"2018-11-01"_s << u"2018-11-03"_s << "Asia/Shanghai"_ba << QTime(0, 30)
            << QStringList { u"续卡"_s } << u"300 10"_s;
    }
    void aDayWhoseMidnightWasSkipped()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QByteArray, rechargeZone);
        QFETCH(QTime, rechargeAt);
        QFETCH(QStringList, kinds);
        QFETCH(QString, totals);
        const test::TimeZoneScope zone("America/Sao_Paulo");
        test::JournalShop shop;
        const QDate day(2018, 11, 4);
        shop.setTime(shop.renewal, { day.addDays(-1), QTime(23, 59, 59) });
        {
            const test::TimeZoneScope writer(rechargeZone.isEmpty() ? "America/Sao_Paulo"_ba
                                                                    : rechargeZone);
            shop.setTime(shop.recharge, { day, rechargeAt });
        }
        shop.setTime(shop.sale, { day, QTime(23, 59, 59) });
        shop.setTime(shop.timed, { day.addDays(1), QTime(0, 0) });
        reports::JournalTotals sums;
        QCOMPARE(listed(shop, asked(q({ { "from", from }, { "to", to } })).filter, &sums), kinds);
        QCOMPARE(sums.jine.toPlainText() + u' ' + sums.mingxi.toPlainText(), totals);
        QCOMPARE(sums.rows, kinds.size());
    }

    // The totals the database keeps per account and kind are the journal's sums, whatever
    // changed its rows: postings and voids, statements typed by hand over several rows and kinds
    // at once, a kind or a figure changed, a row moved to another shop; for the whole journal
    // and each kind (one it never had too) of both shops, with the first and last key.
    void keptTotalsAreTheSums_data()
    {
        QTest::addColumn<Change>("change");
        // A statement typed by hand, past the program's layer.
        const auto exec = [](const char *statement) {
            return Change([statement](test::JournalShop &shop) {
                QSqlQuery q(shop.conn.handle());
                QVERIFY2(q.exec(shop.conn.nativeText(QString::fromUtf8(statement))),
                         qPrintable(q.lastError().text()));
            });
        };
        QTest::newRow("as posted") << Change([](test::JournalShop &) {});
        QTest::newRow("a sale and a renewal voided") << Change([](test::JournalShop &shop) {
            shop.setOption(u"xiaofei"_s, u"允许作废"_s, true);
            shop.setOption(u"xuka"_s, u"允许作废"_s, true);
            QCOMPARE(cashdesk::voidSale(shop.conn, shop.userid, shop.sale), std::nullopt);
            QCOMPARE(members::voidRenewal(shop.conn, shop.userid, shop.renewal), std::nullopt);
        });
        QTest::newRow("every row of both shops copied by one statement")
            << exec("insert into hy_caiwumx (userid,hyid,bianhao,lei,jine,mingxi)"
                    " select userid,hyid,bianhao||'+',lei,jine*3,mingxi-1 from hy_caiwumx");
        QTest::newRow("three kinds deleted by one statement")
            << exec("delete from hy_caiwumx where lei<>'充值'");
        QTest::newRow("a consumption made a recharge")
            << exec("update hy_caiwumx set lei='充值' where lei='消费'");
        QTest::newRow("a consumption made a kind never had")
            << exec("update hy_caiwumx set lei='换卡' where lei='消费'");
        QTest::newRow("every figure changed")
            << exec("update hy_caiwumx set jine=jine*2+1, mingxi=-mingxi");
        QTest::newRow("a renewal moved to the other shop") << Change([](test::JournalShop &shop) {
            shop.conn.ExecuteSql(db::Sql("update hy_caiwumx set userid=? where bianhao=?",
                                         { otherShop(shop), shop.renewal }));
        });
        QTest::newRow("times and remarks changed")
            << exec("update hy_caiwumx set beizhu='改', shijian=shijian");
        QTest::newRow("the shop's journal emptied, as its initialisation does")
            << Change([](test::JournalShop &shop) {
                   shop.conn.ExecuteSql(
                       db::Sql("delete from hy_caiwumx where userid=?", { shop.userid }));
               });
    }
    void keptTotalsAreTheSums()
    {
        QFETCH(Change, change);
        test::JournalShop shop;
        change(shop);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(test::totalsApartFromJournal(shop.conn), 0);
        QCOMPARE(test::dailyTotalsApartFromJournal(shop.conn), 0);
        const QDateTime march(QDate(2024, 3, 1), QTime(0, 0));
        const QDateTime year(QDate(2024, 1, 1), QTime(0, 0));
        for (const qint64 account : { shop.userid, otherShop(shop) }) {
            for (const QString &kind :
                 { QString(), u"续卡"_s, u"充值"_s, u"消费"_s, u"计时消费"_s, u"换卡"_s }) {
                const QString summed = totalsText(
                    reports::journalTotals(shop.conn, account, reports::journalKind(kind)));
                QCOMPARE(totalsText(reports::journalKindTotals(shop.conn, account, kind)), summed);
            }
            // A period's, a store's and an operator's from the totals kept per day: the same
            // sums, and keys that enclose the rows' (none where no row is left).
            for (const reports::JournalFilter &filter :
                 { reports::JournalFilter { .from = march, .to = march.addMonths(1) },
                   reports::JournalFilter { .from = year, .to = year.addYears(1), .did = shop.store1 },
                   reports::JournalFilter { .lei = u"充值"_s, .ygid = shop.cashier },
                   reports::JournalFilter { .from = year, .to = year.addYears(1), .lei = u"消费"_s } }) {
                db::Sql rows = reports::journalPeriod(filter.from, filter.to)
                    + reports::journalKind(filter.lei);
                if (filter.did)
                    rows += db::Sql(" and a.did=?", { filter.did });
                if (filter.ygid)
                    rows += db::Sql(" and a.ygid=?", { filter.ygid });
                const reports::JournalTotals summed = reports::journalTotals(shop.conn, account, rows);
                const reports::JournalTotals kept
                    = reports::journalList(shop.conn, account, filter).totals;
                QCOMPARE(kept.jine.toPlainText() + u' ' + kept.mingxi.toPlainText() + u' '
                             + QString::number(kept.rows),
                         summed.jine.toPlainText() + u' ' + summed.mingxi.toPlainText() + u' '
                             + QString::number(summed.rows));
                if (summed.rows == 0)
                    QCOMPARE(kept.first, 0);
                else
                    QVERIFY(kept.first <= summed.first && kept.last >= summed.last);
            }
        }
    }

    // The kept totals find each kind's first and last key by a seek in the index of kinds and
    // keys, also under the statistics an analysis of a million operations left (it read a
    // thousand rows of one kind there, took the kind for the whole account and counted more
    // rows in that index than in the journal): the embedded back end would walk the journal
    // from its first row for the first of a kind.
    void keptTotalsSeekTheKeys()
    {
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the service's statistics count the kinds of the account: bench_journal shows "
                  "its plan");
        test::JournalShop shop;
        shop.conn.analyze({ u"hy_caiwumx"_s });
        QSqlQuery stat(shop.conn.handle());
        QVERIFY(stat.exec(u"update sqlite_stat1 set stat=case idx"
                          " when 'ix_hy_caiwumx_1' then '937860 937860 1'"
                          " when 'ix_hy_caiwumx_2' then '1239953 1239953 413318 41332'"
                          " when 'ix_hy_caiwumx_3' then '998976 998976 998976 998976 1 1 1'"
                          " when 'ix_hy_caiwumx_4' then '1165080 1165080 1165080'"
                          " when 'ix_hy_caiwumx_5' then '1139281 1139281 1139281'"
                          " else '1328958 1328958 1328958 1' end where tbl='hy_caiwumx'"_s));
        QVERIFY(stat.exec(u"analyze sqlite_schema"_s));
        const db::Sql::Rendered r = reports::journalKindTotalsSelect(shop.userid, QString())
                                        .render(db::Backend::Sqlite);
        QSqlQuery plan(shop.conn.handle());
        plan.prepare(u"explain query plan "_s + shop.conn.nativeText(r.text));
        for (const QVariant &v : r.values)
            plan.addBindValue(v);
        QVERIFY2(plan.exec(), qPrintable(plan.lastError().text()));
        QStringList journalSteps;
        while (plan.next()) {
            const QString step = plan.value(3).toString();
            if (step.startsWith(u"SEARCH c"_s) || step.startsWith(u"SCAN c"_s))
                journalSteps << step;
        }
        QCOMPARE(journalSteps.size(), 2);
        for (const QString &step : std::as_const(journalSteps))
            QVERIFY2(step.contains(u"ix_hy_caiwumx_6"_s), qPrintable(step));
    }

    // The plans the list's first page and its totals rely on, under the statistics of a shop of
    // a million operations and members (the embedded back end plans by them alone): a period's,
    // store's and operator's totals from the totals kept per day by their index, and those of
    // every date from the totals kept per kind and a seek of the first and last time, and its
    // rows by the span of the account's keys, unsorted; a card number's rows by the index of
    // members (their totals by it alone) and its unique number; a holder's members and an
    // operation number's rows by their trigram indexes; a short text over few keys on each row
    // of the span; as the dialog sends it, with a store and an operator, a short text or an
    // operation number on each of their rows in the order of their keys, each number checked and
    // summed from their index alone.
    void plansAtAMillion_data()
    {
        QTest::addColumn<reports::JournalFilter>("filter");
        QTest::addColumn<QStringList>("totals"); // steps of the totals' plans
        QTest::addColumn<QStringList>("page"); // steps of the first page's plan
        QTest::addColumn<bool>("sorts"); // the rows read before the page's are sorted
        QTest::addColumn<QStringList>("never"); // steps of neither plan
        // A month of the shop's, whose operations lie within a few months; a store and an
        // operator (any key) stand for 一店 and its cashier.
        const QDateTime march(QDate(2024, 3, 1), QTime(0, 0));
        // The totals of a span of keys read the journal in the order of its keys; a page walks
        // the account's keys (see pagesReadTheAccountsKeys()).
        const QString span = u"SEARCH a USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)"_s;
        const QString keys = u"SEARCH a USING INDEX %1 (userid=? AND cwmxid>? AND cwmxid<?)"_s.arg(
            db::indexOver(*db::findTable(db::Database::Yqb, u"hy_caiwumx"), { "userid", "cwmxid" }));
        const QString days = u"SEARCH a USING INDEX ux_hy_caiwurhz_1 (userid=? AND riqi>? AND riqi<?)"_s;
        const QString byMember
            = u"SEARCH a USING INDEX %1 (userid=? AND hyid=?"_s.arg(storeOperatorIndex());
        // The totals of members' rows read the index of members alone.
        const QString byMemberAlone
            = u"SEARCH a USING COVERING INDEX %1 (userid=? AND hyid=?"_s.arg(storeOperatorIndex());
        // A store's and operator's rows in the order of their keys, and read from there alone.
        const QString storeOperatorKeys
            = u"SEARCH a USING INDEX %1 (userid=? AND did=? AND ygid=? AND cwmxid>? AND cwmxid<?)"_s
                  .arg(storeOperatorKeysIndex());
        const QString storeOperatorKeysAlone = u"SEARCH a USING COVERING INDEX %1 (userid=? AND"
                                               " did=? AND ygid=? AND cwmxid>? AND cwmxid<?)"_s
                                                   .arg(storeOperatorKeysIndex());
        const QString numbers = u"hy_caiwumx_search"_s;
        const QStringList none;
        QTest::newRow("a month") << reports::JournalFilter { .from = march, .to = march.addMonths(1) }
                                << QStringList { days } << QStringList { keys } << false << none;
        QTest::newRow("every date")
            << reports::JournalFilter { .from = QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                        .to = QDateTime(QDate(2031, 1, 1), QTime(0, 0)) }
            << QStringList { u"SEARCH a USING INDEX ux_hy_caiwuhz_1 (userid=?)"_s,
                             u"SEARCH c USING COVERING INDEX ix_hy_caiwumx_3 (userid=?)"_s }
            << QStringList { keys } << false << none;
        QTest::newRow("a store and an operator in a month")
            << reports::JournalFilter { .from = march, .to = march.addMonths(1), .did = 1, .ygid = 1 }
            << QStringList { days } << QStringList { storeOperatorKeys } << false << none;
        QTest::newRow("a card number")
            << reports::JournalFilter { .card = u"K001"_s }
            << QStringList { byMemberAlone, u"SEARCH hy_hy USING COVERING INDEX ux_hy_hy_1 (userid=? AND bianhao=?)"_s }
            << QStringList { byMember } << true << none;
        QTest::newRow("part of a holder in a month")
            << reports::JournalFilter { .from = march, .to = march.addMonths(1), .ming = u"王小明"_s }
            << QStringList { byMemberAlone, u"SCAN hy_hy_search VIRTUAL TABLE"_s }
            << QStringList { byMember, u"SCAN hy_hy_search VIRTUAL TABLE"_s } << true << none;
        // As the dialog sends it: the members' rows of the store and operator alone, read from
        // their index alone, never each row of the members fetched to check them.
        const QString byMemberStoreOperator
            = u"SEARCH a USING COVERING INDEX %1 (userid=? AND hyid=? AND did=? AND ygid=?)"_s.arg(
                storeOperatorIndex());
        QTest::newRow("part of a holder with a store and an operator in a month")
            << reports::JournalFilter { .from = march,
                                        .to = march.addMonths(1),
                                        .ming = u"王小明"_s,
                                        .did = 1,
                                        .ygid = 1 }
            << QStringList { byMemberStoreOperator, u"SCAN hy_hy_search VIRTUAL TABLE"_s }
            << QStringList { u"SCAN hy_hy_search VIRTUAL TABLE"_s } << true << none;
        QTest::newRow("part of an operation number")
            << reports::JournalFilter { .bianhao = u"JS'1"_s }
            << QStringList { u"SCAN hy_caiwumx_search VIRTUAL TABLE"_s }
            << QStringList { u"SEARCH a USING INTEGER PRIMARY KEY (rowid=?)"_s,
                             u"SCAN hy_caiwumx_search VIRTUAL TABLE"_s }
            << false << none;
        QTest::newRow("one character of a holder over few keys")
            << reports::JournalFilter { .from = march, .to = march.addMonths(1), .ming = u"明"_s }
            << QStringList { days, span, u"SEARCH m USING INTEGER PRIMARY KEY (rowid=?)"_s }
            << QStringList { keys, u"SEARCH m USING INTEGER PRIMARY KEY (rowid=?)"_s } << false << none;
        // As the dialog sends them: an operation number, of two characters or of more, and a
        // holder's character, on each row of the store and operator.
        const QDateTime year(QDate(2024, 1, 1), QTime(0, 0));
        for (const QString &number : { u"99"_s, u"OP1"_s })
            QTest::addRow("an operation number %s with a store and an operator in a year",
                          qPrintable(number))
                << reports::JournalFilter { .from = year,
                                            .to = year.addYears(1),
                                            .bianhao = number,
                                            .did = 1,
                                            .ygid = 1 }
                << QStringList { days, storeOperatorKeysAlone } << QStringList { storeOperatorKeys }
                << false << QStringList { numbers, u"SEARCH a USING INTEGER PRIMARY KEY"_s };
        QTest::newRow("one character of a holder with a store and an operator in a year")
            << reports::JournalFilter {
                   .from = year, .to = year.addYears(1), .ming = u"1"_s, .did = 1, .ygid = 1
               }
            << QStringList { days, storeOperatorKeysAlone,
                             u"SEARCH m USING INTEGER PRIMARY KEY (rowid=?)"_s }
            << QStringList { storeOperatorKeys } << false << QStringList { u"hy_hy_search"_s };
    }
    void plansAtAMillion()
    {
        QFETCH(reports::JournalFilter, filter);
        QFETCH(QStringList, totals);
        QFETCH(QStringList, page);
        QFETCH(bool, sorts);
        QFETCH(QStringList, never);
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the service plans by its statistics of the rows there are: bench_journal shows "
                  "its plans");
        test::JournalShop shop;
        shop.conn.analyze({ u"hy_caiwumx"_s, u"hy_hy"_s, u"hy_caiwurhz"_s });
        QSqlQuery stat(shop.conn.handle());
        stat.prepare(u"update sqlite_stat1 set stat=case idx"
                     " when 'ix_hy_caiwumx_1' then '1000000 1000000 1'"
                     " when 'ix_hy_caiwumx_2' then '1000000 1000000 333333 33333 1 1 1 1 1 1 1'"
                     " when 'ix_hy_caiwumx_3' then '1000000 1000000 2 1 1 1 1'"
                     " when 'ix_hy_caiwumx_4' then '1000000 1000000 100000'"
                     " when 'ix_hy_caiwumx_5' then '1000000 1000000 333333'"
                     " when 'ix_hy_caiwumx_6' then '1000000 1000000 250000 1'"
                     " when 'ux_hy_caiwurhz_1' then '44000 44000 60 15 5 1'"
                     " when ? then '1000000 1000000 100 33 33 1 1 1 1 1'"
                     " else '1000000 1000000 1' end"_s);
        stat.addBindValue(storeOperatorIndex());
        QVERIFY(stat.exec());
        QVERIFY(stat.exec(u"analyze sqlite_schema"_s));
        if (filter.did)
            filter.did = shop.store1;
        if (filter.ygid)
            filter.ygid = shop.cashier;
        const reports::JournalList list = reports::journalList(shop.conn, shop.userid, filter);
        QStringList totalsPlan;
        for (const db::Sql &read : list.totalsRead)
            totalsPlan << test::planOf(shop.conn, read);
        const QStringList pagePlan = test::planOf(shop.conn, firstPage(list));
        const auto holds = [](const QStringList &plan, const QString &step) {
            return std::any_of(plan.cbegin(), plan.cend(),
                               [&](const QString &s) { return s.contains(step); });
        };
        for (const QString &step : std::as_const(totals))
            QVERIFY2(holds(totalsPlan, step), qPrintable(totalsPlan.join(u" | ")));
        for (const QString &step : std::as_const(page))
            QVERIFY2(holds(pagePlan, step), qPrintable(pagePlan.join(u" | ")));
        QVERIFY2(holds(pagePlan, u"USE TEMP B-TREE FOR ORDER BY"_s) == sorts,
                 qPrintable(pagePlan.join(u" | ")));
        for (const QString &step : std::as_const(never))
            QVERIFY2(!holds(totalsPlan, step) && !holds(pagePlan, step),
                     qPrintable(totalsPlan.join(u" | ") + u" || "_s + pagePlan.join(u" | ")));
    }

    // On the service back end too, an operation number of a store and an operator, of two
    // characters or of more, is read through the index of their keys and summed from it alone,
    // never found by the numbers' trigram index: the planner takes that for a few rows, and for
    // two characters it hands every row of the journal to the check.
    void aStoresAndOperatorsNumberReadsTheirKeys_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("two characters") << u"99"_s;
        QTest::newRow("trigrams") << u"OP1"_s;
    }
    void aStoresAndOperatorsNumberReadsTheirKeys()
    {
        QFETCH(QString, number);
        if (test::currentBackend() != db::Backend::Postgres)
            QSKIP("plansAtAMillion pins the embedded back end's plans");
        test::JournalShop shop;
        // Enough rows of other stores and operators, and of theirs, for the planner to weigh
        // the indexes as in a shop's journal.
        shop.conn.ExecuteSql(db::Sql(
            "insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,shijian)"
            " select ?, ?, ? + i % 3, ? + i % 10, 'OP' || i, '充值', 1000000, 1000000, '',"
            " timestamp '2023-01-01' + i * interval '1 hour' from generate_series(1, 20000) i",
            { shop.userid, shop.k001, shop.store1, shop.cashier }));
        shop.conn.analyze({ u"hy_caiwumx"_s, u"hy_caiwurhz"_s });
        const QDateTime year(QDate(2024, 1, 1), QTime(0, 0));
        const reports::JournalList list = reports::journalList(
            shop.conn, shop.userid,
            { .from = year,
              .to = year.addYears(1),
              .bianhao = number,
              .did = shop.store1,
              .ygid = shop.cashier });
        const QString index = storeOperatorKeysIndex();
        QStringList totals;
        for (const db::Sql &read : list.totalsRead)
            totals << test::planOf(shop.conn, read, test::Planned::WithoutScansOrSorts);
        const QStringList page
            = test::planOf(shop.conn, firstPage(list), test::Planned::WithoutScansOrSorts);
        const QString shown = totals.join(u" | ") + u" || "_s + page.join(u" | ");
        QVERIFY2(!totals.filter(u"Index Only Scan using "_s + index).isEmpty(), qPrintable(shown));
        QVERIFY2(!page.filter(u"Index Scan using "_s + index).isEmpty(), qPrintable(shown));
        QVERIFY2(totals.filter(u"trgm"_s).isEmpty() && page.filter(u"trgm"_s).isEmpty(),
                 qPrintable(shown));
    }

    // A list that walks its span of keys (the opening's month, 显示全部, a later page, a store or
    // a short text checked on each row) reads the account's rows alone in the order of their
    // keys, and one kind's list the kind's, whatever the statistics say of the account: taken
    // for every row of the journal, as in the file of one shop, the planner would walk the
    // journal's keys through every other account's rows; taken for ten, as a large shop among
    // many small ones, it would gather and sort all of the account's rows.
    void pagesReadTheAccountsKeys_data()
    {
        QTest::addColumn<qint64>("accountRows");
        QTest::addRow("the account taken for every row") << qint64(1000000);
        QTest::addRow("the account taken for ten rows") << qint64(10);
    }
    void pagesReadTheAccountsKeys()
    {
        QFETCH(qint64, accountRows);
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the service's statistics count the rows of each account: bench_journal shows "
                  "its plans");
        test::JournalShop shop;
        shop.journalFigures(shop.conn, accountRows);
        const db::Table &journal = *db::findTable(db::Database::Yqb, u"hy_caiwumx");
        const QString keys = u"SEARCH a USING INDEX %1 (userid=? AND cwmxid>? AND cwmxid<?)"_s.arg(
            db::indexOver(journal, { "userid", "cwmxid" }));
        const QString kindKeys
            = u"SEARCH a USING INDEX %1 (userid=? AND lei=? AND cwmxid>? AND cwmxid<?)"_s.arg(
                db::indexOver(journal, { "userid", "lei", "cwmxid" }));
        const QDateTime march(QDate(2024, 3, 1), QTime(0, 0));
        const QDateTime april = march.addMonths(1);
        const reports::JournalTotals all = reports::journalKindTotals(shop.conn, shop.userid, {});
        const auto page = [&](const reports::JournalFilter &filter, const db::Sql &after = {}) {
            const reports::JournalList list = reports::journalList(shop.conn, shop.userid, filter);
            return list.select + list.where + after + db::Cursor::orderBy(reports::journalKey())
                + db::Sql(" limit 501");
        };
        const struct
        {
            const char *list;
            db::Sql statement;
            QString reads;
        } lists[] = {
            { "显示全部", page({}), keys },
            { "a later page", page({}, db::Sql(" and a.cwmxid>?", { all.first })), keys },
            { "the month", page({ .from = march, .to = april }), keys },
            { "a store in the month", page({ .from = march, .to = april, .did = shop.store1 }), keys },
            { "one character of a holder in the month",
              page({ .from = march, .to = april, .ming = u"明"_s }), keys },
            { "a kind", page({ .lei = u"续卡"_s }), kindKeys },
            { "a kind of a store in the month",
              page({ .from = march, .to = april, .lei = u"续卡"_s, .did = shop.store1 }), kindKeys },
        };
        for (const auto &list : lists) {
            const QStringList steps = test::planOf(shop.conn, list.statement);
            const QString shown = QString::fromUtf8(list.list) + u": "_s + steps.join(u"; ");
            QVERIFY2(steps.contains(list.reads), qPrintable(shown));
            QVERIFY2(steps.filter(u"TEMP B-TREE"_s).isEmpty(), qPrintable(shown));
        }
    }

    // A statement that changes rows of several kinds takes their totals in one order, the
    // order of the kinds, as a sale with a top-up does (the recharge before the sale): while a
    // posting holds the recharges' totals it waits for them without holding the sales', so the
    // posting goes on to its sale and commits, and neither fails for the other.
    void severalKindsAtOnceWaitWithoutHolding()
    {
        test::JournalShop shop;
        if (test::currentBackend() != db::Backend::Postgres)
            QSKIP("the embedded back end's writing transactions wait for each other whole");
        const auto write = [&](const QString &bianhao, const QString &lei) {
            documents::JournalEntry entry;
            entry.hyid = shop.k02;
            entry.bianhao = bianhao;
            entry.lei = lei;
            entry.jine = entry.mingxi = test::JournalShop::dec("5");
            documents::writeJournal(shop.conn, shop.userid, entry);
        };
        QString failure;
        std::unique_ptr<QThread> emptying;
        {
            db::Transaction posting(shop.conn);
            write(u"CZ-T"_s, cashdesk::kinds::Recharge.lei);
            emptying.reset(QThread::create([&] {
                try {
                    db::CAdoConn other;
                    other.ExecuteSql(db::Sql(
                        "delete from hy_caiwumx where userid=? and lei in (?,?)",
                        { shop.userid, cashdesk::kinds::Sale.lei, cashdesk::kinds::Recharge.lei }));
                } catch (const db::DbError &e) {
                    failure = e.description();
                }
            }));
            emptying->start();
            // Watched from outside the posting, whose transaction sees the activity of its start.
            db::CAdoConn watcher;
            QTRY_VERIFY(test::lockWaiters(watcher) > 0);
            write(u"XF-T"_s, cashdesk::kinds::Sale.lei);
            posting.commit();
        }
        QVERIFY(emptying->wait(QDeadlineTimer(60000)));
        QCOMPARE(failure, QString());
        QCOMPARE(test::totalsApartFromJournal(shop.conn), 0);
        const reports::JournalTotals kept = reports::journalKindTotals(shop.conn, shop.userid, {});
        QCOMPARE(kept.jine.toPlainText() + u' ' + kept.mingxi.toPlainText(), u"300 1.5"_s);
        QCOMPARE(totalsText(kept), totalsText(reports::journalTotals(shop.conn, shop.userid, {})));
    }

    // A month's operations are read by the span of keys they lie in, each checked for its
    // month: an operation of another time within the span is not listed, nor one of the month
    // written after another month's.
    void aMonthReadByItsKeys_data()
    {
        QTest::addColumn<QString>("saleTime");
        QTest::addColumn<QString>("rechargeTime");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("times in the order written")
            << u"2024-04-01 00:00:00"_s << u"2024-03-31 23:59:59"_s
            << QStringList { u"续卡"_s, u"充值"_s };
        QTest::newRow("an April recharge between two March operations")
            << u"2024-03-15 12:00:00"_s << u"2024-04-15 12:00:00"_s
            << QStringList { u"续卡"_s, u"消费"_s };
    }
    void aMonthReadByItsKeys()
    {
        QFETCH(QString, saleTime);
        QFETCH(QString, rechargeTime);
        QFETCH(QStringList, kinds);
        test::JournalShop shop;
        shop.setTime(shop.sale, QDateTime::fromString(saleTime, Qt::ISODate));
        shop.setTime(shop.recharge, QDateTime::fromString(rechargeTime, Qt::ISODate));
        const QDateTime march(QDate(2024, 3, 1), QTime(0, 0));
        QCOMPARE(listed(shop, { .from = march, .to = march.addMonths(1) }), kinds);
    }

    // A holder's rows are read the cheaper way: by the members holding the text, found first,
    // when the rows are few among the keys they span; by the span's keys, each row's member
    // checked, when they are most of them (the page comes sooner than all of them) or when the
    // text has no trigram and the span holds few keys. Either way the same lines and totals.
    void aHoldersRowsAreReadTheCheaperWay_data()
    {
        QTest::addColumn<QString>("ming");
        QTest::addColumn<int>("more"); // operations of the holder's card added in one span
        QTest::addColumn<qint64>("apart"); // keys left between the last operation and those
        QTest::addColumn<bool>("membersFirst");
        QTest::newRow("a whole name, a few of the span's rows") << u"王小明"_s << 1 << qint64(0) << true;
        QTest::newRow("a whole name, most of the span's rows") << u"王小明"_s << 600 << qint64(0) << false;
        QTest::newRow("no trigram, few keys") << u"明"_s << 1 << qint64(0) << false;
        QTest::newRow("no trigram, many keys") << u"明"_s << 1 << reports::ShortTextSpan << true;
        QTest::newRow("two characters, many keys")
            << u"小明"_s << 1 << reports::ShortTextSpan << true;
    }
    void aHoldersRowsAreReadTheCheaperWay()
    {
        QFETCH(QString, ming);
        QFETCH(int, more);
        QFETCH(qint64, apart);
        QFETCH(bool, membersFirst);
        test::JournalShop shop;
        const qint64 first = shop.conn.GetRecordset(db::Sql("select max(cwmxid) as k from hy_caiwumx"))
                                 .integer(u"k")
            + 1 + apart;
        shop.conn.ExecuteSql(db::Sql(
            "with recursive n(i) as (select 0 union all select i+1 from n where i<?)"
            " insert into hy_caiwumx (cwmxid,userid,hyid,lei,jine,mingxi,shijian)"
            " select ?+i,?,?,?,1000000,1000000,? from n",
            { more - 1, first, shop.userid, shop.k001, u"续卡"_s,
              QDateTime(QDate(2024, 3, 15), QTime(12, 0)) }));
        reports::JournalQuery query;
        query.from = QDate(2024, 1, 1);
        query.to = QDate(2024, 12, 31);
        query.ming = ming;
        const reports::JournalFilter filter = reports::journalFilter(query);
        reports::JournalTotals sums;
        const QStringList lines = listed(shop, filter, &sums);
        QCOMPARE(lines.size(), 2 + more);
        QCOMPARE(lines.count(u"计时消费"_s), 1);
        const reports::JournalTotals card = reports::journalTotals(
            shop.conn, shop.userid,
            db::Sql(" and a.hyid=?", { shop.k001 }) + reports::journalPeriod(filter.from, filter.to));
        QCOMPARE(totalsText(sums), totalsText(card));
        const QString where = reports::journalList(shop.conn, shop.userid, filter)
                                  .where.render(shop.conn.backend())
                                  .text;
        QCOMPARE(where.contains(u"select hyid from hy_hy"_s), membersFirst);
        QCOMPARE(where.contains(u"exists (select 1 from hy_hy m"_s), !membersFirst);
        // The members of a text without trigram are found by their names' characters and
        // pairs: on the service back end by an index of them (one character by the set of the
        // names' characters), on the embedded one by its table of them, never by reading every
        // member.
        const bool shortText = membersFirst && ming.toUcs4().size() < 3;
        const bool embedded = shop.conn.backend() == db::Backend::Sqlite;
        const QString grams = embedded
            ? db::shortGramsTableName(*db::findTable(db::Database::Yqb, u"hy_hy"_s))
            : ming.toUcs4().size() == 1 ? u"hy_hy_chars"_s
                                        : QString::fromLatin1(db::ShortGrams);
        QCOMPARE(where.contains(grams), shortText);
        if (shortText && embedded) {
            const QStringList plan = test::planOf(
                shop.conn, firstPage(reports::journalList(shop.conn, shop.userid, filter)));
            QVERIFY2(plan.contains(u"SEARCH hy_hy_grams USING PRIMARY KEY (userid=? AND col=? AND gram=?)"_s)
                         && !plan.contains(u"SCAN hy_hy"_s),
                     qPrintable(plan.join(u" | ")));
        }
    }

    // A text most of the account's members hold is answered by the rows of those that lack it,
    // taken from the rows without it: the same totals as the rows' own sums, and the same lines,
    // whatever the others hold (an empty name, or one text of two), over a year of a store and
    // an operator as the dialog opens and over every date; a text fewer members hold by the
    // rows of its members; no text at all, among as many members, by the totals without one.
    void aTextMostMembersHold_data()
    {
        QTest::addColumn<QString>("kahao");
        QTest::addColumn<QString>("ming");
        QTest::addColumn<bool>("asTheDialogOpens"); // 一店 and 收银员 over 2024, or every date
        QTest::addColumn<bool>("othersTaken");
        QTest::newRow("a name part most hold") << QString() << u"王小二"_s << true << true;
        QTest::newRow("a name part most hold, every date")
            << QString() << u"王小二"_s << false << true;
        QTest::newRow("a card part and a name part most hold")
            << u"WXY"_s << u"王小二"_s << true << true;
        QTest::newRow("a name part a few hold") << QString() << u"王小二1"_s << true << false;
        QTest::newRow("no text") << QString() << QString() << true << false;
        QTest::newRow("no text, every date") << QString() << QString() << false << false;
    }
    void aTextMostMembersHold()
    {
        QFETCH(QString, kahao);
        QFETCH(QString, ming);
        QFETCH(bool, asTheDialogOpens);
        QFETCH(bool, othersTaken);
        // 1,600 members: a sixth with an empty name, a sixth named otherwise, the last one's card
        // without the card part; each with an operation of 一店's cashier in 2024 and in 2023
        // and one of 二店's clerk.
        const auto addMembers = [](test::JournalShop &shop) {
            shop.conn.ExecuteSql(db::Sql(
                "with recursive n(i) as (select 0 union all select i+1 from n where i<1599)"
                " insert into hy_hy (userid,lid,bianhao,ming)"
                " select ?,?,case when i=1599 then 'Z' else 'WXY' end || i,"
                " case i % 6 when 0 then '' when 1 then '李四' || i else '王小二' || i end from n",
                { shop.userid, shop.stored }));
            const struct
            {
                qint64 did, ygid;
                QString lei;
                QDateTime at;
            } operations[]
                = { { shop.store1, shop.cashier, u"充值"_s, { QDate(2024, 5, 10), QTime(9, 0) } },
                    { shop.store1, shop.cashier, u"消费"_s, { QDate(2023, 5, 10), QTime(9, 0) } },
                    { shop.store2, shop.clerk, u"消费"_s, { QDate(2024, 6, 10), QTime(9, 0) } } };
            for (const auto &o : operations)
                shop.conn.ExecuteSql(db::Sql(
                    "insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,shijian)"
                    " select userid,hyid,?,?,'T',?,(hyid % 7 + 1) * 1000000,(hyid % 5) * 1000000,?"
                    " from hy_hy where userid=? and lid=? and hyid<>?",
                    { o.did, o.ygid, o.lei, o.at, shop.userid, shop.stored, shop.k02 }));
        };
        test::JournalShop &shop = sharedShop(addMembers);
        reports::JournalFilter filter { .kahao = kahao, .ming = ming };
        db::Sql rows
            = db::Sql(" and a.hyid in (select hyid from hy_hy where userid=?", { shop.userid });
        if (!kahao.isEmpty())
            rows += db::Sql(" and bianhao like ?", { u'%' + kahao + u'%' });
        rows += db::Sql(" and ming like ?)", { u'%' + ming + u'%' });
        if (asTheDialogOpens) {
            filter.from = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
            filter.to = filter.from.addYears(1);
            filter.did = shop.store1;
            filter.ygid = shop.cashier;
            rows += reports::journalPeriod(filter.from, filter.to)
                + db::Sql(" and a.did=? and a.ygid=?", { shop.store1, shop.cashier });
        }
        const reports::JournalTotals summed = reports::journalTotals(shop.conn, shop.userid, rows);
        QVERIFY(summed.rows > 0);
        const reports::JournalList list = reports::journalList(shop.conn, shop.userid, filter);
        QCOMPARE(list.totals.jine.toPlainText() + u' ' + list.totals.mingxi.toPlainText() + u' '
                     + QString::number(list.totals.rows),
                 summed.jine.toPlainText() + u' ' + summed.mingxi.toPlainText() + u' '
                     + QString::number(summed.rows));
        QVERIFY(list.totals.first <= summed.first && list.totals.last >= summed.last);
        QCOMPARE(listed(shop, filter).size(), summed.rows);
        QCOMPARE(list.totalsRead.last().render(shop.conn.backend()).text.contains(u"not ("_s),
                 othersTaken);
    }

    // 3,000 members, half of whose names hold 郑 (their cards ZHE), three tenths 李 and a tenth
    // 钱, with 16 rows each (钱's none) of the store and cashier in 2024; the dialog's filter of
    // the character over that year.
    static reports::JournalFilter addHoldersOfCharacters(test::JournalShop &shop,
                                                         const QString &ming)
    {
        shop.conn.ExecuteSql(
            db::Sql("with recursive n(i) as (select 0 union all select i+1 from n where i<2999)"
                    " insert into hy_hy (userid,lid,bianhao,ming)"
                    " select ?,?,case when i % 2 = 0 then 'ZHE' else 'ZH' end || i,"
                    " case when i % 2 = 0 then '郑' when i % 10 = 1 then '赵'"
                    " when i % 10 = 3 then '钱' else '李' end || i from n",
                    { shop.userid, shop.stored }));
        shop.conn.ExecuteSql(db::Sql(
            "with recursive n(i) as (select 0 union all select i+1 from n where i<15)"
            " insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,shijian)"
            " select h.userid,h.hyid,?,?,'T',?,(h.hyid % 7 + 1) * 1000000,(h.hyid % 5) * 1000000,?"
            " from hy_hy h, n where h.userid=? and h.bianhao like 'ZH%' and h.ming not like '钱%'"
            " order by h.hyid, n.i",
            { shop.store1, shop.cashier, u"充值"_s, QDateTime(QDate(2024, 5, 10), QTime(9, 0)),
              shop.userid }));
        return { .from = QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                 .to = QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                 .ming = ming,
                 .did = shop.store1,
                 .ygid = shop.cashier };
    }

    // As the dialog opens, a character or a card part whose holders' rows are many by the share
    // of a sample of the members is paged by walking the store's and operator's keys, each row's
    // member checked, and its totals are read after the page; a character whose rows are
    // fewer has its totals read first; so has one whose holders have no row there, and then the
    // page looks for none of them. Either way the first page and the totals are the rows'.
    void aCharacterOfManyRowsPagesFirst_data()
    {
        QTest::addColumn<QString>("ming");
        QTest::addColumn<QString>("kahao");
        QTest::addColumn<bool>("totalsAfter");
        QTest::newRow("half the members, half the rows") << u"郑"_s << QString() << true;
        QTest::newRow("three tenths of them, fewer rows") << u"李"_s << QString() << false;
        QTest::newRow("a tenth of them, no row") << u"钱"_s << QString() << false;
        QTest::newRow("a card part of half of them, half the rows")
            << QString() << u"ZHE"_s << true;
    }
    void aCharacterOfManyRowsPagesFirst()
    {
        QFETCH(QString, ming);
        QFETCH(QString, kahao);
        QFETCH(bool, totalsAfter);
        test::JournalShop shop;
        reports::JournalFilter filter = addHoldersOfCharacters(shop, ming);
        filter.kahao = kahao;
        const db::Sql rows
            = db::Sql(" and a.hyid in (select hyid from hy_hy where userid=? and ming like ? and"
                      " bianhao like ?)",
                      { shop.userid, u'%' + ming + u'%', u'%' + kahao + u'%' })
            + reports::journalPeriod(filter.from, filter.to)
            + db::Sql(" and a.did=? and a.ygid=?", { shop.store1, shop.cashier });
        const reports::JournalTotals summed = reports::journalTotals(shop.conn, shop.userid, rows);
        reports::JournalList list = reports::journalPage(shop.conn, shop.userid, filter);
        QCOMPARE(!list.totalsLeft.isEmpty(), totalsAfter);
        QList<qint64> page;
        db::Cursor cursor = shop.conn.openCursor(list.select + list.where, reports::journalKey());
        for (db::Recordset rs = cursor.fetch(500); !rs.atEnd(); rs.next())
            page << rs.integer(u"cwmxid");
        QList<qint64> expected;
        for (db::Recordset rs = shop.conn.GetRecordset(
                 db::Sql("select a.cwmxid from hy_caiwumx a where a.userid=?", { shop.userid })
                 + rows + db::Sql(" order by a.cwmxid limit 500"));
             !rs.atEnd(); rs.next())
            expected << rs.integer(u"cwmxid");
        QCOMPARE(page, expected);
        QCOMPARE(totalsText(reports::journalListTotals(shop.conn, list)), totalsText(summed));
        if (summed.rows == 0)
            QVERIFY(!list.where.render(shop.conn.backend()).text.contains(u"hy_hy"_s));
    }

    // On the service back end, the totals of a character many members hold, read after the
    // page, take the holders from the set of the names' characters alone and each one's rows from
    // the journal's index of members alone: neither the members' rows nor the whole journal for
    // a hash of them. The page that walks the store's and operator's keys, each row's member
    // checked, plans no parallel workers however cheap the server takes them to be.
    void aCharacterOfManyHoldersIsASet()
    {
        if (test::currentBackend() != db::Backend::Postgres)
            QSKIP("the embedded back end reads a list subquery as a set already, in one process");
        test::JournalShop shop;
        const reports::JournalFilter filter = addHoldersOfCharacters(shop, u"郑"_s);
        shop.conn.analyze({ u"hy_hy"_s, u"hy_caiwumx"_s, u"hy_caiwurhz"_s });
        QVERIFY(QSqlQuery(shop.conn.handle()).exec(u"analyze yqb.hy_hy_chars"_s));
        for (const char *setting :
             { "parallel_setup_cost", "parallel_tuple_cost", "min_parallel_table_scan_size",
               "min_parallel_index_scan_size" })
            shop.conn.GetRecordset(
                db::Sql("select set_config(?, '0', false)", { QString::fromLatin1(setting) }));
        const reports::JournalList list = reports::journalPage(shop.conn, shop.userid, filter);
        QVERIFY(!list.totalsLeft.isEmpty());
        const QStringList totals = test::planOf(shop.conn, list.totalsLeft);
        const QString members = db::indexOver(
            *db::findTable(db::Database::Yqb, u"hy_caiwumx"),
            { "userid", "hyid", "did", "ygid", "shijian", "lei", "jine", "mingxi", "cwmxid" });
        QVERIFY2(!totals.filter(u"Index Only Scan using "_s + members).isEmpty()
                     && !totals.filter(u"hy_hy_chars"_s).isEmpty()
                     && totals.filter(u"Hash"_s).isEmpty()
                     && totals.filter(QRegularExpression(u"on hy_hy\\b"_s)).isEmpty(),
                 qPrintable(totals.join(u" | ")));
        const QStringList page = test::planOf(shop.conn, firstPage(list));
        QVERIFY2(page.filter(u"Gather"_s).isEmpty(), qPrintable(page.join(u" | ")));
    }

    // The route each question takes, by its name: how its totals are read, then how its first
    // page finds its rows. The shop's four operations and 200 renewals of K001 in the middle of
    // March by 一店's cashier (the card's rows then most of the keys they span); the dialog's
    // questions of the 3,000 members of addHoldersOfCharacters() in routeOfManyHolders().
    void routeOfEachQuestion_data()
    {
        addRouteColumns();
        using T = reports::JournalTotalsRoute;
        using P = reports::JournalPageRoute;
        QTest::newRow("every date") << Condition() << T::KindTotals << P::WalkSpan;
        QTest::newRow("every date of a kind")
            << opening({}, u"续卡"_s) << T::KindTotals << P::WalkSpan;
        QTest::newRow("a period that takes in every operation")
            << asked(q({})) << T::KindTotalsOverThePeriod << P::WalkSpan;
        QTest::newRow("a month") << opening({}, {}, 3) << T::DayTotals << P::WalkSpan;
        QTest::newRow("the store and the operator over every date")
            << Condition { {}, true, true } << T::DayTotals << P::WalkSpan;
        QTest::newRow("a month without operations")
            << opening({}, {}, 7) << T::DayTotals << P::Nothing;
        Condition hours;
        hours.filter.from = QDateTime(QDate(2024, 3, 31), QTime(12, 0));
        hours.filter.to = QDateTime(QDate(2024, 4, 1), QTime(0, 0, 1));
        QTest::newRow("a period of hours") << hours << T::PeriodRows << P::WalkSpan;
        QTest::newRow("a card of a few rows")
            << opening(u"K'02"_s, {}) << T::TextRows << P::GatherTextRows;
        QTest::newRow("a card whose rows are most of their span")
            << opening(u"K001"_s, {}) << T::TextRows << P::WalkSpanCheckingRows;
        QTest::newRow("an operation number's trigrams")
            << asked(q({ { "bianhao", u"K19"_s } })) << T::TextRows << P::GatherTextRows;
        QTest::newRow("a holder no member is")
            << asked(q({ { "ming", u"无此人"_s } })) << T::NoHolder << P::Nothing;
        QTest::newRow("one character over a few keys")
            << asked(q({ { "ming", u"明"_s } })) << T::RowsCheckedAfterPage
            << P::WalkSpanCheckingRows;
        QTest::newRow("an operation number of the store and the operator")
            << asked(q({ { "bianhao", u"JS'1"_s } }), true, true) << T::NumberInStoreAndOperator
            << P::WalkSpanCheckingRows;
        QTest::newRow("an operation number of the store and the operator, another period")
            << asked(q({ { "bianhao", u"JS'1"_s }, { "from", u"2024-03-01"_s } }), true, true)
            << T::NumberInStoreAndOperator << P::Nothing;
    }
    void routeOfEachQuestion()
    {
        routeOf(sharedShop([](test::JournalShop &shop) {
            shop.conn.ExecuteSql(db::Sql(
                "with recursive n(i) as (select 0 union all select i+1 from n where i<199)"
                " insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,shijian)"
                " select ?,?,?,?,'K1' || i,?,1000000,1000000,? from n",
                { shop.userid, shop.k001, shop.store1, shop.cashier, u"续卡"_s,
                  QDateTime(QDate(2024, 3, 15), QTime(12, 0)) }));
        }));
    }

    // As the dialog opens, over addHoldersOfCharacters(): a character half of the members hold,
    // alone and with a card part all of them hold, a card part half or a few of them hold, a digit
    // more than half hold, a character of fewer rows and one of none.
    void routeOfManyHolders_data()
    {
        addRouteColumns();
        using T = reports::JournalTotalsRoute;
        using P = reports::JournalPageRoute;
        const auto dialog = [](const QString &kahao, const QString &ming) {
            return asked(q({ { "kahao", kahao }, { "ming", ming } }), true, true);
        };
        QTest::newRow("a character half of them hold")
            << dialog({}, u"郑"_s) << T::HoldersLookedUpAfterPage << P::WalkSpanCheckingRows;
        QTest::newRow("the character and a card part")
            << dialog(u"ZH"_s, u"郑"_s) << T::HoldersAsSetAfterPage << P::WalkSpanCheckingRows;
        QTest::newRow("a card part half of them hold")
            << dialog(u"ZHE"_s, {}) << T::HoldersAsSetAfterPage << P::WalkSpanCheckingRows;
        QTest::newRow("a card part a few of them hold")
            << dialog(u"ZHE1"_s, {}) << T::TextRows << P::WalkSpanCheckingRows;
        QTest::newRow("a digit most of them hold")
            << dialog({}, u"1"_s) << T::OthersTaken << P::WalkSpanCheckingRows;
        QTest::newRow("a character of fewer rows")
            << dialog({}, u"李"_s) << T::TextRows << P::WalkSpanCheckingRows;
        QTest::newRow("a character of no row") << dialog({}, u"钱"_s) << T::TextRows << P::Nothing;
    }
    void routeOfManyHolders()
    {
        routeOf(sharedShop([](test::JournalShop &shop) { addHoldersOfCharacters(shop, {}); }));
    }

    // The service back end counts a card part's holders up to its bound as the trigram index
    // hands them over: gathered into an array first, every holder was read to count a thousand
    // of them.
    void holdersCountedAsTheirIndexHandsThemOver()
    {
        test::JournalShop &shop
            = sharedShop([](test::JournalShop &shop) { addHoldersOfCharacters(shop, {}); });
        if (shop.conn.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end hands the count the full-text index's keys");
        reports::JournalFilter filter;
        filter.kahao = u"ZHE"_s;
        const reports::JournalList list = reports::journalList(shop.conn, shop.userid, filter);
        QVERIFY(!list.totalsRead.isEmpty());
        QCOMPARE(shop.conn.GetRecordset(list.totalsRead.first()).integer(u"n"), 1000);
        const QString plan = test::planOf(shop.conn, list.totalsRead.first()).join(u'\n');
        QVERIFY2(plan.contains(u"CTE Scan on k"_s) && !plan.contains(u"InitPlan"_s),
                 qPrintable(plan));
    }

    // A line read before its operation was voided finds nothing; the others are found.
    void voidedOperationIsGone()
    {
        test::JournalShop shop;
        QVERIFY(reports::journalHasOperation(shop.conn, shop.userid, shop.renewal));
        QVERIFY(!reports::journalHasOperation(shop.conn, shop.userid, u"CZ-OTHER"_s));
        shop.setOption(u"xuka"_s, u"允许作废"_s, true);
        QCOMPARE(members::voidRenewal(shop.conn, shop.userid, shop.renewal), std::nullopt);
        QVERIFY(!reports::journalHasOperation(shop.conn, shop.userid, shop.renewal));
        QVERIFY(reports::journalHasOperation(shop.conn, shop.userid, u"JS'1"_s));
    }

    // The query dialog's operators: the account's employees, in the order they were added.
    void operatorsOfTheAccount()
    {
        test::JournalShop shop;
        QStringList names;
        for (const reports::NamedKey &op : reports::journalOperators(shop.conn, shop.userid))
            names << op.ming;
        QCOMPARE(names.mid(names.size() - 1), QStringList { u"收银员"_s });
        QVERIFY(!names.contains(u"小李"_s));
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
