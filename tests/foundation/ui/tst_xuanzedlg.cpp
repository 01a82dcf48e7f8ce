// The picker on each back end over the modes the subsystems register (their statements are tested
// beside them): the rows and boxes each mode shows, a search by a text or a list field, ticks and
// single choices, cancel, 新增 through a registered add dialog, and a mode nobody registered.

#include "tests/support/seams.h"
#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/ui/xuanzedlg.h"
#include "foundation/session/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;
using tavelro::ui::Grid;

namespace {

// The account's rows the picker lists, beside rows of another account that it must never show.
struct Shop
{
    // Builds two accounts with look-alike rows: account a is the service's own user, account b a
    // second one whose names, numbers and addresses repeat a's. A list or search that let b's rows
    // through would show extra rows in the compared columns.
    Shop()
        : service(test::currentBackend())
    {
        // The picker is built from this session, so its account is a's for every dialog a test
        // makes from the fixture.
        session.setUserid(service.userid);
        const qint64 a = service.userid;
        // Second account; each of its rows below shadows one of a's so that a leak is visible,
        // e.g. a second 李四 under 持卡人姓名 李.
        const qint64 b = service.addAccount(QStringLiteral("other"), QStringLiteral("13900000000"));

        // Both accounts get a category called 金卡, so a search by category name alone would find
        // b's member too. The id is kept because the jici sub-mode reads it from m_strLid.
        lid = conn.Insert(u"hy_hylei"_s, { { "userid", a }, { "ming", u"金卡"_s } });
        const qint64 otherLid
            = conn.Insert(u"hy_hylei"_s, { { "userid", b }, { "ming", u"金卡"_s } });
        // Inserts one member and gives its new id as text, the form m_strId and m_arrMembers hold.
        const auto member = [&](qint64 user, qint64 type, const QString &bianhao,
                                const QString &ming, const QString &dianhua, const QString &dizhi) {
            return QString::number(conn.Insert(u"hy_hy"_s,
                                               { { "userid", user },
                                                 { "lid", type },
                                                 { "bianhao", bianhao },
                                                 { "ming", ming },
                                                 { "pinyin", QString() },
                                                 { "dianhua", dianhua },
                                                 { "dizhi", dizhi } }));
        };
        // Members of a in id order, indexed by tests as members[0..2]. The quote, % and _ in these
        // values are characters that SQL quoting and LIKE patterns treat specially.
        members = { member(a, lid, u"A001"_s, u"张三"_s, u"13800000001"_s, u"O'Brien路"_s),
                    member(a, lid, u"A002"_s, u"李四"_s, u"13800000002"_s, u"东街"_s),
                    member(a, lid, u"A%03"_s, u"王_五"_s, u"13800000003"_s, u"西街"_s) };
        // Shares name 李四 and street 东街 with A002. The search for 李 expects A002 alone.
        member(b, otherLid, u"A004"_s, u"李四"_s, u"13900000004"_s, u"东街"_s);

        // Two goods categories for a and one for b. The category combo expects a's two only,
        // showing 服务 first.
        const qint64 service1
            = conn.Insert(u"hy_splei"_s, { { "userid", a }, { "lei", u"服务"_s } });
        const qint64 stock1 = conn.Insert(u"hy_splei"_s, { { "userid", a }, { "lei", u"商品"_s } });
        const qint64 otherService
            = conn.Insert(u"hy_splei"_s, { { "userid", b }, { "lei", u"服务"_s } });
        // Inserts one goods row at price 30 and gives its id as text. jiru is 1 only for 机油, the
        // one row the jintui sub-mode lists.
        const auto goodsRow = [&](qint64 user, qint64 lei, const QString &ming,
                                  const QString &bianma, const QString &danwei, int jiru) {
            return QString::number(
                conn.Insert(u"hy_shangpin"_s,
                            { { "userid", user },
                              { "leiid", lei },
                              { "ming", ming },
                              { "bianma", bianma },
                              { "pinyin", QString() },
                              { "danwei", danwei },
                              { "jia", QVariant::fromValue(Decimal::fromInt(30)) },
                              { "jiru", jiru } }));
        };
        // goods[0] 洗车, goods[1] 机油, goods[2] 按摩. The data rows expect jici to list 洗车, jintui 机油
        // and jishi 按摩.
        goods = { goodsRow(a, service1, u"洗车"_s, u"X1"_s, u"次"_s, 0),
                  goodsRow(a, stock1, u"机油"_s, u"J'1"_s, u"瓶"_s, 1),
                  goodsRow(a, service1, u"按摩"_s, u"M1"_s, u"小时"_s, 0) };
        // Same name and code as a's 洗车 but with jiru 1, so it would surface in the goods and
        // jintui lists if the account were not filtered.
        goodsRow(b, otherService, u"洗车"_s, u"X1"_s, u"次"_s, 1);
        // Ties a's member category to goods[0], the only row the jici sub-mode lists when m_strLid
        // is that category.
        conn.Insert(u"hy_hyjici"_s,
                    { { "userid", a }, { "lid", lid }, { "spid", goods[0].toLongLong() } });

        // Contacts of a. b's copy of 老王 repeats the number, so the contacts list must still hold
        // two names.
        conn.Insert(u"hy_dxhaoma"_s,
                    { { "userid", a }, { "ming", u"老王"_s }, { "hao", u"13700000001"_s } });
        conn.Insert(u"hy_dxhaoma"_s,
                    { { "userid", a }, { "ming", u"小李"_s }, { "hao", u"13700000002"_s } });
        conn.Insert(u"hy_dxhaoma"_s,
                    { { "userid", b }, { "ming", u"老王"_s }, { "hao", u"13700000001"_s } });
        // Template name with a %. b's template must stay out of the one-row list.
        conn.Insert(
            u"hy_dxmoban"_s,
            { { "userid", a }, { "ming", u"节日100%"_s }, { "neirong", u"x"_s }, { "xt", 0 } });
        conn.Insert(u"hy_dxmoban"_s,
                    { { "userid", b }, { "ming", u"别家"_s }, { "neirong", u"x"_s }, { "xt", 0 } });
        // Store address with a quote. b's store has the same address, so the search for 路'3 must
        // still give 二店 alone.
        conn.Insert(u"hy_dian"_s,
                    { { "userid", a },
                      { "ming", u"二店"_s },
                      { "dianhua", u"020-1"_s },
                      { "dizhi", u"北路'3号"_s } });
        conn.Insert(u"hy_dian"_s,
                    { { "userid", b }, { "ming", u"别店"_s }, { "dizhi", u"北路'3号"_s } });
    }

