// The points redemptions of a card and their delete, on both back ends: the list keeps a
// redemption whose gift or employee is gone and shows nothing of another card or account, the
// period takes the last day to its end, and the delete gives back exactly the stored points
// once, even when two workstations delete the same redemption at the same moment, and nothing
// at all when it fails half way.

#include "tests/support/shop.h"
#include "tests/support/workstations.h"

#include "foundation/db/dberror.h"
#include "members/engine/notices.h"
#include "reports/engine/redemptions.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;
using test::dec;

namespace {

// A card with 50 points and three redemptions of it (100 points redeemed in March by an
// employee who left, for a gift cleared from the list since; 30 on 31 March late; 20 in April),
// and redemptions of another card and of another account.
struct Fixture : test::Shop
{
    qint64 type = addCardType(u"金卡"_s);
    qint64 member = addMember(type, u"A001"_s, { { "jifen", QVariant::fromValue(dec("50")) } });
    qint64 other = addMember(type, u"A002"_s, { { "jifen", QVariant::fromValue(dec("5")) } });
    qint64 leaver = addEmployee(u"Y09"_s, u"离职员工"_s);
    qint64 clerk = addEmployee(u"Y01"_s, u"营业员"_s);
    qint64 cleared = addGift(u"水杯"_s);
    qint64 towel = addGift(u"毛巾"_s);
    qint64 march = addRedemption(member, cleared, leaver, "100", QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    qint64 lateMarch
        = addRedemption(member, towel, clerk, "30", QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    qint64 april = addRedemption(member, towel, clerk, "20", QDateTime(QDate(2026, 4, 1), QTime(0, 0)));

    Fixture()
    {
        addRedemption(other, towel, clerk, "7", QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        const qint64 elsewhere = service.addAccount(u"别家"_s, u"13900000001"_s);
        const qint64 stranger = conn.Insert(
            u"hy_hy"_s, { { "userid", elsewhere }, { "bianhao", u"A001"_s }, { "ming", u"外人"_s } });
        conn.Insert(u"hy_hyjifencl"_s,
                    { { "userid", elsewhere }, { "hyid", stranger }, { "hydhid", towel },
                      { "jifen2", QVariant::fromValue(dec("9")) } });
        conn.ExecuteSql(db::Sql("delete from hy_hyduihuan where hydhid=?", { cleared }));
        conn.ExecuteSql(db::Sql("delete from hy_yuangong where ygid=?", { leaver }));
    }

    qint64 addGift(const QString &wupin)
    {
        return conn.Insert(u"hy_hyduihuan"_s, { { "userid", userid }, { "wupin", wupin } });
    }

    qint64 addRedemption(qint64 hyid, qint64 gift, qint64 ygid, const char *points,
                         const QDateTime &when)
    {
        // The points before and after as the redemption found and left them.
        return conn.Insert(u"hy_hyjifencl"_s,
                           { { "userid", userid },
                             { "hyid", hyid },
                             { "hydhid", gift },
                             { "ygid", ygid },
                             { "jifen1", QVariant::fromValue(dec("200")) },
                             { "jifen2", QVariant::fromValue(dec(points)) },
                             { "jifen3", QVariant::fromValue(dec("200") - dec(points)) },
                             { "beizhu", u"备'注"_s },
                             { "shijian", when } });
    }

    // "gift/employee/redeemed" of the card's redemptions in the period, in the list's order.
    QStringList listed(const QString &card, const goods::Period &period = {})
    {
        QStringList rows;
        db::Cursor cursor
            = conn.openCursor(reports::redemptionsSelect(userid, card, period), reports::redemptionsKey());
        for (db::Recordset rs = cursor.fetch(100); !rs.atEnd(); rs.next())
            rows << rs.text(u"wupin") + u'/' + rs.text(u"jingshou") + u'/'
                    + rs.decimal(u"jifen2").toPlainText();
        return rows;
    }

    Decimal points(qint64 hyid)
    {
        return conn.GetRecordset(db::Sql("select jifen from hy_hy where hyid=?", { hyid }))
            .decimal(u"jifen");
    }

    // "before/after" of every redemption of the account that is left, by key.
    QStringList stored()
    {
        QStringList rows;
        for (db::Recordset rs = conn.GetRecordset(db::Sql(
                 "select jifen1,jifen3 from hy_hyjifencl where userid=? order by hyclid", { userid }));
             !rs.atEnd(); rs.next())
            rows << rs.decimal(u"jifen1").toPlainText() + u'/' + rs.decimal(u"jifen3").toPlainText();
        return rows;
    }
};

} // namespace

class TestRedemptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void listsTheCardsRedemptions_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("rows");
        const QString march = u"//100"_s; // gift and employee gone: empty names
        const QString late = u"毛巾/营业员/30"_s;
        const QString april = u"毛巾/营业员/20"_s;
        QTest::newRow("all times") << u"A001"_s << QString() << QStringList { march, late, april };
        QTest::newRow("a month") << u"A001"_s << u"2026-03"_s << QStringList { march, late };
        QTest::newRow("days: the last to its end")
            << u"A001"_s << u"2026-03-02..2026-03-31"_s << QStringList { march, late };
        QTest::newRow("days: the first from its start")
            << u"A001"_s << u"2026-04-01..2026-04-01"_s << QStringList { april };
        QTest::newRow("end before the start")
            << u"A001"_s << u"2026-04-01..2026-03-01"_s << QStringList {};
        QTest::newRow("another card") << u"A002"_s << QString() << QStringList { u"毛巾/营业员/7"_s };
        QTest::newRow("a card with a quote") << u"A0'01"_s << QString() << QStringList {};
        QTest::newRow("no card") << QString() << QString() << QStringList {};
    }
    void listsTheCardsRedemptions()
    {
        QFETCH(QString, card);
        QFETCH(QString, period);
        QFETCH(QStringList, rows);
        Fixture f;
        goods::Period span;
        if (period.contains(u".."))
            span = goods::Period::days(QDate::fromString(period.section(u".."_s, 0, 0), Qt::ISODate),
                                       QDate::fromString(period.section(u".."_s, 1, 1), Qt::ISODate));
        else if (!period.isEmpty())
            span = goods::Period::month(period.left(4).toInt(), period.mid(5).toInt());
        QCOMPARE(f.listed(card, span), rows);
    }

