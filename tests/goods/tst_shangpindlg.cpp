// The goods dialog: a run of adds from the list with and without 复制新增, the picker's one add,
// an edit of the stock per store and its read-only state after movements, the category chooser
// and the units' reset, and the refusals that leave the dialog open on their field.

#include "tests/accounts/operatorfixture.h"
#include "tests/support/widgets.h"

#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"
#include "goods/windows/registration.h"
#include "goods/windows/shangpindlg.h"
#include "goods/windows/spleidlg.h"

#include "foundation/ui/xuanzedlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace tavelro;
using namespace Qt::StringLiterals;

using test::comboTexts;

namespace {

struct Shop : test::OperatorFixture
{
    Shop()
    {
        logIn(Administrator);
        // Each Shop logs in as the administrator and starts with two categories, 洗车 and 打蜡, plus a
        // second store row beside the workstation's own store, so tests can move stock between two
        // stores.
        wash = goods::addCategory(conn, service.userid, u"洗车"_s).leiid;
        wax = goods::addCategory(conn, service.userid, u"打蜡"_s).leiid;
        secondDid
            = conn.Insert(u"hy_dian"_s, { { "userid", service.userid }, { "ming", u"二店"_s } });
    }

    // Saves the goods with stock `first` in the workstation's store, then edits it with `second`
    // for the second store. The item ends with both store rows, and its total follows whatever
    // rule the edit applies.
    qint64 goodsWithStock(const QString &ming, const QString &first, const QString &second)
    {
        goods::GoodsForm f;
        f.ming = ming;
        f.leiid = wash;
        f.jiru = true;
        f.did = service.did;
        f.kucun = first;
        const qint64 spid = goods::addGoods(conn, service.userid, f).spid;
        f.did = secondDid;
        f.kucun = second;
        goods::editGoods(conn, service.userid, spid, f);
        return spid;
    }

    // Reads the stock column of the given table: kucun for hy_kucun, ckkucun for anything else. A
    // `did` of 0 leaves out the store filter, and a missing row comes back as "none", so tests can
    // tell no row from a zero.
    QString stock(const char *table, qint64 spid, qint64 did = 0)
    {
        const QString column
            = QString::fromLatin1(table) == u"hy_kucun"_s ? u"kucun"_s : u"ckkucun"_s;
        db::Recordset rs = conn.GetRecordset(
            db::Sql("select ") + db::Sql::identifier(column) + db::Sql(" as n from ")
            + db::Sql::identifier(QString::fromLatin1(table)) + db::Sql(" where spid=?", { spid })
            + (did ? db::Sql(" and did=?", { did }) : db::Sql()));
        return rs.isEmpty() ? u"none"_s : rs.decimal(u"n").toPlainText();
    }

    // Looks up by name with no account filter, so each test keeps its goods names distinct.
    qint64 spidOf(const QString &ming)
    {
        return conn.GetRecordset(db::Sql("select spid from hy_shangpin where ming=?", { ming }))
            .integer(u"spid");
    }

    qint64 wash = 0, wax = 0, secondDid = 0;
};

using Mode = CShangpinDlg::Mode;
using Opener = CShangpinDlg::Opener;

// Sets the fields that initialise reads before calling it. The spid is only set when nonzero, so
// an add keeps the dialog's own default.
void open(CShangpinDlg &dlg, Mode mode, Opener opener = Opener::List, qint64 spid = 0)
{
    dlg.m_mode = mode;
    dlg.m_opener = opener;
    if (spid)
        dlg.m_spid = spid;
    QVERIFY(dlg.initialise());
}

// setCurrentIndex does not emit activated, which only a user's pick raises. The dialog's handlers
// hang on activated, so the signal is raised by hand. A key not in the list gives index -1, which
// clears the choice.
void choose(QComboBox *combo, qint64 key)
{
    combo->setCurrentIndex(combo->findData(key));
    emit combo->activated(combo->currentIndex());
}

} // namespace

class TestShangpinDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { goods::registerWindows(); }
    // Global data: every test below runs once for each backend row. init then skips the rows whose
    // server is not available.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // From the list: the name gives the pinyin, the stock goes to the chosen store and the
    // total, a new unit is offered at once; the entries empty after the add unless 复制新增 is
    // ticked, and the dialog stays open without a message.
    void addsARunFromTheList()
    {
        Shop f;
        CShangpinDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        open(dlg, Mode::Add);
        dlg.show();
        QVERIFY(dlg.m_chkCopyAdd->isEnabled());
        QVERIFY(!dlg.m_chkJiru->isChecked() && !dlg.m_stockSection->isVisible());
        QCOMPARE(dlg.m_cboDian->currentData().toLongLong(), f.service.did);

        // As the operator types it.
        dlg.m_edtMing->setText(u"精洗"_s);
        // setText alone does not raise textEdited, and the pinyin is filled from that signal. For
        // 精洗 it gives the initials "JX".
        emit dlg.m_edtMing->textEdited(dlg.m_edtMing->text());
        QCOMPARE(dlg.m_edtPinyin->text(), u"JX"_s);
        choose(dlg.m_cboLei, f.wax);
        dlg.m_edtJia->setText(u"12.5"_s);
        dlg.m_cboDanwei->setEditText(u"桶"_s);
        // Ticking 计入库存 is what shows the store and stock fields; before it they are hidden, as
        // checked above.
        dlg.m_chkJiru->click();
        QVERIFY(dlg.m_stockSection->isVisible());
        choose(dlg.m_cboDian, f.secondDid);
        dlg.m_edtKucun->setText(u"4"_s);
        dlg.m_btnOk->click();
        QVERIFY(f.seams.messages.isEmpty());
        // No finished signal means the list's add kept the dialog open for the next item.
        QCOMPARE(finished.size(), 0);
        const qint64 spid = f.spidOf(u"精洗"_s);
        QCOMPARE(f.stock("hy_ckkucun", spid, f.secondDid), u"4"_s);
        // The stock went only to the store chosen, so the workstation's store has no row at all,
        // while the total in hy_kucun is the same 4.
        QCOMPARE(f.stock("hy_ckkucun", spid, f.service.did), u"none"_s);
        QCOMPARE(f.stock("hy_kucun", spid), u"4"_s);
        const goods::GoodsForm saved = *goods::loadGoods(f.conn, f.service.userid, spid, 0);
        QCOMPARE(saved.leiid, f.wax);
        QCOMPARE(saved.pinyin, u"JX"_s);
        QCOMPARE(saved.danwei, u"桶"_s);
        QVERIFY(comboTexts(dlg.m_cboDanwei).contains(u"桶"_s));
        QVERIFY(dlg.m_edtMing->text().isEmpty() && dlg.m_cboDanwei->currentText().isEmpty());
        // After a plain add the price is back to "0", not empty, while name and unit are emptied.
        QCOMPARE(dlg.m_edtJia->text(), u"0"_s);
        QVERIFY(!dlg.m_chkJiru->isChecked() && !dlg.m_stockSection->isVisible());

        // 复制新增: the next item needs only its name.
        dlg.m_edtMing->setText(u"打蜡"_s);
        choose(dlg.m_cboLei, f.wash);
        dlg.m_edtJia->setText(u"30"_s);
        // With 复制新增 ticked, the entries survive the save, so the next add below only changes the
        // name.
        dlg.m_chkCopyAdd->click();
        dlg.m_btnOk->click();
        QCOMPARE(dlg.m_edtMing->text(), u"打蜡"_s);
        QCOMPARE(dlg.m_edtJia->text(), u"30"_s);
        dlg.m_edtMing->setText(u"抛光"_s);
        dlg.m_btnOk->click();
        // 抛光 was saved under 洗车 because the category chosen for 打蜡 stayed in the combo after that
        // add.
        QCOMPARE(goods::loadGoods(f.conn, f.service.userid, f.spidOf(u"抛光"_s), 0)->leiid, f.wash);
        QVERIFY(f.seams.messages.isEmpty());
        QCOMPARE(finished.size(), 0);
    }

    // The picker's 新增 runs this dialog for one item: a duplicate keeps it open, a new name
    // ends it with OK.
    void addsOneForThePicker()
    {
        Shop f;
        goods::GoodsForm existing;
        existing.ming = u"精洗"_s;
        existing.leiid = f.wash;
        goods::addGoods(f.conn, f.service.userid, existing);
        QVERIFY(CXuanzeDlg::hasAddHandler(u"选择商品"_s));
        QStringList texts;
        bool copyAddEnabled = true;
        // The script stands in for the modal run of the dialog that the picker's 新增 opens, and its
        // return value is taken as that dialog's result.
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CShangpinDlg *>(d);
            // The script initialises the dialog itself, so it only drives a CShangpinDlg opened by
            // the picker and rejects anything else.
            if (!dlg || dlg->m_opener != Opener::Picker || !dlg->initialise())
                return int(QDialog::Rejected);
            copyAddEnabled = dlg->m_chkCopyAdd->isEnabled();
            choose(dlg->m_cboLei, f.wash);
            // 精洗 already exists, so the first OK is refused and the dialog stays open. The second
            // name is new and accepts, giving texts "open", then "accepted".
            for (const QString &name : { u"精洗"_s, u"打蜡"_s }) {
                dlg->m_edtMing->setText(name);
                dlg->m_btnOk->click();
                texts << (dlg->result() == QDialog::Accepted ? u"accepted"_s : u"open"_s);
            }
            return dlg->result();
        });
        CXuanzeDlg picker(theApp.m_session);
        picker.m_strMode = u"选择商品"_s;
        picker.OnAdd();
        QCOMPARE(texts, (QStringList { u"open"_s, u"accepted"_s }));
        // Exactly one message: the duplicate refusal. The accepted save from the picker shows no
        // success message.
        QCOMPARE(f.seams.texts(), QStringList { goods::kGoodsExists });
        // Opened from the picker, the dialog adds one item only, so 复制新增 is disabled.
        QVERIFY(!copyAddEnabled);
        QVERIFY(f.spidOf(u"打蜡"_s));
    }

    // An edit shows the stock of the workstation's store and follows the store chosen; the save
    // sets that store and makes the total the sum. With movements the stock is read-only.
    void editsTheStockOfOneStore()
    {
        Shop f;
        const qint64 spid = f.goodsWithStock(u"精洗"_s, u"5"_s, u"2"_s);
        {
            CShangpinDlg dlg(theApp.m_session);
            open(dlg, Mode::Edit, Opener::List, spid);
            QVERIFY(dlg.m_chkJiru->isChecked() && !dlg.m_chkCopyAdd->isEnabled());
            QCOMPARE(dlg.m_cboLei->currentData().toLongLong(), f.wash);
            // The edit opens on the workstation's store, 5. Choosing the second store reloads its
            // own value, 2.
            QCOMPARE(dlg.m_edtKucun->text(), u"5"_s);
            choose(dlg.m_cboDian, f.secondDid);
            QCOMPARE(dlg.m_edtKucun->text(), u"2"_s);
            dlg.m_edtKucun->setText(u"7.5"_s);
            dlg.m_btnOk->click();
            QCOMPARE(f.seams.texts(), QStringList { u"商品(服务)信息修改成功!"_s });
            QCOMPARE(f.seams.messages.first().caption, u"完成信息"_s);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.stock("hy_ckkucun", spid, f.secondDid), u"7.5"_s);
        // The total is the sum of the store rows: 5 in the workstation's store plus the 7.5 just
        // saved gives 12.5.
        QCOMPARE(f.stock("hy_kucun", spid), u"12.5"_s);

        // Any hy_kucunmx row for the goods counts as a movement, and the reopened dialog then
        // disables both the store and the stock.
        f.conn.Insert(u"hy_kucunmx"_s, { { "userid", f.service.userid }, { "spid", spid } });
        CShangpinDlg dlg(theApp.m_session);
        open(dlg, Mode::Edit, Opener::List, spid);
        QVERIFY(!dlg.m_cboDian->isEnabled() && !dlg.m_edtKucun->isEnabled());
    }

    // The chooser's OK reloads the categories, one added in it too, and selects its choice by
    // key; its cancel leaves the list as it was.
    void categoryChooser()
    {
        Shop f;
        CShangpinDlg dlg(theApp.m_session);
        open(dlg, Mode::Add);
        qint64 added = 0;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *list = qobject_cast<CSpleiListDlg *>(d);
            if (!list || list->m_mode != CSpleiListDlg::Mode::Choose)
                return int(QDialog::Rejected);
            // Both categories are added while the chooser is open, so the reload after OK must
            // read them from the database rather than from the chooser's own result.
            added = goods::addCategory(f.conn, f.service.userid, u"抛光"_s).leiid;
            goods::addCategory(f.conn, f.service.userid, u"镀晶"_s);
            list->m_strLei = u"抛光"_s;
            // The chooser hands back its choice in these two fields; the goods dialog selects by
            // the key, m_leiid.
            list->m_leiid = added;
            return int(QDialog::Accepted);
        });
        dlg.m_edtMing->setText(u"kept"_s);
        dlg.m_btnLei->click();
        QCOMPARE(comboTexts(dlg.m_cboLei),
                 (QStringList { u"洗车"_s, u"打蜡"_s, u"抛光"_s, u"镀晶"_s }));
        QCOMPARE(dlg.m_cboLei->currentData().toLongLong(), added);
        // Reloading the categories leaves the other entries, such as the typed name, untouched.
        QCOMPARE(dlg.m_edtMing->text(), u"kept"_s);

        // 封釉 is added but the chooser is cancelled, so no reload happens. The combo keeps its four
        // entries and its selection.
        goods::addCategory(f.conn, f.service.userid, u"封釉"_s);
        f.seams.scriptDialog([](QDialog *) { return int(QDialog::Rejected); });
        dlg.m_btnLei->click();
        QCOMPARE(dlg.m_cboLei->count(), 4);
        QCOMPARE(dlg.m_cboLei->currentData().toLongLong(), added);
    }

    // Categories added through 设置 are offered at once, whether the chooser then chose one or
    // was closed; a choice made before stays unless the chooser made another, and the goods
    // saves under the category shown.
    void categoriesAddedThroughTheChooser_data()
    {
        QTest::addColumn<bool>("emptyShop");
        QTest::addColumn<bool>("choose");
        QTest::newRow("a shop without categories, chooser closed") << true << false;
        QTest::newRow("chooser closed, the choice kept") << false << false;
        QTest::newRow("one chosen in the chooser") << false << true;
    }
    void categoriesAddedThroughTheChooser()
    {
        QFETCH(bool, emptyShop);
        QFETCH(bool, choose);
        Shop f;
        QStringList listed { u"洗车"_s, u"打蜡"_s };
        if (emptyShop) {
            // Removes every category of the account, so the combo opens empty and only the
            // chooser's additions fill it.
            f.conn.ExecuteSql(db::Sql("delete from hy_splei where userid=?", { f.service.userid }));
            listed.clear();
        }
        CShangpinDlg dlg(theApp.m_session);
        open(dlg, Mode::Add);
        QCOMPARE(comboTexts(dlg.m_cboLei), listed);
        f.seams.scriptDialog([&](QDialog *d) {
            auto *list = qobject_cast<CSpleiListDlg *>(d);
            if (!list || list->m_mode != CSpleiListDlg::Mode::Choose || !list->initialise())
                return int(QDialog::Rejected);
            list->m_btnAdd->click();
            if (!choose)
                return int(QDialog::Rejected);
            // The two new categories are the last rows, 抛光 then 镀晶, so rowCount() - 2 lands on 抛光.
            list->m_grid->setCurrentRow(list->m_grid->rowCount() - 2); // 抛光
            list->OnDoubleClick();
            return list->result();
        });
        // The chooser's 新增: two names, one after another, then closed.
        f.seams.scriptDialog([](QDialog *d) {
            auto *add = qobject_cast<CSpleiDlg *>(d);
            if (!add || !add->initialise())
                return int(QDialog::Rejected);
            for (const QString &name : { u"抛光"_s, u"镀晶"_s }) {
                add->m_edtLei->setText(name);
                add->OnOK();
            }
            return int(QDialog::Rejected);
        });
        dlg.m_edtMing->setText(u"精洗"_s);
        // The choice made before the chooser: 打蜡 at index 1, or no choice (-1) in the empty shop.
        dlg.m_cboLei->setCurrentIndex(emptyShop ? -1 : 1);
        dlg.m_btnLei->click();

        QCOMPARE(comboTexts(dlg.m_cboLei), (listed + QStringList { u"抛光"_s, u"镀晶"_s }));
        QCOMPARE(dlg.m_cboLei->currentText(),
                 choose ? u"抛光"_s : emptyShop ? QString() : u"打蜡"_s);
        if (emptyShop)
            dlg.m_cboLei->setCurrentIndex(0);
        const QString category = dlg.m_cboLei->currentText();
        dlg.m_btnOk->click();
        QCOMPARE(f.seams.texts(), QStringList {});
        const qint64 spid = f.spidOf(u"精洗"_s);
        QVERIFY(spid > 0);
        // The saved goods must join to the category text shown at the moment of saving.
        QCOMPARE(f.conn
                     .GetRecordset(db::Sql("select b.lei from hy_shangpin a join hy_splei b"
                                           " on b.leiid=a.leiid where a.spid=?",
                                           { spid }))
                     .text(u"lei"),
                 category);
    }

    // 清空 offers the initial units again, without asking.
    void clearResetsTheUnits()
    {
        Shop f;
        // Captured before 桶 is inserted. 清空 must go back to exactly this list, without the unit
        // added after it.
        const QStringList initial = goods::listUnits(f.conn, f.service.userid);
        f.conn.Insert(u"hy_jldanwei"_s, { { "userid", f.service.userid }, { "danwei", u"桶"_s } });
        CShangpinDlg dlg(theApp.m_session);
        open(dlg, Mode::Add);
        QCOMPARE(comboTexts(dlg.m_cboDanwei), initial + QStringList { u"桶"_s });
        dlg.m_cboDanwei->setEditText(u"桶"_s);
        dlg.m_btnClear->click();
        QCOMPARE(comboTexts(dlg.m_cboDanwei), initial);
        QVERIFY(dlg.m_cboDanwei->currentText().isEmpty());
        QVERIFY(f.seams.messages.isEmpty());
    }

    // A refused save names its field, which gets the focus; nothing is written and the dialog
    // stays open with what was typed.
    void refusalsFocusTheirField_data()
    {
        QTest::addColumn<QString>("ming");
        QTest::addColumn<bool>("category");
        QTest::addColumn<QString>("jia");
        QTest::addColumn<QString>("kucun");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("name before category")
            << QString() << false << u"1"_s << u"1"_s << goods::kGoodsNameEmpty << u"ming"_s;
        QTest::newRow("category") << u"精洗"_s << false << u"1"_s << u"1"_s
                                  << goods::kGoodsCategoryEmpty << u"lei"_s;
        QTest::newRow("taken") << u"已有"_s << true << u"1"_s << u"1"_s << goods::kGoodsExists
                               << u"ming"_s;
        QTest::newRow("price") << u"精洗"_s << true << u"1e3"_s << u"1"_s << goods::kGoodsNotANumber
                               << u"jia"_s;
        // A price of "1." passes its check, so the refusal falls to the stock "-".
        QTest::newRow("stock") << u"精洗"_s << true << u"1."_s << u"-"_s << goods::kGoodsNotANumber
                               << u"kucun"_s;
    }
    void refusalsFocusTheirField()
    {
        QFETCH(QString, ming);
        QFETCH(bool, category);
        QFETCH(QString, jia);
        QFETCH(QString, kucun);
        QFETCH(QString, text);
        QFETCH(QString, field);
        Shop f;
        goods::GoodsForm existing;
        existing.ming = u"已有"_s;
        existing.leiid = f.wash;
        goods::addGoods(f.conn, f.service.userid, existing);
        CShangpinDlg dlg(theApp.m_session);
        open(dlg, Mode::Add);
        dlg.show();
        dlg.m_edtMing->setText(ming);
        // An index of -1 leaves no category chosen, for the rows that test the category refusal.
        dlg.m_cboLei->setCurrentIndex(category ? 0 : -1);
        dlg.m_edtJia->setText(jia);
        // The stock field is only shown once 计入库存 is ticked, so each row ticks it before typing
        // the stock.
        dlg.m_chkJiru->click();
        dlg.m_edtKucun->setText(kucun);
        dlg.m_btnOk->click();
        QCOMPARE(f.seams.texts(), QStringList { text });
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        const QHash<QString, QWidget *> fields { { u"ming"_s, dlg.m_edtMing },
                                                 { u"lei"_s, dlg.m_cboLei },
                                                 { u"jia"_s, dlg.m_edtJia },
                                                 { u"kucun"_s, dlg.m_edtKucun } };
        // The refusal has to leave the focus on the field it names. The lookup maps each row's
        // field key to its widget.
        QCOMPARE(dlg.focusWidget(), fields.value(field));
        QCOMPARE(dlg.m_edtKucun->text(), kucun);
        // One row: only the 已有 goods added by the test itself, so no refused save wrote anything.
        QCOMPARE(
            f.conn.GetRecordset(db::Sql("select count(*) as n from hy_shangpin")).integer(u"n"), 1);
    }

    // Enter and the arrows move through the controls, Enter ticks a focused box, Escape is
    // ignored.
    void keysMoveTheFocus()
    {
        Shop f;
        CShangpinDlg dlg(theApp.m_session);
        open(dlg, Mode::Add);
        dlg.show();
        // Key clicks and focus checks only work once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.m_edtMing->setFocus();
        QTRY_VERIFY(dlg.m_edtMing->hasFocus());
        QTest::keyClick(dlg.m_edtMing, Qt::Key_Return);
        QVERIFY(dlg.m_edtPinyin->hasFocus());
        QTest::keyClick(dlg.m_edtPinyin, Qt::Key_Up);
        QVERIFY(dlg.m_edtMing->hasFocus());
        // Escape is swallowed; the dialog is still visible afterwards.
        QTest::keyClick(dlg.m_edtMing, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        dlg.m_chkJiru->setFocus();
        // With the focus on the box, Enter ticks it, which also shows the stock section.
        QTest::keyClick(dlg.m_chkJiru, Qt::Key_Return);
        QVERIFY(dlg.m_chkJiru->isChecked() && dlg.m_stockSection->isVisible());
        QVERIFY(f.seams.messages.isEmpty());
    }

    // Without the right the dialog never shows; an edited item gone says so.
    void refusedOpenings()
    {
        Shop f;
        {
            CShangpinDlg dlg(theApp.m_session);
            dlg.m_mode = Mode::Edit;
            // No goods has this key, so initialise reports kGoodsMissing and returns false.
            dlg.m_spid = 999999;
            QVERIFY(!dlg.initialise());
            QCOMPARE(f.seams.texts(), QStringList { goods::kGoodsMissing });
            QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        }
        f.logIn(test::OperatorFixture::Ordinary);
        // The ordinary operator's right 商品服务信息 is set to 0, so initialise refuses the add with the
        // no-right message and the result stays Rejected.
        f.setRight(u"商品服务信息"_s, 0);
        CShangpinDlg dlg(theApp.m_session);
        dlg.m_mode = Mode::Add;
        QVERIFY(!dlg.initialise());
        QCOMPARE(f.seams.texts().last(), u"对不起您没有此权限!"_s);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestShangpinDlg)
#include "tst_shangpindlg.moc"
