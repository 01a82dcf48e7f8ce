// Finding the member of a presented card, its status, and the stored operation view mode shows,
// on both back ends.

#include "tests/support/shop.h"

#include "documents/journal.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"
#include "members/engine/memberlookup.h"

#include <QSqlQuery>
#include <QTest>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(tavelro::members::CardStatus)
Q_DECLARE_METATYPE(tavelro::members::ExpiryPicker)

namespace {

struct Fixture : test::Shop
{
    qint64 addType(qint64 account, bool validity)
    {
        return conn.Insert(u"hy_hylei"_s,
                           { { "userid", account },
                             { "ming", u"次卡"_s },
                             { "jici", 1 },
                             { "daoqi", validity ? 1 : 0 } });
    }
    qint64 addMember(qint64 account, qint64 lid, const QString &card)
    {
        return conn.Insert(u"hy_hy"_s,
                           { { "userid", account },
                             { "lid", lid },
                             { "bianhao", card },
                             { "ming", u"王小明"_s },
                             { "dianhua", u"13800000001"_s },
                             { "yufu", QVariant::fromValue(Decimal::fromInt(7)) },
                             { "daoqi", QDate(2030, 1, 2) } });
    }
    // A renewal of the member in the journal, as a posting writes it.
    documents::JournalEntry addRenewal(qint64 hyid)
    {
        db::Transaction t(conn);
        documents::JournalEntry e;
        e.hyid = hyid;
        e.bianhao = u"XK120260301001"_s;
        e.lei = u"续卡"_s;
        e.jine = Decimal::fromInt(300);
        e.mingxi = Decimal::fromInt(10);
        e.beizhu = u"备注"_s;
        documents::writeJournal(conn, userid, e);
        t.commit();
        return e;
    }
};

} // namespace

class TestMemberLookup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void status_data()
    {
        QTest::addColumn<bool>("zuofei");
        QTest::addColumn<bool>("validity");
        QTest::addColumn<int>("expiryDays"); // from today; 999 for no date
        QTest::addColumn<CardStatus>("status");
        QTest::addColumn<ExpiryPicker>("picker");
        QTest::newRow("expires today")
            << false << true << 0 << CardStatus::Normal << ExpiryPicker::Enable;
        QTest::newRow("expired yesterday")
            << false << true << -1 << CardStatus::Expired << ExpiryPicker::Enable;
        QTest::newRow("void, expired")
            << true << true << -1 << CardStatus::Void << ExpiryPicker::Keep;
        QTest::newRow("no validity, old date")
            << false << false << -400 << CardStatus::Normal << ExpiryPicker::Disable;
        QTest::newRow("validity, no date")
            << false << true << 999 << CardStatus::Normal << ExpiryPicker::Enable;
    }

    void status()
    {
        QFETCH(bool, zuofei);
        QFETCH(bool, validity);
        QFETCH(int, expiryDays);
        QFETCH(CardStatus, status);
        QFETCH(ExpiryPicker, picker);
        const QDate today(2026, 3, 1);
        MemberCard m;
        m.zuofei = zuofei;
        m.szdaoqi = validity;
        if (expiryDays != 999)
            m.daoqi = today.addDays(expiryDays);
        const CardState state = cardState(m, today);
        QCOMPARE(state.status, status);
        QCOMPARE(state.picker, picker);
    }

    // Only the account's own card, matched exactly as typed; a quote is a character like any.
    void lookup()
    {
        Fixture f;
        const qint64 lid = f.addType(f.userid, true);
        const qint64 hyid = f.addMember(f.userid, lid, u"K'01"_s);
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000000"_s);
        f.addMember(other, f.addType(other, false), u"K02"_s);

        const std::optional<MemberCard> m = findMemberByCard(f.conn, f.userid, u"K'01"_s);
        QVERIFY(m);
        QCOMPARE(m->hyid, hyid);
        QCOMPARE(m->kahao, u"K'01"_s);
        QCOMPARE(m->lei, u"次卡"_s);
        QVERIFY(m->jici && m->szdaoqi && !m->chongzhi && !m->zuofei);
        QCOMPARE(m->daoqi, QDate(2030, 1, 2));
        QCOMPARE(m->yufu, Decimal::fromInt(7));
        QVERIFY(!findMemberByCard(f.conn, f.userid, u"K02"_s));
        QVERIFY(!findMemberByCard(f.conn, f.userid, u"K'01' or '1'='1"_s));
        QVERIFY(!findMemberByCard(f.conn, f.userid, QString()));

        const std::optional<MemberCard> byId = findMemberById(f.conn, f.userid, hyid);
        QVERIFY(byId);
        QCOMPARE(byId->kahao, u"K'01"_s);
        QVERIFY(!findMemberById(f.conn, other, hyid));
    }

    // View mode shows the stored row with the member's present figures.
    void storedOperation()
    {
        Fixture f;
        const qint64 hyid = f.addMember(f.userid, f.addType(f.userid, false), u"K01"_s);
        const documents::JournalEntry e = f.addRenewal(hyid);
        f.conn.ExecuteSql(db::Sql("update hy_hy set yufu=? where hyid=?",
                                  { QVariant::fromValue(Decimal::fromInt(17)), hyid }));

        const std::optional<StoredOperation> op = loadStoredOperation(f.conn, f.userid, e.bianhao);
        QVERIFY(op);
        QCOMPARE(op->lei, u"续卡"_s);
        QCOMPARE(op->jine, e.jine);
        QCOMPARE(op->mingxi, e.mingxi);
        QCOMPARE(op->beizhu, e.beizhu);
        QVERIFY(op->shijian.isValid());
        QCOMPARE(op->member.hyid, hyid);
        QCOMPARE(op->member.yufu, Decimal::fromInt(17));
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000000"_s);
        QVERIFY(!loadStoredOperation(f.conn, other, e.bianhao));
        QVERIFY(!loadStoredOperation(f.conn, f.userid, u"XK404"_s));
    }

    // A void or a settle finds its operation and member by number or key before its posting, in
    // turn with the other reads by key a posting makes then: on the service back end each keeps
    // the plan the server settles on, where a statement that is not read by key switches the
    // connection to planning for its values and back at every turn.
    void theReadsBeforeAPostingKeepTheirPlans()
    {
        Fixture f;
        if (f.conn.backend() != db::Backend::Postgres)
            QSKIP("the embedded back end plans each statement once, for any values");
        const qint64 hyid = f.addMember(f.userid, f.addType(f.userid, false), u"K01"_s);
        const QString bianhao = f.addRenewal(hyid).bianhao;
        for (int turn = 0; turn < 8; ++turn) {
            QVERIFY(loadStoredOperation(f.conn, f.userid, bianhao));
            QVERIFY(findMemberByCard(f.conn, f.userid, u"K01"_s));
            QVERIFY(findMemberById(f.conn, f.userid, hyid));
        }
        QSqlQuery q(f.conn.handle());
        QVERIFY(q.exec(u"select statement, generic_plans from pg_prepared_statements"
                       " where statement like '%from hy_hy b,hy_hylei c%'"
                       " or statement like '%from hy_caiwumx a,hy_hy b%'"_s));
        int reads = 0;
        while (q.next()) {
            ++reads;
            QVERIFY2(q.value(1).toInt() > 0, qPrintable(q.value(0).toString()));
        }
        QCOMPARE(reads, 3);
    }
};

QTEST_GUILESS_MAIN(TestMemberLookup)
#include "tst_memberlookup.moc"
