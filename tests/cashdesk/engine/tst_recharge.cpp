// Recharges and their voids, on both back ends: the checks of OK, the balance and expiry a
// recharge writes, the void that puts back exactly what it changed, and a posting that fails
// half-way leaving nothing behind.

#include "tests/members/workerprocess.h"

#include "tests/support/shop.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "documents/journal.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/clock.h"
#include "members/engine/cardtypes.h"

#include <QDeadlineTimer>
#include <QTest>

using namespace tavelro;
using namespace tavelro::members;
using namespace tavelro::cashdesk;
using namespace Qt::StringLiterals;

namespace {

using test::dec;

// A shop with one stored-value card K001 and a recharge number already opened; tests open the
// number again after each recharge that succeeds.
struct Fixture : test::Shop
{
    // Today is read once, so every expiry derived from it agrees within one fixture.
    QDate today = platform::today();
    // The card starts valid for 10 more days; tests that need an expired card move this into the
    // past and write it back.
    QDate startExpiry = today.addDays(10);
    qint64 hyid = 0;
    // The numbering for recharges, keyed to the admin employee's id as text.
    documents::DocumentNumber doc { cashdesk::kinds::Recharge, QString::number(service.adminYgid) };

    // A stored-value type with or without validity and a minimum, and one card of it.
    Fixture(bool validity = false, const char *minimum = "0", const char *balance = "100")
    {
        // chongzhi 1 makes the type stored-value and daoqi marks whether it has validity;
        // refusedCards clears chongzhi to see the refusal.
        const qint64 lid
            = addCardType(u"储值卡"_s, { { "chongzhi", 1 }, { "daoqi", validity ? 1 : 0 } });
        // The type's minimum recharge; with "100", cash of 100 passes and 99.5 is refused.
        conn.Insert(u"hy_hychongzhi"_s,
                    { { "userid", userid },
                      { "lid", lid },
                      { "zuidi", QVariant::fromValue(dec(minimum)) } });
        hyid = addMember(lid, u"K001"_s, u"13800000001"_s, balance);
        // A stock of 100 messages, so a notice can always be queued.
        conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=100 where yhid=?", { userid }));
        // A failed posting leaves this number unused, so the next post takes it without opening
        // again.
        doc.open(conn, userid);
    }

    using Shop::addMember;
    // Shop's overload stays visible through the using-declaration; this one fills name, phone,
    // balance and startExpiry.
    qint64 addMember(qint64 lid, const QString &card, const QString &phone, const char *balance)
    {
        return addMember(lid, card,
                         { { "ming", u"王小明"_s },
                           { "dianhua", phone },
                           { "yufu", QVariant::fromValue(dec(balance)) },
                           { "daoqi", startExpiry } });
    }

    void setOption(const QString &name, bool on) { Shop::setOption(u"chongzhi"_s, name, on); }

    // The amount defaults to the cash, and the picker to 30 days ahead.
    RechargeRequest request(const char *cash, const char *amount = nullptr) const
    {
        RechargeRequest r;
        r.hyid = hyid;
        r.shownCard = u"K001"_s;
        r.ygid = service.adminYgid;
        r.cash = dec(cash);
        r.amount = dec(amount ? amount : cash);
        r.expiry = today.addDays(30);
        r.store = u"本店"_s;
        return r;
    }

    RechargeResult post(const RechargeRequest &r) { return postRecharge(conn, userid, doc, r); }

    Decimal balance()
    {
        return conn.GetRecordset(db::Sql("select yufu from hy_hy where hyid=?", { hyid }))
            .decimal(u"yufu");
    }
    QDate expiry()
    {
        return conn.GetRecordset(db::Sql("select daoqi from hy_hy where hyid=?", { hyid }))
            .date(u"daoqi");
    }
    // The stored document counter for recharges; tests compare it to prove a number was or was not
    // used up.
    int counter() { return documents::readCounter(conn, userid, cashdesk::kinds::Recharge); }
};

} // namespace

