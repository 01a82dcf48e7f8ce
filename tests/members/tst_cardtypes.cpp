// Card types: what is read for an account, and each rule's arithmetic at its boundaries and
// halves, with switches off and rule rows missing.

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "members/engine/cardtypes.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::db;
using namespace tavelro::members;

Q_DECLARE_METATYPE(tavelro::members::CardType)
Q_DECLARE_METATYPE(tavelro::members::FirstPosting)

namespace {

// The literals passed here are fixed decimal text, and the parsed value is taken directly.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// A rule value as the card type dialog binds it.
QVariant bound(const char *text)
{
    return QVariant::fromValue(dec(text));
}

// Only the five switches are set, so every rule field keeps CardType's defaults; tests that need a
// rule value set it afterwards.
CardType type(bool zhekou, bool jifen, bool jici, bool chongzhi, bool daoqi = false)
{
    CardType t;
    t.zhekou = zhekou;
    t.jifen = jifen;
    t.jici = jici;
    t.chongzhi = chongzhi;
    t.daoqi = daoqi;
    return t;
}

CardType counted(const char *shu, bool chongzhi = false)
{
    CardType t = type(false, false, true, chongzhi);
    // These are two counted rules, for goods 7 and 8, with the given shu and 30 per rule;
    // sellsOnlyCountedGoods relies on these two goods ids.
    t.counted = { { 1, 7, dec(shu), dec("30") }, { 2, 8, dec(shu), dec("30") } };
    return t;
}

// The switches are plain ints so that a test can store a value other than 0 or 1.
qint64 addType(Connection &c, qint64 userid, const char *ming, int zhekou, int jifen, int jici,
               int chongzhi, int daoqi)
{
    return c.Insert(QStringLiteral("hy_hylei"),
                    { { "userid", userid },
                      { "ming", QString::fromUtf8(ming) },
                      { "zhekou", zhekou },
                      { "jifen", jifen },
                      { "jici", jici },
                      { "chongzhi", chongzhi },
                      { "daoqi", daoqi },
                      { "beizhu", QString() } });
}

} // namespace

