// Logging in with a phone: the shop account login by name and password or by its QR code, the QR
// dialog's three pages and its wait for the service's scan rows, and the offer to bind a phone;
// the scan rows are written here as the service would. On both back ends.

#include "operatorfixture.h"

#include "accounts/engine/accountlogin.h"
#include "accounts/windows/bangdingdlg.h"
#include "accounts/windows/erweimadlg.h"
#include "accounts/engine/phonebinding.h"
#include "accounts/engine/qrscan.h"
#include "accounts/windows/yhdengludlg.h"
#include "accounts/windows/yhzhucedlg.h"

#include "foundation/platform/paths.h"
#include "foundation/util/gbk.h"
#include "foundation/util/md5.h"
#include "foundation/util/qrcode/qrpicture.h"
#include "tests/foundation/qrcode/qrtestsupport.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <tuple>

using namespace tavelro;
using namespace Qt::StringLiterals;
using db::Sql;

namespace {

// Every page address the dialogs build starts with this base, because the fixture installs it as
// the service override; the address comparisons in loginCodeIsRandomAndFits and qrDialogModes
// spell it out in full, so changing the port means changing those strings too.
const QUrl ServiceUrl(u"http://127.0.0.1:52221"_s);
// The phone the fixture gives the administrator, and the phone most scan rows below carry;
// bindingPromptBinds overwrites the administrator's copy to see what happens when no employee
// carries it.
const QString AccountPhone = u"13800000000"_s;

// A logged-out workstation of the test account, whose administrator carries the account's phone
// as it does right after the sign-up.
struct QrFixture : test::OperatorFixture
{
    // The order matters: the override must be in place before any dialog builds its address, and
    // the operator is cleared last so every test starts from a workstation with no one logged in.
    QrFixture()
    {
        platform::setServiceBaseUrlOverride(ServiceUrl);
        conn.ExecuteSql(
            Sql("update hy_yuangong set tel=? where ygid=?", { AccountPhone, service.adminYgid }));
        // An empty operator is the logged-out state the QR and binding dialogs start from.
        theApp.m_session.setOperator({});
    }
    // Resetting to an empty QUrl keeps one test's base address from leaking into the next one
    // built in the same process.
    ~QrFixture() { platform::setServiceBaseUrlOverride(QUrl()); }

    // A row as the service writes it when a phone scans (torf 0) or confirms (torf 1).
    void addScan(qint64 userid, const QString &phone, int torf, const QString &code = {})
    {
        // Column meanings as the tests use them: fujiama holds the showing's code, and torf 0 is a
        // scan that is not yet confirmed; tests turn it to 1 with an update to model the
        // confirmation arriving later.
        conn.Insert(
            u"wx_smlog"_s,
            { { "userid", userid }, { "dianhua", phone }, { "fujiama", code }, { "torf", torf } });
    }
    // The query must name its single result column n; the `off` query in bindingPromptSwitch
    // aliases caozuo as n so that this helper can read it too.
    qint64 count(const Sql &sql) { return conn.GetRecordset(sql).integer(u"n"); }
    // Used after a dialog ends to show that it deleted its own showing's rows while rows under
    // other codes stayed.
    qint64 rowsOfCode(const QString &code)
    {
        return count(Sql("select count(*) n from wx_smlog where fujiama=?", { code }));
    }
    qint64 rowsOfAccount(qint64 userid)
    {
        return count(Sql("select count(*) n from wx_smlog where userid=?", { userid }));
    }
    qint64 userid() const { return service.userid; }
};

// The text of the QR picture on disk, as a phone's reader sees it.
std::optional<QByteArray> readPicture()
{
    // QList::value(0) gives a default-constructed optional when zbar decoded nothing, so a missing
    // or unreadable picture compares unequal to any expected address instead of crashing.
    return qrtest::decodeWithZbar({ qrPicturePath() }).value(0);
}

// Both conditions are needed: a result alone does not prove the dialog stopped polling, and a
// stopped timer alone does not say how it ended.
template<typename Dlg> bool ended(const Dlg &dlg, int result)
{
    return !dlg.m_timer.isActive() && dlg.result() == result;
}

} // namespace

