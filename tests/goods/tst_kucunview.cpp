// The stock view and the movement view over the logged-in session, on both back ends: the
// workstation's store at opening, a store from the picker taken only once found, 显示全部, the
// category by key, the search, the totals row, the detail handed to the movement view with its
// goods and store under the right 库存状况; the movement view's period and store, its labels,
// the document opened by its kind with the list filled again, both views following the orders
// posted and voided elsewhere in the program, and both exports.

#include "tests/accounts/operatorfixture.h"
#include "tests/support/listwindows.h"
#include "tests/support/workstations.h"
#include "tests/support/xlsxparts.h"

#include "foundation/ui/chaxundlg.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/shijianduandlg.h"
#include "foundation/ui/xuanzedlg.h"
#include "goods/engine/stockposting.h"
#include "goods/windows/documentopeners.h"
#include "goods/windows/kucunmxview.h"
#include "goods/windows/kucunview.h"
#include "goods/windows/registration.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrlQuery>

using namespace tavelro;
using namespace Qt::StringLiterals;
using test::gridColumn;
using test::scriptSearch;
using test::treeItem;

namespace {

using F = test::OperatorFixture;
using test::dec;

const QString Refused = u"对不起,您没有此权限!"_s;

// Two stores, two categories, goods kept in stock with and without stock rows, a service, and
// movements of the rice in both stores by an employee who then left.
struct Shop
{
    F &f;
    qint64 userid = f.service.userid;
    qint64 store1 = f.service.did;
    qint64 store2 = 0;
    qint64 food = 0;
    qint64 drinks = 0;
    qint64 rice = 0; // 2 in store 1, 1 in store 2
    qint64 tea = 0; // 3.5 in store 1
    qint64 oil = 0; // no stock row
    qint64 leaver = 0;

    explicit Shop(F &fixture)
        : f(fixture)
    {
        store2 = f.conn.Insert(u"hy_dian"_s, { { "userid", userid }, { "ming", u"二店"_s } });
        food = f.conn.Insert(u"hy_splei"_s, { { "userid", userid }, { "lei", u"食品"_s } });
        drinks = f.conn.Insert(u"hy_splei"_s, { { "userid", userid }, { "lei", u"饮料"_s } });
        rice = addGoods(u"大米"_s, food, 1);
        tea = addGoods(u"绿茶"_s, drinks, 1);
        oil = addGoods(u"花生油"_s, food, 1);
        addGoods(u"理发"_s, food, 0);
        setStock(rice, { { store1, "2" }, { store2, "1" } });
        setStock(tea, { { store1, "3.5" } });
        leaver = f.conn.Insert(
            u"hy_yuangong"_s,
            { { "userid", userid }, { "bianhao", u"Y09"_s }, { "ming", u"离职员工"_s } });
    }

    qint64 addGoods(const QString &name, qint64 leiid, int jiru)
    {
        return f.conn.Insert(u"hy_shangpin"_s,
                             { { "userid", userid },
                               { "ming", name },
                               { "bianma", u"B-"_s + name },
                               { "danwei", u"袋"_s },
                               { "leiid", leiid },
                               { "jiru", jiru } });
    }

    void setStock(qint64 spid, const QList<std::pair<qint64, const char *>> &stores)
    {
        Decimal total;
        for (const auto &[did, amount] : stores) {
            f.conn.Insert(u"hy_ckkucun"_s,
                          { { "userid", userid },
                            { "spid", spid },
                            { "did", did },
                            { "ckkucun", QVariant::fromValue(dec(amount)) } });
            total = total + dec(amount);
        }
        f.conn.Insert(
            u"hy_kucun"_s,
            { { "userid", userid }, { "spid", spid }, { "kucun", QVariant::fromValue(total) } });
    }

    void addMovement(const QString &bianhao, const QString &lei, qint64 did, const QDateTime &when)
    {
        f.conn.Insert(u"hy_kucunmx"_s,
                      { { "userid", userid },
                        { "bianhao", bianhao },
                        { "lei", lei },
                        { "did", did },
                        { "ygid", leaver },
                        { "spid", rice },
                        { "shu", QVariant::fromValue(dec("1.5")) },
                        { "jia", QVariant::fromValue(dec("2")) },
                        { "jine", QVariant::fromValue(dec("3")) },
                        { "beizhu", u"备'注"_s },
                        { "shijian", when } });
    }

