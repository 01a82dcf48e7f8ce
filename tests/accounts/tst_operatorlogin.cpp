// The operator login: who may log in, what a failure shows, the end of guessing after four
// failures, and cancelling with or without an operator; on both back ends.

#include "operatorfixture.h"

#include "accounts/windows/dengludlg.h"
#include "accounts/engine/operatorpassword.h"

#include "foundation/util/md5.h"
#include "shell/mainframebase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The level texts come from the fixture, so the combo choice, the seeded employee rows and the
// expected session levels all use exactly the same strings.
const QString kAdmin = test::OperatorFixture::Administrator;
const QString kOrdinary = test::OperatorFixture::Ordinary;
// The one text every refused login shows, whatever the cause: a wrong password, the other level,
// an unknown number, or text holding quotes. oneAttempt expects this as the only message.
const QString kFailed
    = u"用户名密码错误!请确定选择相应的级别及正确的密码或该员工已设置为登录用户!"_s;

// Stands in for the main window, so status-bar writes land in a map instead of being drawn;
// oneAttempt checks the map stays empty after a failure, and the cancel test reads pane 2.
class StatusFrame : public CMainFrameBase
{
public:
    void SetPaneText(int pane, const QString &text) override { panes[pane] = text; }
    // A pane never written reads as an empty string, because QMap::value gives a
    // default-constructed value.
    QString PaneText(int pane) const override { return panes.value(pane); }
    QMap<int, QString> panes;
};

// The fixture's workstation before anyone logged in, with passwords for its ordinary operator
// ("1234") and for a second one saved without a password.
struct LoginFixture : test::OperatorFixture
{
    explicit LoginFixture(db::Backend backend)
        : OperatorFixture(backend)
    {
        // The ordinary operator's password is stored as the MD5 hex digest of "1234". The second
        // operator gets the digest of the empty string, which is what "saved without a password"
        // means in these rows.
        conn.ExecuteSql(db::Sql("update hy_yuangong set mima=? where ygid=?",
                                { CMd5::HexDigest(u"1234"_s), operatorYgid }));
        noPasswordYgid = conn.Insert(u"hy_yuangong"_s,
                                     { { "userid", service.userid },
                                       { "bianhao", u"0002"_s },
                                       { "mima", CMd5::HexDigest(QString()) },
                                       { "ming", u"收银员"_s },
                                       { "did", service.did },
                                       { "jibie", kOrdinary } });
        // Clears the operator that OperatorFixture logged in, so each dialog starts as on a fresh
        // workstation; the cancel test depends on this, since cancel ends the program only while
        // nobody is logged in.
        theApp.m_session.setOperator({});
        theApp.m_pMainWnd = &frame;
    }

    // What the login must never change.
    QStringList staff()
    {
        // Each employee row is flattened to pipe-joined text in ygid order, e.g.
        // "ygid|0001|digest|一般用户|userid". Comparing the list before and after catches any inserted
        // or deleted row and any change to number, password, level or account.
        QStringList rows;
        db::Recordset rs = conn.GetRecordset(
            db::Sql("select ygid,bianhao,mima,jibie,userid from hy_yuangong order by ygid"));
        for (; !rs.atEnd(); rs.next())
            rows << rs.text(u"ygid") + u'|' + rs.text(u"bianhao") + u'|' + rs.text(u"mima") + u'|'
                    + rs.text(u"jibie") + u'|' + rs.text(u"userid");
        return rows;
    }

    StatusFrame frame;
    qint64 noPasswordYgid = 0;
};

// Selects the level by its text, fills number and password, and presses OK, as a user would.
void type(CDengluDlg &dlg, const QString &level, const QString &number, const QString &password)
{
    dlg.m_cmbJibie->setCurrentText(level);
    dlg.m_editBianhao->setText(number);
    dlg.m_editMima->setText(password);
    dlg.m_btnOk->click();
}

// The exit code the action ended the process with, or -1 when the process goes on.
int exitCodeOf(const std::function<void()> &action)
{
    // A program exit arrives here as a thrown platform::ProcessExit, so the test process survives
    // and the exit code can be compared. Any other exception passes through.
    try {
        action();
    } catch (const platform::ProcessExit &e) {
        return e.code;
    }
    return -1;
}

int pressEnding(CDengluDlg &dlg, const QString &level, const QString &number,
                const QString &password)
{
    // Reduces one OK press to its exit code: -1 while the dialog lets the process go on, and 0 on
    // the fifth press after four failures.
    return exitCodeOf([&] { type(dlg, level, number, password); });
}

} // namespace

class TestOperatorLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void oneAttempt_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        // Picks the ygid the session must hold afterwards; an empty value selects the failure
        // branch of oneAttempt.
        QTest::addColumn<QString>("loggedInAs"); // "admin", "operator", "no password" or empty

        QTest::addRow("administrator") << kAdmin << u"pelto"_s << u"pelto"_s << u"admin"_s;
        QTest::addRow("ordinary operator") << kOrdinary << u"0001"_s << u"1234"_s << u"operator"_s;
        QTest::addRow("saved without password")
            << kOrdinary << u"0002"_s << u""_s << u"no password"_s;
        QTest::addRow("wrong password") << kAdmin << u"pelto"_s << u"pelto1"_s << u""_s;
        QTest::addRow("empty password") << kAdmin << u"pelto"_s << u""_s << u""_s;
        // The administrator's own number and password, typed under the ordinary level, are
        // refused, so the level is part of the match.
        QTest::addRow("the other level") << kOrdinary << u"pelto"_s << u"pelto"_s << u""_s;
        QTest::addRow("unknown number") << kAdmin << u"9999"_s << u"pelto"_s << u""_s;
        // The number is matched case-sensitively: "PELTO" does not find "pelto".
        QTest::addRow("number in capitals") << kAdmin << u"PELTO"_s << u"pelto"_s << u""_s;
        // Quoted text is refused like any other wrong pair, so nothing typed changes what the
        // lookup matches.
        QTest::addRow("quote in the number") << kAdmin << u"pelto' or '1'='1"_s << u"x"_s << u""_s;
        QTest::addRow("quote in the password") << kAdmin << u"pelto"_s << u"' or '1'='1"_s << u""_s;
        QTest::addRow("Chinese text") << kAdmin << u"管理员"_s << u"密码'"_s << u""_s;
    }

    void oneAttempt()
    {
        QFETCH(QString, level);
        QFETCH(QString, number);
        QFETCH(QString, password);
        QFETCH(QString, loggedInAs);
        LoginFixture f(test::currentBackend());
        const QStringList staffBefore = f.staff();

        CDengluDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        type(dlg, level, number, password);

        // Checked on success as well as failure: logging in only reads the employee table.
        QCOMPARE(f.staff(), staffBefore);
        // A failure gives exactly one message, a rejected dialog, no operator (ygid 0), untouched
        // status panes, and a number field that still holds what was typed, ready for another try.
        if (loggedInAs.isEmpty()) {
            QCOMPARE(f.seams.texts(), QStringList { kFailed });
            QCOMPARE(f.seams.messages.first().caption, u"登录失败"_s);
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(!theApp.m_session.op().loggedIn());
            QCOMPARE(theApp.m_session.op().ygid, 0);
            QVERIFY(f.frame.panes.isEmpty());
            QCOMPARE(dlg.m_editBianhao->text(), number);
            return;
        }
        // Maps the row's label to the expected ygid: the built-in administrator, the fixture's
        // ordinary operator, or the operator saved without a password.
        const qint64 ygid = loggedInAs == u"admin"_s ? f.service.adminYgid
            : loggedInAs == u"operator"_s            ? f.operatorYgid
                                                     : f.noPasswordYgid;
        QVERIFY(f.seams.messages.isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The operator goes into the session; the shell's status bar follows from there.
        const Operator &op = theApp.m_session.op();
        QCOMPARE(op.bianhao, number);
        QCOMPARE(op.jibie, level);
        QCOMPARE(op.ygid, ygid);
    }

    void emptyNumbersAndThreeFailuresStillAllowALogin()
    {
        LoginFixture f(test::currentBackend());
        CDengluDlg dlg(theApp.m_session);
        dlg.initialise();
        // Six presses with an empty number only show a prompt and are not counted as failures. The
        // three wrong passwords that follow stay below four, so the correct password on the next
        // press still logs in and nothing exits.
        for (int i = 0; i < 6; ++i)
            type(dlg, kAdmin, u""_s, u"pelto"_s);
        QCOMPARE(f.seams.texts(), QStringList(6, u"请填写用户名编号(工号)!"_s));
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        for (int i = 0; i < 3; ++i)
            type(dlg, kAdmin, u"pelto"_s, u"guess"_s);
        type(dlg, kAdmin, u"pelto"_s, u"pelto"_s);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(theApp.m_session.op().bianhao, u"pelto"_s);
        QVERIFY(f.seams.exits.isEmpty());
    }

    void theFifthPressAfterFourFailuresEndsTheProgram()
    {
        LoginFixture f(test::currentBackend());
        CDengluDlg dlg(theApp.m_session);
        dlg.initialise();
        // Four wrong presses each return -1; the fifth press ends the process with code 0 before
        // the password is checked.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(pressEnding(dlg, kAdmin, u"pelto"_s, u"guess"_s), -1);
        // Even the right password is not looked at any more.
        QCOMPARE(pressEnding(dlg, kAdmin, u"pelto"_s, u"pelto"_s), 0);
        QCOMPARE(f.seams.texts().last(), u"请不要试图重复登录系统!"_s);
        QCOMPARE(f.seams.messages.last().caption, u"警告信息"_s);
        QCOMPARE(f.seams.exits, QList<int> { 0 });
        QVERIFY(!theApp.m_session.op().loggedIn());

        // A new showing counts from nought again.
        f.seams.exits.clear();
        // A new dialog instance starts its count at zero, so the failure count belongs to one
        // showing of the dialog.
        CDengluDlg again(theApp.m_session);
        again.initialise();
        QCOMPARE(pressEnding(again, kAdmin, u"pelto"_s, u"pelto"_s), -1);
        QCOMPARE(again.result(), int(QDialog::Accepted));
    }

    void databaseErrorsCountNeitherWay()
    {
        LoginFixture f(test::currentBackend());
        CDengluDlg dlg(theApp.m_session);
        dlg.initialise();
        // Renaming the table makes every lookup fail. Five presses, one past the limit of four,
        // still return -1 and show five messages, none of them kFailed, so a database error counts
        // as neither a failure nor a login.
        f.breakWith(u"alter table hy_yuangong rename to hy_yuangong_off"_s);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(pressEnding(dlg, kAdmin, u"pelto"_s, u"pelto"_s), -1);
        QCOMPARE(f.seams.messages.size(), 5);
        QVERIFY(!f.seams.texts().contains(kFailed));
        QVERIFY(!theApp.m_session.op().loggedIn());
        // With the table back under its own name, the sixth press on the same dialog logs in,
        // which confirms the errors were not counted.
        f.breakWith(u"alter table hy_yuangong_off rename to hy_yuangong"_s);
        QCOMPARE(pressEnding(dlg, kAdmin, u"pelto"_s, u"pelto"_s), -1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void cancelEndsTheProgramOnlyWhileNobodyIsLoggedIn()
    {
        LoginFixture f(test::currentBackend());
        {
            CDengluDlg dlg(theApp.m_session);
            dlg.initialise();
            QCOMPARE(exitCodeOf([&] { dlg.m_btnCancel->click(); }), 0);
            QCOMPARE(f.seams.exits, QList<int> { 0 });
        }
        f.seams.exits.clear();
        f.logIn(kOrdinary);
        // Writes the logged-in operator into the frame, so pane 2 can show at the end that a
        // cancelled change left it as it was.
        theApp.ShowOperatorStatus();
        CDengluDlg change(theApp.m_session);
        change.initialise();
        // A failed attempt before cancelling shows that a failure does not clear the operator
        // already logged in.
        type(change, kAdmin, u"pelto"_s, u"wrong"_s);
        QCOMPARE(exitCodeOf([&] { change.m_btnCancel->click(); }), -1);
        QCOMPARE(change.result(), int(QDialog::Rejected));
        QCOMPARE(theApp.m_session.op().bianhao, u"0001"_s);
        QCOMPARE(theApp.m_session.op().jibie, kOrdinary);
        QCOMPARE(theApp.m_session.op().ygid, f.operatorYgid);
        QCOMPARE(f.frame.PaneText(2), u"员工编号:0001"_s);
    }

    void theHintShowsOnlyWhileTheDefaultPasswordStands()
    {
        LoginFixture f(test::currentBackend());
        // Builds a fresh dialog on each call, so the hint reflects the employee rows as they stand
        // at that moment.
        const auto hintShown = [] {
            CDengluDlg dlg(theApp.m_session);
            dlg.initialise();
            return !dlg.m_stcHint->isHidden();
        };
        QVERIFY(hintShown());
        {
            // The hint text is checked without initialise, so it is present from construction.
            CDengluDlg dlg(theApp.m_session);
            QCOMPARE(dlg.m_stcHint->text(), u"***默认工号和密码均为:pelto"_s);
        }
        // The level of the employee is not looked at.
        f.conn.ExecuteSql(db::Sql("update hy_yuangong set jibie=? where ygid=?",
                                  { kOrdinary, f.service.adminYgid }));
        QVERIFY(hintShown());
        // Changing the administrator's number from pelto hides the hint; the next statement
        // restores it for the cases that follow.
        f.conn.ExecuteSql(db::Sql("update hy_yuangong set bianhao='admin' where ygid=?",
                                  { f.service.adminYgid }));
        QVERIFY(!hintShown());
        f.conn.ExecuteSql(db::Sql("update hy_yuangong set bianhao='pelto' where ygid=?",
                                  { f.service.adminYgid }));
        // Another account's untouched administrator does not show through.
        f.service.addAccount(u"other"_s, u"13700000000"_s);
        // After this account's administrator changes password, the hint hides even though the
        // newly added account still has an untouched pelto administrator, so only the own
        // account's row counts.
        QCOMPARE(accounts::changeOperatorPassword(f.conn, f.service.userid, u"pelto"_s, u"pelto"_s,
                                                  u"new"_s, u"new"_s),
                 accounts::PasswordChange::Changed);
        QVERIFY(!hintShown());
        QVERIFY(f.seams.messages.isEmpty());
    }
};

// QTEST_MAIN, not the GUI-less form, because the dialogs and the status frame are widgets.
QTEST_MAIN(TestOperatorLogin)
#include "tst_operatorlogin.moc"
