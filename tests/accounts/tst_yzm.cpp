// The verification-code dialog: each code sent takes one message from the stock and only while
// the stock holds one, the sending page is asked without waiting, the resend comes 60 seconds
// after a code went out, and the typed code must equal the newest one the service recorded for
// the account and the phone; on both back ends.

#include "operatorfixture.h"

#include "accounts/windows/yzmdlg.h"

#include "foundation/platform/paths.h"
#include "service/standinservice.h"

#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The phone every dialog here is opened with; recordCode and newestCode default to it, so a code
// planted for any other phone never counts as the newest for the dialog.
const QString kPhone = u"13812345678"_s;
// These texts are compared verbatim against what seams.texts() collected, so a change of wording
// in the dialog fails the tests that expect them.
const QString kNoStock = u"对不起,您仓库中已没有足够的短信可供发送!"_s;
const QString kWrong = u"验证码错误!"_s;
const QString kResend = u"重新发送"_s;
// Fixed clock at which each dialog opens; at() moves the clock to an offset from it, so a data
// row's seconds are the time elapsed since the first code went out.
const QDateTime kT0(QDate(2024, 5, 6), QTime(10, 0, 0));

// The sending page, as far as the dialog can tell: it records what it was asked and answers
// with the status it is given.
class SendingPage : public QObject
{
public:
    // The status defaults to 200; a test passes 500 to model a page that refuses the send. The
    // server takes any free localhost port, and the base-URL override points the dialog at it for
    // as long as this object lives.
    explicit SendingPage(int status = 200)
        : m_status(status)
    {
        // QVERIFY here records a failure but returns only from the constructor, so the test goes
        // on with a page that never answers.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        // One newConnection signal can stand for several pending sockets, so the loop drains them
        // all; each socket is served as its bytes arrive.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
        platform::setServiceBaseUrlOverride(
            QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort())));
    }
    // Resetting the override ties it to the page's lifetime, so a later test does not send to a
    // port that has already closed.
    ~SendingPage() override { platform::setServiceBaseUrlOverride({}); }

    // The request-line target of each GET in arrival order, i.e. path and query only, e.g.
    // "/dx/user/moxian/tiaozhuan.asp?code=…".
    QList<QUrl> requests;

private:
    // Bytes can arrive over several readyRead calls, so they pile up per socket until the blank
    // line that ends the headers is there; only then is the request recorded and answered, once
    // per connection.
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // A line such as "GET /path?q HTTP/1.1" splits into exactly three parts; anything else is
        // still answered but not recorded.
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        if (requestLine.size() == 3 && requestLine[0] == "GET")
            requests << QUrl(QString::fromUtf8(requestLine[1]));
        // Only the status matters to the dialog; the reason phrase is arbitrary and the two-byte
        // body "ok" matches Content-Length: 2.
        socket->write("HTTP/1.1 " + QByteArray::number(m_status)
                      + " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        socket->disconnectFromHost();
        // Dropping the buffer lets the map forget the socket once it has been answered.
        m_buffers.remove(socket);
    }

    QTcpServer m_server;
    int m_status;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

class YzmFixture : public test::OperatorFixture
{
public:
    // Reads the account's message stock through the duanxin connection; sending a code is expected
    // to take one from it.
    qint64 stock()
    {
        return duanxin
            .GetRecordset(db::Sql("select shu from cangku where yhid=?", { service.userid }))
            .integer(u"shu");
    }
    void setStock(int shu)
    {
        duanxin.ExecuteSql(
            db::Sql("update cangku set shu=? where yhid=?", { shu, service.userid }));
    }
    // A userid of 0 means the fixture's own account; passing another id plants a code under a
    // different account.
    void recordCode(const QString &code, const QString &phone = kPhone, qint64 userid = 0)
    {
        conn.Insert(u"wx_yzm"_s,
                    { { "userid", userid ? userid : service.userid },
                      { "dianhua", phone },
                      { "yzm", code } });
    }