    // The first delete gives back the 100 points the redemption stored, whatever the card holds
    // or the other lines say, and takes its notice off the queue; the second, from another
    // workstation at the same moment or after, finds it gone and changes nothing. The other
    // redemptions keep their figures and their notices.
    void deleteGivesThePointsBackOnce()
    {
        Fixture f;
        for (const qint64 hyclid : { f.march, f.lateMarch })
            members::queueNotice(f.conn, f.userid,
                                 { members::Notice::Ready, u"13800000001"_s,
                                   members::redemptionKey(hyclid), u"兑换"_s });
        const QStringList othersBefore = f.stored().mid(1);
        QAtomicInt deletedCount;
        const int failures = test::runWorkstations(2, [&](int) {
            db::CAdoConn c;
            if (reports::deleteRedemption(c, f.userid, f.march))
                deletedCount.fetchAndAddRelaxed(1);
        });
        QCOMPARE(failures, 0);
        QCOMPARE(deletedCount.loadRelaxed(), 1);
        QCOMPARE(f.points(f.member), dec("150"));
        QCOMPARE(f.points(f.other), dec("5"));
        QCOMPARE(f.stored(), othersBefore);
        QCOMPARE(f.listed(u"A001"_s), QStringList({ u"毛巾/营业员/30"_s, u"毛巾/营业员/20"_s }));
        QCOMPARE(f.conn.GetRecordset(db::Sql("select bianhao from duanxin.fslb where yhid=?",
                                             { f.userid }))
                     .text(u"bianhao"),
                 members::redemptionKey(f.lateMarch));
        QCOMPARE(f.count("duanxin.fslb"), qint64(1));

        QVERIFY(!reports::deleteRedemption(f.conn, f.userid, f.march));
        QCOMPARE(f.points(f.member), dec("150"));
    }

    // Another account's redemption is not this account's to delete.
    void deleteKeepsToTheAccount()
    {
        Fixture f;
        const qint64 foreign = f.conn.GetRecordset(db::Sql(
            "select hyclid from hy_hyjifencl where userid<>? ", { f.userid })).integer(u"hyclid");
        QVERIFY(!reports::deleteRedemption(f.conn, f.userid, foreign));
        QCOMPARE(f.count("hy_hyjifencl"), qint64(5));
    }

    // The points cannot go back: the redemption stays and the card keeps its points.
    void aFailedDeleteChangesNothing()
    {
        Fixture f;
        f.refuse(u"update"_s, u"hy_hy"_s);
        QVERIFY_THROWS_EXCEPTION(db::DbError, reports::deleteRedemption(f.conn, f.userid, f.march));
        f.dropRefusal();
        QCOMPARE(f.points(f.member), dec("50"));
        QCOMPARE(f.listed(u"A001"_s).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestRedemptions)
#include "tst_redemptions.moc"
