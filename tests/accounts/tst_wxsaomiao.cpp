// The WeChat-scan dialog: clears the account's earlier card numbers, polls for a new one, hands
// back the newest exactly as the service wrote it, and stops polling however it ends; on both
// back ends.

#include "operatorfixture.h"

#include "accounts/windows/wxsaomiaodlg.h"

#include <QLabel>
#include <QPushButton>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

void addScan(test::OperatorFixture &f, const QString &bianhao, const QString &lei = u"tavelro"_s,
             qint64 userid = 0)
{
    f.conn.Insert(u"wx_smbianhao"_s,
                  { { "userid", userid ? userid : f.service.userid },
                    { "lei", lei },
                    { "bianhao", bianhao } });
}

// Returns the bianhao values of one account and one lei, ordered by bhid so list comparisons are
// repeatable; other accounts and other lei never show up.
QStringList scans(test::OperatorFixture &f, qint64 userid, const QString &lei)
{
    QStringList numbers;
    db::Recordset rs = f.conn.GetRecordset(
        db::Sql("select bianhao from wx_smbianhao where userid=? and lei=? order by bhid",
                { userid, lei }));
    for (; !rs.atEnd(); rs.next())
        numbers << rs.text(u"bianhao");
    return numbers;
}

// QDialog::result() starts as Rejected and stays so until the dialog is accepted. Adding
// isPolling() tells a dialog still waiting apart from one that was cancelled, which also reports
// Rejected.
bool isOpen(const CWxSaomiaoDlg &dlg)
{
    return dlg.result() == QDialog::Rejected && dlg.isPolling();
}

} // namespace

