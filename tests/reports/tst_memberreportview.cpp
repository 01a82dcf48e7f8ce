// The member reports over the logged-in session, on both back ends: the tree of card types, the
// search and 显示全部 narrowing the list and its totals row, which sums every member listed; the
// detail handing the chosen card to the journal (the consumption report with its kind) or to the
// points redemptions, and nothing from the totals row; the finance report's further right; the
// menu commands; the export's headers.

#include "tests/accounts/operatorfixture.h"
#include "tests/support/listwindows.h"
#include "tests/support/xlsxparts.h"

#include "foundation/ui/commands.h"
#include "reports/windows/hyjifenmxvew.h"
#include "reports/windows/journalopener.h"
#include "reports/windows/memberreportview.h"
#include "reports/windows/registration.h"

#include <QPushButton>
#include <QTreeWidget>

using namespace tavelro;
using namespace Qt::StringLiterals;
using reports::MemberFigure;
using test::dec;
using test::treeItem;

namespace {

using F = test::OperatorFixture;

// Two members of 金卡, one of 银卡 with a quote in its name, one whose card type is gone, and
// a card type without members.
struct Shop
{
    F &f;
    explicit Shop(F &fixture)
        : f(fixture)
    {
        const qint64 gold = f.addCardType(u"金卡"_s);
        const qint64 silver = f.addCardType(u"银卡"_s);
        f.addCardType(u"空卡"_s);
        const qint64 old = f.addCardType(u"旧卡"_s);
        add(gold, u"A001"_s, u"张三"_s, "12.5", "0.1", "12");
        add(gold, u"A002"_s, u"李四"_s, "37.5", "0.2", "3");
        add(silver, u"B001"_s, u"O'Brien"_s, "0.3", "100", "0");
        add(old, u"C001"_s, u"王五"_s, "10", "5", "7");
        f.conn.ExecuteSql(db::Sql("delete from hy_hylei where lid=?", { old }));
    }

    void add(qint64 lid, const QString &bianhao, const QString &ming, const char *yufu,
             const char *xiaofei, const char *jifen)
    {
        f.addMember(lid, bianhao,
                    { { "ming", ming },
                      { "yufu", QVariant::fromValue(dec(yufu)) },
                      { "xiaofei", QVariant::fromValue(dec(xiaofei)) },
                      { "jifen", QVariant::fromValue(dec(jifen)) } });
    }
};

// "card=figure" of the member rows, then the totals row's label and sum.
QStringList reportRows(const CMemberReportView &view)
{
    QStringList rows;
    const int footer = view.m_grid->footerRow();
    for (int r = 0; r < view.m_grid->rowCount(); ++r)
        rows << view.m_grid->text(r, r == footer ? 0 : 3) + u'=' + view.m_grid->text(r, 8);
    return rows;
}

} // namespace

