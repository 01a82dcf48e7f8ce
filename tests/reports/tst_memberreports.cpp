// The member reports' rows and totals, on both back ends: every member of the account in the
// order they were made, a member whose card type is gone included with an empty category, and
// the figure's total summed exactly over the whole list under its category or search, never
// another account's members.

#include "tests/support/shop.h"

#include "members/engine/memberlist.h"
#include "reports/engine/memberreports.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;
using reports::MemberFigure;
using test::dec;

namespace {

struct Fixture : test::Shop
{
    qint64 gold = addCardType(u"金卡"_s);
    qint64 silver = addCardType(u"银卡"_s);
    qint64 unused = addCardType(u"空卡"_s);
    qint64 old = addCardType(u"旧卡"_s);

    Fixture()
    {
        add(gold, u"A001"_s, u"张三"_s, "12.5", "0.1", "12");
        add(gold, u"A002"_s, u"李四"_s, "37.5", "0.2", "3");
        add(silver, u"B001"_s, u"O'Brien"_s, "0.3", "100", "0");
        add(old, u"C001"_s, u"王五"_s, "10", "5", "7");
        conn.ExecuteSql(db::Sql("delete from hy_hylei where lid=?", { old }));
        const qint64 elsewhere = service.addAccount(u"别家"_s, u"13900000001"_s);
        conn.Insert(u"hy_hy"_s, { { "userid", elsewhere },
                                  { "lid", gold },
                                  { "bianhao", u"X001"_s },
                                  { "yufu", QVariant::fromValue(dec("1000")) },
                                  { "xiaofei", QVariant::fromValue(dec("1000")) },
                                  { "jifen", QVariant::fromValue(dec("1000")) } });
    }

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
        db::Cursor cursor = conn.openCursor(
            reports::memberReportSelect(userid, figure) + condition, reports::memberReportKey());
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
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void rowsAndTotals_data()
    {
        QTest::addColumn<MemberFigure>("figure");
        QTest::addColumn<QString>("category"); // empty: none
        QTest::addColumn<QString>("holder"); // a search by holder; empty: none
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");
        QTest::newRow("balances")
            << MemberFigure::Balance << QString() << QString()
            << QStringList { u"A001:金卡:12.5"_s, u"A002:金卡:37.5"_s, u"B001:银卡:0.3"_s,
                             u"C001::10"_s }
            << u"60.3"_s;
        QTest::newRow("consumption of a category, exact")
            << MemberFigure::Consumption << u"金卡"_s << QString()
            << QStringList { u"A001:金卡:0.1"_s, u"A002:金卡:0.2"_s } << u"0.3"_s;
        QTest::newRow("points") << MemberFigure::Points << QString() << QString()
                                << QStringList { u"A001:金卡:12"_s, u"A002:金卡:3"_s,
                                                 u"B001:银卡:0"_s, u"C001::7"_s }
                                << u"22"_s;
        QTest::newRow("a category without members")
            << MemberFigure::Points << u"空卡"_s << QString() << QStringList {} << u"0"_s;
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
        if (!category.isEmpty())
            condition = members::memberCategoryCondition(category);
        if (!holder.isEmpty())
            condition = db::Sql(" and a.ming=?", { holder });
        QCOMPARE(f.listed(figure, condition), rows);
        QCOMPARE(reports::memberReportTotal(f.conn, f.userid, figure, condition), dec(qPrintable(total)));
    }
};

QTEST_GUILESS_MAIN(TestMemberReports)
#include "tst_memberreports.moc"
