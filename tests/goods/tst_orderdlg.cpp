// The purchase and return order dialogs without a screen: the menu commands that open them, the
// right checked before anything is read, appends that grow the grid and never write over a filled
// line, the cells' rules through the real cell editor, a bad cell refused with nothing posted, a
// failed posting that leaves the order as it was, a posting of each kind with the reset, and view
// mode's void and missing order.

#include "tests/accounts/operatorfixture.h"

#include "foundation/ui/edits.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/iconbutton.h"
#include "foundation/ui/xuanzedlg.h"
#include "goods/engine/stockposting.h"
#include "goods/windows/documentopeners.h"
#include "goods/windows/orderdlg.h"
#include "goods/windows/registration.h"

#include "foundation/ui/commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace tavelro;
using namespace tavelro::goods;
using namespace Qt::StringLiterals;

namespace {

using test::dec;

struct Shop : test::OperatorFixture
{
    qint64 store2 = 0;
    qint64 clerk = 0;
    QList<qint64> goods; // 13 goods kept in stock, 大米1 ... 大米13, price 2.4

    Shop()
    {
        logIn(Administrator);
        store2 = conn.Insert(u"hy_dian"_s, { { "userid", service.userid }, { "ming", u"二店"_s } });
        clerk = conn.Insert(u"hy_yuangong"_s,
                            { { "userid", service.userid },
                              { "bianhao", u"Y02"_s },
                              { "ming", u"李四"_s },
                              { "did", store2 } });
        for (int i = 1; i <= 13; ++i) {
            goods.append(conn.Insert(u"hy_shangpin"_s,
                                     { { "userid", service.userid },
                                       { "ming", u"大米"_s + QString::number(i) },
                                       { "bianma", u"69"_s + QString::number(i) },
                                       { "danwei", u"袋"_s },
                                       { "jia", QVariant::fromValue(dec("2.4")) },
                                       { "jiru", 1 } }));
        }
    }

    template<typename Dlg>
    std::unique_ptr<COrderDlg> open(COrderDlg::Mode mode = COrderDlg::Mode::New,
                                    const QString &bianhao = {})
    {
        auto dlg = std::make_unique<Dlg>(session());
        dlg->m_mode = mode;
        dlg->m_strBianhao = bianhao;
        if (dlg->initialise())
            dlg->show();
        return dlg;
    }

    // The goods picker hands these back.
    void pickerReturns(const QList<qint64> &spids)
    {
        seams.scriptDialog([spids](QDialog *d) {
            auto *picker = qobject_cast<CXuanzeDlg *>(d);
            if (!picker)
                return int(QDialog::Rejected);
            for (qint64 spid : spids)
                picker->m_arrGoods.append(QString::number(spid));
            picker->m_nChosen = int(spids.size());
            return int(QDialog::Accepted);
        });
    }

    QString stock(const char *table, qint64 spid, qint64 did = 0)
    {
        const bool total = QByteArray(table) == "hy_kucun";
        const db::Recordset rs = conn.GetRecordset(
            total ? db::Sql("select kucun as n from hy_kucun where spid=?", { spid })
                  : db::Sql("select ckkucun as n from hy_ckkucun where spid=? and did=?",
                            { spid, did }));
        return rs.isEmpty() ? u"none"_s : rs.decimal(u"n").toPlainText();
    }
    qint64 movements() { return test::rowCount(conn, "hy_kucunmx"); }
    int counter(OrderKind kind)
    {
        return documents::readCounter(conn, service.userid, documentKind(kind));
    }
};

QStringList line(const COrderDlg &dlg, int row)
{
    QStringList texts;
    for (int col = 0; col < COrderDlg::ColumnCount; ++col)
        if (col != COrderDlg::ColSpid)
            texts << dlg.m_grid->text(row, col);
    return texts;
}

QStringList goodsNames(const COrderDlg &dlg)
{
    QStringList names;
    for (int row = 0; row < dlg.m_grid->rowCount(); ++row)
        names << dlg.m_grid->text(row, COrderDlg::ColName);
    return names;
}

// Types into a cell through the grid's own editor, key by key over the text it opens with, and
// commits it with 合计.
bool typeIntoCell(COrderDlg &dlg, int row, int col, const QString &text)
{
    const QModelIndex index = dlg.m_grid->model()->index(row, col);
    dlg.m_grid->setCurrentIndex(index);
    dlg.m_grid->edit(index);
    auto *editor = dlg.m_grid->findChild<CShuziEdit *>();
    if (!editor || !editor->isVisible())
        return false;
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
    dlg.m_btnTotals->click();
    return true;
}

void press(int key)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
}

} // namespace

class TestOrderDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { goods::registerWindows(); }
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // The menu commands open their dialog modally, each of its kind, and so does a movement.
    void commandsOpenTheirDialog()
    {
        Shop f;
        test::TestWorkspace workspace;
        QStringList opened;
        for (const QString &caption : { u"进货单"_s, u"退货单"_s }) {
            f.seams.scriptDialog([&](QDialog *d) {
                auto *dlg = qobject_cast<COrderDlg *>(d);
                if (dlg && dlg->initialise())
                    opened << dlg->m_strTitle + u" "_s + dlg->m_stcBianhao->text().left(2);
                return int(QDialog::Rejected);
            });
            const ui::Command command = ui::findCommand(caption);
            QVERIFY(command.run);
            command.run(workspace);
        }
        QCOMPARE(opened, (QStringList { u"进货单 JH"_s, u"退货单 TH"_s }));

        // The movement view opens the order behind a movement by its kind, read-only.
        opened.clear();
        for (const QString &kind : { u"进货"_s, u"退货"_s }) {
            f.seams.scriptDialog([&](QDialog *d) {
                if (auto *dlg = qobject_cast<COrderDlg *>(d))
                    opened << dlg->m_strTitle + u" "_s
                            + (dlg->m_mode == COrderDlg::Mode::View ? u"view"_s : u"new"_s)
                            + u" "_s + dlg->m_strBianhao;
                return int(QDialog::Rejected);
            });
            const goods::DocumentOpener open = goods::documentOpener(kind);
            QVERIFY(open);
            open(f.session(), nullptr, u"X1"_s);
        }
        QCOMPARE(opened, (QStringList { u"进货单 view X1"_s, u"退货单 view X1"_s }));
    }

    // An ordinary operator needs 商品进退货; a refused dialog reads nothing, not even the
    // number's counter.
    void right_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("quan");
        QTest::addColumn<bool>("opens");
        QTest::newRow("ordinary, refused") << false << 0 << false;
        QTest::newRow("ordinary, no row") << false << -1 << false;
        QTest::newRow("ordinary, granted") << false << 1 << true;
        QTest::newRow("administrator, refused row") << true << 0 << true;
    }
    void right()
    {
        QFETCH(bool, admin);
        QFETCH(int, quan);
        QFETCH(bool, opens);
        Shop f;
        f.logIn(admin ? Shop::Administrator : Shop::Ordinary);
        f.setRight(u"商品进退货"_s, quan);
        auto dlg = f.open<CJinhuoDlg>();
        QCOMPARE(dlg->initialise(), opens);
        QCOMPARE(f.seams.texts(), opens ? QStringList() : QStringList { u"对不起您没有此权限!"_s });
        // Opened or refused, the dialog writes nothing: its first posting makes the counter row.
        QCOMPARE(test::rowCount(f.conn, "hy_bianhao"), 0);
        QCOMPARE(dlg->m_lstGoods->rowCount(), opens ? 13 : 0);
        if (opens)
            QVERIFY(dlg->m_stcBianhao->text().startsWith(u"JH"_s));
    }

    // Appends go to the first line without goods and grow the grid when none is free; a line the
    // operator filled by a double-click further down stays as it is. Return searches in the
    // search field and never closes the dialog.
    void appendsNeverOverwrite()
    {
        Shop f;
        auto dlg = f.open<CJinhuoDlg>();
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        QCOMPARE(dlg->m_grid->rowCount(), 12);

        f.pickerReturns({ f.goods.at(12) });
        emit dlg->m_grid->cellDoubleClicked(2, COrderDlg::ColName);
        QCOMPARE(line(*dlg, 2),
                 (QStringList { u"3"_s, u"大米13"_s, u"袋"_s, u"1"_s, u"2.4"_s, u"2.4"_s }));

        dlg->m_chkSelectAll->click();
        dlg->m_btnAddChecked->click(); // 13 goods: lines 1, 2, 4 ... 12, then a 13th and 14th
        QCOMPARE(dlg->m_grid->rowCount(), 14);
        QCOMPARE(dlg->m_grid->text(2, COrderDlg::ColName), u"大米13"_s);
        QCOMPARE(dlg->m_grid->text(0, COrderDlg::ColName), u"大米1"_s);
        QCOMPARE(dlg->m_grid->text(3, COrderDlg::ColName), u"大米3"_s);
        QCOMPARE(line(*dlg, 13),
                 (QStringList { u"14"_s, u"大米13"_s, u"袋"_s, u"1"_s, u"2.4"_s, u"2.4"_s }));
        QCOMPARE(dlg->m_gridTotals->text(0, 3), u"14"_s);
        QCOMPARE(dlg->m_gridTotals->text(0, 5), u"33.6"_s);

        // Return in the search field: an exact code appends; a part of a name appends nothing.
        dlg->m_edtSearch->setFocus();
        for (const QString &typed : { u"695"_s, u"大米"_s }) {
            dlg->m_edtSearch->setText(typed);
            QTest::keyClick(dlg->m_edtSearch, Qt::Key_Return);
        }
        QCOMPARE(dlg->m_grid->rowCount(), 15);
        QCOMPARE(dlg->m_grid->text(14, COrderDlg::ColName), u"大米5"_s);
        QTest::keyClick(dlg.get(), Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(f.movements(), 0);

        // 删除 takes the current line out and numbers the rest again.
        dlg->m_grid->setCurrentRow(0);
        dlg->m_btnDeleteRow->click();
        QCOMPARE(dlg->m_grid->rowCount(), 14);
        QCOMPARE(line(*dlg, 0).mid(0, 2), (QStringList { u"1"_s, u"大米2"_s }));
        QCOMPARE(dlg->m_grid->text(13, COrderDlg::ColNumber), u"14"_s);
    }

    // Leaving an edited cell of a goods line computes the line's other figure and the totals.
    void leavingACell_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected"); // quantity, price, amount
        QTest::newRow("quantity") << int(COrderDlg::ColShu) << u"3"_s
                                  << QStringList { u"3"_s, u"2.4"_s, u"7"_s };
        QTest::newRow("price") << int(COrderDlg::ColJia) << u"2.6"_s
                               << QStringList { u"1"_s, u"2.6"_s, u"3"_s };
        QTest::newRow("amount") << int(COrderDlg::ColJine) << u"10"_s
                                << QStringList { u"1"_s, u"10"_s, u"10"_s };
        QTest::newRow("emptied quantity")
            << int(COrderDlg::ColShu) << QString() << QStringList { u"1"_s, u"2.4"_s, u"2"_s };
        QTest::newRow("emptied price")
            << int(COrderDlg::ColJia) << QString() << QStringList { u"1"_s, u"0"_s, u"0"_s };
        QTest::newRow("emptied amount")
            << int(COrderDlg::ColJine) << QString() << QStringList { u"1"_s, u"0"_s, u"0"_s };
        // The price and amount cells take money, the quantity cell a quantity.
        QTest::newRow("third decimal of a price refused")
            << int(COrderDlg::ColJia) << u"2.345"_s << QStringList { u"1"_s, u"2.34"_s, u"2"_s };
        QTest::newRow("fifth decimal of a quantity")
            << int(COrderDlg::ColShu) << u"0.12345"_s
            << QStringList { u"0.12345"_s, u"2.4"_s, u"0"_s };
        QTest::newRow("a letter is refused, not read")
            << int(COrderDlg::ColJine) << u"1e3"_s << QStringList { u"1"_s, u"13"_s, u"13"_s };
        // Digits past the limit are not kept cut short: the cell keeps what it held.
        QTest::newRow("tenth whole digit refused") << int(COrderDlg::ColShu) << u"1234567890"_s
                                                   << QStringList { u"1"_s, u"2.4"_s, u"2.4"_s };
    }
    void leavingACell()
    {
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        Shop f;
        auto dlg = f.open<CJinhuoDlg>();
        QVERIFY(!typeIntoCell(*dlg, 0, col, u"5"_s)); // no goods on the line: no editor
        dlg->m_lstGoods->setChecked(0, true);
        dlg->m_btnAddChecked->click();
        QVERIFY(typeIntoCell(*dlg, 0, col, typed));
        QCOMPARE(line(*dlg, 0).mid(3), expected);
        QCOMPARE(dlg->m_gridTotals->text(0, 3), expected.at(0));
        QCOMPARE(dlg->m_gridTotals->text(0, 5), expected.at(2));
    }

    // A cell the posting refuses stops OK with its line's message: nothing is posted, no
    // number is used, and the dialog keeps its lines and number. Typed cells go through the
    // cell editor; the others hold what no editor lets through.
    void badCellPostsNothing_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString prefix = u"错误:第2行,大米2"_s;
        QTest::newRow("negative quantity")
            << true << int(COrderDlg::ColShu) << u"-2"_s << prefix + u"数量不能为负数!"_s;
        QTest::newRow("negative price")
            << true << int(COrderDlg::ColJia) << u"-0.5"_s << prefix + u"单价不能为负数!"_s;
        QTest::newRow("zero") << true << int(COrderDlg::ColShu) << u"0"_s
                              << prefix + u"数量不能为0!"_s;
        QTest::newRow("1e3") << false << int(COrderDlg::ColJia) << u"1e3"_s
                             << prefix + u"单价不是有效的数字!"_s;
        QTest::newRow("-") << false << int(COrderDlg::ColJine) << u"-"_s
                           << prefix + u"金额不是有效的数字!"_s;
        QTest::newRow("third decimal")
            << false << int(COrderDlg::ColJine) << u"2.405"_s << prefix + u"金额小数不能超过2位!"_s;
    }
    void badCellPostsNothing()
    {
        QFETCH(bool, typed);
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Shop f;
        auto dlg = f.open<CJinhuoDlg>();
        dlg->m_lstGoods->setChecked(0, true);
        dlg->m_lstGoods->setChecked(1, true);
        dlg->m_btnAddChecked->click();
        if (typed)
            QVERIFY(typeIntoCell(*dlg, 1, col, text));
        else
            dlg->m_grid->setText(1, col, text);
        const QString number = dlg->m_stcBianhao->text();
        const QStringList before = line(*dlg, 1);
        dlg->m_btnOk->click();
        QCOMPARE(f.seams.texts(), QStringList { message });
        QCOMPARE(f.seams.messages.at(0).caption, u"报错信息"_s);
        QCOMPARE(f.movements(), 0);
        QCOMPARE(test::rowCount(f.conn, "hy_jintui"), 0);
        QCOMPARE(f.stock("hy_kucun", f.goods.at(0)), u"none"_s);
        QCOMPARE(f.counter(OrderKind::Jinhuo), 1);
        QCOMPARE(dlg->m_stcBianhao->text(), number);
        QCOMPARE(line(*dlg, 1), before);
    }

    // Digits typed past the limit stop OK as the edit ends: the line is named by its quantity, the
    // cell keeps what it held, and nothing is posted.
    void digitsPastTheLimitStopOk()
    {
        Shop f;
        auto dlg = f.open<CJinhuoDlg>();
        dlg->m_lstGoods->setChecked(0, true);
        dlg->m_btnAddChecked->click();
        const QModelIndex index = dlg->m_grid->model()->index(0, COrderDlg::ColShu);
        dlg->m_grid->setCurrentIndex(index);
        dlg->m_grid->edit(index);
        auto *editor = dlg->m_grid->findChild<CShuziEdit *>();
        QVERIFY(editor && editor->isVisible());
        QTest::keyClicks(editor, u"69012345678901"_s);
        dlg->m_btnOk->click();
        QCOMPARE(f.seams.texts(),
                 QStringList { u"错误:第1行,"_s + dlg->m_grid->text(0, COrderDlg::ColName)
                               + u"数量数值超出范围!"_s });
        QCOMPARE(dlg->m_grid->text(0, COrderDlg::ColShu), u"1"_s);
        QCOMPARE(f.movements(), 0);
        QCOMPARE(test::rowCount(f.conn, "hy_jintui"), 0);
    }

    // A database failure on the last line is shown and changes nothing: no row, the lines and the
    // number stay; once mended, one OK posts the order once under that number.
    void failedPostingKeepsTheOrder()
    {
        Shop f;
        auto dlg = f.open<CJinhuoDlg>();
        dlg->m_chkSelectAll->click();
        dlg->m_btnAddChecked->click();
        const QString when = u" when (new.spid = %1) "_s.arg(f.goods.last());
        if (f.conn.backend() == db::Backend::Postgres) {
            f.breakWith(u"create function refuse_movement() returns trigger language plpgsql as "
                        "$$ begin raise exception 'refused'; end $$"_s);
            f.breakWith(u"create trigger refuse before insert on hy_kucunmx for each row"_s + when
                        + u"execute function refuse_movement()"_s);
        } else {
            f.breakWith(u"create trigger refuse before insert on hy_kucunmx"_s + when
                        + u"begin select raise(abort, 'refused'); end"_s);
        }
        const QString number = dlg->m_stcBianhao->text();
        const QStringList before = goodsNames(*dlg);
        dlg->m_btnOk->click();
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY2(test::tellsRefusal(f.seams.texts().at(0)), qPrintable(f.seams.texts().at(0)));
        QCOMPARE(f.movements(), 0);
        QCOMPARE(test::rowCount(f.conn, "hy_jintui"), 0);
        QCOMPARE(f.counter(OrderKind::Jinhuo), 1);
        QCOMPARE(dlg->m_stcBianhao->text(), number);
        QCOMPARE(goodsNames(*dlg), before);

        f.breakWith(
            u"drop trigger refuse"_s
            + (f.conn.backend() == db::Backend::Postgres ? u" on hy_kucunmx"_s : QString()));
        dlg->m_btnOk->click();
        QCOMPARE(f.seams.texts().at(1), u"进货单成功入账!"_s);
        QCOMPARE(f.movements(), 13);
        const db::Recordset rs = f.conn.GetRecordset(
            db::Sql("select count(*) as n from hy_kucunmx where bianhao=?", { number }));
        QCOMPARE(rs.integer(u"n"), 13);
    }

    // A purchase raises and a return lowers the stock of the chosen store (a return may leave it
    // below zero), under the shown number, with the employee chosen; then the dialog is ready for
    // the next order under the next number, the remark and choices kept, the list unticked.
    void postsAndResets_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::newRow("purchase") << true;
        QTest::newRow("return") << false;
    }
    void postsAndResets()
    {
        QFETCH(bool, purchase);
        Shop f;
        auto dlg = purchase ? f.open<CJinhuoDlg>() : f.open<CTuihuodanDlg>();
        const OrderKind kind = purchase ? OrderKind::Jinhuo : OrderKind::Tuihuo;
        const QString prefix = purchase ? u"JH"_s : u"TH"_s;
        QCOMPARE(dlg->m_grid->model()->headerData(COrderDlg::ColJia, Qt::Horizontal).toString(),
                 purchase ? u"进货单价"_s : u"退货单价"_s);
        QCOMPARE(dlg->m_cboDian->currentData().toLongLong(), f.service.did);
        QCOMPARE(dlg->m_cboYuangong->currentData().toLongLong(), f.service.adminYgid);
        const QString number = dlg->m_stcBianhao->text();
        QVERIFY(number.startsWith(prefix + QDate::currentDate().toString(u"yyyyMMdd"_s)));
        QVERIFY(number.endsWith(u"001"_s));

        dlg->m_cboDian->setCurrentIndex(dlg->m_cboDian->findData(f.store2));
        dlg->m_cboYuangong->setCurrentIndex(dlg->m_cboYuangong->findData(f.clerk));
        dlg->m_edtBeizhu->setText(u"供货商's 100%"_s);
        dlg->m_lstGoods->setChecked(0, true);
        dlg->m_lstGoods->setChecked(1, true);
        dlg->m_btnAddChecked->click();
        // A quantity left with its point is the whole number, as in the goods dialog.
        QVERIFY(typeIntoCell(*dlg, 0, COrderDlg::ColShu, u"5."_s));
        dlg->m_btnOk->click();

        QCOMPARE(f.seams.texts(),
                 QStringList { purchase ? u"进货单成功入账!"_s : u"退货单成功入账!"_s });
        const QString sign = purchase ? QString() : u"-"_s;
        QCOMPARE(f.stock("hy_ckkucun", f.goods.at(0), f.store2), sign + u"5"_s);
        QCOMPARE(f.stock("hy_kucun", f.goods.at(0)), sign + u"5"_s);
        QCOMPARE(f.stock("hy_ckkucun", f.goods.at(1), f.store2), sign + u"1"_s);
        QCOMPARE(f.stock("hy_ckkucun", f.goods.at(0), f.service.did), u"none"_s);
        const db::Recordset moved = f.conn.GetRecordset(
            db::Sql("select count(*) as n from hy_kucunmx where bianhao=? and lei=? and ygid=?"
                    " and did=? and beizhu=?",
                    { number, documentKind(kind).lei, f.clerk, f.store2, u"供货商's 100%"_s }));
        QCOMPARE(moved.integer(u"n"), 2);

        QCOMPARE(f.counter(kind), 2);
        QCOMPARE(dlg->m_stcBianhao->text(), number.chopped(3) + u"002"_s);
        QCOMPARE(dlg->m_strBianhao, dlg->m_stcBianhao->text());
        QCOMPARE(dlg->m_grid->rowCount(), 12);
        QCOMPARE(goodsNames(*dlg), QStringList(12));
        QCOMPARE(dlg->m_grid->text(11, COrderDlg::ColNumber), u"12"_s);
        QCOMPARE(dlg->m_gridTotals->text(0, 3), u"0"_s);
        QVERIFY(dlg->m_lstGoods->checkedRows().isEmpty());
        QCOMPARE(dlg->m_edtBeizhu->text(), u"供货商's 100%"_s);
        QCOMPARE(dlg->m_cboDian->currentData().toLongLong(), f.store2);
        QCOMPARE(dlg->m_cboYuangong->currentData().toLongLong(), f.clerk);
        QVERIFY(dlg->isVisible());
    }

    // A clerk with no mouse, as at the checkout: a code and Return put the goods on a line, Tab
    // enters the lines on its quantity, typing opens the cell and Return ends it there, Tab goes
    // on to the remark and to 确 定, and Space posts.
    void anOrderMadeWithTheKeyboardAlone()
    {
        Shop f;
        auto dlg = f.open<CJinhuoDlg>();
        QApplication::setActiveWindow(dlg.get());
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        dlg->m_edtSearch->setFocus();

        QTest::keyClicks(QApplication::focusWidget(), u"692"_s);
        press(Qt::Key_Return);
        QCOMPARE(line(*dlg, 0),
                 (QStringList { u"1"_s, u"大米2"_s, u"袋"_s, u"1"_s, u"2.4"_s, u"2.4"_s }));
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg->m_grid);
        QTest::keyClicks(QApplication::focusWidget(), u"3"_s); // opens the quantity's editor
        QVERIFY(QApplication::focusWidget() != dlg->m_grid);
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dlg->m_grid);
        QCOMPARE(line(*dlg, 0).mid(3), (QStringList { u"3"_s, u"2.4"_s, u"7"_s })); // 7.2 rounded
        QCOMPARE(dlg->m_gridTotals->text(0, COrderDlg::ColJine - 1), u"7"_s);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg->m_edtBeizhu);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg->m_btnOk);
        press(Qt::Key_Space);

        QCOMPARE(f.seams.texts(), QStringList { u"进货单成功入账!"_s });
        QCOMPARE(f.stock("hy_ckkucun", f.goods.at(1), f.service.did), u"3"_s);
    }

    // A stored order of more lines than the grid shows comes back whole and read-only; 作 废
    // asks first, then takes every line's stock back and ends the dialog accepted.
    void viewAndVoid()
    {
        Shop f;
        documents::DocumentNumber doc(documentKind(OrderKind::Jinhuo), QString());
        doc.open(f.conn, f.service.userid);
        OrderRequest request { OrderKind::Jinhuo, f.store2, f.clerk, u"到货"_s, {} };
        for (int i = 0; i < f.goods.size(); ++i)
            request.lines.append(
                { QString::number(i + 1), f.goods.at(i), QString(), u"2"_s, u"1.5"_s, u"3"_s });
        const OrderResult posted = goods::postOrder(f.conn, f.service.userid, doc, request);
        QVERIFY(!posted.refusal);

        auto dlg = f.open<CJinhuoDlg>(COrderDlg::Mode::View, posted.bianhao);
        QVERIFY(f.seams.messages.isEmpty());
        QCOMPARE(dlg->m_stcBianhao->text(), posted.bianhao);
        QCOMPARE(dlg->m_btnOk->text(), u"作 废"_s);
        QVERIFY(dlg->m_btnOk->isEnabled());
        QCOMPARE(dlg->m_grid->rowCount(), 13);
        QCOMPARE(line(*dlg, 12),
                 (QStringList { u"13"_s, u"大米13"_s, u"袋"_s, u"2"_s, u"1.5"_s, u"3"_s }));
        QCOMPARE(dlg->m_gridTotals->text(0, 5), u"39"_s);
        QCOMPARE(dlg->m_cboDian->currentData().toLongLong(), f.store2);
        QCOMPARE(dlg->m_cboYuangong->currentData().toLongLong(), f.clerk);
        QCOMPARE(dlg->m_edtBeizhu->text(), u"到货"_s);
        QVERIFY(!typeIntoCell(*dlg, 0, COrderDlg::ColShu, u"5"_s));
        QCOMPARE(test::rowCount(f.conn, "hy_bianhao"), 1); // view mode reads no counter

        f.seams.answer(platform::IdNo);
        dlg->m_btnOk->click();
        QCOMPARE(f.movements(), 13);
        QVERIFY(dlg->isVisible());

        f.seams.answer(platform::IdYes);
        dlg->m_btnOk->click();
        QCOMPARE(f.seams.texts(),
                 (QStringList { u"确定要作废该进货单吗?"_s, u"确定要作废该进货单吗?"_s,
                                u"单据作废成功!"_s }));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(f.movements(), 0);
        QCOMPARE(test::rowCount(f.conn, "hy_jintui"), 0);
        for (qint64 spid : std::as_const(f.goods)) {
            QCOMPARE(f.stock("hy_kucun", spid), u"0"_s);
            QCOMPARE(f.stock("hy_ckkucun", spid, f.store2), u"0"_s);
        }
    }

    // A number without movements of the kind: said once, and nothing to void.
    void viewOfAMissingOrder()
    {
        Shop f;
        auto dlg = f.open<CTuihuodanDlg>(COrderDlg::Mode::View, u"TH20240101001"_s);
        QCOMPARE(f.seams.texts(), QStringList { kNoOrderLines });
        QCOMPARE(dlg->m_btnOk->text(), u"作 废"_s);
        QVERIFY(!dlg->m_btnOk->isEnabled());
        QCOMPARE(goodsNames(*dlg), QStringList(12));

        // Help opens the return order's own page.
        dlg->m_btnHelp->click();
        QCOMPARE(f.seams.opened.size(), 1);
        QCOMPARE(QUrlQuery(f.seams.opened.at(0).url).queryItemValue(u"id"_s), u"215"_s);
    }
};

QTEST_MAIN(TestOrderDlg)
#include "tst_orderdlg.moc"
