// Document kinds, numbers and the operation journal, the latter two on a real database, on both
// back ends: the kinds' registration, the number of each kind, the counter per account and kind,
// what a posting claims, and two workstations posting at the same moment.

#include "tests/support/seams.h"
#include "tests/support/testservice.h"
#include "tests/support/workstations.h"

#include "cashdesk/engine/kinds.h"
#include "documents/journal.h"
#include "documents/numbers.h"
#include "documents/topics.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "goods/engine/kinds.h"
#include "members/engine/kinds.h"

#include <QAtomicInt>
#include <QSet>
#include <QTest>
#include <QThread>
#include <functional>
#include <stdexcept>

using namespace tavelro;
using namespace tavelro::db;
using namespace tavelro::documents;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(const tavelro::documents::DocumentKind *)

namespace {

const QString kYgid = QStringLiteral("12");

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

bool fails(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &) {
        return true;
    }
    return false;
}

// What a posting of the kind leaves behind that the used-number test looks for.
void post(Connection &c, qint64 userid, const DocumentKind &kind, const QString &number)
{
    if (kind == goods::kinds::Purchase || kind == goods::kinds::Return) {
        c.Insert(QStringLiteral("hy_kucunmx"),
                 { { "userid", userid }, { "bianhao", number }, { "lei", kind.lei } });
        return;
    }
    JournalEntry e;
    e.bianhao = number;
    e.lei = kind.lei;
    writeJournal(c, userid, e);
}

// One posting of a dialog that stays open for the next document.
QString postNew(Connection &c, qint64 userid, DocumentNumber &doc)
{
    Transaction t(c);
    const QString number = doc.claim(c, userid);
    post(c, userid, doc.kind(), number);
    t.commit();
    doc.open(c, userid);
    return number;
}

// A void: the document's rows go, its number with them.
void voidPosted(Connection &c, qint64 userid, const DocumentKind &kind, const QString &number)
{
    c.ExecuteSql(
        kind == goods::kinds::Purchase || kind == goods::kinds::Return
            ? Sql("delete from hy_kucunmx where bianhao=? and userid=?", { number, userid })
            : Sql("delete from hy_caiwumx where bianhao=? and userid=?", { number, userid }));
}

int storedCounter(Connection &c, qint64 userid, const DocumentKind &kind)
{
    Recordset rs = c.GetRecordset(
        Sql("select bianhao from hy_bianhao where lei=? and userid=?", { kind.lei, userid }));
    return rs.isEmpty() ? -1 : int(rs.integer(u"bianhao"));
}

void setCounter(Connection &c, qint64 userid, const DocumentKind &kind, int value)
{
    readCounter(c, userid, kind);
    c.ExecuteSql(Sql("update hy_bianhao set bianhao=? where lei=? and userid=?",
                     { value, kind.lei, userid }));
}

} // namespace

class TestDocNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Two kinds that shared a stored text would share a counter, two that shared a prefix could
    // issue the same number.
    void kindsRegisterOnce_data()
    {
        QTest::addColumn<QString>("lei");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("carriesOperator");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("the owner's kind again") << u"续卡"_s << u"XK"_s << true << true;
        QTest::addRow("its text, another prefix") << u"续卡"_s << u"XQ"_s << true << false;
        QTest::addRow("its prefix, another text") << u"续期"_s << u"XK"_s << true << false;
        QTest::addRow("its text, another numbering") << u"续卡"_s << u"XK"_s << false << false;
        QTest::addRow("a new kind") << u"兑换"_s << u"DH"_s << true << true;
    }

    void kindsRegisterOnce()
    {
        QFETCH(QString, lei);
        QFETCH(QString, prefix);
        QFETCH(bool, carriesOperator);
        QFETCH(bool, accepted);
        test::TestService service(test::currentBackend()); // the subsystems register their kinds
        QVERIFY(registeredKind(members::kinds::Renewal.lei));
        QCOMPARE(*registeredKind(members::kinds::Renewal.lei), members::kinds::Renewal);
        const DocumentKind kind { lei, prefix, carriesOperator };
        bool refused = false;
        try {
            registerKind(kind);
        } catch (const std::logic_error &) {
            refused = true;
        }
        QCOMPARE(refused, !accepted);
        // A refused kind leaves the registered ones as they were.
        const DocumentKind *stored = registeredKind(lei);
        if (accepted)
            QVERIFY(stored && *stored == kind);
        else
            QVERIFY(!stored || *stored == members::kinds::Renewal);
    }

    void numberOfEachKind_data()
    {
        QTest::addColumn<const DocumentKind *>("owned");
        QTest::addColumn<QString>("ygid");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("number");
        const QDate day(2024, 1, 5);
        QTest::addRow("renewal") << &members::kinds::Renewal << kYgid << day << 7
                                 << "XK1220240105007";
        QTest::addRow("recharge") << &cashdesk::kinds::Recharge << kYgid << day << 1
                                  << "CZ1220240105001";
        QTest::addRow("sale") << &cashdesk::kinds::Sale << kYgid << day << 42 << "XF1220240105042";
        QTest::addRow("timed sale")
            << &cashdesk::kinds::TimedSale << kYgid << day << 999 << "JSXF1220240105999";
        QTest::addRow("four digits") << &members::kinds::Renewal << kYgid << QDate(2024, 12, 31)
                                     << 1000 << "XK12202412311000";
        QTest::addRow("purchase: no id")
            << &goods::kinds::Purchase << kYgid << day << 3 << "JH20240105003";
        QTest::addRow("return: no id")
            << &goods::kinds::Return << kYgid << day << 3 << "TH20240105003";
        QTest::addRow("top-up: no id")
            << &cashdesk::kinds::Recharge << QString() << day << 2 << "CZ20240105002";
    }

    void numberOfEachKind()
    {
        QFETCH(const DocumentKind *, owned);
        const DocumentKind &kind = *owned;
        QFETCH(QString, ygid);
        QFETCH(QDate, day);
        QFETCH(int, counter);
        QFETCH(QString, number);
        QCOMPARE(formatDocNumber(kind, ygid, day, counter), number);
    }

    void countersPerAccountAndKind()
    {
        test::TestService service(test::currentBackend());
        test::Seams seams;
        seams.fixClock(at("2024-01-05T10:00:00"));
        CAdoConn c;
        const qint64 other
            = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));

        DocumentNumber renewal(members::kinds::Renewal, kYgid);
        renewal.open(c, service.userid);
        QCOMPARE(renewal.text(), QStringLiteral("XK1220240105001"));
        renewal.open(c, service.userid); // opening writes nothing: the posting makes the row
        QCOMPARE(renewal.counter(), 1);
        QCOMPARE(
            c.GetRecordset(Sql("select bhid from hy_bianhao where userid=?", { service.userid }))
                .size(),
            0);

        // The posting itself moves the counter on; the next document shows the next number.
        QCOMPARE(postNew(c, service.userid, renewal), QStringLiteral("XK1220240105001"));
        QCOMPARE(storedCounter(c, service.userid, members::kinds::Renewal), 2);
        QCOMPARE(renewal.text(), QStringLiteral("XK1220240105002"));
        QCOMPARE(readCounter(c, other, members::kinds::Renewal), 1);
        QCOMPARE(readCounter(c, service.userid, cashdesk::kinds::Sale), 1);

        setCounter(c, service.userid, goods::kinds::Purchase, 999);
        DocumentNumber order(goods::kinds::Purchase, kYgid);
        order.open(c, service.userid);
        QCOMPARE(postNew(c, service.userid, order), QStringLiteral("JH20240105999"));
        QCOMPARE(order.text(), QStringLiteral("JH202401051000"));
    }

    void theDateIsTakenWhenTheNumberIsBuilt_data()
    {
        QTest::addColumn<QDateTime>("opened");
        QTest::addColumn<QDateTime>("posted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("next");
        QTest::addRow("day") << at("2024-01-05T23:59:59") << at("2024-01-06T00:00:01")
                             << "XK1220240105001"
                             << "XK1220240106002";
        QTest::addRow("month") << at("2024-01-31T23:59:00") << at("2024-02-01T08:00:00")
                               << "XK1220240131001"
                               << "XK1220240201002";
        QTest::addRow("year") << at("2023-12-31T22:00:00") << at("2024-01-01T00:30:00")
                              << "XK1220231231001"
                              << "XK1220240101002";
    }

    void theDateIsTakenWhenTheNumberIsBuilt()
    {
        QFETCH(QDateTime, opened);
        QFETCH(QDateTime, posted);
        QFETCH(QString, shown);
        QFETCH(QString, next);
        test::TestService service(test::currentBackend());
        test::Seams seams;
        CAdoConn c;
        DocumentNumber doc(members::kinds::Renewal, kYgid);
        seams.fixClock(opened);
        doc.open(c, service.userid);
        seams.fixClock(posted);
        // A dialog left open over midnight posts under the date it showed; the counter goes on.
        QCOMPARE(postNew(c, service.userid, doc), shown);
        QCOMPARE(doc.text(), next);
    }

    // A number once posted is never issued again for the account and kind: not to a dialog that
    // still shows it, not after its document was voided, not when an earlier version posted it
    // without moving the counter on. A dialog shows the number it will post under.
    void aNumberIsIssuedOnce_data()
    {
        QTest::addColumn<const DocumentKind *>("owned");
        QTest::addRow("journal") << &members::kinds::Renewal;
        QTest::addRow("stock movements") << &goods::kinds::Return;
    }

    void aNumberIsIssuedOnce()
    {
        QFETCH(const DocumentKind *, owned);
        const DocumentKind &kind = *owned;
        test::TestService service(test::currentBackend());
        test::Seams seams;
        seams.fixClock(at("2024-01-05T10:00:00"));
        CAdoConn c;
        const auto number
            = [&](int counter) { return formatDocNumber(kind, kYgid, QDate(2024, 1, 5), counter); };
        DocumentNumber first(kind, kYgid), second(kind, kYgid);
        first.open(c, service.userid);
        second.open(c, service.userid);
        QCOMPARE(second.text(), first.text());

        QVERIFY(fails([&] { first.claim(c, service.userid); })); // only inside a posting
        QCOMPARE(postNew(c, service.userid, first), number(1));
        // The other workstation still shows 001, voided or not.
        voidPosted(c, service.userid, kind, number(1));
        QCOMPARE(postNew(c, service.userid, second), number(2));
        QCOMPARE(storedCounter(c, service.userid, kind), 3);

        // Earlier versions posted numbers without moving the counter on (a dialog opened for
        // one posting, a top-up): they are passed, at opening already.
        Transaction t(c);
        post(c, service.userid, kind, number(3));
        post(c, service.userid, kind, number(4));
        t.commit();
        DocumentNumber menu(kind, kYgid);
        menu.open(c, service.userid);
        QCOMPARE(menu.text(), number(5));
        // And at posting, when they were posted after the dialog opened.
        {
            Transaction t(c);
            post(c, service.userid, kind, number(5));
            post(c, service.userid, kind, number(6));
            t.commit();
        }
        QCOMPARE(postNew(c, service.userid, menu), number(7));
        QCOMPARE(storedCounter(c, service.userid, kind), 8);
        QCOMPARE(first.text(), number(2));
        QCOMPARE(postNew(c, service.userid, first), number(8));
    }

    void aFailedPostingConsumesNoNumber()
    {
        test::TestService service(test::currentBackend());
        test::Seams seams;
        seams.fixClock(at("2024-01-05T10:00:00"));
        CAdoConn c;
        DocumentNumber doc(cashdesk::kinds::Sale, kYgid);
        doc.open(c, service.userid);
        QCOMPARE(postNew(c, service.userid, doc), QStringLiteral("XF1220240105001"));
        {
            // Another workstation took 002 meanwhile: this posting would go under 003, but fails.
            Transaction t(c);
            post(c, service.userid, cashdesk::kinds::Sale, QStringLiteral("XF1220240105002"));
            t.commit();
        }
        {
            Transaction t(c);
            QCOMPARE(doc.claim(c, service.userid), QStringLiteral("XF1220240105003"));
            post(c, service.userid, cashdesk::kinds::Sale, doc.text());
            // no commit: the posting failed
        }
        QCOMPARE(doc.text(), QStringLiteral("XF1220240105002")); // back to what it showed
        QCOMPARE(storedCounter(c, service.userid, cashdesk::kinds::Sale), 2);
        QVERIFY(!numberUsed(c, service.userid, cashdesk::kinds::Sale,
                            QStringLiteral("XF1220240105003")));
        DocumentNumber again(cashdesk::kinds::Sale, kYgid);
        again.open(c, service.userid);
        QCOMPARE(postNew(c, service.userid, again), QStringLiteral("XF1220240105003"));

        // Every second posting failing: each time the number in memory follows the database
        // back, and the numbers that land run on without a gap.
        QStringList posted;
        for (int i = 0; i < 10; ++i) {
            if (i % 2 == 0) {
                posted << postNew(c, service.userid, again);
                continue;
            }
            const QString shown = again.text();
            {
                Transaction t(c);
                post(c, service.userid, cashdesk::kinds::Sale, again.claim(c, service.userid));
            }
            QCOMPARE(again.text(), shown);
            QCOMPARE(again.counter(), storedCounter(c, service.userid, cashdesk::kinds::Sale));
        }
        QStringList expected;
        for (int n = 4; n <= 8; ++n)
            expected << formatDocNumber(cashdesk::kinds::Sale, kYgid, QDate(2024, 1, 5), n);
        QCOMPARE(posted, expected);
        QCOMPARE(storedCounter(c, service.userid, cashdesk::kinds::Sale), 9);
    }

    // The top-up at checkout takes the recharge counter as it stands and moves it on like any
    // recharge: a recharge dialog that showed that number posts under the next one.
    void topUpsAtCheckout()
    {
        test::TestService service(test::currentBackend());
        test::Seams seams;
        seams.fixClock(at("2024-01-05T10:00:00"));
        CAdoConn c;
        QVERIFY(fails([&] { claimTopUpNumber(c, service.userid, cashdesk::kinds::Recharge); }));
        {
            Transaction t(c);
            const QString first = claimTopUpNumber(c, service.userid, cashdesk::kinds::Recharge);
            QCOMPARE(first, QStringLiteral("CZ20240105002")); // a new account's first
            post(c, service.userid, cashdesk::kinds::Recharge, first);
            t.commit();
            voidPosted(c, service.userid, cashdesk::kinds::Recharge, first);
        }
        QCOMPARE(storedCounter(c, service.userid, cashdesk::kinds::Recharge), 3);
        DocumentNumber recharge(cashdesk::kinds::Recharge, kYgid);
        recharge.open(c, service.userid);
        QCOMPARE(recharge.text(), QStringLiteral("CZ1220240105003"));
        {
            Transaction t(c);
            // The voided top-up's number does not come again.
            QCOMPARE(claimTopUpNumber(c, service.userid, cashdesk::kinds::Recharge),
                     QStringLiteral("CZ20240105003"));
            t.commit();
        }
        QCOMPARE(postNew(c, service.userid, recharge), QStringLiteral("CZ1220240105004"));
        // A number an earlier version posted on the counter as it stood is passed.
        Transaction t(c);
        post(c, service.userid, cashdesk::kinds::Recharge, QStringLiteral("CZ20240105005"));
        QCOMPARE(claimTopUpNumber(c, service.userid, cashdesk::kinds::Recharge),
                 QStringLiteral("CZ20240105006"));
        t.commit();
        QCOMPARE(storedCounter(c, service.userid, cashdesk::kinds::Recharge), 7);
    }

    void theJournalRow()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        const qint64 other
            = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));
        JournalEntry e { 41,
                         service.did,
                         service.adminYgid,
                         QStringLiteral("XK1220240105001"),
                         QStringLiteral("续卡"),
                         *Decimal::parse(u"100.5"),
                         Decimal::fromInt(10),
                         QStringLiteral("备注") };
        QVERIFY(fails([&] { writeJournal(c, service.userid, e); }));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        qint64 key = 0;
        {
            Transaction t(c);
            key = writeJournal(c, service.userid, e);
            writeJournal(c, service.userid, e);
            writeJournal(c, other, e);
            JournalEntry topUp = e;
            topUp.bianhao = QStringLiteral("CZ20240105002");
            topUp.lei = cashdesk::kinds::Recharge.lei;
            topUp.beizhu = topUpRemark();
            writeJournal(c, service.userid, topUp);
            t.commit();
        }
        Recordset rs = c.GetRecordset(Sql("select * from hy_caiwumx where cwmxid=?", { key }));
        QCOMPARE(rs.integer(u"userid"), service.userid);
        QCOMPARE(rs.integer(u"hyid"), 41);
        QCOMPARE(rs.integer(u"did"), service.did);
        QCOMPARE(rs.integer(u"ygid"), service.adminYgid);
        QCOMPARE(rs.text(u"bianhao"), e.bianhao);
        QCOMPARE(rs.text(u"lei"), QStringLiteral("续卡"));
        QCOMPARE(rs.decimal(u"jine"), e.jine);
        QCOMPARE(rs.decimal(u"mingxi"), e.mingxi);
        QCOMPARE(rs.text(u"beizhu"), QStringLiteral("备注"));
        // The database stamps the row in local time.
        const QDateTime stamped = rs.dateTime(u"shijian");
        QVERIFY2(stamped >= before && stamped <= QDateTime::currentDateTime().addSecs(2),
                 qPrintable(stamped.toString(Qt::ISODate)));

        QVERIFY(fails([&] { deleteJournal(c, service.userid, e.bianhao); }));
        Transaction t(c);
        QCOMPARE(deleteJournal(c, service.userid, e.bianhao), 2);
        t.commit();
        QVERIFY(numberUsed(c, service.userid, cashdesk::kinds::Recharge,
                           QStringLiteral("CZ20240105002")));
        QVERIFY(numberUsed(c, other, members::kinds::Renewal, e.bianhao));
        QVERIFY(!numberUsed(c, service.userid, members::kinds::Renewal, e.bianhao));
    }

    // The journal's lists refresh from the announcement after a commit, never after a rollback.
    void journalChangesAreAnnouncedOnCommit()
    {
        test::TestService service(test::currentBackend());
        CAdoConn c;
        QList<QStringList> announced;
        c.setChangeReceiver([&](const QStringList &topics) { announced << topics; });
        const JournalEntry e { 41,
                               service.did,
                               service.adminYgid,
                               QStringLiteral("XK1220240105001"),
                               QStringLiteral("续卡"),
                               Decimal::fromInt(1),
                               Decimal::fromInt(1),
                               {} };
        {
            Transaction t(c);
            writeJournal(c, service.userid, e);
        }
        QVERIFY(announced.isEmpty());
        {
            Transaction t(c);
            writeJournal(c, service.userid, e);
            t.commit();
        }
        {
            Transaction t(c);
            deleteJournal(c, service.userid, e.bianhao);
            t.commit();
        }
        QCOMPARE(announced, QList<QStringList>({ { topics::Journal }, { topics::Journal } }));
    }

    void aSecondWorkstationWaitsForTheFirstPosting()
    {
        test::TestService service(test::currentBackend());
        test::Seams seams;
        seams.fixClock(at("2024-01-05T10:00:00"));
        CAdoConn a;
        DocumentNumber shownA(members::kinds::Renewal, kYgid),
            shownB(members::kinds::Renewal, kYgid);
        shownA.open(a, service.userid);
        shownB.open(a, service.userid);

        Transaction t(a);
        QCOMPARE(shownA.claim(a, service.userid), QStringLiteral("XK1220240105001"));
        QAtomicInt started;
        QAtomicInt finished;
        QString numberB;
        QString errorB;
        QThread *worker = QThread::create([&] {
            CAdoConn b; // the other workstation
            started.storeRelease(1);
            try {
                numberB = postNew(b, service.userid, shownB);
            } catch (const DbError &e) {
                errorB = e.description();
            }
            finished.storeRelease(1);
        });
        worker->start();
        // Held off by the counter row: the service back end shows the other workstation waiting
        // for the lock; the embedded one shows nothing of a waiting writer, only that it began.
        QTRY_VERIFY(started.loadAcquire());
        if (service.backend() == db::Backend::Postgres) {
            CAdoConn watcher;
            QTRY_VERIFY(test::lockWaiters(watcher) > 0);
        }
        QVERIFY2(!finished.loadAcquire(), qPrintable(errorB));
        post(a, service.userid, members::kinds::Renewal, shownA.text());
        t.commit();
        QVERIFY(worker->wait(30000));
        delete worker;
        QVERIFY2(errorB.isEmpty(), qPrintable(errorB));
        QCOMPARE(numberB, QStringLiteral("XK1220240105002"));
        QCOMPARE(storedCounter(a, service.userid, members::kinds::Renewal), 3);
    }

    void workstationsPostingTogetherNeverShareANumber()
    {
        test::TestService service(test::currentBackend());
        constexpr int Workers = 3;
        constexpr int Postings = 12;
        QList<QStringList> numbers(Workers);
        const int failures = test::runWorkstations(Workers, [&](int w) {
            CAdoConn c;
            DocumentNumber doc(cashdesk::kinds::Sale, kYgid);
            doc.open(c, service.userid);
            for (int i = 0; i < Postings; ++i)
                numbers[w] << postNew(c, service.userid, doc);
        });
        QCOMPARE(failures, 0);
        QSet<QString> distinct;
        for (const QStringList &list : numbers)
            distinct.unite(QSet<QString>(list.begin(), list.end()));
        QCOMPARE(distinct.size(), Workers * Postings);
        CAdoConn c;
        QCOMPARE(c.GetRecordset(Sql("select distinct bianhao from hy_caiwumx where userid=?",
                                    { service.userid }))
                     .size(),
                 Workers * Postings);
    }
};

QTEST_GUILESS_MAIN(TestDocNumbers)
#include "tst_docnumbers.moc"
