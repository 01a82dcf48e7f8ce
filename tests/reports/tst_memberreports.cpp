// The member reports' rows and totals, on both back ends: every member of the account in the
// order they were made, a member whose card type is gone included with an empty category, and
// the figure's total summed exactly over the whole list under its category or search, never
// another account's members.

#include "tests/support/shop.h"

#include "members/engine/memberlist.h"
#include "reports/engine/memberreports.h"

#include "foundation/db/transaction.h"
#include "foundation/session/session.h"

#include <QTest>
#include <QScopeGuard>
#include <QThread>

#include <memory>

using namespace tavelro;
using namespace Qt::StringLiterals;
using reports::MemberFigure;
using test::dec;

namespace {

struct Fixture : test::Shop
{
    // The card types are added in declaration order, after the Shop base and before the
    // constructor body runs, so the members below can use their ids; 空卡 gets no member and 旧卡 is
    // deleted later.
    qint64 gold = addCardType(u"金卡"_s);
    qint64 silver = addCardType(u"银卡"_s);
    qint64 unused = addCardType(u"空卡"_s);
    qint64 old = addCardType(u"旧卡"_s);

    Fixture()
    {
        // Balances sum to 12.5+37.5+0.3+10 = 60.3, consumption to 0.1+0.2+100+5 = 105.3 and points
        // to 12+3+0+7 = 22; 金卡 alone gives 50, 0.3 and 15.
        add(gold, u"A001"_s, u"张三"_s, "12.5", "0.1", "12");
        add(gold, u"A002"_s, u"李四"_s, "37.5", "0.2", "3");
        add(silver, u"B001"_s, u"O'Brien"_s, "0.3", "100", "0");
        add(old, u"C001"_s, u"王五"_s, "10", "5", "7");
        // The card type is deleted after C001 has joined it, so C001 points at a missing type and
        // has to be listed with an empty category.
        conn.ExecuteSql(db::Sql("delete from hy_hylei where lid=?", { old }));
        // A member of another account under the same 金卡 id, with 1000 in every figure: if it
        // leaked into a row or total, the card X001 or an extra 1000 would show.
        const qint64 elsewhere = service.addAccount(u"别家"_s, u"13900000001"_s);
        conn.Insert(u"hy_hy"_s, { { "userid", elsewhere },
                                  { "lid", gold },
                                  { "bianhao", u"X001"_s },
                                  { "yufu", QVariant::fromValue(dec("1000")) },
                                  { "xiaofei", QVariant::fromValue(dec("1000")) },
                                  { "jifen", QVariant::fromValue(dec("1000")) } });
    }

    // Figures are passed as text and parsed with dec, so values like 0.1 stay exact decimals
    // rather than binary floats.
    void add(qint64 lid, const QString &bianhao, const QString &ming, const char *yufu,
             const char *xiaofei, const char *jifen)
    {
        addMember(lid, bianhao,
                  { { "ming", ming },
                    { "yufu", QVariant::fromValue(dec(yufu)) },
                    { "xiaofei", QVariant::fromValue(dec(xiaofei)) },
                    { "jifen", QVariant::fromValue(dec(jifen)) } });
    }

    // "card:category:figure" of the listed members, in the list's order.
    QStringList listed(MemberFigure figure, const db::Sql &condition)
    {
        QStringList rows;
        // The report's own select and ordering key are used with the row's condition appended;
        // four members fit in the single fetch of 100.
        db::Cursor cursor = conn.openCursor(
            reports::memberReportSelect(userid, figure) + condition, reports::memberReportKey());
        // The figure picks which column is read, so each row shows only the figure under test,
        // compared as text.
        const QString column = reports::figureColumn(figure);
        for (db::Recordset rs = cursor.fetch(100); !rs.atEnd(); rs.next())
            rows << rs.text(u"bianhao") + u':' + rs.text(u"lei") + u':'
                    + rs.decimal(column).toPlainText();
        return rows;
    }
};

} // namespace

