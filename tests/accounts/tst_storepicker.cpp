// The store picker's 新增: the store dialog opens in its picker mode, one saved store closes it
// and the picker lists the account's stores with the new one; a refused right or a cancel leaves
// the list as it was. On both back ends.

#include "operatorfixture.h"

#include "accounts/windows/registration.h"
#include "accounts/windows/shangdiandlg.h"
#include "foundation/ui/xuanzedlg.h"

#include <QLineEdit>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;

// Drives the store picker's add button against a scripted store dialog and reads back what the
// picker's grid lists. Each data row sets the operator level and whether the scripted dialog saves
// or cancels, and names the stores expected in the grid and the messages expected. The fixture's
// dialog seam runs the script in place of the real dialog: the script initialises it, records how
// it was opened, types a name and clicks OK or Cancel. Every slot runs once per back-end row from
// initTestCase_data, and init skips a row whose server is not reachable.
class TestStorePicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    // Registers the account windows with the shared session once, before any row runs.
    void initTestCase() { accounts::registerWindows(theApp.m_session); }

    void addListsTheNewStore_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("messages");
        const QString first = u"总店"_s;
        QTest::newRow("saved") << test::OperatorFixture::Administrator << true
                               << QStringList { first, u"北门店"_s } << QStringList {};
        QTest::newRow("cancelled") << test::OperatorFixture::Administrator << false
                                   << QStringList { first } << QStringList {};
        QTest::newRow("right refused")
            << test::OperatorFixture::Ordinary << true << QStringList { first }
            << QStringList { u"对不起您没有此权限!"_s };
    }
    void addListsTheNewStore()
    {
        QFETCH(QString, level);
        QFETCH(bool, save);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, messages);
        test::OperatorFixture f;
        f.logIn(level);
        // The store right is 0 in every row, so the saved row shows that the Administrator level
        // is let through, while the Ordinary level gets the refusal message.
        f.setRight(u"门店信息"_s, 0);

        std::pair<CShangdianDlg::Opener, CShangdianDlg::Mode> opener;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CShangdianDlg *>(d);
            // A refused initialise returns Rejected before any field is touched, so the grid keeps
            // only its one store.
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            // Recorded only after a successful initialise, which is why the opener is compared
            // only when no message is expected.
            opener = { dlg->m_opener, dlg->m_mode };
            dlg->m_edtMing->setText(u"北门店"_s);
            (save ? dlg->m_btnOk : dlg->m_btnCancel)->click();
            // Returns the dialog's own result after the click, so the picker sees Accepted only
            // when the save actually closed the dialog.
            return dlg->result();
        });
        CXuanzeDlg picker(theApp.m_session);
        picker.m_strMode = u"选择门店"_s;
        picker.m_arrFields = QStringList { u"选择类别查找"_s, u"名称"_s };
        picker.m_nFields = picker.m_arrFields.size();
        QVERIFY(picker.initialise());
        QVERIFY(picker.m_btnAdd->isEnabled());
        picker.m_btnAdd->click();

        // The click runs exactly one dialog, even in the refused row, where the script ends it at
        // once.
        QCOMPARE(f.seams.dialogsRun.size(), 1);
        QCOMPARE(f.seams.texts(), messages);
        if (messages.isEmpty())
            QCOMPARE(opener, std::pair(CShangdianDlg::Opener::Picker, CShangdianDlg::Mode::Add));
        QStringList names;
        // Column 2 holds the store name; the saved row reads 总店 then 北门店, and the other rows read
        // 总店 alone.
        for (int row = 0; row < picker.m_grid->rowCount(); ++row)
            names << picker.m_grid->text(row, 2);
        QCOMPARE(names, listed);
    }
};

QTEST_MAIN(TestStorePicker)
#include "tst_storepicker.moc"