    // Declared first, so it is built before session and conn and destroyed after them.
    test::TestService service;
    Session session;
    db::CAdoConn conn;
    qint64 lid = 0;
    // Ids as text in insertion order, for comparing with what the dialog hands back.
    QStringList members;
    QStringList goods;
};

// The texts of one column, top to bottom.
QStringList column(const CXuanzeDlg &dlg, int col)
{
    QStringList texts;
    // Reads the grid as displayed after the last query, so a failed search reads as an empty list.
    for (int row = 0; row < dlg.m_grid->rowCount(); ++row)
        texts << dlg.m_grid->text(row, col);
    return texts;
}

// The column that names each mode's rows.
int nameColumn(const QString &mode)
{
    // Column 0 numbers the rows and column 1 holds the id. Templates and stores put the name at 2;
    // the other modes keep column 2 for ticks, hidden or not, and the name at 3.
    return mode == u"选择模板"_s || mode == u"选择门店"_s ? 2 : 3;
}

// Sets the picker's inputs as its callers would and runs initialise, which builds the grid and
// runs the first query.
void open(CXuanzeDlg &dlg, const QString &mode, const QString &subMode,
          const QStringList &fields = {})
{
    dlg.m_strMode = mode;
    dlg.m_strSubMode = subMode;
    // The prompt always takes field index 0, so passed fields start at index 1.
    dlg.m_arrFields = QStringList { u"选择类别查找"_s } + fields;
    // Kept in step with the list just built.
    dlg.m_nFields = dlg.m_arrFields.size();
    // A failing QVERIFY returns only from this helper; the calling test still fails but runs on.
    QVERIFY(dlg.initialise());
}

void clickRow(CXuanzeDlg &dlg, int row)
{
    // Clicks land on the name column, not the tick column. In ticking modes a click still toggles
    // the row's tick, and a second click clears it.
    const QModelIndex index = dlg.m_grid->model()->index(row, 3);
    // Made current before the signal, since one-row modes take the current row on OK.
    dlg.m_grid->setCurrentIndex(index);
    emit dlg.m_grid->clicked(index);
}

void search(CXuanzeDlg &dlg, const QString &field, const QString &text)
{
    // The field must be among those passed to open, else findText gives -1 and no field is chosen.
    dlg.m_cboField->setCurrentIndex(dlg.m_cboField->findText(field));
    // A category field swaps the text box for a combo of categories. isVisibleTo works on a dialog
    // that was never shown.
    if (dlg.m_cboCategory->isVisibleTo(&dlg))
        dlg.m_cboCategory->setCurrentText(text);
    else
        dlg.m_edtSearch->setText(text);
    // Runs the query directly rather than through a button.
    dlg.OnQuery();
}

} // namespace