class TestCardTypes : public QObject
{
    Q_OBJECT

private slots:
    // Every test function below runs once for each backend row added here, and init runs before
    // each row.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void loadsRulesOfTheAccountOnly()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const qint64 me = service.userid;
        const qint64 other
            = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));

        // All five switches are on, so loadCardType reads every rule table for this type.
        const qint64 full = addType(c, me, "金卡", 1, 1, 1, 1, 1);
        c.Insert(QStringLiteral("hy_hyzhekou"),
                 { { "userid", me }, { "lid", full }, { "zhekou", bound("85.5") } });
        c.Insert(QStringLiteral("hy_hyjifen"),
                 { { "userid", me },
                   { "lid", full },
                   { "xiaofei", bound("3") },
                   { "jifen", bound("2") } });
        // Two counted rows are added; firstCounted yields spid 11, which is both the first
        // inserted and the lower id, and the negative jine comes back unchanged.
        for (qint64 spid : { 11, 12 })
            c.Insert(QStringLiteral("hy_hyjici"),
                     { { "userid", me },
                       { "lid", full },
                       { "spid", spid },
                       { "shu", bound("10") },
                       { "jine", bound("-0.5") } });
        c.Insert(QStringLiteral("hy_hychongzhi"),
                 { { "userid", me }, { "lid", full }, { "zuidi", bound("50") } });

        const auto t = loadCardType(c, me, full);
        QVERIFY(t);
        QCOMPARE(t->ming, QStringLiteral("金卡"));
        QVERIFY(t->zhekou && t->jifen && t->jici && t->chongzhi && t->daoqi);
        QCOMPARE(t->discountPercent, dec("85.5"));
        QCOMPARE(t->pointsStep, dec("3"));
        QCOMPARE(t->pointsPerStep, dec("2"));
        QCOMPARE(int(t->counted.size()), 2);
        QCOMPARE(t->firstCounted()->spid, 11);
        QCOMPARE(t->firstCounted()->jine, dec("-0.5"));
        QCOMPARE(t->minimumRecharge, dec("50"));

        // Rows left from before a switch went off, and a switch value other than 1, are ignored.
        const qint64 off = addType(c, me, "普通卡", 0, 2, 0, 0, 0);
        c.Insert(QStringLiteral("hy_hyzhekou"),
                 { { "userid", me }, { "lid", off }, { "zhekou", bound("50") } });
        const auto plain = loadCardType(c, me, off);
        QVERIFY(plain && !plain->zhekou && !plain->jifen);
        QCOMPARE(plain->discountPercent, std::nullopt);

        // A copied type with switches on and no rule rows reads as the neutral rules.
        const qint64 copied = addType(c, me, "旧类别", 1, 1, 1, 1, 0);
        const auto bare = loadCardType(c, me, copied);
        QVERIFY(bare);
        QCOMPARE(bare->discountPercent, std::nullopt);
        QCOMPARE(pointsEarned(*bare, dec("100")), 0);
        QVERIFY(!bare->firstCounted());
        QVERIFY(!rechargeRefusal(*bare, dec("0.01")));

        // Another account sees neither the type nor its counted goods.
        QVERIFY(!loadCardType(c, other, full));
        // anyTypeCountsGoods only looks at the given account's types: goods 12 counts for me, but
        // not for other, and goods 13 counts for nobody.
        QVERIFY(anyTypeCountsGoods(c, me, 12));
        QVERIFY(!anyTypeCountsGoods(c, other, 12));
        QVERIFY(!anyTypeCountsGoods(c, me, 13));
        // A type with the same name under the other account stays invisible to me, and loads for
        // its owner.
        const qint64 theirs = addType(c, other, "金卡", 1, 0, 0, 0, 0);
        QVERIFY(!loadCardType(c, me, theirs));
        QVERIFY(loadCardType(c, other, theirs));
    }

    // The card types list's statement: the account's types in the order they were added, each
    // switch as stored.
    void listStatement()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const qint64 me = service.userid;
        const qint64 other
            = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
        // The other account's type is added first, to show the statement filters it out rather
        // than just coming after it.
        addType(c, other, "别家卡", 1, 1, 1, 1, 1);
        const qint64 gold = addType(c, me, "金卡", 1, 0, 1, 0, 1);
        const qint64 silver = addType(c, me, "银卡", 0, 1, 0, 1, 0);

        QList<std::pair<qint64, QString>> rows;
        QStringList switches;
        // The loop uses the same select and sort key as the list itself, so the order checked here
        // is the list's order.
        for (Recordset rs
             = c.GetRecordset(cardTypeListSelect(me) + db::Cursor::orderBy(cardTypeListKey()));
             !rs.atEnd(); rs.next()) {
            rows.append({ rs.integer(u"lid"), rs.text(u"ming") });
            QString on;
            for (const char16_t *column : { u"zhekou", u"jifen", u"jici", u"chongzhi", u"daoqi" })
                on += rs.flag(column) ? u'1' : u'0';
            switches << on;
        }
        // The sign-up's 云签本 comes first.
        QCOMPARE(rows.size(), 3);
        // mid(1) skips the row created at sign-up and compares only the two types added here.
        QCOMPARE(rows.mid(1), (QList<std::pair<qint64, QString>> { { gold, QStringLiteral("金卡") },
                                                                    { silver, QStringLiteral("银卡") } }));
        QCOMPARE(switches.mid(1), (QStringList { QStringLiteral("10101"), QStringLiteral("01010") }));
    }

    void points_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("xiaofei");
        QTest::addColumn<QString>("jifen");
        QTest::addColumn<QString>("base");
        QTest::addColumn<qint64>("earned");
        // 7 × 2 / 3 = 4.67 rounds to 5; flooring whole steps first would give 4, so the base is
        // scaled before rounding.
        QTest::newRow("7 uses, 2 per 3") << true << "3"
                                         << "2"
                                         << "7" << qint64(5);
        // A step of 0 earns nothing instead of dividing by zero.
        QTest::newRow("step 0") << true << "0"
                                << "2"
                                << "7" << qint64(0);
        QTest::newRow("switch off") << false << "1"
                                    << "1"
                                    << "7" << qint64(0);
        // 1.5 / 3 = 0.5 exactly, and rounds up to 1.
        QTest::newRow("exact half") << true << "3"
                                    << "1"
                                    << "1.5" << qint64(1);
        // 1.49999 / 3 falls just under 0.5 and rounds to 0.
        QTest::newRow("below half") << true << "3"
                                    << "1"
                                    << "1.49999" << qint64(0);
        // 254.99 / 10 = 25.499, which rounds to 25.
        QTest::newRow("money") << true << "10"
                               << "1"
                               << "254.99" << qint64(25);
        // A negative base mirrors the positive case: -7 gives -5 and takes the points back.
        QTest::newRow("void takes back") << true << "3"
                                         << "2"
                                         << "-7" << qint64(-5);
        // -5 / 2 = -2.5 rounds to -3, so halves round away from zero on both signs.
        QTest::newRow("negative half") << true << "2"
                                       << "1"
                                       << "-5" << qint64(-3);
    }
    void points()
    {
        QFETCH(bool, on);
        QFETCH(QString, xiaofei);
        QFETCH(QString, jifen);
        QFETCH(QString, base);
        QFETCH(qint64, earned);
        CardType t = type(false, on, false, false);
        t.pointsStep = *Decimal::parse(xiaofei);
        t.pointsPerStep = *Decimal::parse(jifen);
        QCOMPARE(pointsEarned(t, *Decimal::parse(base)), earned);
    }

    // Points the money type cannot hold refuse instead of wrapping round into a wrong number.
    void overflowRefuses()
    {
        CardType t = type(true, true, false, false);
        t.pointsStep = dec("0.000001");
        t.pointsPerStep = dec("1000");
        // 9000 / 0.000001 × 1000 = 9e12 still fits. 10000 gives 1e13, which throws for either
        // sign, so the test puts the limit between these two values.
        QCOMPARE(pointsEarned(t, dec("9000")), qint64(9'000'000'000'000));
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, pointsEarned(t, dec("10000")));
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, pointsEarned(t, dec("-10000")));
    }

    // What a checkout takes from the balance, and whether that balance is money.
    void countedUses_data()
    {
        QTest::addColumn<CardType>("card");
        QTest::addColumn<bool>("debits");
        QTest::addColumn<bool>("money");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<QString>("renewal"); // empty: allowed
        // With shu 10, a checkout debits uses rather than money, and renewal is allowed.
        QTest::newRow("counted") << counted("10") << true << false << false << QString();
        // A shu of 0 means unlimited uses, so nothing is debited.
        QTest::newRow("counted, shu 0") << counted("0") << false << false << true << QString();
        // Adding chongzhi to a counted type keeps the debit in uses, but refuses renewal with
        // kRenewalStoredValue.
        QTest::newRow("counted and stored")
            << counted("10", true) << true << false << false << kRenewalStoredValue;
        QTest::newRow("stored and counted, shu 0")
            << counted("0", true) << false << false << true << kRenewalStoredValue;
        // A stored value type debits money, and refuses renewal because it is not counted.
        QTest::newRow("stored value")
            << type(false, false, false, true) << true << true << false << kRenewalNotCounted;
        // Discount and points alone keep no balance at all.
        QTest::newRow("plain") << type(true, true, false, false) << false << false << false
                               << kRenewalNotCounted;
    }
    void countedUses()
    {
        QFETCH(CardType, card);
        QFETCH(bool, debits);
        QFETCH(bool, money);
        QFETCH(bool, unlimited);
        QFETCH(QString, renewal);
        QCOMPARE(checkoutDebitsBalance(card), debits);
        QCOMPARE(paysInMoney(card), money);
        QCOMPARE(unlimitedUses(card), unlimited);
        QCOMPARE(renewalRefusal(card).value_or(QString()), renewal);
        // The expected value is worked out from the row's switches: true only for the two rows
        // that have both jici and chongzhi.
        QCOMPARE(rechargeAsksForUses(card), card.jici && card.chongzhi);
    }

    void sellsOnlyCountedGoods()
    {
        const CardType t = counted("10");
        QVERIFY(sellsGoods(t, 7));
        QVERIFY(sellsGoods(t, 8));
        QVERIFY(!sellsGoods(t, 9));
        // A type with no counted rules sells any goods, even id 9.
        QVERIFY(sellsGoods(type(false, false, false, true), 9));
    }

    void recharge_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("zuidi");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        // With the switch off, the refusal does not depend on the minimum.
        QTest::newRow("not stored value") << false << "0"
                                          << "100" << kRechargeNotStoredValue;
        // The refusal text includes the minimum, 50.
        QTest::newRow("below minimum")
            << true << "50"
            << "49.99" << QStringLiteral("充值金额不够,该充值卡最低须冲50元");
        // A recharge equal to the minimum is accepted, so only amounts strictly below it are
        // refused.
        QTest::newRow("at minimum") << true << "50"
                                    << "50" << QString();
        // A zuidi of 0 sets no minimum, so even 0.01 passes.
        QTest::newRow("no minimum") << true << "0"
                                    << "0.01" << QString();
    }
    void recharge()
    {
        QFETCH(bool, on);
        QFETCH(QString, zuidi);
        QFETCH(QString, cash);
        QFETCH(QString, refusal);
        CardType t = type(false, false, false, on);
        t.minimumRecharge = *Decimal::parse(zuidi);
        QCOMPARE(rechargeRefusal(t, *Decimal::parse(cash)).value_or(QString()), refusal);
    }

    void validity_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QDate>("expiry");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<bool>("acceptable");
        // A fixed date keeps these rows independent of the clock; validity() uses the same date.
        const QDate today(2024, 3, 1);
        QTest::newRow("yesterday") << true << today.addDays(-1) << true << false;
        // An expiry of today has not passed, yet is not acceptable as a new expiry; acceptance
        // needs a date strictly after today.
        QTest::newRow("today") << true << today << false << false;
        QTest::newRow("tomorrow") << true << today.addDays(1) << false << true;
        // With daoqi off, even yesterday does not count as passed, while expiryAcceptable ignores
        // the type and still refuses yesterday.
        QTest::newRow("switch off") << false << today.addDays(-1) << false << false;
        // A null date is neither passed nor acceptable.
        QTest::newRow("no date") << true << QDate() << false << false;
    }
    void validity()
    {
        QFETCH(bool, on);
        QFETCH(QDate, expiry);
        QFETCH(bool, passed);
        QFETCH(bool, acceptable);
        const QDate today(2024, 3, 1);
        QCOMPARE(expiryPassed(type(false, false, false, false, on), expiry, today), passed);
        QCOMPARE(expiryAcceptable(expiry, today), acceptable);
    }

    void issueAndMove_data()
    {
        QTest::addColumn<CardType>("card");
        QTest::addColumn<FirstPosting>("first");
        // A counted type is issued with a renewal and a stored value type with a recharge. A type
        // with both gets a recharge, and a plain type gets no posting even when daoqi is on.
        QTest::newRow("counted") << counted("10") << FirstPosting::Renewal;
        QTest::newRow("stored") << type(false, false, false, true) << FirstPosting::Recharge;
        QTest::newRow("both") << counted("10", true) << FirstPosting::Recharge;
        QTest::newRow("plain") << type(true, true, false, false, true) << FirstPosting::None;
    }
    void issueAndMove()
    {
        QFETCH(CardType, card);
        QFETCH(FirstPosting, first);
        QCOMPARE(firstPostingOnIssue(card, false), first);
        // With true as the second argument, every row expects no first posting.
        QCOMPARE(firstPostingOnIssue(card, true), FirstPosting::None);
        // Discount, points and validity may differ; the balance's meaning may not.
        CardType other = card;
        // Flipping discount, points and validity leaves the move allowed.
        other.zhekou = !card.zhekou;
        other.jifen = !card.jifen;
        other.daoqi = !card.daoqi;
        QVERIFY(canMoveCard(card, other));
        other.jici = !card.jici;
        QVERIFY(!canMoveCard(card, other));
        // jici is restored here, so that only chongzhi differs for the last check.
        other.jici = card.jici;
        other.chongzhi = !card.chongzhi;
        QVERIFY(!canMoveCard(card, other));
    }
};

// Runs the test without a GUI application.
QTEST_GUILESS_MAIN(TestCardTypes)
#include "tst_cardtypes.moc"