// Every slot runs once for each back-end row that initTestCase_data adds. init() skips a row whose
// server is not available.
class TestWxSaomiao : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Sets up old rows for this account and lei, plus one row of another lei and one of another
    // account. Only the first two must be cleared when the dialog opens.
    void handsBackOnlyANumberScannedAfterOpening()
    {
        test::OperatorFixture f;
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        addScan(f, u"OLD-1"_s);
        addScan(f, u"OLD-2"_s);
        addScan(f, u"OTHER-KIND"_s, u"qita"_s);
        addScan(f, u"OTHER-SHOP"_s, u"tavelro"_s, other);

        CWxSaomiaoDlg dlg(theApp.m_session);
        dlg.m_strLei = u"tavelro"_s;
        // initialise() deletes this account's earlier rows of m_strLei before polling starts.
        // Without that step, an earlier scan would be handed back at once as the new one.
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_stcTishi->text(), u"正在获取扫描数据,请稍候..."_s);
        // Cleared: this account's tavelro rows. Kept: the qita row and the other shop's row,
        // checked by the next two lines.
        QCOMPARE(scans(f, f.service.userid, u"tavelro"_s), QStringList());
        QCOMPARE(scans(f, f.service.userid, u"qita"_s), QStringList { u"OTHER-KIND"_s });
        QCOMPARE(scans(f, other, u"tavelro"_s), QStringList { u"OTHER-SHOP"_s });

        // Nothing of this account yet: the poll waits.
        dlg.OnTimer();
        QVERIFY(isOpen(dlg));

        // Of two scans between polls the later wins, its text untouched.
        addScan(f, u"0008801"_s);
        // Leading and trailing blanks and a quote must survive: the dialog neither trims nor
        // rewrites what the service stored.
        const QString exact = u" 00'88 02 "_s;
        addScan(f, exact);
        dlg.OnTimer();
        // Both rows arrived between two polls, and the one added second is the one returned.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_strBianhao, exact);
        QVERIFY(!dlg.isPolling());
        // The rows read stay for the next opening to clear.
        QCOMPARE(scans(f, f.service.userid, u"tavelro"_s).size(), 2);
        QVERIFY(f.seams.messages.isEmpty());
    }

    // 400 manual polls with nothing scanned must neither close the dialog nor show a message. A
    // scan after all that is still taken.
    void waitsWithoutTimeLimit()
    {
        test::OperatorFixture f;
        CWxSaomiaoDlg dlg(theApp.m_session);
        dlg.m_strLei = u"tavelro"_s;
        QVERIFY(dlg.initialise());
        // Longer than any of the other waits of the program.
        for (int i = 0; i < 400; ++i)
            dlg.OnTimer();
        QVERIFY(isOpen(dlg));
        QVERIFY(f.seams.messages.isEmpty());
        addScan(f, u"A1"_s);
        dlg.OnTimer();
        QCOMPARE(dlg.m_strBianhao, u"A1"_s);
    }

    // Needs no manual OnTimer: the dialog's own timer must pick up the row within the 5000 ms that
    // QTRY allows.
    void theTimerPollsByItself()
    {
        test::OperatorFixture f;
        CWxSaomiaoDlg dlg(theApp.m_session);
        dlg.m_strLei = u"tavelro"_s;
        QVERIFY(dlg.initialise());
        addScan(f, u"A2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.result(), int(QDialog::Accepted), 5000);
        QCOMPARE(dlg.m_strBianhao, u"A2"_s);
    }

    // With a lei other than tavelro, initialise() still succeeds but starts no timer. It deletes
    // nothing, and a manual poll returns no number.
    void anotherKindNeitherClearsNorPolls()
    {
        test::OperatorFixture f;
        addScan(f, u"Q1"_s, u"qita"_s);
        CWxSaomiaoDlg dlg(theApp.m_session);
        dlg.m_strLei = u"qita"_s;
        QVERIFY(dlg.initialise());
        QVERIFY(!dlg.isPolling());
        dlg.OnTimer();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.m_strBianhao.isEmpty());
        QCOMPARE(scans(f, f.service.userid, u"qita"_s), QStringList { u"Q1"_s });
    }

    // Each row pairs a way of ending with whether the wait should stop. Enter is expected to leave
    // the dialog open and polling.
    void onlyCancelAndEscEndTheWait_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ends");
        QTest::addRow("取消") << u"button"_s << true;
        QTest::addRow("Esc") << u"esc"_s << true;
        QTest::addRow("close box") << u"close"_s << true;
        QTest::addRow("Enter") << u"enter"_s << false;
    }
    void onlyCancelAndEscEndTheWait()
    {
        QFETCH(QString, action);
        QFETCH(bool, ends);
        test::OperatorFixture f;
        CWxSaomiaoDlg dlg(theApp.m_session);
        dlg.m_strLei = u"tavelro"_s;
        QVERIFY(dlg.initialise());
        dlg.show();
        // Key clicks and visibility checks need a shown, exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        if (action == u"button")
            dlg.m_btnCancel->click();
        else if (action == u"close")
            dlg.close();
        else {
            // Focus on the cancel button makes the Enter row a press aimed at that button, which
            // still must not end the wait.
            dlg.m_btnCancel->setFocus();
            QTest::keyClick(&dlg, action == u"esc" ? Qt::Key_Escape : Qt::Key_Return);
        }
        QCOMPARE(dlg.isVisible(), !ends);
        QCOMPARE(dlg.isPolling(), !ends);
        // No row accepts the dialog, whether it closed or not.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // A number arriving after the end is not taken.
        addScan(f, u"LATE"_s);
        dlg.OnTimer();
        // When the wait ended, the late row is ignored. In the Enter row the dialog is still
        // polling and takes "LATE".
        QCOMPARE(dlg.m_strBianhao.isEmpty(), ends);
    }

    // A poll whose query fails shows one message and keeps waiting. Once the table is back, the
    // next poll succeeds.
    void aFailedPollIsShownAndTheWaitGoesOn()
    {
        test::OperatorFixture f;
        CWxSaomiaoDlg dlg(theApp.m_session);
        dlg.m_strLei = u"tavelro"_s;
        QVERIFY(dlg.initialise());
        // Renaming the table makes the poll's select fail.
        f.breakWith(u"alter table wx_smbianhao rename to wx_smbianhao_gone"_s);
        dlg.OnTimer();
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY(isOpen(dlg));
        f.breakWith(u"alter table wx_smbianhao_gone rename to wx_smbianhao"_s);
        addScan(f, u"B1"_s);
        dlg.OnTimer();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_strBianhao, u"B1"_s);
    }

    // If the earlier rows cannot be deleted, initialise() must fail, since a later poll would
    // return the stale number.
    void anUnclearedNumberIsNeverTakenForTheCard()
    {
        test::OperatorFixture f;
        addScan(f, u"STALE"_s);
        // The earlier number cannot be removed: waiting would hand it back as the member's.
        if (f.service.backend() == db::Backend::Sqlite) {
            f.breakWith(u"create trigger keep_scans before delete on wx_smbianhao begin "
                        "select raise(abort, 'kept'); end"_s);
        } else {
            f.breakWith(u"create function keep_scans() returns trigger language plpgsql as "
                        "$$ begin raise exception 'kept'; end $$"_s);
            f.breakWith(u"create trigger keep_scans before delete on wx_smbianhao for each row "
                        "execute function keep_scans()"_s);
        }
        CWxSaomiaoDlg dlg(theApp.m_session);
        dlg.m_strLei = u"tavelro"_s;
        // The failed delete is reported as one message, no timer runs, and no number is set.
        QVERIFY(!dlg.initialise());
        QVERIFY(!dlg.isPolling());
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY(dlg.m_strBianhao.isEmpty());
    }
};

QTEST_MAIN(TestWxSaomiao)
#include "tst_wxsaomiao.moc"
