// Renewals of counted cards and their voids, on both back ends: the checks of OK in their order,
// the uses and expiry a renewal writes, the void that puts back exactly what it changed, and a
// posting that fails half-way leaving nothing behind.

#include "renewalfixture.h"

#include "documents/journal.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/clock.h"
#include "members/engine/cardtypes.h"
#include "members/engine/kinds.h"
#include "members/engine/memberposting.h"
#include "members/engine/renewal.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

Decimal dec(const QString &text)
{
    return *Decimal::parse(text);
}

struct Fixture : test::RenewalFixture
{
    documents::DocumentNumber doc { members::kinds::Renewal, QString::number(service.adminYgid) };

    explicit Fixture(bool validity = true)
        : RenewalFixture(validity)
    {
        doc.open(conn, userid);
    }

    RenewalRequest request(int expiryDays = 30) const
    {
        RenewalRequest r;
        r.hyid = hyid;
        r.shownCard = u"K001"_s;
        r.ygid = service.adminYgid;
        r.amount = dec(u"300"_s);
        r.expiry = today.addDays(expiryDays);
        r.store = u"本店"_s;
        return r;
    }

    RenewalResult post(const RenewalRequest &r) { return postRenewal(conn, userid, doc, r); }
    RenewalResult postNext(const RenewalRequest &r)
    {
        doc.open(conn, userid);
        return post(r);
    }
};

} // namespace