class TestRecharge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void recharge_data()
    {
        QTest::addColumn<bool>("validity");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("noCarry");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("expiryDays"); // the picker, days from today
        QTest::addColumn<QString>("refusal");
        // Every row starts from a balance of 100.5; a refused row must leave it at 100.5.
        QTest::addColumn<QString>("balance"); // after the recharge (from 100.5)

        const QString ok;
        QTest::newRow("adds cash")
            << false << u"0"_s << false << false << u"50"_s << u"50"_s << 0 << ok << u"150.5"_s;
        QTest::newRow("exact fraction") << false << u"0"_s << false << false << u"0.25"_s
                                        << u"0.25"_s << 0 << ok << u"100.75"_s;
        QTest::newRow("edited amount")
            << false << u"0"_s << false << false << u"50"_s << u"60"_s << 0 << ok << u"160.5"_s;
        // Zero cash is refused even when the amount is 50.
        QTest::newRow("zero cash") << false << u"0"_s << false << false << u"0"_s << u"50"_s << 0
                                   << kRechargeZero << u"100.5"_s;
        QTest::newRow("negative cash") << false << u"0"_s << false << false << u"-5"_s << u"50"_s
                                       << 0 << kRechargeNegative << u"100.5"_s;
        QTest::newRow("negative amount") << false << u"0"_s << false << false << u"50"_s << u"-5"_s
                                         << 0 << kRechargeNegative << u"100.5"_s;
        QTest::newRow("zero amount") << false << u"0"_s << false << false << u"50"_s << u"0"_s << 0
                                     << kRechargeZero << u"100.5"_s;
        // Money keeps two decimals and stays below the limit of a typed figure.
        QTest::newRow("third decimal of the cash")
            << false << u"0"_s << false << false << u"100.005"_s << u"100"_s << 0
            << u"小数不能超过2位!"_s << u"100.5"_s;
        // 1000000000 is refused with the range message before any other check can pass.
        QTest::newRow("amount beyond the limit")
            << false << u"0"_s << false << false << u"50"_s << u"1000000000"_s << 0
            << u"数值超出范围!"_s << u"100.5"_s;
        // The minimum applies to the cash: 99.5 is refused although the amount is 150.
        QTest::newRow("below minimum")
            << false << u"100"_s << false << false << u"99.5"_s << u"150"_s << 0
            << u"充值金额不够,该充值卡最低须冲100元"_s << "100.5";
        QTest::newRow("at minimum")
            << false << u"100"_s << false << false << u"100"_s << u"100"_s << 0 << ok << u"200.5"_s;
        // The picker must be after today: 0 days is refused, 1 day passes.
        QTest::newRow("expiry today") << true << u"0"_s << false << false << u"50"_s << u"50"_s << 0
                                      << kExpiryNotAfterToday << u"100.5"_s;
        QTest::newRow("expiry tomorrow")
            << true << u"0"_s << false << false << u"50"_s << u"50"_s << 1 << ok << u"150.5"_s;
        // An expired card with carrying allowed keeps its balance: 100.5 + 50 = 150.5.
        QTest::newRow("expired, carried")
            << true << u"0"_s << true << false << u"50"_s << u"50"_s << 30 << ok << u"150.5"_s;
        // With no carrying, an expired card loses its old balance: 100.5 is dropped and 50
        // remains.
        QTest::newRow("expired, not carried")
            << true << u"0"_s << true << true << u"50"_s << u"50"_s << 30 << ok << u"50"_s;
        // The no-carry option does not touch a card that is still valid.
        QTest::newRow("valid, not carried")
            << true << u"0"_s << false << true << u"50"_s << u"50"_s << 30 << ok << u"150.5"_s;
    }

    void recharge()
    {
        QFETCH(bool, validity);
        QFETCH(QString, minimum);
        QFETCH(bool, expired);
        QFETCH(bool, noCarry);
        QFETCH(QString, cash);
        QFETCH(QString, amount);
        QFETCH(int, expiryDays);
        QFETCH(QString, refusal);
        QFETCH(QString, balance);

        Fixture f(validity, minimum.toLatin1().constData(), "100.5");
        // The card's expiry becomes yesterday before posting.
        if (expired) {
            f.startExpiry = f.today.addDays(-1);
            f.conn.ExecuteSql(
                db::Sql("update hy_hy set daoqi=? where hyid=?", { f.startExpiry, f.hyid }));
        }
        f.setOption(u"到期不累计"_s, noCarry);
        RechargeRequest r = f.request(cash.toLatin1().constData(), amount.toLatin1().constData());
        r.expiry = f.today.addDays(expiryDays);
        // A successful post must use exactly the number shown before it.
        const QString numberBefore = f.doc.text();

        const RechargeResult result = f.post(r);

        // value_or turns a recharge that went through into an empty text, matching the rows' empty
        // refusal.
        QCOMPARE(result.refusal.value_or(QString()), refusal);
        QCOMPARE(f.balance(), dec(balance.toLatin1().constData()));
        if (!refusal.isEmpty()) {
            // A refusal writes no journal row and keeps the expiry.
            QCOMPARE(f.count("hy_caiwumx"), 0);
            QCOMPARE(f.expiry(), f.startExpiry);
            return;
        }
        QCOMPARE(result.bianhao, numberBefore);
        QCOMPARE(result.balance, f.balance());
        // A type without validity never gets an expiry written.
        QCOMPARE(f.expiry(), validity ? r.expiry : f.startExpiry);
        // The journal keeps cash in jine and the amount credited in mingxi, e.g. 50 and 60 for the
        // edited-amount row.
        db::Recordset row = f.conn.GetRecordset(
            db::Sql("select lei,jine,mingxi from hy_caiwumx where bianhao=?", { result.bianhao }));
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.text(u"lei"), u"充值"_s);
        QCOMPARE(row.decimal(u"jine"), r.cash);
        QCOMPARE(row.decimal(u"mingxi"), r.amount);
    }

    // Money never goes to a card other than the one shown, nor to a void or non-stored-value card.
    void refusedCards_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("noMember");
        QTest::addColumn<QString>("cardChange"); // applied to the member's card before OK
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unknown card typed") << u"K404"_s << false << QString() << kNoMember;
        QTest::newRow("another member's card") << u"K002"_s << false << QString() << kNoMember;
        QTest::newRow("card field emptied") << QString() << false << QString() << kNoMember;
        QTest::newRow("nobody loaded") << u"K001"_s << true << QString() << kNoMember;
        QTest::newRow("void card") << u"K001"_s << false << u"zuofei"_s << kCardVoid;
        QTest::newRow("not stored value")
            << u"K001"_s << false << u"chongzhi"_s << kRechargeNotStoredValue;
    }

    void refusedCards()
    {
        QFETCH(QString, shown);
        QFETCH(bool, noMember);
        QFETCH(QString, cardChange);
        QFETCH(QString, refusal);
        Fixture f;
        // K002 on type 0 holding 7 makes the cards' total 100 + 7 = 107, which must stay
        // unchanged.
        f.addMember(0, u"K002"_s, u"13800000002"_s, "7");
        // zuofei voids only the member's card, while the chongzhi change clears the stored-value
        // flag on every card type.
        if (cardChange == u"zuofei")
            f.conn.ExecuteSql(db::Sql("update hy_hy set zuofei=1 where hyid=?", { f.hyid }));
        else if (cardChange == u"chongzhi")
            f.conn.ExecuteSql(db::Sql("update hy_hylei set chongzhi=0"));
        RechargeRequest r = f.request("50");
        r.shownCard = shown;
        // hyid 0 models a dialog with nobody loaded.
        if (noMember)
            r.hyid = 0;

        QCOMPARE(f.post(r).refusal.value_or(QString()), refusal);
        QCOMPARE(f.count("hy_caiwumx"), 0);
        // The total stays 107, so neither card got money, K002 included.
        QCOMPARE(f.conn.GetRecordset(db::Sql("select sum(yufu) as s from hy_hy")).decimal(u"s"),
                 dec("107"));
    }

    // Voids in any order take back exactly each recharge's change; in reverse order the card
    // ends where it started, expiry included.
    void voidRestores_data()
    {
        QTest::addColumn<bool>("validity");
        QTest::addColumn<bool>("expired");
        QTest::newRow("no validity") << false << false;
        QTest::newRow("validity") << true << false;
        QTest::newRow("expired, not carried") << true << true;
    }

    void voidRestores()
    {
        QFETCH(bool, validity);
        QFETCH(bool, expired);
        Fixture f(validity, "0", "80.5");
        if (expired) {
            f.startExpiry = f.today.addDays(-3);
            f.conn.ExecuteSql(
                db::Sql("update hy_hy set daoqi=? where hyid=?", { f.startExpiry, f.hyid }));
        }
        // With no carrying on, the expired row's first recharge drops the old balance, and the
        // void has to bring it back.
        f.setOption(u"到期不累计"_s, true);

        RechargeRequest first = f.request("50");
        first.expiry = f.today.addDays(20);
        const RechargeResult a = f.post(first);
        QVERIFY(!a.refusal);
        // A fresh number is opened for the second recharge.
        f.doc.open(f.conn, f.userid);
        const Decimal afterFirst = f.balance();
        const QDate expiryAfterFirst = f.expiry();
        RechargeRequest second = f.request("30", "35");
        second.expiry = f.today.addDays(40);
        const RechargeResult b = f.post(second);
        QVERIFY(!b.refusal);
        QVERIFY(a.bianhao != b.bianhao);

        // nullopt means the void went through.
        QCOMPARE(voidRecharge(f.conn, f.userid, b.bianhao), std::nullopt);
        QCOMPARE(f.balance(), afterFirst);
        QCOMPARE(f.expiry(), expiryAfterFirst);
        QCOMPARE(voidRecharge(f.conn, f.userid, a.bianhao), std::nullopt);
        QCOMPARE(f.balance(), dec("80.5"));
        QCOMPARE(f.expiry(), f.startExpiry);
        // Voids delete the journal rows, so none are left.
        QCOMPARE(f.count("hy_caiwumx"), 0);

        // The first voided while the second stands: only the first's change goes.
        f.doc.open(f.conn, f.userid);
        // The same two requests are posted again, each under a new number.
        const RechargeResult c = f.post(first);
        QVERIFY(!c.refusal);
        f.doc.open(f.conn, f.userid);
        QVERIFY(!f.post(second).refusal);
        const Decimal beforeVoid = f.balance();
        QCOMPARE(voidRecharge(f.conn, f.userid, c.bianhao), std::nullopt);
        // The first recharge's change is afterFirst - 80.5. For example, without validity: 80.5 +
        // 50 = 130.5, then + 35 = 165.5, and the void leaves 165.5 - 50 = 115.5. With an expired
        // balance dropped, the change is negative and the void gives it back.
        QCOMPARE(f.balance(), beforeVoid - (afterFirst - dec("80.5")));
    }

    // A void needs the whole recharge still on the card: a balance of exactly its amount is
    // enough, a cent less is not.
    void voidChecks_data()
    {
        QTest::addColumn<QString>("balanceAfter"); // the card's balance when voiding
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("refusal"); // null: the void goes through
        QTest::newRow("balance exactly the recharge") << u"50"_s << true << QString() << QString();
        QTest::newRow("balance spent") << u"49.99"_s << true << QString() << kBalanceBelowRecharge;
        QTest::newRow("voids not allowed") << u"150"_s << false << QString() << kVoidNotAllowed;
        QTest::newRow("unknown number") << u"150"_s << true << u"CZ404"_s << kNoSuchRecharge;
    }

    void voidChecks()
    {
        QFETCH(QString, balanceAfter);
        QFETCH(bool, allowed);
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        // The type has validity, so the recharge also writes an expiry that a void must undo.
        Fixture f(true);
        const QDate expiry = f.expiry();
        const RechargeResult r = f.post(f.request("50"));
        QVERIFY(!r.refusal);
        const QDate rechargedExpiry = f.expiry();
        const Decimal balance = dec(balanceAfter.toLatin1().constData());
        // Setting the balance directly models spending after the recharge of 50.
        f.conn.ExecuteSql(db::Sql("update hy_hy set yufu=? where hyid=?",
                                  { QVariant::fromValue(balance), f.hyid }));
        f.setOption(u"允许作废"_s, allowed);

        // An empty number means the recharge's own number.
        const std::optional<QString> outcome
            = voidRecharge(f.conn, f.userid, number.isEmpty() ? r.bianhao : number);
        if (refusal.isNull()) {
            QCOMPARE(outcome, std::nullopt);
            QCOMPARE(f.balance(), Decimal());
            // After the void the expiry is back to what it was before the recharge.
            QCOMPARE(f.expiry(), expiry);
            QCOMPARE(f.count("hy_caiwumx"), 0);
        } else {
            QCOMPARE(outcome, refusal);
            QCOMPARE(f.balance(), balance);
            QCOMPARE(f.expiry(), rechargedExpiry);
            // A refused void leaves the journal row in place.
            QCOMPARE(f.count("hy_caiwumx"), 1);
        }
    }

    // A row written before the journal kept the change: its amount goes, the expiry stays.
    void voidOfAnOlderRow()
    {
        Fixture f(true);
        // The row is written straight into the journal inside its own transaction, with no
        // recharge posting around it.
        db::Transaction t(f.conn);
        documents::JournalEntry old;
        old.hyid = f.hyid;
        old.bianhao = u"CZ0120240101001"_s;
        old.lei = u"充值"_s;
        old.jine = old.mingxi = dec("40");
        documents::writeJournal(f.conn, f.userid, old);
        t.commit();

        QCOMPARE(voidRecharge(f.conn, f.userid, old.bianhao), std::nullopt);
        // 100 - 40 = 60; the expiry stays because the row holds none to restore.
        QCOMPARE(f.balance(), dec("60"));
        QCOMPARE(f.expiry(), f.startExpiry);
    }

    // A statement failing inside the posting leaves no trace: no journal row, no member change,
    // no number used up, no message queued. A notice that fails afterwards leaves the posting.
    void failureHalfWay()
    {
        Fixture f(true);
        f.setOption(u"充值发送短信"_s, true);
        // Breaks the member update, so the posting throws after it has begun writing.
        f.refuse(u"update"_s, u"hy_hy"_s);
        const QString number = f.doc.text();
        const int counter = f.counter();
        const qint64 queued = f.count("duanxin.fslb");

        // The failure comes out as a db::DbError, not as a refusal.
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.post(f.request("50")));
        QCOMPARE(f.count("hy_caiwumx"), 0);
        QCOMPARE(f.balance(), dec("100"));
        QCOMPARE(f.expiry(), f.startExpiry);
        // Neither the counter nor the shown number moved, so the failed post used up no number.
        QCOMPARE(f.counter(), counter);
        QCOMPARE(f.doc.text(), number);
        QCOMPARE(f.count("duanxin.fslb"), queued);

        f.dropRefusal();
        RechargeResult ok = f.post(f.request("50"));
        // With the break removed, the post takes the very number the failed attempt had.
        QCOMPARE(ok.bianhao, number);
        QCOMPARE(ok.notice.outcome, Notice::Ready);
        QCOMPARE(ok.noticeError, QString());
        QCOMPARE(f.count("duanxin.fslb"), queued + 1);

        // The queue refusing the notice, and a notice without its template: the recharge stands.
        f.refuse(u"insert"_s, u"duanxin.fslb"_s);
        f.doc.open(f.conn, f.userid);
        ok = f.post(f.request("50"));
        QVERIFY(!ok.refusal);
        // The notice fails but the recharge stands: 100 + 50 + 50 = 200.
        QVERIFY(!ok.noticeError.isEmpty());
        QCOMPARE(f.balance(), dec("200"));
        f.dropRefusal();

        // With the recharge template deleted, no notice can be built.
        f.conn.ExecuteSql(
            db::Sql("delete from hy_dxmoban where ming='充值' and userid=?", { f.userid }));
        f.doc.open(f.conn, f.userid);
        ok = f.post(f.request("50"));
        QVERIFY(!ok.noticeError.isEmpty());
        QCOMPARE(f.balance(), dec("250"));
        // Three journal rows for the three recharges that went through, but only the first notice
        // was queued.
        QCOMPARE(f.count("hy_caiwumx"), 3);
        QCOMPARE(f.count("duanxin.fslb"), queued + 1);
    }

    // The server rolls the recharge back once to end a deadlock with another till, where it
    // queues its notice: the recharge runs again whole and lands once, with its notice, under the
    // number the dialog showed, used up once.
    void aRechargeTheServerRollsBackOnceLandsOnce()
    {
        Fixture f;
        if (f.service.backend() != db::Backend::Postgres)
            QSKIP("the embedded file's writers take turns at its one lock and never deadlock");
        f.setOption(u"充值发送短信"_s, true);
        // nextval returns 1 only on the first insert into the queue, so only that insert raises
        // SQLSTATE 40P01 and the retry passes.
        f.breakWith(u"create sequence raised"_s);
        f.breakWith(u"create function flaky() returns trigger language plpgsql as $$ begin"
                    " if nextval('yqb.raised') = 1 then raise exception 'deadlock detected'"
                    " using errcode = '40P01'; end if; return new; end $$"_s);
        f.breakWith(u"create trigger flaky before insert on duanxin.fslb for each row"
                    " execute function flaky()"_s);
        const QString number = f.doc.text();
        const int counter = f.counter();
        const qint64 queued = f.count("duanxin.fslb");

        const RechargeResult r = f.post(f.request("50"));
        QVERIFY(!r.refusal);
        QCOMPARE(r.noticeError, QString());
        QCOMPARE(r.notice.outcome, Notice::Ready);
        QCOMPARE(r.bianhao, number);
        QCOMPARE(f.balance(), dec("150"));
        QCOMPARE(f.count("hy_caiwumx"), 1);
        // The counter went up exactly once although the posting ran twice.
        QCOMPARE(f.counter(), counter + 1);
        QCOMPARE(f.count("duanxin.fslb"), queued + 1);
    }

    // Two workstations recharging one card at once: every recharge lands on the balance, each
    // under a number of its own; also when each is voided at once, taking its journal row away,
    // while the other workstation still shows the number it had.
    void twoWorkstationsRechargeOneCard_data()
    {
        QTest::addColumn<bool>("voids");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<int>("rows");
        // Each row starts from a balance of 100; with voids, all 400 rows are removed and the
        // balance is back at 100.
        QTest::addRow("post") << false << u"500"_s << 400;
        QTest::addRow("post and void") << true << u"100"_s << 0;
    }
    void twoWorkstationsRechargeOneCard()
    {
        QFETCH(bool, voids);
        QFETCH(QString, balance);
        QFETCH(int, rows);
        Fixture f;
        QStringList args { f.service.databaseSetting(),
                           QString::number(f.userid),
                           QString::number(f.service.adminYgid),
                           QString::number(f.hyid),
                           u"K001"_s,
                           u"200"_s };
        if (voids)
            args << u"void"_s;
        std::unique_ptr<QProcess> one = test::startWorker(f.service, u"recharge"_s, args);
        std::unique_ptr<QProcess> two = test::startWorker(f.service, u"recharge"_s, args);
        QStringList numbers;
        for (QProcess *p : { one.get(), two.get() }) {
            // Each worker gets up to 300 s; a failing worker's exit message carries the last 300
            // bytes of its output.
            QVERIFY(p->waitForFinished(300000));
            const QByteArray output = p->readAll();
            QVERIFY2(p->exitCode() == 0, output.right(300).constData());
            const QStringList posted = test::postedNumbers(output);
            QCOMPARE(posted.size(), 200);
            numbers << posted;
        }
        // 400 distinct numbers over both workstations: no number was handed out twice.
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), 400);
        QCOMPARE(f.balance(), dec(balance.toLatin1().constData()));
        QCOMPARE(f.count("hy_caiwumx"), rows);
    }

    // Two workstations voiding one recharge at the same moment take it back once: the second
    // finds it gone. Both reach the void while a third workstation holds the card, and go on
    // together when it lets go.
    void twoWorkstationsVoidOneRechargeOnce()
    {
        Fixture f(false, "0", "10");
        f.setOption(u"允许作废"_s, true);
        const RechargeResult posted = f.post(f.request("5"));
        QVERIFY(!posted.refusal);
        // The card's select is handed to the helper together with the void worker and its
        // arguments.
        const QStringList results = test::twiceAtOnce(
            f.service, f.conn, db::Sql("select yufu from hy_hy where hyid=?", { f.hyid }),
            u"voidrecharge"_s,
            { f.service.databaseSetting(), QString::number(f.userid), posted.bianhao });
        // One void succeeds and the other finds the recharge gone, in that order of the returned
        // results.
        QCOMPARE(results, (QStringList { u"ok"_s, u"refused: "_s + kNoSuchRecharge }));
        // Back at 10: the 5 was taken back once, not twice.
        QCOMPARE(f.balance(), dec("10"));
        QCOMPARE(f.count("hy_caiwumx"), 0);
    }
};

// No widgets are used here, so no GUI application is created.
QTEST_GUILESS_MAIN(TestRecharge)
#include "tst_recharge.moc"
