// The goods list: its columns with goods of a missing category left out, the tree by category key
// and the search replacing each other, the delete with its right and its reference check taking
// the stock rows along, the export's own headers and stock flag, the menu command with the goods
// and category dialogs, and the goods and categories saved elsewhere showing at once.

#include "tests/accounts/operatorfixture.h"
#include "tests/support/listwindows.h"
#include "tests/support/workstations.h"
#include "tests/support/xlsxparts.h"

#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"
#include "goods/windows/registration.h"
#include "goods/windows/shangpindlg.h"
#include "goods/windows/shangpinview.h"
#include "goods/windows/spleidlg.h"

#include "foundation/ui/chaxundlg.h"
#include "foundation/ui/commands.h"
#include "foundation/util/decimal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace tavelro;
using namespace Qt::StringLiterals;
using test::scriptSearch;
using test::treeItem;

namespace {

// Two categories, one with a quote in its name, and an empty third.
struct Shop : test::OperatorFixture
{
    Shop()
    {
        logIn(Administrator);
        wash = goods::addCategory(conn, service.userid, u"洗车"_s).leiid;
        wax = goods::addCategory(conn, service.userid, u"O'Neil's 打蜡"_s).leiid;
        empty = goods::addCategory(conn, service.userid, u"空类"_s).leiid;
    }

    qint64 addGoods(const QString &bianma, const QString &ming, const QString &pinyin, qint64 leiid,
                    int jiru = 1, const QString &jia = u"0"_s, qint64 userid = 0)
    {
        return conn.Insert(u"hy_shangpin"_s,
                           { { "userid", userid ? userid : service.userid },
                             { "bianma", bianma },
                             { "ming", ming },
                             { "pinyin", pinyin },
                             { "leiid", leiid },
                             { "danwei", u"次"_s },
                             { "jia", QVariant::fromValue(*Decimal::parse(jia)) },
                             { "jiru", jiru } });
    }

    // Goods kept in stock, with its total and its stock in the workstation's store.
    qint64 goodsWithStock(const QString &ming)
    {
        goods::GoodsForm form;
        form.ming = ming;
        form.leiid = wash;
        form.jiru = true;
        form.did = service.did;
        form.kucun = u"5"_s;
        return goods::addGoods(conn, service.userid, form).spid;
    }

    int count(const char *table, qint64 spid)
    {
        return int(conn.GetRecordset(db::Sql("select count(*) as n from ")
                                     + db::Sql::identifier(QString::fromLatin1(table))
                                     + db::Sql(" where spid=?", { spid }))
                       .integer(u"n"));
    }

    qint64 wash = 0, wax = 0, empty = 0;
};

QStringList column(const CShangpinView &view, int col)
{
    return test::gridColumn(*view.m_grid, col);
}

QStringList codes(const CShangpinView &view)
{
    return column(view, 3);
}

} // namespace

