// The points redemption detail over the logged-in session, on both back ends: the period asked
// as it opens and its caption, the card's redemptions with a gift that is gone; 删除明细 under
// the right 积分兑换, the question, the points given back and the message, a redemption deleted
// meanwhile elsewhere, No changing nothing, and nothing at all on an empty list.

#include "tests/accounts/operatorfixture.h"
#include "tests/support/listwindows.h"

#include "reports/windows/hyjifenmxvew.h"

#include <QLabel>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;
using test::dec;
using test::gridColumn;

namespace {

using F = test::OperatorFixture;

const QString Question = u"确定要删除该积分兑换明细吗?"_s;
const QString Refused = u"对不起您没有此权限!"_s;

// A card with 50 points and two redemptions: 100 points for a gift cleared since, on 2 March,
// and 30 for a towel on 1 April.
struct Shop
{
    // The fixture is held by reference, so it must outlive the shop; every insert goes through its
    // connection and account.
    F &f;
    qint64 member = 0;
    qint64 first = 0;
    qint64 second = 0;

    explicit Shop(F &fixture)
        : f(fixture)
    {
        const qint64 type = f.addCardType(u"金卡"_s);
        // The card starts at 50 points, so a deleted 100-point redemption should bring it to 150.
        member = f.addMember(type, u"A001"_s,
                             { { "ming", u"张三"_s }, { "jifen", QVariant::fromValue(dec("50")) } });
        const qint64 cup = f.conn.Insert(u"hy_hyduihuan"_s,
                                         { { "userid", f.userid }, { "wupin", u"水杯"_s } });
        const qint64 towel = f.conn.Insert(u"hy_hyduihuan"_s,
                                           { { "userid", f.userid }, { "wupin", u"毛巾"_s } });
        // The cup's redemption comes first by key and falls in March; the towel's falls in April.
        // The month and day periods each keep exactly one of them.
        first = add(cup, "100", QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        second = add(towel, "30", QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
        // The cup is removed after its redemption was written, so that redemption points at no
        // gift and its gift cell reads empty.
        f.conn.ExecuteSql(db::Sql("delete from hy_hyduihuan where hydhid=?", { cup }));
    }

    qint64 add(qint64 gift, const char *points, const QDateTime &when)
    {
        // Points are written to jifen2, the redemption's amount. The card's own jifen is left as
        // it was, and the view's delete has to add jifen2 back to it.
        return f.conn.Insert(u"hy_hyjifencl"_s,
                             { { "userid", f.userid },
                               { "hyid", member },
                               { "hydhid", gift },
                               { "ygid", f.service.adminYgid },
                               { "jifen2", QVariant::fromValue(dec(points)) },
                               { "shijian", when } });
    }

    Decimal points()
    {
        return f.conn.GetRecordset(db::Sql("select jifen from hy_hy where hyid=?", { member }))
            .decimal(u"jifen");
    }
};

} // namespace

class TestHyjifenMxVew : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once for each back end's row; init skips a row whose server is not reachable.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void opensForTheCardAndPeriod_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("gifts");
        // With no period scripted, the period dialog is cancelled, so both redemptions show. The
        // cup's comes first with an empty gift.
        QTest::newRow("cancel: all times") << QString() << u"所有时间"_s
                                           << QStringList { QString(), u"毛巾"_s };
        // Only the 2 March redemption falls in this span. The caption ends at 24:00:00 of the last
        // day, so the whole of 31 March is included.
        QTest::newRow("days")
            << u"days"_s << u"查询时间段:从2026-03-02 00:00:00至2026-03-31 24:00:00"_s
            << QStringList { QString() };
        QTest::newRow("month") << u"month"_s << u"查询时间段:2026年04月"_s
                               << QStringList { u"毛巾"_s };
    }
    void opensForTheCardAndPeriod()
    {
        QFETCH(QString, period);
        QFETCH(QString, caption);
        QFETCH(QStringList, gifts);
        F f;
        Shop shop(f);
        // The seams answer the period dialog; this has to be set up before OnInitialUpdate asks
        // for a period.
        if (period == u"days")
            test::scriptPeriod(f.seams, QDate(2026, 3, 2), QDate(2026, 3, 31));
        else if (period == u"month")
            test::scriptPeriod(f.seams, {}, {}, 2026, 4);
        CHyjifenMxVew view(F::session(), u"A001"_s);
        QVERIFY(view.OnInitialUpdate());
        QCOMPARE(view.m_stcMember->text(), u"会员:A001"_s);
        QCOMPARE(view.m_stcPeriod->text(), caption);
        // Column 4 holds the gift and column 3 the holder. The holder repeats on every line,
        // including the line whose gift is gone.
        QCOMPARE(gridColumn(*view.m_grid, 4), gifts);
        QCOMPARE(gridColumn(*view.m_grid, 3), QStringList(gifts.size(), u"张三"_s));
    }