    QString storeName(qint64 did)
    {
        return f.conn.GetRecordset(db::Sql("select ming from hy_dian where did=?", { did }))
            .text(u"ming");
    }
};

// "name=stock" of the goods rows, then the totals row's label and sum.
QStringList stockRows(const CKucunView &view)
{
    QStringList rows;
    const int footer = view.m_grid->footerRow();
    for (int r = 0; r < view.m_grid->rowCount(); ++r) {
        if (r == footer)
            rows << view.m_grid->text(r, 0) + u'=' + view.m_grid->text(r, 6);
        else
            rows << view.m_grid->text(r, 4) + u'=' + view.m_grid->text(r, 6);
    }
    return rows;
}

// The picker answers with the store's id; -1 cancels it.
void scriptStore(F &f, qint64 did)
{
    f.seams.scriptDialog([did](QDialog *d) {
        auto *picker = qobject_cast<CXuanzeDlg *>(d);
        if (!picker || did < 0)
            return int(QDialog::Rejected);
        picker->m_strId = QString::number(did);
        return int(QDialog::Accepted);
    });
}

// The time-range dialog answered with a range of days or with a month.
void scriptPeriod(F &f, const QString &period)
{
    if (period == u"days")
        test::scriptPeriod(f.seams, QDate(2026, 3, 1), QDate(2026, 3, 10));
    else if (!period.isEmpty())
        test::scriptPeriod(f.seams, {}, {}, 2026, 3);
}

} // namespace

