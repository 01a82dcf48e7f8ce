// Points redeemed for gifts, on both back ends: the points and the row a redemption writes, the
// refusals of OK in their order with nothing written but a new gift, the gift list, the notice,
// a posting that fails half-way, and tills spending one card's points at the same moment.

#include "tests/members/workerprocess.h"

#include "tests/support/shop.h"

#include "cashdesk/engine/redemption.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/platform/clock.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::members;
using namespace tavelro::cashdesk;
using namespace Qt::StringLiterals;

namespace {

using test::dec;

// A card of a type with validity holding 100 points, and the gift 毛巾 on the list.
struct Fixture : test::Shop
{
    qint64 lid = addCardType(u"积分卡"_s, { { "daoqi", 1 } });
    qint64 hyid = addMember(lid, u"K001"_s,
                            { { "ming", u"王小明"_s },
                              { "dianhua", u"13800000001"_s },
                              { "jifen", QVariant::fromValue(dec("100")) },
                              { "daoqi", platform::today().addDays(10) } });
    qint64 towel = conn.Insert(u"hy_hyduihuan"_s, { { "userid", userid }, { "wupin", u"毛巾"_s } });

    Fixture() { conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=100 where yhid=?", { userid })); }

    RedemptionRequest request(const char *points, const QString &gift = u"毛巾"_s) const
    {
        RedemptionRequest r;
        r.hyid = hyid;
        r.shownCard = u"K001"_s;
        r.ygid = service.adminYgid;
        r.did = did;
        r.wupin = gift;
        r.points = dec(points);
        r.beizhu = u"柜台"_s;
        r.store = u"本店"_s;
        return r;
    }

    Decimal points()
    {
        return conn.GetRecordset(db::Sql("select jifen from hy_hy where hyid=?", { hyid }))
            .decimal(u"jifen");
    }
    QStringList gifts()
    {
        QStringList names;
        for (const Gift &g : listGifts(conn, userid))
            names << g.wupin;
        return names;
    }
};

} // namespace

class TestRedemption : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // The row keeps the points before, redeemed and left; the card loses exactly the redeemed
    // points, its balance and consumption untouched. An expired card redeems.
    void redeems_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("left");
        QTest::newRow("30 of 100") << u"30"_s << false << u"70"_s;
        QTest::newRow("all of them") << u"100"_s << false << u"0"_s;
        QTest::newRow("expired card") << u"1"_s << true << u"99"_s;
    }
    void redeems()
    {
        QFETCH(QString, points);
        QFETCH(bool, expired);
        QFETCH(QString, left);
        Fixture f;
        if (expired)
            f.conn.ExecuteSql(db::Sql("update hy_hy set daoqi=? where hyid=?",
                                      { platform::today().addDays(-1), f.hyid }));

        const RedemptionResult r = postRedemption(f.conn, f.userid,
                                                  f.request(points.toLatin1().constData()));

        QVERIFY(!r.refusal);
        QCOMPARE(f.points().toPlainText(), left);
        QCOMPARE(r.before, dec("100"));
        QCOMPARE(r.left.toPlainText(), left);
        const db::Recordset row = f.conn.GetRecordset(
            db::Sql("select hyclid,hyid,hydhid,jifen1,jifen2,jifen3,ygid,beizhu from hy_hyjifencl"));
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.integer(u"hyclid"), r.hyclid);
        QCOMPARE(row.integer(u"hyid"), f.hyid);
        QCOMPARE(row.integer(u"hydhid"), f.towel);
        QCOMPARE(row.decimal(u"jifen1"), dec("100"));
        QCOMPARE(row.decimal(u"jifen2").toPlainText(), points);
        QCOMPARE(row.decimal(u"jifen3").toPlainText(), left);
        QCOMPARE(row.integer(u"ygid"), f.service.adminYgid);
        QCOMPARE(row.text(u"beizhu"), u"柜台"_s);
        const db::Recordset member = f.conn.GetRecordset(
            db::Sql("select yufu,xiaofei from hy_hy where hyid=?", { f.hyid }));
        QCOMPARE(member.decimal(u"yufu"), Decimal());
        QCOMPARE(member.decimal(u"xiaofei"), Decimal());
    }

    // Each row breaks everything from its refusal on, so only the order picks the message. The
    // check adds a new gift once the card is known usable, also when it then refuses the points;
    // the posting writes nothing at all.
    void refusalsInOrder_data()
    {
        QTest::addColumn<bool>("noMember");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("gift");
        QTest::addColumn<QString>("points");
        QTest::addColumn<bool>("voidCard");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("gifts"); // the list after the check
        const QStringList towel { u"毛巾"_s };
        const QStringList added { u"毛巾"_s, u"水杯"_s };
        QTest::newRow("no member") << true << u"K001"_s << QString() << u"0"_s << true
                                   << kNoMember << towel;
        QTest::newRow("another card shown") << false << u"K002"_s << u"水杯"_s << u"101"_s << true
                                            << kNoMember << towel;
        QTest::newRow("no gift") << false << u"K001"_s << QString() << u"0"_s << true
                                 << kRedeemNoGift << towel;
        QTest::newRow("no points") << false << u"K001"_s << u"水杯"_s << u"0"_s << true
                                   << kRedeemZero << towel;
        // Points below 0 would give the card points; they are told as what they are.
        QTest::newRow("-5 points")
            << false << u"K001"_s << u"水杯"_s << u"-5"_s << true << kRedeemNegative << towel;
        QTest::newRow("a fraction of a point") << false << u"K001"_s << u"水杯"_s << u"0.5"_s
                                               << false << u"请输入整数!"_s << towel;
        QTest::newRow("void card") << false << u"K001"_s << u"水杯"_s << u"101"_s << true
                                   << kRedeemCardVoid << towel;
        QTest::newRow("more than held, new gift kept")
            << false << u"K001"_s << u"水杯"_s << u"101"_s << false << kRedeemTooMany << added;
    }
    void refusalsInOrder()
    {
        QFETCH(bool, noMember);
        QFETCH(QString, shown);
        QFETCH(QString, gift);
        QFETCH(QString, points);
        QFETCH(bool, voidCard);
        QFETCH(QString, refusal);
        QFETCH(QStringList, gifts);
        Fixture f;
        f.addMember(f.lid, u"K002"_s);
        if (voidCard)
            f.conn.ExecuteSql(db::Sql("update hy_hy set zuofei=1 where hyid=?", { f.hyid }));
        RedemptionRequest r = f.request(points.toLatin1().constData(), gift);
        r.shownCard = shown;
        if (noMember)
            r.hyid = 0;

        QCOMPARE(postRedemption(f.conn, f.userid, r).refusal, std::optional(refusal));
        QCOMPARE(f.gifts(), QStringList { u"毛巾"_s });
        QCOMPARE(redemptionCheck(f.conn, f.userid, r).refusal, std::optional(refusal));
        QCOMPARE(f.gifts(), gifts);
        QCOMPARE(f.points(), dec("100"));
        QCOMPARE(f.count("hy_hyjifencl"), 0);
        QCOMPARE(f.count("duanxin.fslb"), 0);
    }

    // A gift is known by its exact name: naming it again adds nothing, a name with quotes or of
    // any length is kept as it stands. Clearing empties this account's list alone, and the
    // redemptions keep the gift they named.
    void theGiftList()
    {
        Fixture f;
        const QString quoted = u"他说\"好\"的'礼'"_s;
        const QString longName = QString(300, u'礼');
        const qint64 other = f.service.userid + 1;
        f.conn.Insert(u"hy_hyduihuan"_s, { { "userid", other }, { "wupin", u"水杯"_s } });
        for (const QString &gift : { u"毛巾"_s, quoted, longName, u"毛巾 "_s, quoted }) {
            RedemptionRequest r = f.request("1", gift);
            r.beizhu = quoted + longName;
            QVERIFY(!postRedemption(f.conn, f.userid, r).refusal);
        }
        QCOMPARE(f.gifts(), (QStringList { u"毛巾"_s, quoted, longName, u"毛巾 "_s }));
        QCOMPARE(f.count("hy_hyjifencl"), 5);
        QCOMPARE(f.conn
                     .GetRecordset(db::Sql("select count(*) as n from hy_hyjifencl where beizhu=?",
                                           { quoted + longName }))
                     .integer(u"n"),
                 5);

        clearGifts(f.conn, f.userid);
        QVERIFY(f.gifts().isEmpty());
        QCOMPARE(f.count("hy_hyduihuan"), 1); // the other account's
        QCOMPARE(f.count("hy_hyjifencl"), 5);
        QCOMPARE(f.points(), dec("95"));
    }

    // With 兑换发送短信 on, the notice goes with the redemption and says what it took and left;
    // off, nothing is queued.
    void theNotice_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void theNotice()
    {
        QFETCH(bool, on);
        Fixture f;
        f.setOption(u"duihuan"_s, u"兑换发送短信"_s, on);
        f.conn.ExecuteSql(db::Sql("update hy_dxmoban set neirong=? where ming='兑换' and userid=?",
                                  { u"{客户}于{时间}兑换{兑换积分}分,剩{剩余积分}分,{门店}"_s,
                                    f.userid }));

        const RedemptionResult r = postRedemption(f.conn, f.userid, f.request("30"));

        QVERIFY(!r.refusal);
        QCOMPARE(r.noticeError, QString());
        QCOMPARE(r.notice.outcome, on ? Notice::Ready : Notice::NotWanted);
        QCOMPARE(f.count("duanxin.fslb"), on ? 1 : 0);
        if (!on)
            return;
        const QDateTime time = f.conn
                                   .GetRecordset(db::Sql("select shijian from hy_hyjifencl"
                                                         " where hyclid=?",
                                                         { r.hyclid }))
                                   .dateTime(u"shijian");
        const db::Recordset queued
            = f.conn.GetRecordset(db::Sql("select hao,neirong from duanxin.fslb"));
        QCOMPARE(queued.text(u"hao"), u"13800000001"_s);
        QCOMPARE(queued.text(u"neirong"),
                 u"王小明于"_s + noticeTime(time) + u"兑换30分,剩70分,本店"_s);
    }

    // A statement failing inside the posting leaves no trace: no row, no points taken, no
    // message queued, no gift added.
    void failureHalfWay()
    {
        Fixture f;
        f.setOption(u"duihuan"_s, u"兑换发送短信"_s, true);
        f.refuse(u"insert"_s, u"hy_hyjifencl"_s);
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 postRedemption(f.conn, f.userid, f.request("30", u"水杯"_s)));
        QCOMPARE(f.points(), dec("100"));
        QCOMPARE(f.count("hy_hyjifencl"), 0);
        QCOMPARE(f.count("duanxin.fslb"), 0);
        QCOMPARE(f.gifts(), QStringList { u"毛巾"_s });
    }

    // Three tills redeeming 7 points at a time from the same 100 points, 10 times each: together
    // they take 14 redemptions, 98 points, and no more; the rest are refused.
    void tillsNeverSpendMoreThanTheCardHolds()
    {
        Fixture f;
        const QStringList args { f.service.databaseSetting(),
                                 QString::number(f.userid),
                                 QString::number(f.service.adminYgid),
                                 QString::number(f.hyid),
                                 u"K001"_s,
                                 u"10"_s,
                                 u"7"_s };
        std::vector<std::unique_ptr<QProcess>> tills;
        for (int i = 0; i < 3; ++i)
            tills.push_back(test::startWorker(f.service, u"redeem"_s, args));
        int posted = 0;
        int refused = 0;
        for (const auto &p : tills) {
            QVERIFY(p->waitForFinished(300000));
            const QByteArray output = p->readAll();
            QVERIFY2(p->exitCode() == 0, output.right(300).constData());
            posted += test::postedNumbers(output).size();
            refused += int(output.count("refused: "));
        }
        QCOMPARE(posted, 14);
        QCOMPARE(refused, 16);
        QCOMPARE(f.points(), dec("2"));
        QCOMPARE(f.count("hy_hyjifencl"), 14);
        QCOMPARE(f.gifts(), QStringList { u"毛巾"_s });
    }
};

QTEST_GUILESS_MAIN(TestRedemption)
#include "tst_redemption.moc"