class TestMemberReports : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per back end; init skips a row whose database server is not reachable.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void rowsAndTotals_data()
    {
        QTest::addColumn<MemberFigure>("figure");
        QTest::addColumn<QString>("category"); // empty: none
        QTest::addColumn<QString>("holder"); // a search by holder; empty: none
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");
        // With no category or search, all four members are listed in creation order, C001 with its
        // empty category, and the total is 60.3.
        QTest::newRow("balances")
            << MemberFigure::Balance << QString() << QString()
            << QStringList { u"A001:金卡:12.5"_s, u"A002:金卡:37.5"_s, u"B001:银卡:0.3"_s,
                             u"C001::10"_s }
            << u"60.3"_s;
        // 0.1+0.2 must come out as exactly 0.3, which rules out a total summed in floating point.
        QTest::newRow("consumption of a category, exact")
            << MemberFigure::Consumption << u"金卡"_s << QString()
            << QStringList { u"A001:金卡:0.1"_s, u"A002:金卡:0.2"_s } << u"0.3"_s;
        QTest::newRow("points") << MemberFigure::Points << QString() << QString()
                                << QStringList { u"A001:金卡:12"_s, u"A002:金卡:3"_s,
                                                 u"B001:银卡:0"_s, u"C001::7"_s }
                                << u"22"_s;
        // The category exists but has no members, so the list is empty and the sum is 0, not null.
        QTest::newRow("a category without members")
            << MemberFigure::Points << u"空卡"_s << QString() << QStringList {} << u"0"_s;
        // The quote in the name goes in as a bound parameter; only B001 matches, with consumption
        // 100.
        QTest::newRow("a holder with a quote")
            << MemberFigure::Consumption << QString() << u"O'Brien"_s
            << QStringList { u"B001:银卡:100"_s } << u"100"_s;
    }
    void rowsAndTotals()
    {
        QFETCH(MemberFigure, figure);
        QFETCH(QString, category);
        QFETCH(QString, holder);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        Fixture f;
        db::Sql condition;
        // When both a category and a holder are given, the holder's condition replaces the
        // category's.
        if (!category.isEmpty())
            condition = members::memberCategoryCondition(category);
        if (!holder.isEmpty())
            condition = db::Sql(" and a.ming=?", { holder });
        QCOMPARE(f.listed(figure, condition), rows);
        // The total is checked against the same condition the rows were listed under, so rows and
        // total cannot disagree.
        QCOMPARE(reports::memberReportTotal(f.conn, f.userid, figure, condition), dec(qPrintable(total)));
        // Kept totals are looked up by category only, so they are checked only for rows without a
        // search; an empty category means the whole account.
        if (holder.isEmpty()) {
            const std::optional<QString> scope
                = category.isEmpty() ? std::nullopt : std::optional(category);
            QCOMPARE(reports::memberReportTotal(f.conn, f.userid, figure, scope),
                     dec(qPrintable(total)));
        }
    }

    // The totals read without the members follow every change of them, before the kept
    // figures are folded and after.
    void keptTotalsFollowTheMembers_data()
    {
        QTest::addColumn<QString>("change");
        // Each change runs on a fresh Fixture and covers a different way the members move: a
        // figure, a type, a removal, a bulk insert and a change that touches no figure.
        for (const char *change : { "recharge", "card type changed", "member deleted",
                                    "members added at once", "name changed" })
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void keptTotalsFollowTheMembers()
    {
        QFETCH(QString, change);
        Fixture f;
        if (change == u"recharge")
            f.conn.ExecuteSql(db::Sql("update hy_hy set yufu=yufu+?,jifen=jifen+? where userid=?"
                                      " and bianhao=?",
                                      { QVariant::fromValue(dec("2.5")),
                                        QVariant::fromValue(dec("1")), f.userid, u"A001"_s }));
        else if (change == u"card type changed")
            f.conn.ExecuteSql(db::Sql("update hy_hy set lid=? where userid=? and bianhao=?",
                                      { f.silver, f.userid, u"A002"_s }));
        else if (change == u"member deleted")
            f.conn.ExecuteSql(db::Sql("delete from hy_hy where userid=? and bianhao=?",
                                      { f.userid, u"B001"_s }));
        else if (change == u"members added at once")
            f.conn.ExecuteSql(db::Sql(
                "insert into hy_hy (userid,lid,bianhao,yufu,xiaofei,jifen) select userid,lid,"
                "bianhao||'N',yufu,xiaofei,jifen from hy_hy where userid=?",
                { f.userid }));
        else
            f.conn.ExecuteSql(db::Sql("update hy_hy set ming=? where userid=? and bianhao=?",
                                      { u"张三丰"_s, f.userid, u"A001"_s }));
        // Totals are compared before any fold, while postings alone keep them, and again after
        // foldMemberTotals has merged them.
        for (bool folded : { false, true }) {
            if (folded)
                reports::foldMemberTotals(f.conn, f.userid);
            for (MemberFigure figure :
                 { MemberFigure::Balance, MemberFigure::Consumption, MemberFigure::Points }) {
                // The scopes cover the whole account, both populated types and 空卡, whose kept
                // total must stay 0.
                for (const std::optional<QString> &scope :
                     { std::optional<QString>(), std::optional(u"金卡"_s),
                       std::optional(u"银卡"_s), std::optional(u"空卡"_s) }) {
                    // The scope's total must equal the one summed over the members under the
                    // matching category condition, for every figure.
                    const db::Sql condition
                        = scope ? members::memberCategoryCondition(*scope) : db::Sql();
                    QCOMPARE(reports::memberReportTotal(f.conn, f.userid, figure, scope),
                             reports::memberReportTotal(f.conn, f.userid, figure, condition));
                }
            }
        }
        // The folded table holds one row each for 金卡, 银卡 and the deleted 旧卡; deleting B001 empties
        // 银卡, leaving 2.
        if (test::currentBackend() == db::Backend::Postgres) {
            // One row per card type with figures once folded (the type gone among them).
            QCOMPARE(f.conn.GetRecordset(db::Sql("select count(*) as n from hy_hyleihz"
                                                 " where userid=?",
                                                 { f.userid }))
                             .integer(u"n"),
                     change == u"member deleted" ? 2 : 3);
        }
    }

    // A fold holds nothing a posting needs: beside a fold not yet committed another till
    // changes a balance, and another report's fold leaves the rows to the first and reads the
    // right total at once; neither waits.
    void foldsAndPostingsWaitForNothing()
    {
        // Only the server back end keeps figures in hy_hyleihz, so the embedded one has nothing to
        // contend for.
        if (test::currentBackend() != db::Backend::Postgres)
            QSKIP("the embedded back end keeps no figures of its own");
        Fixture f;
        // A001 goes from 12.5 to 13.5 before the fold, so the folded balance is 61.3.
        f.conn.ExecuteSql(db::Sql("update hy_hy set yufu=yufu+? where userid=? and bianhao=?",
                                  { QVariant::fromValue(dec("1")), f.userid, u"A001"_s }));
        Decimal besideTheFold;
        QString failure;
        std::unique_ptr<QThread> till;
        // A till that waited after all ends once the fold is rolled back.
        const auto joined = qScopeGuard([&] {
            if (till)
                till->wait();
        });
        {
            // The fold stays uncommitted while the other thread runs, so anything it locked is
            // still held.
            db::Transaction folding(f.conn);
            reports::foldMemberTotals(f.conn, f.userid);
            // The thread opens its own connection, because f.conn is inside the open transaction;
            // its results reach the main thread through captured variables, read only after wait
            // returns.
            till.reset(QThread::create([&] {
                try {
                    db::CAdoConn other;
                    other.ExecuteSql(
                        db::Sql("update hy_hy set yufu=yufu+? where userid=? and bianhao=?",
                                { QVariant::fromValue(dec("5")), f.userid, u"A002"_s }));
                    // A second fold of the same account while the first is open; if it waited on
                    // the first, the bounded wait below would time out.
                    reports::foldMemberTotals(other, f.userid);
                    besideTheFold = reports::memberReportTotal(other, f.userid,
                                                               MemberFigure::Balance, std::nullopt);
                } catch (const db::DbError &e) {
                    failure = e.description();
                }
            }));
            till->start();
            // Thirty seconds bound the wait, so a blocked till fails the test instead of hanging
            // it.
            QVERIFY(till->wait(QDeadlineTimer(30000)));
            folding.commit();
        }
        QCOMPARE(failure, QString());
        // 60.3 + 1 (A001, before the fold) + 5 (A002, from the till) = 66.3, read by the till
        // right after its own fold.
        QCOMPARE(besideTheFold, dec("66.3"));
        QCOMPARE(reports::memberReportTotal(f.conn, f.userid, MemberFigure::Balance, std::nullopt),
                 dec("66.3"));
    }

    // A shop that never opens the reports: the workstation's hourly upkeep folds the figures
    // its postings kept, and the totals stay those of the members.
    void theHourlyUpkeepFoldsTheKeptTotals()
    {
        Fixture f;
        Session session;
        session.setUserid(f.userid);
        // The session's connection is the one whose commits run the upkeep, so postings go through
        // it and not through f.conn.
        db::Connection &conn = session.conn();
        const auto recharge = [&] {
            db::Transaction posting(conn);
            conn.ExecuteSql(db::Sql("update hy_hy set yufu=yufu+? where userid=? and bianhao=?",
                                    { QVariant::fromValue(dec("1")), f.userid, u"A001"_s }));
            posting.commit();
        };
        const auto kept = [&] {
            return conn
                .GetRecordset(
                    db::Sql("select count(*) as n from hy_hyleihz where userid=?", { f.userid }))
                .integer(u"n");
        };
        // Kept rows exist only on the server back end; the embedded one checks the total alone.
        const bool service = test::currentBackend() == db::Backend::Postgres;
        for (int i = 0; i < 3; ++i)
            recharge();
        if (service)
            QCOMPARE(kept(), 7);
        // Upkeep is only scheduled here; it runs when the next posting commits.
        conn.upkeepAtNextCommit();
        recharge();
        // After the upkeep has run, one row is left per card type with figures: 金卡, 银卡 and the
        // deleted 旧卡.
        if (service)
            QCOMPARE(kept(), 3);
        // Four recharges of 1 each take the balance from 60.3 to 64.3, folded or not.
        QCOMPARE(reports::memberReportTotal(conn, f.userid, MemberFigure::Balance, std::nullopt),
                 dec("64.3"));
    }
};

// The tests open no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestMemberReports)
#include "tst_memberreports.moc"