    void deleteGivesThePointsBack_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goneMeanwhile");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QStringList>("left");
        const QStringList both { u"100"_s, u"30"_s };
        const QStringList second { u"30"_s };
        // Yes deletes the 100-point line, giving 50 + 100 = 150 points and leaving only the
        // 30-point line.
        QTest::newRow("yes") << F::Administrator << 0 << int(platform::IdYes) << false
                             << QStringList { Question, u"积分兑换明细已删除!"_s } << u"150"_s
                             << second;
        QTest::newRow("no") << F::Administrator << 0 << int(platform::IdNo) << false
                            << QStringList { Question } << u"50"_s << both;
        QTest::newRow("ordinary with the right")
            << F::Ordinary << 1 << int(platform::IdYes) << false
            << QStringList { Question, u"积分兑换明细已删除!"_s } << u"150"_s << second;
        // Without the 积分兑换 right, an ordinary operator gets only the refusal: no question is
        // asked, and neither the points nor the lines change.
        QTest::newRow("ordinary without it") << F::Ordinary << 0 << int(platform::IdYes) << false
                                             << QStringList { Refused } << u"50"_s << both;
        // The row vanishes after the list was read. The points stay at 50, and rereading the list
        // shows only the 30-point line.
        QTest::newRow("deleted meanwhile elsewhere")
            << F::Administrator << 0 << int(platform::IdYes) << true
            << QStringList { Question, u"该积分兑换明细不存在!"_s } << u"50"_s << second;
    }
    void deleteGivesThePointsBack()
    {
        QFETCH(QString, level);
        QFETCH(int, right);
        QFETCH(int, answer);
        QFETCH(bool, goneMeanwhile);
        QFETCH(QStringList, messages);
        QFETCH(QString, points);
        QFETCH(QStringList, left);
        F f;
        Shop shop(f);
        f.logIn(level);
        // Administrator rows pass right 0 and still delete, so the right is checked only for
        // ordinary operators.
        f.setRight(u"积分兑换"_s, right);
        CHyjifenMxVew view(F::session(), u"A001"_s);
        QVERIFY(view.OnInitialUpdate());
        // The row is deleted after the view has read its list, so the grid still shows it when the
        // button is clicked.
        if (goneMeanwhile)
            f.conn.ExecuteSql(db::Sql("delete from hy_hyjifencl where hyclid=?", { shop.first }));
        // The answer is queued before the click, because the question is asked synchronously
        // inside the click.
        f.seams.answer(answer);
        view.m_btnDelete->click();

        QCOMPARE(f.seams.texts(), messages);
        QCOMPARE(shop.points(), dec(qPrintable(points)));
        // The list is read again after the answer, whichever it was.
        QCOMPARE(gridColumn(*view.m_grid, 7), left);
    }

    // A card without redemptions: the header over one empty row, and the delete does nothing.
    void emptyListDeletesNothing()
    {
        F f;
        f.logIn(F::Administrator);
        Shop shop(f);
        // No member of the shop has the number A0'02, so the list is empty. The quote in it must
        // be passed through as typed.
        CHyjifenMxVew view(F::session(), u"A0'02"_s);
        QVERIFY(view.OnInitialUpdate());
        // The one row is the header; there are no data lines under it.
        QCOMPARE(view.m_grid->rowCount(), 1);
        view.m_btnDelete->click();
        QVERIFY(f.seams.messages.isEmpty());
        // Both redemptions written by Shop are still there, since the delete touched nothing.
        QCOMPARE(f.count("hy_hyjifencl"), qint64(2));
    }
};

QTEST_MAIN(TestHyjifenMxVew)
#include "tst_hyjifenmxvew.moc"