    // The newest code is the one with the highest yzid for the account and kPhone; the result is
    // empty when none is recorded.
    QString newestCode()
    {
        const db::Recordset rs
            = conn.GetRecordset(db::Sql("select yzm from wx_yzm where userid=? and dianhua=? "
                                        "order by yzid desc limit 1",
                                        { service.userid, kPhone }));
        return rs.isEmpty() ? QString() : rs.text(u"yzm");
    }
    // Counts the account's codes for every phone, so it counts codes actually sent, not only
    // kPhone's.
    qint64 codesSent()
    {
        return conn
            .GetRecordset(
                db::Sql("select count(*) as n from wx_yzm where userid=?", { service.userid }))
            .integer(u"n");
    }

    db::CAdoConnDuanxin duanxin;
};

// The clock is fixed before initialise, because initialise already sends the first code and starts
// the countdown from the current time.
void open(CYzmDlg &dlg, test::Seams &seams)
{
    seams.fixClock(kT0);
    dlg.m_strDianhua = kPhone;
    QVERIFY(dlg.initialise());
}

// The clock is moved first and OnTimer called once by hand, so what is shown depends on the clock,
// not on how many ticks ran.
void at(test::Seams &seams, CYzmDlg &dlg, int seconds)
{
    seams.fixClock(kT0.addSecs(seconds));
    dlg.OnTimer();
}

// Waits until the dialog has no request on its way to the page: one that it should not have made
// has then been answered, and so counted by the page.
void settle(const CYzmDlg &dlg)
{
    // QTRY_VERIFY keeps processing events up to its default timeout, so any reply still in flight
    // finishes and its request reaches page.requests before the caller checks them.
    QTRY_VERIFY(dlg.findChildren<QNetworkReply *>().isEmpty());
}

} // namespace