class TestQrLogin : public QObject
{
    Q_OBJECT

private slots:
    // One global data row per database back end, so every test below runs once on each.
    void initTestCase_data() { test::addBackendRows(); }
    // Runs before each test function and skips the current back-end row when its server cannot be
    // reached.
    void init() { test::skipRowWithoutServer(); }
    void initTestCase()
    {
        // User-scope native settings go to the temporary directory held by m_settingsDir, which
        // lives as long as the test object.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    // The account login by name and password.

    void accountLogin_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        // An empty account means the press must fail and log no account in.
        QTest::addColumn<QString>("account"); // which account logs in, empty: none

        QTest::addRow("right") << u"shop"_s << u"123456"_s << u"shop"_s;
        QTest::addRow("wrong password") << u"shop"_s << u"1234567"_s << QString();
        // The name comparison is case-sensitive: "Shop" does not find the account "shop".
        QTest::addRow("other case") << u"Shop"_s << u"123456"_s << QString();
        QTest::addRow("unknown name") << u"nobody"_s << u"123456"_s << QString();
        // Quotes in both the name and the password log in normally, so the typed text reaches the
        // query as a value and not as SQL text.
        QTest::addRow("quotes") << u"o'brien"_s << u"it's \"mine\""_s << u"o'brien"_s;
        // Text shaped to close the quoted name early, or to make the condition true, finds no
        // account.
        QTest::addRow("quote cut short") << u"o'brien' --"_s << u"x"_s << QString();
        QTest::addRow("always true") << u"' or '1'='1"_s << u"' or '1'='1"_s << QString();
        // The stored password has a full-width digit; the next row types an ASCII 1 and fails, so
        // no width folding happens before hashing.
        QTest::addRow("chinese") << u"王老板"_s << u"密码１"_s << u"王老板"_s;
        QTest::addRow("chinese, other password") << u"王老板"_s << u"密码1"_s << QString();
    }

    void accountLogin()
    {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(QString, account);
        QrFixture f;
        // The fixture's account is "shop", and the "right" row shows its password is 123456; the
        // loop adds the two other accounts and records their ids for the comparison at the end.
        QHash<QString, qint64> ids { { u"shop"_s, f.userid() } };
        for (const auto &[name, pass, phone] :
             { std::tuple { u"o'brien"_s, u"it's \"mine\""_s, u"13900000001"_s },
               std::tuple { u"王老板"_s, u"密码１"_s, u"13900000002"_s } }) {
            ids[name] = f.service.addAccount(name, phone);
            // Passwords are stored as the MD5 hex digest of the plain text, so the dialog has to
            // hash what is typed the same way before it compares.
            f.conn.ExecuteSql(Sql("update yonghu.yonghu set mima=? where yhid=?",
                                  { CMd5::HexDigest(pass), ids[name] }));
        }
        // Userid 0 is the no-account state that both branches below start from and that the
        // failure branch must leave unchanged.
        theApp.m_session.setUserid(0);

        CYhDengluDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        dlg.m_editYonghu->setText(userName);
        dlg.m_editMima->setText(password);
        // Clicking goes through the button's connection rather than calling OnOK directly, so the
        // wiring is exercised as well.
        dlg.m_btnOk->click();

        // A failure shows exactly one message, counts one failure and leaves the dialog open with
        // its timer running, so the QR code keeps being polled.
        if (account.isEmpty()) {
            QCOMPARE(f.seams.texts(), QStringList { u"用户名或密码错误!"_s });
            QCOMPARE(f.seams.messages[0].caption, u"登录失败"_s);
            QCOMPARE(dlg.m_login.failures(), 1);
            QCOMPARE(theApp.m_session.userid(), 0);
            QVERIFY(dlg.m_timer.isActive());
        } else {
            // A success shows nothing, accepts the dialog, stops its timer and puts that account's
            // id in the session.
            QVERIFY(f.seams.messages.isEmpty());
            QVERIFY(ended(dlg, QDialog::Accepted));
            QCOMPARE(theApp.m_session.userid(), ids.value(account));
        }
        // A single failure never ends the program; that only happens on the press after the
        // allowed failures, tested next.
        QVERIFY(f.seams.exits.isEmpty());
    }

    void fifthPressAfterFourFailuresEndsTheProgram()
    {
        QrFixture f;
        theApp.m_session.setUserid(0);
        CYhDengluDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        // A scan row under the session code lets the end of the test show that ending the program
        // deletes it.
        f.addScan(f.userid(), AccountPhone, 0, dlg.m_strSessionCode);
        dlg.m_editYonghu->setText(u"shop"_s);
        // For the count at the end to read 4, AllowedFailures must be 4; each wrong guess adds one
        // failure.
        for (int i = 0; i < accounts::AccountLogin::AllowedFailures; ++i) {
            dlg.m_editMima->setText(u"guess%1"_s.arg(i));
            dlg.OnOK();
        }
        // Neither an empty name nor the QR polls count as failures.
        dlg.m_editYonghu->clear();
        dlg.OnOK();
        dlg.m_chkForget->click();
        dlg.OnTimer();
        QCOMPARE(dlg.m_login.failures(), 4);
        QCOMPARE(dlg.m_poll.polls(), 1);
        QVERIFY(f.seams.exits.isEmpty());
        QCOMPARE(f.seams.texts().last(), u"请填写用户名!"_s);

        // Folding the QR page away again re-enables the name and password, which the final press
        // needs.
        dlg.m_chkForget->click();
        dlg.m_editYonghu->setText(u"shop"_s);
        dlg.m_editMima->setText(u"123456"_s); // right, but too late
        // The fifth counted press throws ProcessExit with exit code 0 before the password is
        // checked at all: a warning is shown, no account is logged in and the showing's scan rows
        // are removed.
        QVERIFY_THROWS_EXCEPTION(platform::ProcessExit, dlg.OnOK());
        QCOMPARE(f.seams.exits, QList<int> { 0 });
        QCOMPARE(f.seams.texts().last(), u"请不要试图重复登录系统!"_s);
        QCOMPARE(f.seams.messages.last().caption, u"警告信息"_s);
        QCOMPARE(theApp.m_session.userid(), 0);
        QCOMPARE(f.rowsOfCode(dlg.m_strSessionCode), 0);
    }