class TestShangpinView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { goods::registerWindows(); }

    // The columns in the key's order, the flag 1 alone as 是; a goods whose category row is gone
    // and another account's goods are not listed. Without goods: the header over one empty row,
    // and edit and delete do nothing.
    void listsGoodsWithTheirCategory()
    {
        Shop f;
        CShangpinView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        QCOMPARE(view.m_grid->rowCount(), 1);
        QCOMPARE(view.m_grid->text(0, 0), QString());
        QStringList headers;
        for (int c = 0; c < view.m_grid->columnCount(); ++c)
            headers << view.m_grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 (QStringList { u"序号"_s, QString(), u"商品服务类别"_s, u"商品服务编号"_s,
                                u"商品服务名称"_s, u"计量单位"_s, u"预设单价"_s, u"计入库存"_s }));
        view.OnEdit();
        view.OnDelete();
        QVERIFY(f.seams.messages.isEmpty() && f.seams.dialogsRun.isEmpty());

        const qint64 first = f.addGoods(u"W1"_s, u"精洗"_s, u"JX"_s, f.wash, 1, u"12.5"_s);
        f.addGoods(u"D1"_s, u"打蜡"_s, u"DL"_s, f.wax, 0);
        f.addGoods(u"D2"_s, u"抛光"_s, u"PG"_s, f.wax, 2, u"30"_s);
        const qint64 gone = goods::addCategory(f.conn, f.service.userid, u"旧类"_s).leiid;
        f.addGoods(u"X1"_s, u"旧货"_s, u"JH"_s, gone);
        f.conn.ExecuteSql(db::Sql("delete from hy_splei where leiid=?", { gone }));
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000000"_s);
        f.addGoods(u"O1"_s, u"别家"_s, u"BJ"_s, f.wash, 1, u"1"_s, other);

        view.RefreshGrid();
        QCOMPARE(codes(view), (QStringList { u"W1"_s, u"D1"_s, u"D2"_s }));
        QStringList firstRow;
        for (int c = 0; c < view.m_grid->columnCount(); ++c)
            firstRow << view.m_grid->text(0, c);
        QCOMPARE(firstRow,
                 (QStringList { u"1"_s, QString::number(first), u"洗车"_s, u"W1"_s, u"精洗"_s,
                                u"次"_s, u"12.5"_s, u"是"_s }));
        QCOMPARE(column(view, 0), (QStringList { u"1"_s, u"2"_s, u"3"_s }));
        QCOMPARE(column(view, 7), (QStringList { u"是"_s, u"否"_s, u"否"_s }));
        QCOMPARE(view.m_grid->columnWidth(1), 0);
    }

    // An open list follows goods and categories saved in another window of the program, here
    // on another thread's connection: the category joins the tree, and the goods the list, which
    // keeps the category it was narrowed to. It shows no stock, so an order posted elsewhere
    // changes nothing in it.
    void followsGoodsAndCategoriesSavedElsewhere()
    {
        Shop f;
        f.addGoods(u"W1"_s, u"精洗"_s, u"JX"_s, f.wash);
        CShangpinView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        view.OnTreeSelChanged(treeItem(view, u"洗车"_s));

        qint64 added = 0;
        const int failed = test::runWorkstations(1, [&](int) {
            db::Connection &conn = theApp.m_session.conn();
            added = goods::addCategory(conn, f.service.userid, u"新类"_s).leiid;
            goods::GoodsForm form;
            form.ming = u"普洗"_s;
            form.bianma = u"W2"_s;
            form.leiid = f.wash;
            goods::addGoods(conn, f.service.userid, form);
            form.ming = u"新品"_s;
            form.bianma = u"N1"_s;
            form.leiid = added;
            goods::addGoods(conn, f.service.userid, form);
        });
        QCOMPARE(failed, 0);
        QVERIFY(added > 0);
        QTRY_VERIFY(treeItem(view, u"新类"_s));
        QTRY_COMPARE(codes(view), (QStringList { u"W1"_s, u"W2"_s }));
        QVERIFY(f.seams.messages.isEmpty());
    }

    // The tree narrows by the category's key; its root, 显示全部 and a search each replace the
    // filter before them. The name search finds the pinyin code too.
    void treeAndSearchReplaceEachOther_data()
    {
        QTest::addColumn<QStringList>("steps"); // tree:<category>, search:<condition>:<text>, all
        QTest::addColumn<QStringList>("shown"); // codes; one empty text for the empty row
        const QStringList all { u"W1"_s, u"W2"_s, u"D1"_s };
        const QStringList none { QString() };
        const QString byName = u"search:按照商品名称查找:"_s;
        QTest::newRow("opening") << QStringList() << all;
        QTest::newRow("category") << QStringList { u"tree:洗车"_s }
                                  << QStringList { u"W1"_s, u"W2"_s };
        QTest::newRow("category with a quote")
            << QStringList { u"tree:O'Neil's 打蜡"_s } << QStringList { u"D1"_s };
        QTest::newRow("empty category") << QStringList { u"tree:空类"_s } << none;
        QTest::newRow("category, then the root")
            << QStringList { u"tree:洗车"_s, u"tree:全部类别"_s } << all;
        QTest::newRow("category, then 显示全部") << QStringList { u"tree:洗车"_s, u"all"_s } << all;
        QTest::newRow("name") << QStringList { byName + u"精洗"_s } << QStringList { u"W1"_s };
        QTest::newRow("pinyin") << QStringList { byName + u"px"_s } << QStringList { u"W2"_s };
        QTest::newRow("code") << QStringList { u"search:按照商品编号查找:d"_s }
                              << QStringList { u"D1"_s };
        QTest::newRow("no match") << QStringList { byName + u"%"_s } << none;
        QTest::newRow("search, then a category")
            << QStringList { byName + u"精洗"_s, u"tree:O'Neil's 打蜡"_s }
            << QStringList { u"D1"_s };
        QTest::newRow("category, then a search")
            << QStringList { u"tree:洗车"_s, byName + u"dl"_s } << QStringList { u"D1"_s };
        QTest::newRow("search, then 显示全部")
            << QStringList { byName + u"精洗"_s, u"all"_s } << all;
    }
    void treeAndSearchReplaceEachOther()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        Shop f;
        f.addGoods(u"W1"_s, u"精洗"_s, u"JX"_s, f.wash);
        f.addGoods(u"W2"_s, u"普洗"_s, u"PX"_s, f.wash);
        f.addGoods(u"D1"_s, u"打蜡"_s, u"DL"_s, f.wax);
        CShangpinView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        QCOMPARE(view.m_tree->topLevelItem(0)->text(0), CShangpinView::AllCategories);
        QCOMPARE(view.m_tree->topLevelItem(0)->childCount(), 3);

        for (const QString &step : std::as_const(steps)) {
            const QStringList parts = step.split(u':');
            if (parts[0] == u"tree") {
                QTreeWidgetItem *item = treeItem(view, parts[1]);
                QVERIFY(item);
                view.OnTreeSelChanged(item);
            } else if (parts[0] == u"search") {
                scriptSearch(f.seams, parts[1], parts[2], u"商品查询"_s);
                view.OnSearch();
            } else {
                view.m_btnShowAll->click();
            }
        }
        QCOMPARE(codes(view), shown);
        QVERIFY(f.seams.messages.isEmpty());
    }

    // Deleting asks for 商品服务信息 at the click, then the question; a sale line, a counted-use
    // rule, a stock movement or a timed consumption naming the goods refuses it; otherwise the
    // goods goes with its total and store stock rows.
    void deleteChecksRightAndReferences_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("use");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("deleted");
        const QString question = u"确定要删除商品(服务):精洗?"_s;
        const QStringList refused { question, goods::kGoodsInUse };
        QTest::newRow("free") << Shop::Administrator << QString() << int(platform::IdYes)
                              << QStringList { question } << true;
        QTest::newRow("declined") << Shop::Administrator << QString() << int(platform::IdNo)
                                  << QStringList { question } << false;
        for (const char *table : { "hy_spxfmx", "hy_hyjici", "hy_kucunmx", "hy_jishi" })
            QTest::newRow(table) << Shop::Administrator << QString::fromLatin1(table)
                                 << int(platform::IdYes) << refused << false;
        QTest::newRow("without the right") << Shop::Ordinary << QString() << int(platform::IdYes)
                                           << QStringList { u"对不起您没有此权限!"_s } << false;
    }
    void deleteChecksRightAndReferences()
    {
        QFETCH(QString, level);
        QFETCH(QString, use);
        QFETCH(int, answer);
        QFETCH(QStringList, texts);
        QFETCH(bool, deleted);
        Shop f;
        const qint64 spid = f.goodsWithStock(u"精洗"_s);
        QVERIFY(spid);
        QCOMPARE(f.count("hy_kucun", spid) + f.count("hy_ckkucun", spid), 2);
        if (!use.isEmpty())
            f.conn.Insert(use, { { "userid", f.service.userid }, { "spid", spid } });
        const qint64 kept = f.addGoods(u"W2"_s, u"普洗"_s, u"PX"_s, f.wash);
        f.logIn(level);
        f.setRight(u"商品服务信息"_s, 0);
        CShangpinView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());

        // The header current: the first goods.
        f.seams.answer(answer);
        view.m_btnDelete->click();
        QCOMPARE(f.seams.texts(), texts);
        QCOMPARE(f.count("hy_shangpin", spid), deleted ? 0 : 1);
        QCOMPARE(f.count("hy_kucun", spid) + f.count("hy_ckkucun", spid), deleted ? 0 : 2);
        QCOMPARE(f.count("hy_shangpin", kept), 1);
        QCOMPARE(view.m_grid->text(0, 4), deleted ? u"普洗"_s : u"精洗"_s);
    }

    // The store's stock row will not go: the database's refusal is shown in the system's words,
    // and the goods keeps its row and its total, since the three rows go together or not at all.
    void deleteFailingOnTheLastRowKeepsAll()
    {
        Shop f;
        const qint64 spid = f.goodsWithStock(u"精洗"_s);
        if (f.service.backend() == db::Backend::Sqlite) {
            f.breakWith(u"create trigger keep_stock before delete on hy_ckkucun begin "
                        "select raise(abort, 'kept'); end"_s);
        } else {
            f.breakWith(u"create function keep_stock() returns trigger language plpgsql as "
                        "$$ begin raise exception 'kept'; end $$"_s);
            f.breakWith(u"create trigger keep_stock before delete on hy_ckkucun for each row "
                        "execute function keep_stock()"_s);
        }
        CShangpinView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        view.m_btnDelete->click();
        const QStringList texts = f.seams.texts();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(test::tellsRefusal(texts.last(), u"kept"_s), qPrintable(texts.last()));
        QCOMPARE(f.count("hy_shangpin", spid), 1);
        QCOMPARE(f.count("hy_kucun", spid) + f.count("hy_ckkucun", spid), 2);
        QCOMPARE(column(view, 4), QStringList { u"精洗"_s });
    }

    // The export runs the list's query again, filter included: its own six headers, no number
    // and no key, every flag but 0 as 是.
    void exportWritesTheSixColumns()
    {
        Shop f;
        f.addGoods(u"W1"_s, u"精洗"_s, u"JX"_s, f.wash, 1, u"12.5"_s);
        f.addGoods(u"D1"_s, u"打蜡"_s, u"DL"_s, f.wax, 0);
        f.addGoods(u"D2"_s, u"抛光"_s, u"PG"_s, f.wax, 2, u"30"_s);
        f.logIn(Shop::Ordinary);
        CShangpinView view(theApp.m_session);
        QVERIFY(view.OnInitialUpdate());
        view.OnTreeSelChanged(treeItem(view, u"O'Neil's 打蜡"_s));

        const QString path = view.exportExcel();
        QVERIFY(!path.isEmpty());
        QCOMPARE(test::xlsxSheetRows(path),
                 (QList<QStringList> {
                     { u"商品类别"_s, u"商品编号"_s, u"商品(服务)名"_s, u"计量单位"_s,
                       u"预设单价"_s, u"计入库存"_s },
                     { u"O'Neil's 打蜡"_s, u"D1"_s, u"打蜡"_s, u"次"_s, u"0"_s, u"否"_s },
                     { u"O'Neil's 打蜡"_s, u"D2"_s, u"抛光"_s, u"次"_s, u"30"_s, u"是"_s } }));
        QVERIFY(f.seams.messages.isEmpty());
    }

    // The menu command opens the list for any operator. A goods saved in the add dialog shows at
    // once and the category added through its chooser joins the tree; a double click edits the
    // row's goods; 商品(服务)类别 manages the categories and the tree follows; 帮助 opens its
    // page.
    void commandAndDialogs()
    {
        Shop f;
        const qint64 spid = f.addGoods(u"W1"_s, u"精洗"_s, u"JX"_s, f.wash);
        f.logIn(Shop::Ordinary);
        f.setRight(u"商品服务信息"_s, 0);
        test::TestWorkspace w;
        ui::findCommand(u"商品服务信息"_s).run(w);
        QCOMPARE(w.views.size(), size_t(1));
        auto *view = qobject_cast<CShangpinView *>(w.views.front().get());
        QVERIFY(view);
        QVERIFY(f.seams.messages.isEmpty());
        QCOMPARE(codes(*view), QStringList { u"W1"_s });
        f.logIn(Shop::Administrator);

        using Opening = std::pair<CShangpinDlg::Mode, qint64>;
        QList<Opening> opened;
        QString listedAfterSave;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CShangpinDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            opened << Opening(dlg->m_mode, dlg->m_spid);
            goods::addCategory(theApp.m_session.conn(), f.service.userid, u"新类"_s);
            dlg->m_edtMing->setText(u"普洗"_s);
            dlg->m_cboLei->setCurrentIndex(dlg->m_cboLei->findData(f.wash));
            dlg->m_btnOk->click();
            // Still open for the next goods, and the list behind already shows this one.
            listedAfterSave = codes(*view).join(u',');
            return int(QDialog::Rejected);
        });
        view->m_btnAdd->click();
        QVERIFY(treeItem(*view, u"新类"_s));

        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CShangpinDlg *>(d);
            opened << Opening(dlg->m_mode, dlg->m_spid);
            return int(QDialog::Rejected);
        });
        emit view->m_grid->cellDoubleClicked(0, 3);
        QCOMPARE(opened,
                 (QList { Opening(CShangpinDlg::Mode::Add, 0),
                          Opening(CShangpinDlg::Mode::Edit, spid) }));
        QCOMPARE(listedAfterSave, u"W1,"_s);

        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CSpleiListDlg *>(d);
            if (!dlg || dlg->m_mode != CSpleiListDlg::Mode::Maintain || !dlg->initialise())
                return int(QDialog::Rejected);
            goods::addCategory(f.conn, f.service.userid, u"再一类"_s);
            return int(QDialog::Rejected);
        });
        view->m_btnLei->click();
        QCOMPARE(f.seams.dialogsRun.size(), 3);
        QVERIFY(treeItem(*view, u"再一类"_s));

        view->m_btnHelp->click();
        QCOMPARE(f.seams.opened.size(), 1);
        QVERIFY(f.seams.opened.first().url.toString().endsWith(u"b=4&id=6"_s));
    }

    // The tree beside the grid, the bottom row in the list's order; hidden, the grid takes its
    // place and the button offers it back.
    void controlsKeepTheirPlaces()
    {
        Shop f;
        CShangpinView view(theApp.m_session);
        view.resize(1000, 700);
        QVERIFY(view.OnInitialUpdate());
        QVERIFY(!view.m_grid->geometry().intersects(view.m_tree->geometry()));
        const QList<QPushButton *> row { view.m_btnAdd, view.m_btnEdit,    view.m_btnDelete,
                                         view.m_btnLei, view.m_btnShowAll, view.m_btnExport,
                                         view.m_btnHelp };
        for (int i = 1; i < row.size(); ++i)
            QVERIFY2(row[i - 1]->geometry().right() < row[i]->geometry().left(),
                     qPrintable(row[i]->text()));
        view.OnToggleTree();
        QCOMPARE(view.m_btnToggleTree->text(), u"展开->"_s);
        QCOMPARE(view.m_grid->geometry().left(), 10);
        view.OnToggleTree();
        QCOMPARE(view.m_btnToggleTree->text(), u"<-隐藏"_s);
        // Beside the tree again, with no more than a layout's spacing between them.
        QVERIFY(!view.m_tree->isHidden());
        const int gap = view.m_grid->geometry().left() - view.m_tree->geometry().right();
        QVERIFY2(gap > 0 && gap <= 12, qPrintable(QString::number(gap)));
    }
};

QTEST_MAIN(TestShangpinView)
#include "tst_shangpinview.moc"