class TestRenewal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void renewal_data()
    {
        QTest::addColumn<bool>("validity");
        QTest::addColumn<int>("startDays"); // the card's expiry, days from today
        QTest::addColumn<bool>("noCarry"); // 到期不累计
        QTest::addColumn<int>("expiryDays"); // the picker
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("uses"); // after the renewal, from 3

        const QString ok;
        QTest::newRow("adds uses") << true << 10 << false << 30 << u"300"_s << ok << u"13"_s;
        QTest::newRow("expired, carried") << true << -1 << false << 30 << u"300"_s << ok << u"13"_s;
        QTest::newRow("expired, not carried")
            << true << -1 << true << 30 << u"300"_s << ok << u"10"_s;
        QTest::newRow("expires today, not carried")
            << true << 0 << true << 30 << u"300"_s << ok << u"13"_s;
        QTest::newRow("no validity, not carried")
            << false << -100 << true << -5 << u"300"_s << ok << u"13"_s;
        QTest::newRow("picker today")
            << true << 10 << false << 0 << u"300"_s << kExpiryNotAfterToday << u"3"_s;
        QTest::newRow("picker yesterday")
            << true << 10 << false << -1 << u"300"_s << kExpiryNotAfterToday << u"3"_s;
        QTest::newRow("amount zero")
            << true << 10 << false << 30 << u"0.00"_s << kRenewalZero << u"3"_s;
        QTest::newRow("amount negative") << true << 10 << false << 30 << u"-5"_s << ok << u"13"_s;
        // Money keeps two decimals and stays below the limit of a typed figure.
        QTest::newRow("third decimal")
            << true << 10 << false << 30 << u"300.005"_s << u"小数不能超过2位!"_s << u"3"_s;
        QTest::newRow("beyond the limit")
            << true << 10 << false << 30 << u"-1000000000"_s << u"数值超出范围!"_s << u"3"_s;
        // The expiry is checked before the amount.
        QTest::newRow("both wrong")
            << true << 10 << false << 0 << u"0"_s << kExpiryNotAfterToday << u"3"_s;
    }

    void renewal()
    {
        QFETCH(bool, validity);
        QFETCH(int, startDays);
        QFETCH(bool, noCarry);
        QFETCH(int, expiryDays);
        QFETCH(QString, amount);
        QFETCH(QString, refusal);
        QFETCH(QString, uses);

        Fixture f(validity);
        f.setExpiry(f.today.addDays(startDays));
        f.setOption(u"到期不累计"_s, noCarry);
        RenewalRequest r = f.request(expiryDays);
        r.amount = dec(amount);
        const QString numberBefore = f.doc.text();

        const RenewalResult result = f.post(r);

        QCOMPARE(result.refusal.value_or(QString()), refusal);
        QCOMPARE(f.uses(), dec(uses));
        if (!refusal.isEmpty()) {
            QCOMPARE(f.count("hy_caiwumx"), 0);
            QCOMPARE(f.expiry(), f.startExpiry);
            return;
        }
        QCOMPARE(result.bianhao, numberBefore);
        QCOMPARE(result.remaining, f.uses());
        // A type without validity never gets an expiry written.
        QCOMPARE(f.expiry(), validity ? r.expiry : f.startExpiry);
        db::Recordset row = f.conn.GetRecordset(db::Sql(
            "select lei,jine,mingxi,ygid from hy_caiwumx where bianhao=?", { result.bianhao }));
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.text(u"lei"), u"续卡"_s);
        QCOMPARE(row.decimal(u"jine"), r.amount);
        QCOMPARE(row.decimal(u"mingxi"), dec(u"10"_s));
        QCOMPARE(row.integer(u"ygid"), f.service.adminYgid);
    }

    // Only the card the operator sees, of a counted type that is not stored value, with its
    // counted row; nothing is written otherwise.
    void refusedCards_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("noMember");
        QTest::addColumn<QString>("change"); // made before OK
        QTest::addColumn<QString>("refusal");
        QTest::newRow("nobody loaded") << u"K001"_s << true << QString() << kNoMember;
        QTest::newRow("unknown card typed") << u"K404"_s << false << QString() << kNoMember;
        QTest::newRow("another member's card") << u"K002"_s << false << QString() << kNoMember;
        QTest::newRow("card field emptied") << QString() << false << QString() << kNoMember;
        QTest::newRow("void card") << u"K001"_s << false << u"zuofei"_s << kRenewalCardVoid;
        QTest::newRow("not counted") << u"K001"_s << false << u"jici"_s << kRenewalNotCounted;
        QTest::newRow("stored value") << u"K001"_s << false << u"chongzhi"_s << kRenewalStoredValue;
        QTest::newRow("no counted row")
            << u"K001"_s << false << u"hyjici"_s << kRenewalNoCountedRow;
    }

    void refusedCards()
    {
        QFETCH(QString, shown);
        QFETCH(bool, noMember);
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        Fixture f;
        f.addMember(u"K002"_s);
        if (change == u"zuofei")
            f.conn.ExecuteSql(db::Sql("update hy_hy set zuofei=1 where hyid=?", { f.hyid }));
        else if (change == u"jici")
            f.conn.ExecuteSql(db::Sql("update hy_hylei set jici=0 where lid=?", { f.lid }));
        else if (change == u"chongzhi")
            f.conn.ExecuteSql(db::Sql("update hy_hylei set chongzhi=1 where lid=?", { f.lid }));
        else if (change == u"hyjici")
            f.conn.ExecuteSql(db::Sql("delete from hy_hyjici where lid=?", { f.lid }));
        RenewalRequest r = f.request();
        r.shownCard = shown;
        if (noMember)
            r.hyid = 0;
        const int counter = f.counter();

        QCOMPARE(f.post(r).refusal.value_or(QString()), refusal);
        QCOMPARE(f.count("hy_caiwumx"), 0);
        QCOMPARE(f.counter(), counter);
        QCOMPARE(f.conn.GetRecordset(db::Sql("select sum(yufu) as s from hy_hy")).decimal(u"s"),
                 dec(u"6"_s));
        QCOMPARE(f.expiry(), f.startExpiry);
    }

    // Voids take back exactly each renewal's change, also with a later renewal standing; in
    // reverse order the card ends where it started, expiry included.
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
        Fixture f(validity);
        if (expired)
            f.setExpiry(f.today.addDays(-3));
        f.conn.ExecuteSql(
            db::Sql("update hy_hy set yufu=? where hyid=?", { Fixture::money("12"), f.hyid }));
        f.setOption(u"到期不累计"_s, true);

        const RenewalResult a = f.post(f.request(20));
        QVERIFY(!a.refusal);
        const Decimal afterFirst = f.uses();
        const QDate expiryAfterFirst = f.expiry();
        const RenewalResult b = f.postNext(f.request(40));
        QVERIFY(!b.refusal);
        QVERIFY(a.bianhao != b.bianhao);

        QCOMPARE(voidRenewal(f.conn, f.userid, b.bianhao), std::nullopt);
        QCOMPARE(f.uses(), afterFirst);
        QCOMPARE(f.expiry(), expiryAfterFirst);
        QCOMPARE(voidRenewal(f.conn, f.userid, a.bianhao), std::nullopt);
        QCOMPARE(f.uses(), dec(u"12"_s));
        QCOMPARE(f.expiry(), f.startExpiry);
        QCOMPARE(f.count("hy_caiwumx"), 0);

        // The first voided while a later one stands: only the first's change goes, and the
        // expiry goes back to the one before it.
        const RenewalResult c = f.postNext(f.request(20));
        QVERIFY(!c.refusal);
        const Decimal change = f.uses() - dec(u"12"_s);
        QVERIFY(!f.postNext(f.request(40)).refusal);
        const Decimal beforeVoid = f.uses();
        QCOMPARE(voidRenewal(f.conn, f.userid, c.bianhao), std::nullopt);
        QCOMPARE(f.uses(), beforeVoid - change);
        QCOMPARE(f.count("hy_caiwumx"), 1);
    }

    // A void needs the option, a renewal of the number, and the renewal's uses still on the
    // card: exactly its 10 are enough, one fewer (spent since) is not, and nothing changes then.
    // A member who is gone loses nothing more; the journal row goes.
    void voidChecks_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("uses"); // the card's uses when voiding, 13 as renewed
        QTest::addColumn<bool>("memberGone");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("voids not allowed")
            << false << QString() << u"13"_s << false << kVoidNotAllowed;
        QTest::newRow("unknown number") << true << u"XK404"_s << u"13"_s << false << kNoSuchRenewal;
        QTest::newRow("exactly its uses left")
            << true << QString() << u"10"_s << false << QString();
        QTest::newRow("one of them spent")
            << true << QString() << u"9"_s << false << kUsesBelowRenewal;
        QTest::newRow("all spent") << true << QString() << u"0"_s << false << kUsesBelowRenewal;
        QTest::newRow("member gone") << true << QString() << u"0"_s << true << QString();
    }

    void voidChecks()
    {
        QFETCH(bool, allowed);
        QFETCH(QString, number);
        QFETCH(QString, uses);
        QFETCH(bool, memberGone);
        QFETCH(QString, refusal);
        Fixture f;
        const RenewalResult r = f.post(f.request());
        QVERIFY(!r.refusal);
        const QDate renewedExpiry = f.expiry();
        f.conn.ExecuteSql(db::Sql("update hy_hy set yufu=? where hyid=?",
                                  { QVariant::fromValue(dec(uses)), f.hyid }));
        if (memberGone)
            f.conn.ExecuteSql(db::Sql("delete from hy_hy where hyid=?", { f.hyid }));
        f.setOption(u"允许作废"_s, allowed);

        QCOMPARE(voidRenewal(f.conn, f.userid, number.isEmpty() ? r.bianhao : number)
                     .value_or(QString()),
                 refusal);
        QCOMPARE(f.count("hy_caiwumx"), refusal.isEmpty() ? 0 : 1);
        if (memberGone)
            return;
        QCOMPARE(f.uses(), refusal.isEmpty() ? Decimal() : dec(uses));
        QCOMPARE(f.expiry(), refusal.isEmpty() ? f.startExpiry : renewedExpiry);
    }

    // A row written before the journal kept the change: its uses go, the expiry stays.
    void voidOfAnOlderRow()
    {
        Fixture f;
        db::Transaction t(f.conn);
        documents::JournalEntry old;
        old.hyid = f.hyid;
        old.bianhao = u"XK0120240101001"_s;
        old.lei = u"续卡"_s;
        old.jine = dec(u"300"_s);
        old.mingxi = dec(u"2"_s);
        documents::writeJournal(f.conn, f.userid, old);
        t.commit();

        QCOMPARE(voidRenewal(f.conn, f.userid, old.bianhao), std::nullopt);
        QCOMPARE(f.uses(), dec(u"1"_s));
        QCOMPARE(f.expiry(), f.startExpiry);
    }

    // A statement failing inside the posting leaves no trace: no journal row, no member change,
    // no number used up, no message queued. A notice that fails afterwards leaves the posting.
    void failureHalfWay_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::newRow("journal insert") << u"hy_caiwumx"_s << u"insert"_s;
        QTest::newRow("member update") << u"hy_hy"_s << u"update"_s;
    }

    void failureHalfWay()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        Fixture f;
        f.setOption(u"续卡发送短信"_s, true);
        f.refuse(event, table);
        const QString number = f.doc.text();
        const int counter = f.counter();
        const qint64 queued = f.count("duanxin.fslb");

        QVERIFY_THROWS_EXCEPTION(db::DbError, f.post(f.request()));
        QCOMPARE(f.count("hy_caiwumx"), 0);
        QCOMPARE(f.uses(), dec(u"3"_s));
        QCOMPARE(f.expiry(), f.startExpiry);
        QCOMPARE(f.counter(), counter);
        QCOMPARE(f.doc.text(), number);
        QCOMPARE(f.count("duanxin.fslb"), queued);

        f.dropRefusal();
        RenewalResult ok = f.post(f.request());
        QCOMPARE(ok.bianhao, number);
        QCOMPARE(ok.notice.outcome, Notice::Ready);
        QVERIFY(ok.notice.text.contains(u"还剩13次"_s));
        QCOMPARE(f.count("duanxin.fslb"), queued + 1);

        // The queue refusing the notice, and a notice without its template: the renewal stands.
        f.refuse(u"insert"_s,
                 f.conn.backend() == db::Backend::Postgres ? u"duanxin.fslb"_s : u"fslb"_s);
        ok = f.postNext(f.request());
        QVERIFY(!ok.noticeError.isEmpty());
        QCOMPARE(f.uses(), dec(u"23"_s));
        f.dropRefusal();
        f.conn.ExecuteSql(
            db::Sql("delete from hy_dxmoban where ming='续卡' and userid=?", { f.userid }));
        ok = f.postNext(f.request());
        QVERIFY(!ok.noticeError.isEmpty());
        QCOMPARE(f.uses(), dec(u"33"_s));
        QCOMPARE(f.count("hy_caiwumx"), 3);
        QCOMPARE(f.count("duanxin.fslb"), queued + 1);
    }

    // The card field is compared with the number as the lookup loaded it, blanks and all: a
    // number the upgrade had to leave with its blanks (its trimmed twin was taken) is renewed,
    // and a typed number that differs by a blank is not the card loaded.
    void theCardIsComparedAsLoaded_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("as loaded") << u" K001 "_s << u" K001 "_s << QString();
        QTest::newRow("blank typed in") << u"K001"_s << u"K001 "_s << kNoMember;
        QTest::newRow("blank dropped") << u" K001"_s << u"K001"_s << kNoMember;
    }

    void theCardIsComparedAsLoaded()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        Fixture f;
        f.conn.ExecuteSql(db::Sql("update hy_hy set bianhao=? where hyid=?", { stored, f.hyid }));
        RenewalRequest r = f.request();
        r.shownCard = shown;
        QCOMPARE(f.post(r).refusal.value_or(QString()), refusal);
        QCOMPARE(f.uses(), dec(refusal.isEmpty() ? u"13"_s : u"3"_s));
    }
};

QTEST_GUILESS_MAIN(TestRenewal)
#include "tst_renewal.moc"