    // The account login by QR code.

    void loginCodeIsRandomAndFits()
    {
        QSet<QString> codes;
        QSet<QChar> letters;
        for (int i = 0; i < 500; ++i) {
            const QString code = accounts::makeLoginCode();
            // LoginCodeLength is 22 if the comment below about 11,000 draws from 500 codes holds.
            QCOMPARE(code.size(), accounts::LoginCodeLength);
            QVERIFY2(QRegularExpression(u"^[A-Za-z0-9]+$"_s).match(code).hasMatch(),
                     qPrintable(code));
            codes.insert(code);
            for (QChar c : code)
                letters.insert(c);
        }
        // All 500 codes are distinct.
        QCOMPARE(codes.size(), 500);
        // 11,000 draws from 62 letters miss none of them unless the draw is skewed.
        QCOMPARE(letters.size(), 62);

        QrFixture f;
        // With the clock frozen, two dialogs built at the same moment still get different codes,
        // so the code does not come from the time alone.
        f.seams.fixClock(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
        CYhDengluDlg first(theApp.m_session);
        CYhDengluDlg second(theApp.m_session);
        QVERIFY(first.initialise());
        QVERIFY(second.initialise());
        QVERIFY(first.m_strSessionCode != second.m_strSessionCode);

        // The address is the service base, a fixed page and the account action, with the session
        // code appended as fujiama.
        const QString address = second.loginPageAddress();
        QCOMPARE(
            address,
            u"http://127.0.0.1:52221/yz_duanxin/action_log.asp?action=find_user&lid=1&fujiama="_s
                + second.m_strSessionCode);
        // The limit is in GBK bytes, the encoding the picture is built from; this address is
        // ASCII, so bytes and characters agree.
        QVERIFY(gbk::encode(address).size() <= QrPictureMaxBytes);
        // QSKIP ends the test here, after the address checks have already passed.
        if (qrtest::zbarimgPath().isEmpty())
            QSKIP("zbarimg is not installed");
        // Both dialogs write to the same picture path, so the file holds what the later initialise
        // wrote, which is the second dialog's address.
        QCOMPARE(second.m_picture->picturePath(), qrPicturePath());
        QCOMPARE(readPicture(), std::optional(address.toLatin1()));
    }

    void qrLoginPoll()
    {
        QrFixture f;
        theApp.m_session.setUserid(0);
        CYhDengluDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        const QString code = dlg.m_strSessionCode;
        // The QR page starts folded away, so the picture is hidden until the forget box is ticked.
        QVERIFY(!dlg.m_picture->isVisibleTo(&dlg));
        // Another workstation's code is none of this one's business.
        f.addScan(f.userid(), AccountPhone, 1, u"someoneelse"_s);

        // Folded away, the QR code is not polled even when its scan is confirmed.
        f.addScan(f.userid(), AccountPhone, 0, code);
        // Folded, a tick polls nothing: the poll count stays 0 and no wait box appears, even with
        // a row under this code.
        dlg.OnTimer();
        QCOMPARE(dlg.m_poll.polls(), 0);
        QVERIFY(!dlg.m_waitBox->isVisible());

        // Unfolding shows the picture and disables the name, password and OK button, so only the
        // QR path can log in while it shows.
        dlg.m_chkForget->click();
        QVERIFY(dlg.m_picture->isVisibleTo(&dlg));
        QVERIFY(!dlg.m_btnOk->isEnabled());
        QVERIFY(!dlg.m_editYonghu->isEnabled());
        QVERIFY(!dlg.m_editMima->isEnabled());
        // The unconfirmed row under this code opens the wait box but logs nobody in, and polling
        // goes on.
        dlg.OnTimer();
        QVERIFY(dlg.m_waitBox->isVisible());
        QCOMPARE(dlg.m_waitBox->text(), u"正在读取手机验证..."_s);
        QVERIFY(dlg.m_timer.isActive());
        QCOMPARE(theApp.m_session.userid(), 0);

        // The confirmation is moved to another account, so the account logged in is the one named
        // in the confirmed row, not the fixture's.
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000009"_s);
        f.conn.ExecuteSql(
            Sql("update wx_smlog set torf=1,userid=? where fujiama=?", { other, code }));
        dlg.OnTimer();
        QVERIFY(ended(dlg, QDialog::Accepted));
        QVERIFY(!dlg.m_waitBox->isVisible());
        QCOMPARE(theApp.m_session.userid(), other);
        // After logging in, the dialog deletes its own code's rows; the other workstation's
        // confirmed row is left as it was.
        QCOMPARE(f.rowsOfCode(code), 0);
        QCOMPARE(f.rowsOfCode(u"someoneelse"_s), 1);
        QVERIFY(f.seams.messages.isEmpty());
    }

    void qrLoginTimesOut()
    {
        QrFixture f;
        theApp.m_session.setUserid(0);
        CYhDengluDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        // Counts how often the dialog finishes, so the test can show the time-out ends it exactly
        // once.
        QSignalSpy finished(&dlg, &QDialog::finished);
        f.addScan(f.userid(), AccountPhone, 0, dlg.m_strSessionCode);
        dlg.m_chkForget->click();
        // 200 polls while unfolded.
        for (int i = 0; i < 200; ++i)
            dlg.OnTimer();
        // The count goes on where it stood when the code is shown again.
        dlg.m_chkForget->click();
        dlg.OnTimer();
        dlg.m_chkForget->click();
        // Worked count: 200 polls, then the folded tick adds none, then 159 more, 359 in all,
        // without a time-out.
        for (int i = 0; i < 159; ++i)
            dlg.OnTimer();
        QCOMPARE(dlg.m_poll.polls(), 359);
        QVERIFY(finished.isEmpty());
        QVERIFY(f.seams.messages.isEmpty());

        // The 360th poll times out: one message without an icon, the dialog rejected and finished
        // once, no program exit and no account logged in.
        dlg.OnTimer();
        QCOMPARE(f.seams.texts(), QStringList { u"系统操作已超时!"_s });
        QCOMPARE(f.seams.messages[0].caption, u"提示信息"_s);
        QCOMPARE(f.seams.messages[0].icon, platform::Icon::None);
        QVERIFY(ended(dlg, QDialog::Rejected));
        QCOMPARE(finished.size(), 1);
        QVERIFY(f.seams.exits.isEmpty());
        QCOMPARE(theApp.m_session.userid(), 0);
        // The abandoned code cannot be confirmed later.
        QCOMPARE(f.rowsOfCode(dlg.m_strSessionCode), 0);
        // A tick after the end shows no second message.
        dlg.OnTimer();
        QCOMPARE(f.seams.messages.size(), 1);
    }

    void leavingTheAccountLoginEndsTheProgram()
    {
        QrFixture f;
        CYhDengluDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        f.addScan(f.userid(), AccountPhone, 0, dlg.m_strSessionCode);
        // Rejecting the account login ends the program with exit code 1, unlike the code 0 after
        // too many failures, and first deletes the showing's scan rows and stops the timer.
        QVERIFY_THROWS_EXCEPTION(platform::ProcessExit, dlg.reject());
        QCOMPARE(f.seams.exits, QList<int> { 1 });
        QCOMPARE(f.rowsOfCode(dlg.m_strSessionCode), 0);
        QVERIFY(!dlg.m_timer.isActive());
    }

    void signUpLeadsToTheAccountLogin_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addRow("logged in") << true;
        QTest::addRow("timed out") << false;
    }