class TestMemberReportView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { reports::registerWindows(); }

    void treeSearchAndTotals_data()
    {
        QTest::addColumn<MemberFigure>("figure");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("rows");
        const QStringList balances { u"A001=12.5"_s, u"A002=37.5"_s, u"B001=0.3"_s, u"C001=10"_s,
                                     u"  合计:=60.3"_s };
        QTest::newRow("opening") << MemberFigure::Balance << QString() << balances;
        QTest::newRow("a category, exact")
            << MemberFigure::Consumption << u"金卡"_s
            << QStringList { u"A001=0.1"_s, u"A002=0.2"_s, u"  合计:=0.3"_s };
        QTest::newRow("a category without members")
            << MemberFigure::Points << u"空卡"_s << QStringList { u"  合计:=0"_s };
        QTest::newRow("a category, then the root") << MemberFigure::Balance << u"root"_s << balances;
        QTest::newRow("a category, then 显示全部") << MemberFigure::Balance << u"all"_s << balances;
        QTest::newRow("a search replaces the category")
            << MemberFigure::Points << u"search"_s << QStringList { u"B001=0"_s, u"  合计:=0"_s };
        QTest::newRow("points") << MemberFigure::Points << QString()
                                << QStringList { u"A001=12"_s, u"A002=3"_s, u"B001=0"_s,
                                                 u"C001=7"_s, u"  合计:=22"_s };
    }
    void treeSearchAndTotals()
    {
        QFETCH(MemberFigure, figure);
        QFETCH(QString, action);
        QFETCH(QStringList, rows);
        F f;
        f.logIn(F::Administrator);
        Shop shop(f);
        test::TestWorkspace workspace;
        CMemberReportView view(workspace, figure);
        QVERIFY(view.OnInitialUpdate());
        if (action == u"金卡" || action == u"空卡")
            view.OnTreeSelChanged(treeItem(view, action));
        if (action == u"root" || action == u"all")
            view.OnTreeSelChanged(treeItem(view, u"金卡"_s));
        if (action == u"root")
            view.OnTreeSelChanged(treeItem(view, CMemberReportView::AllCategories));
        if (action == u"all")
            view.m_btnShowAll->click();
        if (action == u"search") {
            view.OnTreeSelChanged(treeItem(view, u"金卡"_s));
            test::scriptSearch(f.seams, u"按照持卡人查找"_s, u"o'b"_s, u"会员信息查询"_s);
            view.m_btnSearch->click();
        }

        QCOMPARE(reportRows(view), rows);
        // Until a member is picked, 显示明细 finds the totals row.
        QCOMPARE(view.m_grid->currentRow(), view.m_grid->footerRow());
    }

    // The tree: the root and the account's card types in the order they were made (the one a
    // new account has first), without the one that is gone.
    void treeOfCardTypes()
    {
        F f;
        f.logIn(F::Administrator);
        Shop shop(f);
        test::TestWorkspace workspace;
        CHyjifenView view(workspace);
        QVERIFY(view.OnInitialUpdate());
        const QTreeWidgetItem *root = view.m_tree->topLevelItem(0);
        QCOMPARE(root->text(0), CMemberReportView::AllCategories);
        QStringList children;
        for (int i = 0; i < root->childCount(); ++i)
            children << root->child(i)->text(0);
        QCOMPARE(children, (QStringList { u"云签本"_s, u"金卡"_s, u"银卡"_s, u"空卡"_s }));
    }

    // More members than the grid reads at first: the totals row still sums them all.
    void theTotalCoversMembersNotReadYet()
    {
        F f;
        f.logIn(F::Administrator);
        const qint64 type = f.addCardType(u"普通卡"_s);
        const int members = ui::Grid::PageRows * 2 + 10;
        for (int i = 0; i < members; ++i)
            f.addMember(type, u"M%1"_s.arg(i, 5, 10, QChar(u'0')),
                        { { "yufu", QVariant::fromValue(dec("0.01")) } });
        test::TestWorkspace workspace;
        CHycaiwuView view(workspace);
        QVERIFY(view.OnInitialUpdate());
        QVERIFY(view.m_grid->rowCount() < members);
        QCOMPARE(view.m_grid->text(view.m_grid->footerRow(), 8), u"10.1"_s);
    }

    // 显示明细 and the double click hand the row's card on; the totals row and an empty list
    // hand nothing.
    void detailHandsOverTheCard_data()
    {
        QTest::addColumn<MemberFigure>("figure");
        QTest::addColumn<int>("row"); // -1: as filled, the totals row current
        QTest::addColumn<QString>("journal"); // "card/kind" the journal got
        QTest::addColumn<QString>("redemptions"); // the card the redemptions opened for
        QTest::newRow("finances") << MemberFigure::Balance << 1 << u"A002/"_s << QString();
        QTest::newRow("consumption: its sales")
            << MemberFigure::Consumption << 0 << u"A001/消费"_s << QString();
        QTest::newRow("points") << MemberFigure::Points << 2 << QString() << u"B001"_s;
        QTest::newRow("the totals row") << MemberFigure::Points << -1 << QString() << QString();
    }
    void detailHandsOverTheCard()
    {
        QFETCH(MemberFigure, figure);
        QFETCH(int, row);
        QFETCH(QString, journal);
        QFETCH(QString, redemptions);
        F f;
        f.logIn(F::Administrator);
        Shop shop(f);
        QString journalGot;
        reports::registerJournalOpener(
            [&](ui::Workspace &, QWidget *, const QString &kahao, const QString &kind) {
                journalGot = kahao + u'/' + kind;
            });
        test::TestWorkspace workspace;
        CMemberReportView view(workspace, figure);
        QVERIFY(view.OnInitialUpdate());
        if (row >= 0)
            view.m_grid->setCurrentRow(row);
        view.m_btnEdit->click();

        QCOMPARE(journalGot, journal);
        QCOMPARE(workspace.views.size(), size_t(redemptions.isEmpty() ? 0 : 1));
        if (redemptions.isEmpty())
            return;
        auto *detail = qobject_cast<CHyjifenMxVew *>(workspace.views.front().get());
        QVERIFY(detail);
        QCOMPARE(detail->m_strKahao, redemptions);
        // The double click does the same.
        emit view.m_grid->cellDoubleClicked(row, 3);
        QCOMPARE(workspace.views.size(), size_t(2));
    }

    // The finance report takes the right 会员充值 of an ordinary operator besides its command's;
    // refused, it reads nothing and closes.
    void financeReportNeedsTheRechargeRight_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("opened");
        QTest::newRow("ordinary with it") << F::Ordinary << 1 << true;
        QTest::newRow("ordinary without it") << F::Ordinary << 0 << false;
        QTest::newRow("administrator") << F::Administrator << 0 << true;
    }
    void financeReportNeedsTheRechargeRight()
    {
        QFETCH(QString, level);
        QFETCH(int, right);
        QFETCH(bool, opened);
        F f;
        Shop shop(f);
        f.logIn(level);
        f.setRight(u"会员充值"_s, right);
        test::TestWorkspace workspace;
        CHycaiwuView view(workspace);
        view.show();
        QCOMPARE(view.OnInitialUpdate(), opened);
        QCOMPARE(f.seams.texts(), opened ? QStringList() : QStringList { u"对不起您没有此权限!"_s });
        QCOMPARE(view.m_grid->rowCount(), opened ? 5 : 0);
        QCOMPARE(view.isVisible(), opened);
    }

    // Each menu command opens a new report of its kind, under its right; its help page.
    void menuCommands_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("help");
        QTest::newRow("会员财务状况") << u"会员财务状况"_s << u"19"_s;
        QTest::newRow("会员消费状况") << u"会员消费状况"_s << u"20"_s;
        QTest::newRow("会员积分状况") << u"会员积分状况"_s << u"20"_s;
    }
    void menuCommands()
    {
        QFETCH(QString, caption);
        QFETCH(QString, help);
        F f;
        f.logIn(F::Administrator);
        const ui::Command command = ui::findCommand(caption);
        QCOMPARE(command.right, caption);
        QVERIFY(command.run);
        test::TestWorkspace workspace;
        command.run(workspace);
        command.run(workspace);
        QCOMPARE(workspace.views.size(), size_t(2));
        auto *view = qobject_cast<CMemberReportView *>(workspace.views.back().get());
        QVERIFY(view);
        QCOMPARE(view->title(), caption);
        view->m_btnHelp->click();
        QCOMPARE(f.seams.opened.size(), 1);
        QCOMPARE(f.seams.opened.at(0).url.query(), u"b=7&id="_s + help);
    }

    // The workbook holds the list as shown, without numbers or totals, under its own headers.
    void exportHeadersAndRows()
    {
        F f;
        f.logIn(F::Administrator);
        Shop shop(f);
        test::TestWorkspace workspace;
        CHycaiwuView view(workspace);
        QVERIFY(view.OnInitialUpdate());
        view.OnTreeSelChanged(treeItem(view, u"银卡"_s));
        const QList<QStringList> sheet = test::xlsxSheetRows(view.exportExcel());
        QCOMPARE(sheet.size(), 2);
        QCOMPARE(sheet[0], (QStringList { u"会员类别"_s, u"会员卡号"_s, u"持卡人"_s, u"联系电话"_s,
                                          u"地址"_s, u"出生日期"_s, u"卡内金额(次)"_s, u"备注"_s }));
        QCOMPARE(sheet[1].mid(0, 3), (QStringList { u"银卡"_s, u"B001"_s, u"O'Brien"_s }));
        QCOMPARE(sheet[1].value(6), u"0.3"_s);
    }
};

QTEST_MAIN(TestMemberReportView)
#include "tst_memberreportview.moc"