class TestKucunView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { goods::registerWindows(); }

    // The store and category the list shows after each action, with the totals row last and
    // current; goods not kept in stock never show.
    void storesAndCategories_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("label"); // %1: the workstation's store
        QTest::addColumn<QStringList>("rows");
        const QStringList store1 { u"大米=2"_s, u"绿茶=3.5"_s, u"花生油=0"_s, u"  合计:=5.5"_s };
        const QStringList all { u"大米=3"_s, u"绿茶=3.5"_s, u"花生油=0"_s, u"  合计:=6.5"_s };
        QTest::newRow("opening: the workstation's store") << QString() << u"门店:%1"_s << store1;
        QTest::newRow("显示全部") << u"all"_s << u"门店:全部门店"_s << all;
        QTest::newRow("the tree's root") << u"root"_s << u"门店:全部门店"_s << all;
        QTest::newRow("store picked")
            << u"store"_s << u"门店:二店"_s
            << QStringList { u"大米=1"_s, u"绿茶=0"_s, u"花生油=0"_s, u"  合计:=1"_s };
        QTest::newRow("store gone meanwhile") << u"gone"_s << u"门店:%1"_s << store1;
        QTest::newRow("picker cancelled") << u"cancel"_s << u"门店:%1"_s << store1;
        QTest::newRow("category keeps the store")
            << u"category"_s << u"门店:%1"_s
            << QStringList { u"大米=2"_s, u"花生油=0"_s, u"  合计:=2"_s };
        QTest::newRow("store, then a category")
            << u"store+category"_s << u"门店:二店"_s << QStringList { u"绿茶=0"_s, u"  合计:=0"_s };
        QTest::newRow("search keeps the store")
            << u"search"_s << u"门店:%1"_s << QStringList { u"绿茶=3.5"_s, u"  合计:=3.5"_s };
    }
    void storesAndCategories()
    {
        QFETCH(QString, action);
        QFETCH(QString, label);
        QFETCH(QStringList, rows);
        F f;
        Shop shop(f);
        test::TestWorkspace workspace;
        CKucunView view(F::session(), workspace);
        QVERIFY(view.OnInitialUpdate());

        if (action == u"all")
            view.m_btnShowAll->click();
        if (action == u"root") {
            view.OnTreeSelChanged(treeItem(view, u"食品"_s));
            view.OnTreeSelChanged(treeItem(view, CKucunView::AllCategories));
        }
        if (action.startsWith(u"store")) {
            scriptStore(f, shop.store2);
            view.m_btnSelectStore->click();
        }
        if (action == u"gone") {
            const qint64 gone
                = f.conn.Insert(u"hy_dian"_s, { { "userid", shop.userid }, { "ming", u"三店"_s } });
            f.conn.ExecuteSql(db::Sql("delete from hy_dian where did=?", { gone }));
            scriptStore(f, gone);
            view.m_btnSelectStore->click();
            // Nor does a later fill take the store that was not found.
            view.RefreshGrid();
        }
        if (action == u"cancel") {
            scriptStore(f, -1);
            view.m_btnSelectStore->click();
        }
        if (action == u"category")
            view.OnTreeSelChanged(treeItem(view, u"食品"_s));
        if (action == u"store+category")
            view.OnTreeSelChanged(treeItem(view, u"饮料"_s));
        if (action == u"search") {
            scriptSearch(f.seams, u"按照商品名称查找"_s, u"茶"_s, u"库存查询"_s);
            view.OnSearch();
        }

        QCOMPARE(view.m_stcStore->text(), label.arg(shop.storeName(shop.store1)));
        QCOMPARE(stockRows(view), rows);
        QCOMPARE(view.m_grid->footerRow(), view.m_grid->rowCount() - 1);
        QCOMPARE(view.m_grid->currentRow(), view.m_grid->footerRow());
    }

    // Nothing kept in stock: the totals row alone, with 0; the detail opens nothing.
    void emptyListShowsTheTotalsRowAlone()
    {
        F f;
        f.logIn(F::Administrator);
        test::TestWorkspace workspace;
        CKucunView view(F::session(), workspace);
        QVERIFY(view.OnInitialUpdate());
        QCOMPARE(stockRows(view), QStringList { u"  合计:=0"_s });
        view.m_btnEdit->click();
        QVERIFY(workspace.views.empty());
    }

    // 查看明细 hands the row's goods and the store shown to a new movement view, after the right
    // 库存状况 of an ordinary operator; the totals row hands nothing.
    void detailHandsOverGoodsAndStore_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("allStores");
        QTest::addColumn<int>("row"); // -1: as filled, the totals row current
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("the workstation's store")
            << F::Administrator << -1 << false << 1 << true << QStringList();
        QTest::newRow("all stores") << F::Administrator << -1 << true << 0 << true << QStringList();
        QTest::newRow("the totals row")
            << F::Administrator << -1 << false << -1 << false << QStringList();
        QTest::newRow("ordinary with the right")
            << F::Ordinary << 1 << false << 0 << true << QStringList();
        QTest::newRow("ordinary without it")
            << F::Ordinary << 0 << false << 0 << false << QStringList { Refused };
    }
    void detailHandsOverGoodsAndStore()
    {
        QFETCH(QString, level);
        QFETCH(int, right);
        QFETCH(bool, allStores);
        QFETCH(int, row);
        QFETCH(bool, opened);
        QFETCH(QStringList, messages);
        F f;
        Shop shop(f);
        f.logIn(level);
        f.setRight(u"库存状况"_s, right);
        test::TestWorkspace workspace;
        CKucunView view(F::session(), workspace);
        QVERIFY(view.OnInitialUpdate());
        if (allStores)
            view.OnShowAll();
        if (row >= 0)
            view.m_grid->setCurrentRow(row);
        view.m_btnEdit->click();

        QCOMPARE(f.seams.texts(), messages);
        QCOMPARE(workspace.views.size(), size_t(opened ? 1 : 0));
        if (!opened)
            return;
        auto *mx = qobject_cast<CKucunMxView *>(workspace.views.front().get());
        QVERIFY(mx);
        QCOMPARE(mx->m_spid, row == 0 ? shop.rice : shop.tea);
        QCOMPARE(mx->m_did, allStores ? 0 : shop.store1);
    }

    // The menu command needs the right 库存状况 and opens a new stock view each time.
    void menuCommand()
    {
        F f;
        const ui::Command command = ui::findCommand(u"库存状况");
        QCOMPARE(command.right, u"库存状况"_s);
        QVERIFY(command.run);
        test::TestWorkspace workspace;
        command.run(workspace);
        command.run(workspace);
        QCOMPARE(workspace.views.size(), size_t(2));
        auto *view = qobject_cast<CKucunView *>(workspace.views.back().get());
        QVERIFY(view);

        // Its help is on the goods board, not on the members' one.
        view->m_btnHelp->click();
        QCOMPARE(f.seams.opened.size(), 1);
        const QUrlQuery help(f.seams.opened.at(0).url);
        QCOMPARE(help.queryItemValue(u"b"_s), u"7"_s);
        QCOMPARE(help.queryItemValue(u"id"_s), u"218"_s);
    }

    // The movement view: the period asked first (Cancel: all times), the store, their labels, the
    // movements oldest first; an employee gone leaves the movement listed.
    void movementsByPeriodAndStore_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("oneStore");
        QTest::addColumn<QString>("periodLabel");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("cancel: all times, all stores")
            << QString() << false << u"所有时间段"_s
            << QStringList { u"JH1"_s, u"TH2"_s, u"JH3"_s, u"JH4"_s };
        QTest::newRow("days, the end day to its last second")
            << u"days"_s << false << u"查询时间段:从2026-03-01 00:00:00至2026-03-10 24:00:00"_s
            << QStringList { u"TH2"_s, u"JH3"_s };
        QTest::newRow("month") << u"month"_s << false << u"查询时间段:2026年03月"_s
                               << QStringList { u"TH2"_s, u"JH3"_s, u"JH4"_s };
        QTest::newRow("one store")
            << QString() << true << u"所有时间段"_s << QStringList { u"TH2"_s, u"JH4"_s };
    }
    void movementsByPeriodAndStore()
    {
        QFETCH(QString, period);
        QFETCH(bool, oneStore);
        QFETCH(QString, periodLabel);
        QFETCH(QStringList, numbers);
        F f;
        Shop shop(f);
        shop.addMovement(u"JH1"_s, u"进货"_s, shop.store1,
                         QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
        shop.addMovement(u"TH2"_s, u"退货"_s, shop.store2,
                         QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        shop.addMovement(u"JH3"_s, u"进货"_s, shop.store1,
                         QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)));
        shop.addMovement(u"JH4"_s, u"进货"_s, shop.store2,
                         QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
        f.conn.ExecuteSql(db::Sql("delete from hy_yuangong where ygid=?", { shop.leaver }));
        scriptPeriod(f, period);
        CKucunMxView view(F::session(), shop.rice, oneStore ? shop.store2 : 0);
        QVERIFY(view.OnInitialUpdate());

        QCOMPARE(view.m_stcPeriod->text(), periodLabel);
        QCOMPARE(view.m_stcStore->text(), oneStore ? u"门店:二店"_s : u"所有门店"_s);
        QCOMPARE(view.m_stcGoods->text(), u"商品:大米"_s);
        QCOMPARE(gridColumn(*view.m_grid, 2), numbers);
        QCOMPARE(view.m_grid->columnCount(), 13);
        QStringList first;
        for (int c = 2; c < 13; ++c)
            first << view.m_grid->text(0, c);
        QCOMPARE(first.mid(1, 3),
                 (QStringList { numbers.first().startsWith(u"JH") ? u"进货"_s : u"退货"_s,
                                QString(), u"大米"_s }));
        QCOMPARE(first.mid(4, 6),
                 (QStringList { u"B-大米"_s, u"食品"_s, u"1.5"_s, u"2"_s, u"3"_s, u"备'注"_s }));
    }

    // 查看明细: a number without movements is told and the list stays; otherwise the opener of the
    // row's kind gets the number, and the list is read again afterwards (the opener voided it).
    void detailOpensTheDocumentByKind()
    {
        F f;
        Shop shop(f);
        shop.addMovement(u"JH1"_s, u"进货"_s, shop.store1,
                         QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        shop.addMovement(u"XF2"_s, u"消费"_s, shop.store1,
                         QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        shop.addMovement(u"TH3"_s, u"退货"_s, shop.store1,
                         QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
        QStringList opened;
        goods::registerDocumentOpener(u"进货"_s, [&](Session &, QWidget *, const QString &no) {
            opened << no;
            f.conn.ExecuteSql(db::Sql("delete from hy_kucunmx where bianhao=?", { no }));
        });
        CKucunMxView view(F::session(), shop.rice, 0);
        QVERIFY(view.OnInitialUpdate());
        QCOMPARE(gridColumn(*view.m_grid, 2), (QStringList { u"JH1"_s, u"XF2"_s, u"TH3"_s }));

        // Gone behind the list's back: told, and the list is not read again.
        f.conn.ExecuteSql(db::Sql("delete from hy_kucunmx where bianhao='TH3'"));
        view.m_grid->setCurrentRow(2);
        view.m_btnEdit->click();
        QCOMPARE(f.seams.texts(), QStringList { u"该操作明细不存在!"_s });
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        QCOMPARE(view.m_grid->rowCount(), 3);

        // A kind without an opener opens nothing; the list is read again.
        view.m_grid->setCurrentRow(1);
        view.m_btnEdit->click();
        QVERIFY(opened.isEmpty());
        QCOMPARE(gridColumn(*view.m_grid, 2), (QStringList { u"JH1"_s, u"XF2"_s }));

        // With no row picked the first one is taken.
        QCOMPARE(view.m_grid->currentRow(), -1);
        view.m_btnEdit->click();
        QCOMPARE(opened, QStringList { u"JH1"_s });
        QCOMPARE(gridColumn(*view.m_grid, 2), QStringList { u"XF2"_s });
        QCOMPARE(f.seams.texts().size(), 1);
        goods::registerDocumentOpener(u"进货"_s, {});
    }

    // Open stock and movement views follow every order posted or voided in the program, on the
    // windows' own connection or on another thread's (as a second window's work would be).
    void openViewsFollowOrdersPostedAndVoided_data()
    {
        QTest::addColumn<bool>("otherThread");
        QTest::newRow("the windows' connection") << false;
        QTest::newRow("another thread's connection") << true;
    }
    void openViewsFollowOrdersPostedAndVoided()
    {
        QFETCH(bool, otherThread);
        F f;
        Shop shop(f);
        test::TestWorkspace workspace;
        CKucunView stock(F::session(), workspace);
        QVERIFY(stock.OnInitialUpdate());
        const QStringList before = stockRows(stock);
        scriptPeriod(f, QString());
        CKucunMxView moves(F::session(), shop.rice, shop.store1);
        QVERIFY(moves.OnInitialUpdate());
        QCOMPARE(gridColumn(*moves.m_grid, 2), QStringList { QString() });

        // The work runs where the row says; false when it met a database error.
        const auto elsewhere = [&](const std::function<void(db::Connection &)> &work) {
            if (otherThread)
                return test::runWorkstations(1, [&](int) { work(F::session().conn()); }) == 0;
            work(F::session().conn());
            return true;
        };
        QString bianhao;
        QVERIFY(elsewhere([&](db::Connection &conn) {
            documents::DocumentNumber doc(documentKind(goods::OrderKind::Jinhuo), QString());
            doc.open(conn, shop.userid);
            goods::OrderRequest order;
            order.did = shop.store1;
            order.ygid = f.service.adminYgid;
            order.lines = { { u"1"_s, shop.rice, u"大米"_s, u"5"_s, u"2"_s, u"10"_s } };
            bianhao = goods::postOrder(conn, shop.userid, doc, order).bianhao;
        }));
        QVERIFY(!bianhao.isEmpty());
        QTRY_COMPARE(
            stockRows(stock),
            (QStringList { u"大米=7"_s, u"绿茶=3.5"_s, u"花生油=0"_s, u"  合计:=10.5"_s }));
        QTRY_COMPARE(gridColumn(*moves.m_grid, 2), QStringList { bianhao });

        QVERIFY(elsewhere([&](db::Connection &conn) {
            goods::voidOrder(conn, shop.userid, goods::OrderKind::Jinhuo, bianhao);
        }));
        QTRY_COMPARE(stockRows(stock), before);
        QTRY_COMPARE(gridColumn(*moves.m_grid, 2), QStringList { QString() });
        QVERIFY(f.seams.messages.isEmpty());
    }

    // Both exports: their headers and the rows as listed, without the running number or the
    // totals row.
    void exports()
    {
        F f;
        f.logIn(F::Administrator);
        Shop shop(f);
        shop.addMovement(u"JH1"_s, u"进货"_s, shop.store1,
                         QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
        test::TestWorkspace workspace;
        CKucunView stock(F::session(), workspace);
        QVERIFY(stock.OnInitialUpdate());
        const QList<QStringList> stockSheet = test::xlsxSheetRows(stock.exportExcel());
        QCOMPARE(stockSheet.size(), 4);
        QCOMPARE(stockSheet[0],
                 (QStringList { u"商品类别"_s, u"商品编号"_s, u"商品名称"_s, u"计量单位"_s,
                                u"商品库存"_s }));
        QCOMPARE(stockSheet[2],
                 (QStringList { u"饮料"_s, u"B-绿茶"_s, u"绿茶"_s, u"袋"_s, u"3.5"_s }));

        CKucunMxView moves(F::session(), shop.rice, 0);
        QVERIFY(moves.OnInitialUpdate());
        const QString movesPath = moves.exportExcel();
        const QList<QStringList> moveSheet = test::xlsxSheetRows(movesPath);
        QCOMPARE(moveSheet.size(), 2);
        QCOMPARE(
            moveSheet[0],
            (QStringList { u"单据编号"_s, u"单据类别"_s, u"经手人"_s, u"商品名称"_s, u"商品编码"_s,
                           u"商品类别"_s, u"数量"_s, u"单价"_s, u"金额"_s, u"备注"_s, u"时间"_s }));
        QCOMPARE(moveSheet[1].first(), u"JH1"_s);
        // The time is a date-time, which the workbook sorts and filters as one; the grid shows
        // the same moment as text.
        const test::XlsxSheetCell time = test::xlsxSheetCells(movesPath).value(1).value(10);
        QCOMPARE(time.type, QString());
        QCOMPARE(time.format, u"yyyy-mm-dd hh:mm:ss"_s);
        QCOMPARE(test::xlsxDateTime(time.value), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
        QCOMPARE(moves.m_grid->text(0, 12), u"2026-03-01 09:05:07"_s);
    }
};

QTEST_MAIN(TestKucunView)
#include "tst_kucunview.moc"