    void signUpLeadsToTheAccountLogin()
    {
        QFETCH(bool, loggedIn);
        QrFixture f;
        theApp.m_session.setUserid(0);
        // The script runs in place of the login dialog's modal loop: it initialises the dialog,
        // types shop with the right or a wrong password, presses OK and returns the result.
        f.seams.scriptDialog([&](QDialog *d) {
            auto *login = qobject_cast<CYhDengluDlg *>(d);
            // Any other dialog, or a login dialog that cannot initialise, counts as rejected.
            if (!login || !login->initialise())
                return int(QDialog::Rejected);
            login->m_editYonghu->setText(u"shop"_s);
            login->m_editMima->setText(loggedIn ? u"123456"_s : u"wrong"_s);
            login->OnOK();
            // A failed press leaves the login dialog open, and its result is then 0, which equals
            // QDialog::Rejected.
            return login->result();
        });
        CYhZhuceDlg signUp(theApp.m_session);
        QVERIFY(signUp.m_btnHaveAccount->isEnabled());
        QSignalSpy finished(&signUp, &QDialog::finished);
        // The "have an account" button runs the login dialog instead of creating a new account.
        signUp.m_btnHaveAccount->click();

        QCOMPARE(f.seams.dialogsRun.size(), 1);
        QVERIFY(f.seams.exits.isEmpty());
        // A successful login closes the sign-up once, yet as Rejected; a failed one leaves the
        // sign-up open and unfinished.
        QCOMPARE(finished.size(), loggedIn ? 1 : 0);
        QCOMPARE(signUp.result(), int(QDialog::Rejected));
        QCOMPARE(theApp.m_session.userid(), loggedIn ? f.userid() : 0);
        // Nothing of a new account was written.
        QCOMPARE(f.count(Sql("select count(*) n from yonghu.yonghu")), 1);
    }

    // The QR dialog.

