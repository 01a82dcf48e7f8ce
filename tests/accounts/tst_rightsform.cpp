// The rights dialog when its form lacks a box for a right the account holds (the initial data
// knowing a right the form does not): the other boxes load and save, and that right keeps its
// stored value. On both back ends.

#include "operatorfixture.h"

#include "accounts/windows/quanxiandlg.h"
#include "accounts/engine/rights.h"

#include <QCheckBox>

using namespace tavelro;
using namespace Qt::StringLiterals;

class TestRightsForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }

    void aRightWithoutABoxKeepsItsValue_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addRow("granted") << 1;
        QTest::addRow("refused") << 0;
    }
    void aRightWithoutABoxKeepsItsValue()
    {
        QFETCH(int, stored);
        test::OperatorFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        const QString unseen = u"备份数据"_s;
        f.setRight(unseen, stored);
        f.setRight(u"会员充值"_s, 0);

        CQuanxianDlg dlg;
        delete dlg.m_checks.take(unseen);
        QVERIFY(dlg.initialise());
        QVERIFY(!dlg.m_checks.value(u"会员充值"_s)->isChecked());
        dlg.m_checks.value(u"会员充值"_s)->setChecked(true);
        dlg.OnOK();

        QCOMPARE(f.seams.texts(), QStringList { u"权限设置成功!"_s });
        f.logIn(test::OperatorFixture::Ordinary);
        QVERIFY(CheckRight(f.conn, u"会员充值"_s));
        QCOMPARE(CheckRight(f.conn, unseen), stored == 1);
    }
};

QTEST_MAIN(TestRightsForm)
#include "tst_rightsform.moc"
