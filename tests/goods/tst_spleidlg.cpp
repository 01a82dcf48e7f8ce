// The goods categories' list and dialog: adds shown at once in the list behind, renames and
// deletes on the chosen row with their refusals, the chooser handing back name and key, and the
// right that maintaining them needs.

#include "tests/accounts/operatorfixture.h"

#include "goods/engine/goodscategories.h"
#include "goods/windows/spleidlg.h"

#include "foundation/ui/grid.h"

#include <QLineEdit>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

struct Shop : test::OperatorFixture
{
    Shop() { logIn(Administrator); }

    qint64 category(const QString &name)
    {
        return goods::addCategory(conn, service.userid, name).leiid;
    }

    // The category dialog as the operator types each name and saves it, then closes it.
    void typeNames(const QStringList &names, int outcome = QDialog::Rejected)
    {
        seams.scriptDialog([this, names, outcome](QDialog *d) {
            auto *dlg = qobject_cast<CSpleiDlg *>(d);
            if (!dlg->initialise())
                return int(QDialog::Rejected);
            shownName = dlg->m_edtLei->text();
            for (const QString &name : names) {
                dlg->m_edtLei->setText(name);
                dlg->m_btnOk->click();
                if (dlg->result() == QDialog::Accepted)
                    return int(QDialog::Accepted);
                listed << gridNames();
            }
            return outcome;
        });
    }

    QStringList gridNames() const
    {
        QStringList names;
        for (int row = 0; row < list->m_grid->rowCount(); ++row)
            names << list->m_grid->text(row, 2);
        return names;
    }

    CSpleiListDlg *list = nullptr;
    QString shownName;
    QList<QStringList> listed; // the list behind after each save
};

} // namespace

class TestSpleiDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Empty: one empty row, on which rename and delete do nothing. Each added name then shows
    // at once behind the dialog, with no message, the field emptied for the next.
    void addsIntoTheListBehind()
    {
        Shop f;
        CSpleiListDlg list(theApp.m_session);
        f.list = &list;
        QVERIFY(list.initialise());
        QCOMPARE(list.m_grid->rowCount(), 1);
        QCOMPARE(list.m_grid->columnCount(), 3);
        list.m_btnEdit->click();
        list.m_btnDelete->click();
        QVERIFY(f.seams.dialogsRun.isEmpty() && f.seams.messages.isEmpty());

        f.typeNames({ u"洗车"_s, u"打蜡"_s, u"洗车"_s, u""_s });
        list.m_btnAdd->click();
        QCOMPARE(f.listed,
                 (QList<QStringList> { { u"洗车"_s },
                                       { u"洗车"_s, u"打蜡"_s },
                                       { u"洗车"_s, u"打蜡"_s },
                                       { u"洗车"_s, u"打蜡"_s } }));
        QCOMPARE(f.seams.texts(),
                 (QStringList { goods::kCategoryExists, goods::kCategoryNameEmpty }));
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        QCOMPARE(list.m_grid->text(1, 0), u"2"_s);
    }

    // The chooser hands back the double-clicked row's name and key; an empty list an empty one.
    void chooserReturnsTheRow()
    {
        Shop f;
        {
            CSpleiListDlg empty(theApp.m_session);
            empty.m_mode = CSpleiListDlg::Mode::Choose;
            QVERIFY(empty.initialise());
            empty.OnDoubleClick();
            QCOMPARE(empty.result(), int(QDialog::Accepted));
            QVERIFY(empty.m_strLei.isEmpty() && empty.m_leiid == 0);
        }
        f.category(u"洗车"_s);
        const qint64 wax = f.category(u"打蜡"_s);
        CSpleiListDlg list(theApp.m_session);
        list.m_mode = CSpleiListDlg::Mode::Choose;
        QVERIFY(list.initialise());
        list.m_grid->setCurrentRow(1);
        list.OnDoubleClick();
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QCOMPARE(list.m_strLei, u"打蜡"_s);
        QCOMPARE(list.m_leiid, wax);
    }

    // A rename shows the stored name, refuses another category's name, passes its own and ends
    // with its message; in manage mode a double-click renames the row too.
    void renamesTheChosenRow()
    {
        Shop f;
        CSpleiListDlg list(theApp.m_session);
        f.list = &list;
        f.category(u"洗车"_s);
        f.category(u"打蜡"_s);
        QVERIFY(list.initialise());
        f.typeNames({ u"打蜡"_s, u"精洗"_s });
        list.m_btnEdit->click(); // no current row: the first
        QCOMPARE(f.shownName, u"洗车"_s);
        QCOMPARE(f.seams.texts(),
                 (QStringList { goods::kCategoryRenamedExists, u"商品类别修改成功!"_s }));
        QCOMPARE(f.seams.messages[1].caption, u"完成信息"_s);
        QCOMPARE(f.gridNames(), (QStringList { u"精洗"_s, u"打蜡"_s }));

        list.m_grid->setCurrentRow(1);
        f.typeNames({ u"打蜡"_s });
        list.OnDoubleClick();
        QCOMPARE(f.shownName, u"打蜡"_s);
        QCOMPARE(f.seams.texts().size(), 3);
        QCOMPARE(list.result(), 0);
        QCOMPARE(f.seams.dialogsRun.size(), 2);
    }

    // A category gone before its rename opens says so and the dialog ends cancelled.
    void renameOfAGoneCategory()
    {
        Shop f;
        CSpleiDlg dlg(theApp.m_session);
        dlg.m_mode = CSpleiDlg::Mode::Edit;
        dlg.m_leiid = 999999;
        QVERIFY(!dlg.initialise());
        QCOMPARE(f.seams.texts(), QStringList { goods::kCategoryMissing });
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // The delete asks first; goods of the category stop it; a free category goes at once.
    void deletesAfterTheQuestion()
    {
        Shop f;
        CSpleiListDlg list(theApp.m_session);
        f.list = &list;
        const qint64 used = f.category(u"洗车"_s);
        f.category(u"打蜡"_s);
        f.conn.Insert(u"hy_shangpin"_s,
                      { { "userid", f.service.userid }, { "leiid", used }, { "ming", u"精洗"_s } });
        QVERIFY(list.initialise());
        f.seams.answer(platform::IdNo);
        list.m_btnDelete->click();
        list.m_btnDelete->click();
        list.m_grid->setCurrentRow(1);
        list.m_btnDelete->click();
        QCOMPARE(f.seams.texts(),
                 (QStringList { u"确定要删除该商品类别?"_s, u"确定要删除该商品类别?"_s,
                                goods::kCategoryInUse, u"确定要删除该商品类别?"_s }));
        QCOMPARE(f.seams.messages[0].caption, u"询问信息"_s);
        QCOMPARE(f.gridNames(), QStringList { u"洗车"_s });
    }

    // An operator without 商品服务信息 may choose but not maintain.
    void maintenanceNeedsTheRight()
    {
        Shop f;
        f.logIn(test::OperatorFixture::Ordinary);
        f.setRight(u"商品服务信息"_s, 0);
        f.category(u"洗车"_s);
        CSpleiListDlg list(theApp.m_session);
        list.m_mode = CSpleiListDlg::Mode::Choose;
        QVERIFY(list.initialise());
        list.m_btnAdd->click();
        list.m_btnEdit->click();
        list.m_btnDelete->click();
        QCOMPARE(f.seams.texts(), QStringList(3, u"对不起您没有此权限!"_s));
        QVERIFY(f.seams.dialogsRun.isEmpty());
        list.OnDoubleClick();
        QCOMPARE(list.m_strLei, u"洗车"_s);
    }
};

QTEST_MAIN(TestSpleiDlg)
#include "tst_spleidlg.moc"