class TestXuanzeDlg : public QObject
{
    Q_OBJECT

private slots:
    // Every test function runs once for each back end row added here.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // preset is placed in m_strSearch before opening; tickAll says whether 全部选中 is shown.
    void eachModeListsTheAccountsRows_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("subMode");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("tickAll");
        const QStringList allGoods { u"洗车"_s, u"机油"_s, u"按摩"_s };
        // With no sub-mode, members are ticked; "dlg" lists the same rows for a single choice.
        QTest::newRow("members") << u"选择会员"_s << QString() << QString()
                                 << QStringList { u"A001"_s, u"A002"_s, u"A%03"_s } << true;
        QTest::newRow("members, one row")
            << u"选择会员"_s << u"dlg"_s << QString()
            << QStringList { u"A001"_s, u"A002"_s, u"A%03"_s } << false;
        // 0002 appears only in A002's phone, 13800000002.
        QTest::newRow("members, preset phone")
            << u"选择会员"_s << u"dlg"_s << u"0002"_s << QStringList { u"A002"_s } << false;
        QTest::newRow("goods") << u"选择商品"_s << QString() << QString() << allGoods << true;
        // Needs m_strLid, set by the test for this sub-mode alone.
        QTest::newRow("goods jici")
            << u"选择商品"_s << u"jici"_s << QString() << QStringList { u"洗车"_s } << true;
        QTest::newRow("goods jintui")
            << u"选择商品"_s << u"jintui"_s << QString() << QStringList { u"机油"_s } << true;
        QTest::newRow("goods jishi")
            << u"选择商品"_s << u"jishi"_s << QString() << QStringList { u"按摩"_s } << false;
        QTest::newRow("contacts") << u"选择通讯录"_s << u"dlg"_s << QString()
                                  << QStringList { u"老王"_s, u"小李"_s } << true;
        QTest::newRow("templates")
            << u"选择模板"_s << u"dlg"_s << QString() << QStringList { u"节日100%"_s } << false;
        // 二店 is the fixture's store; 总店 is expected ahead of it.
        QTest::newRow("stores") << u"选择门店"_s << QString() << QString()
                                << QStringList { u"总店"_s, u"二店"_s } << false;
    }
    void eachModeListsTheAccountsRows()
    {
        QFETCH(QString, mode);
        QFETCH(QString, subMode);
        QFETCH(QString, preset);
        QFETCH(QStringList, names);
        QFETCH(bool, tickAll);
        Shop shop;
        CXuanzeDlg dlg(shop.session);
        // Set before open, since initialise runs the query that reads it.
        if (subMode == u"jici"_s)
            dlg.m_strLid = QString::number(shop.lid);
        dlg.m_strSearch = preset;
        open(dlg, mode, subMode);
        QCOMPARE(dlg.windowTitle(), mode);
        QCOMPARE(column(dlg, nameColumn(mode)), names);
        QCOMPARE(dlg.m_nCount, names.size());
        // Row numbers in column 0 start at 1.
        QCOMPARE(dlg.m_grid->text(0, 0), u"1"_s);
        // The tick-all box shows exactly in the rows marked tickAll.
        QCOMPARE(dlg.m_chkAll->isHidden(), !tickAll);
        // Goods offer 全部选中 in place of the double-click hint; the others beside it.
        QCOMPARE(dlg.m_stcHint->isHidden(), mode == u"选择商品"_s && tickAll);
        // The preset is shown in the search box as well as applied.
        QCOMPARE(dlg.m_edtSearch->text(), preset);
    }

    void searchesByTheChosenField_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("subMode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // Searches by name: 李 matches 李四, and b's 李四 must not appear.
        QTest::newRow("holder, Chinese")
            << u"选择会员"_s << u"dlg"_s << u"持卡人姓名"_s << u"李"_s << QStringList { u"A002"_s };
        // 金卡 names a category both accounts have; only a's three members are expected.
        QTest::newRow("member category") << u"选择会员"_s << QString() << u"会员类别"_s << u"金卡"_s
                                         << QStringList { u"A001"_s, u"A002"_s, u"A%03"_s };
        // An empty search keeps the sub-mode's limit to stock goods.
        QTest::newRow("jintui keeps stock goods") << u"选择商品"_s << u"jintui"_s << u"商品名称"_s
                                                  << QString() << QStringList { u"机油"_s };
        // A search by number matches part of it: 0002 falls only in 小李's 13700000002.
        QTest::newRow("contact number")
            << u"选择通讯录"_s << u"dlg"_s << u"号码"_s << u"0002"_s << QStringList { u"小李"_s };
        QTest::newRow("store address, quote")
            << u"选择门店"_s << QString() << u"地址"_s << u"路'3"_s << QStringList { u"二店"_s };
        // The prompt is no field: the list stays as it was.
        QTest::newRow("prompt") << u"选择门店"_s << QString() << u"选择类别查找"_s << u"二"_s
                                << QStringList { u"总店"_s, u"二店"_s };
    }
    // Each row opens the picker with just the prompt and the one field it searches by.
    void searchesByTheChosenField()
    {
        QFETCH(QString, mode);
        QFETCH(QString, subMode);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Shop shop;
        CXuanzeDlg dlg(shop.session);
        open(dlg, mode, subMode, { field });
        search(dlg, field, text);
        QCOMPARE(column(dlg, nameColumn(mode)), names);
        QCOMPARE(dlg.m_nCount, names.size());
    }

    void categoryFieldsOfferTheAccountsCategories()
    {
        Shop shop;
        CXuanzeDlg dlg(shop.session);
        open(dlg, u"选择商品"_s, QString(), { u"商品服务名称"_s, u"类别"_s });
        // Index 2 is 类别, after the prompt and 商品服务名称.
        dlg.m_cboField->setCurrentIndex(2);
        QVERIFY(dlg.m_edtSearch->isHidden());
        QVERIFY(!dlg.m_cboCategory->isHidden());
        // a's two categories; b's 服务 is left out.
        QCOMPARE(dlg.m_cboCategory->count(), 2);
        QCOMPARE(dlg.m_cboCategory->currentText(), u"服务"_s);
        // Going back to a text field brings the text box back.
        dlg.m_cboField->setCurrentIndex(1);
        QVERIFY(!dlg.m_edtSearch->isHidden());
        QVERIFY(dlg.m_cboCategory->isHidden());
    }

    void ticksGiveTheTickedIds()
    {
        Shop shop;
        CXuanzeDlg dlg(shop.session);
        open(dlg, u"选择会员"_s, QString());
        // OK without a tick keeps the choice open.
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.m_nChosen, 0);

        // Ticks rows 0, 2 and 1, then clears 1 with a second click; rows 0 and 2 remain.
        clickRow(dlg, 0);
        clickRow(dlg, 2);
        clickRow(dlg, 1);
        clickRow(dlg, 1);
        // Column 2 of a ticked row holds Grid::Tick.
        QCOMPARE(dlg.m_grid->text(2, 2), Grid::Tick);
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_nChosen, 2);
        // Ticked ids come in row order, and m_strId holds the id of row 2.
        QCOMPARE(dlg.m_arrMembers, QStringList({ shop.members[0], shop.members[2] }));
        QCOMPARE(dlg.m_strId, shop.members[2]);

        // Checking the tick-all box ticks both of a's contacts.
        CXuanzeDlg all(shop.session);
        open(all, u"选择通讯录"_s, u"dlg"_s);
        all.m_chkAll->click();
        all.OnOK();
        QCOMPARE(all.m_nChosen, 2);
        QCOMPARE(all.m_arrContacts.size(), 2);
    }

    void aDoubleClickChoosesOneRow()
    {
        Shop shop;
        CXuanzeDlg dlg(shop.session);
        open(dlg, u"选择商品"_s, QString());
        clickRow(dlg, 0);
        // A double-click chooses only the double-clicked row, even in a ticking mode: the tick
        // left on row 0 is not handed back.
        emit dlg.m_grid->doubleClicked(dlg.m_grid->model()->index(1, 4));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_strId, shop.goods[1]);
        QCOMPARE(dlg.m_arrGoods, QStringList { shop.goods[1] });
        QCOMPARE(dlg.m_nChosen, 1);
    }

    void oneRowModesGiveTheCurrentRow()
    {
        Shop shop;
        CXuanzeDlg first(shop.session);
        open(first, u"选择会员"_s, u"dlg"_s, { u"持卡人姓名"_s });
        // OK with no click takes the first row.
        first.OnOK();
        QCOMPARE(first.result(), int(QDialog::Accepted));
        QCOMPARE(first.m_strId, shop.members[0]);
        QCOMPARE(first.m_arrMembers, QStringList { shop.members[0] });
        QCOMPARE(first.m_nChosen, 1);

        CXuanzeDlg clicked(shop.session);
        open(clicked, u"选择会员"_s, u"dlg"_s, { u"持卡人姓名"_s });
        clickRow(clicked, 1);
        QVERIFY(clicked.m_grid->isColumnHidden(2)); // ticks are never shown here
        clicked.OnOK();
        QCOMPARE(clicked.m_strId, shop.members[1]);

        // A search after a click: the new list's first row, never an empty id.
        CXuanzeDlg searched(shop.session);
        open(searched, u"选择会员"_s, u"dlg"_s, { u"持卡人姓名"_s });
        clickRow(searched, 0);
        // 五 matches only 王_五, so the row clicked earlier has left the list; OK must take the new
        // first row.
        search(searched, u"持卡人姓名"_s, u"五"_s);
        searched.OnOK();
        QCOMPARE(searched.m_strId, shop.members[2]);

        // Stock goods and timed services: ticks go to the hidden column, OK gives one id, in the
        // list their callers read too.
        for (const auto &[subMode, id] : { std::pair { u"jintui"_s, shop.goods[1] },
                                           std::pair { u"jishi"_s, shop.goods[2] } }) {
            CXuanzeDlg one(shop.session);
            open(one, u"选择商品"_s, subMode);
            // These sub-modes keep the tick column hidden.
            QVERIFY(one.m_grid->isColumnHidden(2));
            clickRow(one, 0);
            one.OnOK();
            QCOMPARE(one.result(), int(QDialog::Accepted));
            QCOMPARE(one.m_strId, id);
            QCOMPARE(one.m_arrGoods, QStringList { id });
            QCOMPARE(one.m_nChosen, 1);
        }

        // An empty list gives nothing to choose.
        CXuanzeDlg empty(shop.session);
        // Matches no member, so the list opens empty.
        empty.m_strSearch = u"nobody"_s;
        open(empty, u"选择会员"_s, u"dlg"_s);
        QCOMPARE(empty.m_grid->rowCount(), 0);
        empty.OnOK();
        QCOMPARE(empty.result(), int(QDialog::Rejected));
        QVERIFY(empty.m_strId.isEmpty());
    }

    // The operator moves to a row with the keys and confirms with Enter.
    void theKeyboardChoosesARow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("subMode");
        QTest::addColumn<int>("row");
        QTest::newRow("member, last row") << u"选择会员"_s << u"dlg"_s << 2;
        QTest::newRow("member, second row") << u"选择会员"_s << u"dlg"_s << 1;
        QTest::newRow("store, second row") << u"选择门店"_s << QString() << 1;
    }
    void theKeyboardChoosesARow()
    {
        QFETCH(QString, mode);
        QFETCH(QString, subMode);
        QFETCH(int, row);
        Shop shop;
        CXuanzeDlg dlg(shop.session);
        open(dlg, mode, subMode);
        // Key presses go to a shown widget, so the test waits until the window is exposed.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.m_grid->setFocus(Qt::TabFocusReason);
        // Ctrl+Home moves the current row to the first one before stepping down.
        QTest::keyClick(dlg.m_grid, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(dlg.m_grid, Qt::Key_Down);
        QCOMPARE(dlg.m_grid->currentRow(), row);
        // Read before Enter, which closes the dialog.
        const QString id = dlg.m_grid->text(row, 1);
        QTest::keyClick(dlg.m_grid, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_strId, id);
    }

    void cancelGivesNothing()
    {
        Shop shop;
        test::Seams seams;
        CXuanzeDlg dlg(shop.session);
        // Only the mode is set: the script below runs initialise itself.
        dlg.m_strMode = u"选择通讯录"_s;
        // The dialog runs through this script, which ticks every contact and then cancels; the
        // ticks must not be handed back.
        seams.scriptDialog([](QDialog *d) {
            auto *picker = static_cast<CXuanzeDlg *>(d);
            picker->initialise();
            picker->m_chkAll->click();
            picker->m_btnCancel->click();
            return picker->result();
        });
        // runDialog gives the script's result here.
        QCOMPARE(platform::runDialog(&dlg), int(QDialog::Rejected));
        QVERIFY(dlg.m_strId.isEmpty());
        QVERIFY(dlg.m_arrContacts.isEmpty());
        QCOMPARE(dlg.m_nChosen, 0);
    }

    void aFailedSearchIsShownAndEmptiesTheList()
    {
        Shop shop;
        test::Seams seams;
        CXuanzeDlg dlg(shop.session);
        open(dlg, u"选择门店"_s, QString(), { u"名称"_s });
        QCOMPARE(dlg.m_grid->rowCount(), 2);
        // Schema changes cannot be prepared on the service back end: past the layer.
        QSqlQuery drop(shop.conn.handle());
        // Runs on the fixture's own connection so the next query on hy_dian fails.
        QVERIFY(drop.exec(u"drop table hy_dian"_s));
        search(dlg, u"名称"_s, u"店"_s);
        // The failure is shown once as a message through the seams.
        QCOMPARE(seams.messages.size(), 1);
        QCOMPARE(dlg.m_grid->rowCount(), 0);
        QCOMPARE(dlg.m_nCount, 0);
        // With the list emptied, OK chooses nothing and the dialog stays rejected.
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void aModeNobodyRegisteredIsAFault()
    {
        Shop shop;
        CXuanzeDlg dlg(shop.session);
        // Differs from 选择会员 in its last character, so no mode is registered under it.
        dlg.m_strMode = u"选择会員"_s;
        QVERIFY_THROWS_EXCEPTION(picker::UnknownMode, dlg.initialise());
        // The throw leaves the grid without rows.
        QCOMPARE(dlg.m_grid->rowCount(), 0);
    }

    void addUsesTheRegisteredDialog()
    {
        Shop shop;
        {
            CXuanzeDlg dlg(shop.session);
            open(dlg, u"选择商品"_s, u"jintui"_s);
            // With no add handler for the mode, 新增 is disabled.
            QVERIFY(!dlg.m_btnAdd->isEnabled());
        }
        QString added;
        bool save = false;
        // Handlers are kept per mode for every dialog, so this one is removed at the end of the
        // test.
        CXuanzeDlg::setAddHandler(u"选择商品"_s, [&](QWidget *parent) {
            Q_ASSERT(parent);
            // Returning false means nothing was added; the list stays as it was.
            if (!save)
                return false;
            // The new row has no category or code; the sub-mode would not list it.
            added = QString::number(shop.conn.Insert(u"hy_shangpin"_s,
                                                     { { "userid", shop.service.userid },
                                                       { "ming", u"新品"_s },
                                                       { "danwei", u"次"_s },
                                                       { "jiru", 0 } }));
            return true;
        });
        CXuanzeDlg dlg(shop.session);
        open(dlg, u"选择商品"_s, u"jintui"_s, { u"商品名称"_s });
        QVERIFY(dlg.m_btnAdd->isEnabled());
        dlg.m_btnAdd->click();
        QCOMPARE(column(dlg, 3), QStringList { u"机油"_s });

        save = true;
        dlg.m_btnAdd->click();
        // The newest goods row alone, whatever the sub-mode would list.
        QCOMPARE(column(dlg, 3), QStringList { u"新品"_s });
        QCOMPARE(dlg.m_grid->text(0, 1), added);
        // The prompt field runs the same statement again.
        search(dlg, u"选择类别查找"_s, QString());
        QCOMPARE(column(dlg, 3), QStringList { u"新品"_s });
        // An empty handler removes the registration.
        CXuanzeDlg::setAddHandler(u"选择商品"_s, {});
        QVERIFY(!CXuanzeDlg::hasAddHandler(u"选择商品"_s));
    }
};

QTEST_MAIN(TestXuanzeDlg)
#include "tst_xuanzedlg.moc"