class TestYzm : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per back-end row.
    void initTestCase_data() { test::addBackendRows(); }
    // Rows whose database server is not available are skipped, not failed.
    void init() { test::skipRowWithoutServer(); }

    void openingSpendsOneMessageOnTheCodeItSends()
    {
        YzmFixture f;
        SendingPage page;
        CYzmDlg dlg(theApp.m_session);
        open(dlg, f.seams);
        QCOMPARE(f.stock(), 9);
        QCOMPARE(dlg.m_btnResend->text(), u"60秒"_s);
        QVERIFY(!dlg.m_btnResend->isEnabled());
        // A successful send shows no message box.
        QVERIFY(f.seams.messages.isEmpty());

        // initialise returned before the page saw anything: the send is asynchronous, so the test
        // waits up to 5 s for it.
        QTRY_COMPARE_WITH_TIMEOUT(page.requests.size(), 1, 5000);
        const QUrl sent = page.requests.first();
        QCOMPARE(sent.path(), u"/dx/user/moxian/tiaozhuan.asp"_s);
        const QUrlQuery query(sent);
        // Exactly code, dianhua and userid go out; any extra parameter fails this check.
        QCOMPARE(query.queryItems().size(), 3);
        QCOMPARE(query.queryItemValue(u"code"_s), dlg.m_strYzm);
        QCOMPARE(query.queryItemValue(u"dianhua"_s), kPhone);
        QCOMPARE(query.queryItemValue(u"userid"_s), QString::number(f.service.userid));
        // The code must be the plain decimal text of an int from 0 to 32767: "0123" parses to 123
        // but prints as "123", so the round-trip comparison rejects leading zeros and signs.
        bool number = false;
        const int code = dlg.m_strYzm.toInt(&number);
        QVERIFY(number && code >= 0 && code <= 32767);
        QCOMPARE(QString::number(code), dlg.m_strYzm);
    }

    // Zero and negative stock both count as none.
    void withoutStockNoCodeGoesOut_data()
    {
        QTest::addColumn<int>("shu");
        QTest::addRow("empty") << 0;
        QTest::addRow("overdrawn") << -2;
    }
    void withoutStockNoCodeGoesOut()
    {
        QFETCH(int, shu);
        YzmFixture f;
        f.setStock(shu);
        SendingPage page;
        CYzmDlg dlg(theApp.m_session);
        open(dlg, f.seams);
        QCOMPARE(f.seams.texts(), QStringList { kNoStock });
        // The stock is left as it was: a refused send does not push it further down.
        QCOMPARE(f.stock(), shu);
        // Nothing to wait for: the operator may try again once messages were bought.
        QCOMPARE(dlg.m_btnResend->text(), kResend);
        QVERIFY(dlg.m_btnResend->isEnabled());
        // Settling first means a request that should not have been made has already reached the
        // page and would show up in the count.
        settle(dlg);
        QVERIFY(page.requests.isEmpty());

        // Trying again with the stock still empty repeats the refusal, so two messages in all.
        dlg.OnResend();
        QCOMPARE(f.seams.texts(), QStringList({ kNoStock, kNoStock }));
        settle(dlg);
        QVERIFY(page.requests.isEmpty());
        QVERIFY(dlg.m_btnResend->isEnabled());
    }

    void countdownFollowsTheClock_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::addRow("first tick") << 1 << u"59秒"_s;
        QTest::addRow("last second") << 59 << u"1秒"_s;
        QTest::addRow("over") << 60 << kResend;
        // A single late tick at 95 s still ends the countdown, because the remaining time comes
        // from the clock.
        QTest::addRow("ticks held up") << 95 << kResend;
        // With the clock set back, the negative elapsed time shows the full 60 s, never more.
        QTest::addRow("clock set back") << -30 << u"60秒"_s;
    }
    void countdownFollowsTheClock()
    {
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        YzmFixture f;
        SendingPage page;
        CYzmDlg dlg(theApp.m_session);
        open(dlg, f.seams);
        at(f.seams, dlg, seconds);
        // The button is enabled exactly when the resend text shows, and the countdown runs exactly
        // when it does not.
        const bool over = shown == kResend;
        QCOMPARE(dlg.m_btnResend->text(), shown);
        QCOMPARE(dlg.m_btnResend->isEnabled(), over);
        QCOMPARE(dlg.isCountingDown(), !over);
    }

    void resendOnlyAfterTheCountdown()
    {
        YzmFixture f;
        SendingPage page;
        CYzmDlg dlg(theApp.m_session);
        open(dlg, f.seams);
        QTRY_COMPARE_WITH_TIMEOUT(page.requests.size(), 1, 5000);

        // At 30 s a resend is ignored: after settling, the page still counts one request.
        at(f.seams, dlg, 30);
        dlg.OnResend();
        settle(dlg);
        QCOMPARE(page.requests.size(), 1);

        at(f.seams, dlg, 60);
        dlg.OnResend();
        // At 60 s the resend goes out, carrying the dialog's current code.
        QTRY_COMPARE_WITH_TIMEOUT(page.requests.size(), 2, 5000);
        QCOMPARE(QUrlQuery(page.requests.last()).queryItemValue(u"code"_s), dlg.m_strYzm);
        // A resend takes nothing from the stock; the countdown starts again from the resend.
        QCOMPARE(f.stock(), 9);
        // Right after the resend the button is disabled yet still reads kResend; the next tick at
        // 61 s shows 59 s, counted from the resend at 60 s.
        QCOMPARE(dlg.m_btnResend->text(), kResend);
        QVERIFY(!dlg.m_btnResend->isEnabled());
        at(f.seams, dlg, 61);
        QCOMPARE(dlg.m_btnResend->text(), u"59秒"_s);
        at(f.seams, dlg, 119);
        QVERIFY(dlg.isCountingDown());
        at(f.seams, dlg, 120);
        QVERIFY(dlg.m_btnResend->isEnabled());

        // The stock ran out meanwhile: refused, and the button stays for a later try.
        f.setStock(0);
        // A resend is refused while the stock is empty even though the countdown is over, and it
        // shows the same message as on opening.
        dlg.OnResend();
        QCOMPARE(f.seams.texts(), QStringList { kNoStock });
        settle(dlg);
        QCOMPARE(page.requests.size(), 2);
        QVERIFY(dlg.m_btnResend->isEnabled());
    }

    // Both the page answering 500 and a connection nobody accepts count as a failed send.
    void aCodeThatCouldNotBeSentAllowsAResendAtOnce_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addRow("page refuses") << true;
        QTest::addRow("service unreachable") << false;
    }
    void aCodeThatCouldNotBeSentAllowsAResendAtOnce()
    {
        QFETCH(bool, listening);
        YzmFixture f;
        SendingPage page(500);
        if (!listening) {
            // The closed server lives only inside this block, so its port stops listening when the
            // block ends and the connection is refused; the page's destructor resets the override
            // later.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            platform::setServiceBaseUrlOverride(
                QUrl(u"http://127.0.0.1:%1"_s.arg(closed.serverPort())));
        }
        CYzmDlg dlg(theApp.m_session);
        // The spy must exist before open, because sending starts inside initialise.
        QSignalSpy finished(&dlg, &CYzmDlg::sendingFinished);
        open(dlg, f.seams);
        QVERIFY(finished.wait(5000));
        // A false argument means the send failed; the button is then free at once and no countdown
        // runs.
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(f.seams.texts(), QStringList { u"验证码发送失败,请检查网络后重新发送!"_s });
        QVERIFY(dlg.m_btnResend->isEnabled());
        QVERIFY(!dlg.isCountingDown());
    }

    void typedCodeMustBeTheNewestRecorded_data()
    {
        // Rows are inserted in the listed order, and the row expected to verify is the last one
        // listed for kPhone.
        QTest::addColumn<QStringList>("recorded"); // phone:code, oldest first
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: verified
        const QString mine = kPhone + u':';
        QTest::addRow("newest") << QStringList { mine + u"111"_s, mine + u"222"_s } << u"222"_s
                                << QString();
        QTest::addRow("older code")
            << QStringList { mine + u"111"_s, mine + u"222"_s } << u"111"_s << kWrong;
        // Together these rows show that the typed text must equal the stored code exactly: no
        // trimming, and leading zeros neither dropped nor added.
        QTest::addRow("blanks around") << QStringList { mine + u"222"_s } << u" 222 "_s << kWrong;
        QTest::addRow("leading zero")
            << QStringList { mine + u"012345"_s } << u"012345"_s << QString();
        QTest::addRow("leading zero dropped")
            << QStringList { mine + u"012345"_s } << u"12345"_s << kWrong;
        QTest::addRow("zero added") << QStringList { mine + u"12345"_s } << u"012345"_s << kWrong;
        QTest::addRow("blank inside") << QStringList { mine + u"222"_s } << u"2 22"_s << kWrong;
        QTest::addRow("another phone's code")
            << QStringList { mine + u"222"_s, u"13900000000:333"_s } << u"333"_s << kWrong;
        QTest::addRow("nothing recorded") << QStringList() << u"222"_s << kWrong;
        // Only a truly empty field gets the empty-code message; blanks alone go on to the
        // comparison and get kWrong.
        QTest::addRow("empty") << QStringList { mine + u"222"_s } << QString()
                               << u"验证码不能为空!"_s;
        QTest::addRow("blanks only") << QStringList { mine + u"222"_s } << u"   "_s << kWrong;
    }
    void typedCodeMustBeTheNewestRecorded()
    {
        QFETCH(QStringList, recorded);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        YzmFixture f;
        SendingPage page;
        // Splitting at the first colon gives the phone in section 0 and the code in section 1.
        for (const QString &row : std::as_const(recorded))
            f.recordCode(row.section(u':', 1), row.section(u':', 0, 0));
        CYzmDlg dlg(theApp.m_session);
        open(dlg, f.seams);
        // The dialog is shown so that clicking the real OK button gives the result and visibility
        // that accepting or rejecting would.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.m_editYzm->setText(typed);
        dlg.m_btnOk->click();
        QCOMPARE(f.seams.texts(), refusal.isEmpty() ? QStringList() : QStringList { refusal });
        QCOMPARE(dlg.result(), int(refusal.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(dlg.isVisible(), !refusal.isEmpty());
        // After a wrong code the whole typed text is selected, so retyping replaces it.
        if (refusal == kWrong)
            QCOMPARE(dlg.m_editYzm->selectedText(), typed);
    }

    void anotherAccountsCodeDoesNotVerify()
    {
        YzmFixture f;
        SendingPage page;
        // The other account's code sits on the same phone and is recorded later, so the test sees
        // that the newest code is chosen per account, not per phone.
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        f.recordCode(u"111"_s);
        f.recordCode(u"999"_s, kPhone, other);
        CYzmDlg dlg(theApp.m_session);
        open(dlg, f.seams);
        dlg.m_editYzm->setText(u"999"_s);
        // OnOK is called directly, without showing the dialog; a refusal leaves the dialog open
        // for a second try.
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { kWrong });
        dlg.m_editYzm->setText(u"111"_s);
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void theServiceSendsACodeThatVerifies()
    {
        YzmFixture f;
        service::StandInService standIn;
        QVERIFY(standIn.listen(QHostAddress::LocalHost, 0));
        platform::setServiceBaseUrlOverride(QUrl(u"http://127.0.0.1:%1"_s.arg(standIn.port())));
        // The guard resets the override on every exit, including a QVERIFY that returns early.
        const auto restore = qScopeGuard([] { platform::setServiceBaseUrlOverride({}); });

        CYzmDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &CYzmDlg::sendingFinished);
        open(dlg, f.seams);
        QVERIFY(finished.wait(5000));
        // True means the service accepted the code, so it recorded one that newestCode can read.
        QCOMPARE(finished.first().first().toBool(), true);
        const QString first = f.newestCode();
        QVERIFY(!first.isEmpty());

        // What the member reads off the phone: a slip of the fingers is refused.
        dlg.m_editYzm->setText(first + u'9');
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { kWrong });

        // A second code: only it verifies now.
        at(f.seams, dlg, 60);
        dlg.OnResend();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.last().first().toBool(), true);
        const QString second = f.newestCode();
        QCOMPARE(f.codesSent(), 2);
        // The second code may by chance equal the first; only when they differ can the old one be
        // checked as refused.
        if (second != first) {
            dlg.m_editYzm->setText(first);
            dlg.OnOK();
            QCOMPARE(f.seams.texts(), QStringList({ kWrong, kWrong }));
        }
        dlg.m_editYzm->setText(second);
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Still 9 after two sends: only the code sent on opening took a message.
        QCOMPARE(f.stock(), 9);
    }

    void escapeEndsWithoutVerifying()
    {
        YzmFixture f;
        SendingPage page;
        f.recordCode(u"111"_s);
        CYzmDlg dlg(theApp.m_session);
        open(dlg, f.seams);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.m_editYzm->setText(u"111"_s);
        // Escape in the line edit reaches the dialog and rejects it, even with a correct code
        // typed.
        QTest::keyClick(dlg.m_editYzm, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // Rejecting stops the countdown.
        QVERIFY(!dlg.isCountingDown());
        // The message was spent on the code all the same.
        QCOMPARE(f.stock(), 9);
    }
};

// QTEST_MAIN sets up an application object, which the dialog's widgets need.
QTEST_MAIN(TestYzm)
#include "tst_yzm.moc"