    void qrDialogModes_data()
    {
        QTest::addColumn<CErweimaDlg::Mode>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("dianhua");
        QTest::addColumn<QString>("page"); // after the address's "action="; %1 the account
        QTest::addColumn<QString>("waitText");

        const QString phoneWait = u"正在等待您输入手机验证码..."_s;
        const QString bind = u"用微信扫描二维码绑定手机"_s;
        const QString unbind = u"用微信扫描二维码解除绑定"_s;
        using Mode = CErweimaDlg::Mode;
        // Bind and unbind pages carry both the phone and the account's userid.
        QTest::addRow("bind") << Mode::Bind << bind << u"13911112222"_s
                              << u"bangding&lid=1&dianhua=13911112222&userid=%1"_s << phoneWait;
        // An empty phone still appears as an empty dianhua parameter, leaving the phone to the one
        // that scans.
        QTest::addRow("bind, the scanning phone")
            << Mode::Bind << bind << QString() << u"bangding&lid=1&dianhua=&userid=%1"_s
            << phoneWait;
        QTest::addRow("unbind") << Mode::Unbind << unbind << u"13911112222"_s
                                << u"jiechu&lid=1&dianhua=13911112222&userid=%1"_s << phoneWait;
        // The & and = in the phone are percent-encoded as %26 and %3D, so the value cannot add a
        // userid parameter of its own.
        QTest::addRow("unbind, a phone with a key in it")
            << Mode::Unbind << unbind << u"1&userid=2"_s
            << u"jiechu&lid=1&dianhua=1%26userid%3D2&userid=%1"_s << phoneWait;
        // The log-in page carries no dianhua even when one is set, and its wait text differs from
        // the other modes.
        QTest::addRow("log in") << Mode::LogIn << u"扫描二维码登录"_s << u"13911112222"_s
                                << u"log&lid=1&userid=%1"_s << u"系统正验证您的手机..."_s;
    }

    void qrDialogModes()
    {
        QFETCH(CErweimaDlg::Mode, mode);
        QFETCH(QString, caption);
        QFETCH(QString, dianhua);
        QFETCH(QString, page);
        QFETCH(QString, waitText);
        QrFixture f;
        // A confirmed scan of another showing of the account (another workstation's) neither
        // counts here nor goes away.
        f.addScan(f.userid(), AccountPhone, 1, u"elsewhere"_s);

        CErweimaDlg dlg(theApp.m_session);
        // Mode and phone must be set before initialise, which builds the caption, the address and
        // the picture from them.
        dlg.m_mode = mode;
        dlg.m_strDianhua = dianhua;
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_stcMode->text(), caption);
        // Opening the dialog leaves another showing's confirmed row alone.
        QCOMPARE(f.rowsOfCode(u"elsewhere"_s), 1);
        // The expected address is the fixed page, the mode's action with the account's userid
        // filled in, and the dialog's own code.
        const QString address = u"http://127.0.0.1:52221/yz_duanxin/action_log.asp?action="_s
            + page.arg(f.userid()) + u"&fujiama="_s + dlg.code();
        QCOMPARE(dlg.pageAddress(), address);
        // The code takes the room the picture leaves, so the address always fits it.
        QVERIFY(dlg.code().size() >= accounts::ShowingCodeMinLength);
        QVERIFY(address.size() <= QrPictureMaxBytes);
        // initialise starts the poll timer at 1500 ms.
        QVERIFY(dlg.m_timer.isActive());
        QCOMPARE(dlg.m_timer.interval(), 1500);

        // Waiting for the scan, then for its confirmation.
        dlg.OnTimer();
        // With no row under the code yet, the wait box stays hidden.
        QVERIFY(!dlg.m_waitBox->isVisible());
        f.addScan(f.userid(), u"13911112222"_s, 0, dlg.code());
        // An unconfirmed scan under this code opens the wait box with the mode's text; polling
        // continues.
        dlg.OnTimer();
        QVERIFY(dlg.m_waitBox->isVisible());
        QCOMPARE(dlg.m_waitBox->text(), waitText);
        QVERIFY(dlg.m_timer.isActive());
        f.conn.ExecuteSql(Sql("update wx_smlog set torf=1 where fujiama=?", { dlg.code() }));
        // Confirming the row accepts the dialog and hides the box.
        dlg.OnTimer();
        QVERIFY(ended(dlg, QDialog::Accepted));
        QVERIFY(!dlg.m_waitBox->isVisible());
        // The caller reads the confirmed row.
        QCOMPARE(f.rowsOfCode(dlg.code()), 1);
        QVERIFY(f.seams.messages.isEmpty());

