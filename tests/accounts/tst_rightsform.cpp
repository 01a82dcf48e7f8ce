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
    void init() { test::skipRowWithoutServer(); }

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
        f.setRight(u"门店信息"_s, 0);

        CQuanxianDlg dlg(theApp.m_session);
        delete dlg.m_checks.take(unseen);
        QVERIFY(dlg.initialise());
        QVERIFY(!dlg.m_checks.value(u"门店信息"_s)->isChecked());
        dlg.m_checks.value(u"门店信息"_s)->setChecked(true);
        dlg.OnOK();

        QCOMPARE(f.seams.texts(), QStringList { u"权限设置成功!"_s });
        f.logIn(test::OperatorFixture::Ordinary);
        const auto granted = [&](const QString &right) {
            return accounts::rightGranted(f.conn, f.service.userid, theApp.m_session.op(), right);
        };
        QVERIFY(granted(u"门店信息"_s));
        QCOMPARE(granted(unseen), stored == 1);
    }
};

QTEST_MAIN(TestRightsForm)
#include "tst_rightsform.moc"