        if (qrtest::zbarimgPath().isEmpty())
            QSKIP("zbarimg is not installed");
        // The picture decodes to the very address the dialog reports.
        QCOMPARE(readPicture(), std::optional(address.toLatin1()));
    }

    void qrDialogEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("time-out") << u"time-out"_s;
        QTest::addRow("escape") << u"escape"_s;
        QTest::addRow("enter") << u"enter"_s;
    }

    void qrDialogEnds()
    {
        QFETCH(QString, how);
        QrFixture f;
        CErweimaDlg dlg(theApp.m_session);
        dlg.m_mode = CErweimaDlg::Mode::LogIn;
        QVERIFY(dlg.initialise());
        QSignalSpy finished(&dlg, &QDialog::finished);
        // The code is saved before the dialog ends, for the row check after it.
        const QString code = dlg.code();
        f.addScan(f.userid(), AccountPhone, 0, code);
        // This first poll already finds the unconfirmed scan, so the wait box is up for each
        // ending.
        dlg.OnTimer();
        QVERIFY(dlg.m_waitBox->isVisible());

        if (how == u"time-out"_s) {
            // Worked count: this loop runs TimeoutPolls - 2 times, which with the tick above makes
            // TimeoutPolls - 1 polls without an end; the tick after it is number TimeoutPolls and
            // times out.
            for (int i = 1; i < accounts::ScanPoll::TimeoutPolls - 1; ++i)
                dlg.OnTimer();
            QVERIFY(finished.isEmpty());
            dlg.OnTimer();
            QCOMPARE(f.seams.texts(), QStringList { u"系统操作已超时!"_s });
            QCOMPARE(f.seams.messages[0].icon, platform::Icon::None);
        } else {
            // The key goes to the dialog as a real event: Escape ends it as a rejection, while
            // Return neither finishes it nor stops the timer.
            QKeyEvent key(QEvent::KeyPress, how == u"enter"_s ? Qt::Key_Return : Qt::Key_Escape,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(&dlg, &key);
        }
        if (how == u"enter"_s) {
            QVERIFY(finished.isEmpty());
            QVERIFY(dlg.m_timer.isActive());
            return;
        }
        // Time-out and Escape both finish the dialog once, rejected, with the box hidden and the
        // program still running.
        QCOMPARE(finished.size(), 1);
        QVERIFY(ended(dlg, QDialog::Rejected));
        QVERIFY(!dlg.m_waitBox->isVisible());
        QVERIFY(f.seams.exits.isEmpty());
        // An abandoned showing's code counts for nothing later.
        QCOMPARE(f.rowsOfCode(code), 0);
        // A late tick after the end polls nothing and shows nothing.
        const qsizetype shown = f.seams.messages.size();
        dlg.OnTimer();
        QCOMPARE(f.seams.messages.size(), shown);
        QVERIFY(!dlg.m_timer.isActive());
    }

    void qrDialogGoesOnAfterADatabaseError()
    {
        QrFixture f;
        CErweimaDlg dlg(theApp.m_session);
        dlg.m_mode = CErweimaDlg::Mode::LogIn;
        QVERIFY(dlg.initialise());
        // Renaming the table makes the next poll query fail.
        f.breakWith(u"alter table wx_smlog rename to wx_smlog_away"_s);
        dlg.OnTimer();
        // The failed poll shows one message under the program title but keeps the timer running,
        // so a later tick can still succeed.
        QCOMPARE(f.seams.messages.size(), 1);
        QCOMPARE(f.seams.messages[0].caption, platform::ProgramTitle);
        QVERIFY(dlg.m_timer.isActive());
        // With the table back and a confirmed row under the code, the very next tick accepts.
        f.breakWith(u"alter table wx_smlog_away rename to wx_smlog"_s);
        f.addScan(f.userid(), AccountPhone, 1, dlg.code());
        dlg.OnTimer();
        QVERIFY(ended(dlg, QDialog::Accepted));
    }

    // Without clearing what lies under its code the dialog cannot tell its own scan from an old
    // one, so it does not wait at all.
    void qrDialogThatCannotClearEndsCancelled()
    {
        QrFixture f;
        f.breakWith(u"alter table wx_smlog rename to wx_smlog_away"_s);
        CErweimaDlg dlg(theApp.m_session);
        dlg.m_mode = CErweimaDlg::Mode::LogIn;
        // initialise returns false and rejects the dialog; the timer never starts and exactly one
        // message is shown.
        QVERIFY(!dlg.initialise());
        QVERIFY(ended(dlg, QDialog::Rejected));
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY(!dlg.m_timer.isActive());
        // Puts the table back under its name.
        f.breakWith(u"alter table wx_smlog_away rename to wx_smlog"_s);
    }

    // Two workstations of one account show their QR codes at once: each waits for its own
    // showing only. Opening the second leaves the first one's scan, and a confirmation of the
    // second logs in nobody at the first.
    void twoShowingsOfOneAccountStayApart()
    {
        QrFixture f;
        CErweimaDlg first(theApp.m_session);
        first.m_mode = CErweimaDlg::Mode::LogIn;
        QVERIFY(first.initialise());
        // The first showing's scan, still unconfirmed.
        f.addScan(f.userid(), AccountPhone, 0, first.code());

        CErweimaDlg second(theApp.m_session);
        second.m_mode = CErweimaDlg::Mode::LogIn;
        QVERIFY(second.initialise());
        QVERIFY(first.code() != second.code());
        // Opening the second showing leaves the first one's row in place.
        QCOMPARE(f.rowsOfCode(first.code()), 1);

        // The second showing is confirmed directly, with no unconfirmed row first.
        f.addScan(f.userid(), AccountPhone, 1, second.code());
        second.OnTimer();
        QVERIFY(ended(second, QDialog::Accepted));
        // The first still sees only its own unconfirmed row, so it keeps waiting and its result
        // stays 0.
        first.OnTimer();
        QVERIFY(first.m_timer.isActive());
        QVERIFY(first.m_waitBox->isVisible()); // its own scan, still unconfirmed
        QCOMPARE(first.result(), 0);

        // Rejecting the first deletes only its own rows; the second's confirmed row stays.
        first.reject();
        QCOMPARE(f.rowsOfCode(first.code()), 0);
        QCOMPARE(f.rowsOfCode(second.code()), 1);
    }

    // The offer to bind a phone.

    void bindingPromptWanted_data()
    {
        // Besides -1 for a missing row, caozuo 0 means the prompt is wanted; 1 and any other value
        // mean it is not.
        QTest::addColumn<int>("caozuo"); // -1: no switch row
        QTest::addColumn<bool>("wanted");
        QTest::addRow("no row") << -1 << true;
        QTest::addRow("on") << 0 << true;
        QTest::addRow("off") << 1 << false;
        QTest::addRow("other value") << 2 << false;
    }

    void bindingPromptWanted()
    {
        QFETCH(int, caozuo);
        QFETCH(bool, wanted);
        QrFixture f;
        // The switch row belongs to one account and the kind 用户绑定.
        if (caozuo >= 0)
            f.conn.Insert(
                u"hy_tishi"_s,
                { { "userid", f.userid() }, { "lei", u"用户绑定"_s }, { "caozuo", caozuo } });
        QCOMPARE(accounts::bindingPromptWanted(f.conn, f.userid()), wanted);
        // Another account's switch is not this one's.
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000009"_s);
        // The other account has no switch row, so it wants the prompt whatever the first account's
        // row holds.
        QVERIFY(accounts::bindingPromptWanted(f.conn, other));
    }

    void bindingPromptSwitch()
    {
        QrFixture f;
        // `rows` counts switch rows; `off` reads caozuo under the alias n so that count() can read
        // it.
        const Sql rows("select count(*) n from hy_tishi where userid=? and lei=?",
                       { f.userid(), u"用户绑定"_s });
        const Sql off("select caozuo n from hy_tishi where userid=? and lei=?",
                      { f.userid(), u"用户绑定"_s });
        {
            CBangdingDlg dlg(theApp.m_session);
            // Opening the prompt adds the account's switch row with caozuo 0.
            QVERIFY(dlg.initialise());
            QCOMPARE(f.count(rows), 1);
            QCOMPARE(f.count(off), 0);
            // Ticking writes caozuo 1 at once, not when the dialog closes; cancelling leaves it
            // written.
            dlg.m_chkNoRemind->click();
            QCOMPARE(f.count(off), 1);
            dlg.m_btnCancel->click();
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QCOMPARE(f.count(off), 1);
        }
        {
            // A second showing adds no row and starts unticked, whatever the row holds.
            CBangdingDlg dlg(theApp.m_session);
            QVERIFY(dlg.initialise());
            QCOMPARE(f.count(rows), 1);
            QVERIFY(!dlg.m_chkNoRemind->isChecked());
            // Ticking and then unticking writes 0 back.
            dlg.m_chkNoRemind->click();
            dlg.m_chkNoRemind->click();
            QCOMPARE(f.count(off), 0);
        }
        // The prompt opened no other dialog and showed no message along the way.
        QVERIFY(f.seams.dialogsRun.isEmpty());
        QVERIFY(f.seams.messages.isEmpty());
    }

    void bindingPromptBinds_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("adminPhone");
        QTest::addColumn<bool>("loggedIn");
        QTest::addRow("confirmed") << true << AccountPhone << true;
        QTest::addRow("not confirmed") << false << AccountPhone << false;
        QTest::addRow("nobody carries the account's phone") << true << u"13977778888"_s << false;
        QTest::addRow("nobody has a phone") << true << QString() << false;
    }

    void bindingPromptBinds()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, adminPhone);
        QFETCH(bool, loggedIn);
        QrFixture f;
        // Each row decides which phone, if any, the administrator carries.
        f.conn.ExecuteSql(
            Sql("update hy_yuangong set tel=? where ygid=?", { adminPhone, f.service.adminYgid }));
        // With no administrator phone, the account's own phone is cleared too, so no phone is left
        // anywhere.
        if (adminPhone.isEmpty())
            f.conn.ExecuteSql(
                Sql("update yonghu.yonghu set dianhua='' where yhid=?", { f.userid() }));
        std::optional<CErweimaDlg::Mode> mode;
        QString phone;
        // The script records the mode and phone the QR dialog was given, then returns accepted or
        // rejected as the row says.
        f.seams.scriptDialog([&](QDialog *d) {
            auto *scan = qobject_cast<CErweimaDlg *>(d);
            if (!scan)
                return int(QDialog::Rejected);
            mode = scan->m_mode;
            phone = scan->m_strDianhua;
            return int(confirmed ? QDialog::Accepted : QDialog::Rejected);
        });
        CBangdingDlg dlg(theApp.m_session);
        QVERIFY(dlg.initialise());
        dlg.m_btnOk->click();

        // OK opens the QR dialog in Bind mode with an empty phone, so the page takes the phone
        // that scans.
        QCOMPARE(mode, std::optional(CErweimaDlg::Mode::Bind));
        QVERIFY(phone.isEmpty());
        // The prompt itself ends accepted with no message, whether or not the scan was confirmed.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(f.seams.messages.isEmpty());
        // Only a confirmed scan with an employee carrying the account's phone logs an operator in,
        // here the administrator with level 系统管理员; every other row leaves the operator empty.
        QCOMPARE(theApp.m_session.op().bianhao, loggedIn ? f.service.adminNumber : QString());
        QCOMPARE(theApp.m_session.op().jibie, loggedIn ? u"系统管理员"_s : QString());
        QCOMPARE(theApp.m_session.op().ygid, loggedIn ? f.service.adminYgid : 0);
    }

    void videoHelp()
    {
        QrFixture f;
        CYhDengluDlg login(theApp.m_session);
        // The login dialog's help button works without initialise.
        login.m_btnHelp->click();
        CBangdingDlg prompt(theApp.m_session);
        prompt.m_btnHelp->click();
        // Each help button opens one page, recorded in order: the login's first, then the
        // prompt's.
        QCOMPARE(f.seams.opened.size(), 2);
        QCOMPARE(f.seams.opened[0].url.toString(),
                 u"http://www.qinghefang.com/help/bbs/a/a.asp?b=3&id=22"_s);
        QCOMPARE(f.seams.opened[1].url.toString(),
                 u"http://www.qinghefang.com/help/bbs/a/a.asp?b=3&id=4"_s);
    }

    // The operator of a confirmed log-in scan, as the start-up reads it.

    void operatorOfConfirmedScan_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("torf");
        QTest::addColumn<QString>("code"); // the showing the scan belongs to
        // The employee number expected, the operator's 0001, or empty when nobody should be found.
        QTest::addColumn<QString>("number"); // empty: nobody
        const QString mine = u"mine"_s;
        QTest::addRow("the operator's phone") << u"13922223333"_s << 1 << mine << u"0001"_s;
        QTest::addRow("not confirmed") << u"13922223333"_s << 0 << mine << QString();
        QTest::addRow("no employee's phone") << u"13955556666"_s << 1 << mine << QString();
        QTest::addRow("no phone at all") << u""_s << 1 << mine << QString();
        QTest::addRow("another showing's scan")
            << u"13922223333"_s << 1 << u"theirs"_s << QString();
    }

    void operatorOfConfirmedScan()
    {
        QFETCH(QString, phone);
        QFETCH(int, torf);
        QFETCH(QString, code);
        QFETCH(QString, number);
        QrFixture f;
        // Only the fixture's ordinary operator carries the row's matching phone; clearing the
        // administrator's phone keeps it from matching.
        f.conn.ExecuteSql(
            Sql("update hy_yuangong set tel=? where ygid=?", { u"13922223333"_s, f.operatorYgid }));
        f.conn.ExecuteSql(
            Sql("update hy_yuangong set tel='' where ygid=?", { f.service.adminYgid }));
        // An employee of another account with the same phone is not this account's operator.
        const qint64 other = f.service.addAccount(u"other"_s, u"13900000009"_s);
        // The other account's employees get the row's phone, to show that a matching phone in
        // another account does not count.
        f.conn.ExecuteSql(Sql("update hy_yuangong set tel=? where userid=?", { phone, other }));
        f.addScan(f.userid(), phone, torf, code);
        // The other account's confirmed row under the same code and phone must not be picked up
        // either.
        f.addScan(other, phone, 1, u"mine"_s);

        const auto op = accounts::operatorOfConfirmedScan(f.conn, f.userid(), u"mine"_s);
        // nullopt is compared as an empty number, so one comparison covers both found and not
        // found.
        QCOMPARE(op ? op->bianhao : QString(), number);
        if (op) {
            // When found, it is the ordinary operator and carries its level.
            QCOMPARE(op->ygid, f.operatorYgid);
            QCOMPARE(op->jibie, test::OperatorFixture::Ordinary);
        }
    }

private:
    // Removed with the test object, taking the redirected settings with it.
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestQrLogin)
#include "tst_qrlogin.moc"
