// A QR code from the screen to the service and back: the picture is read as a phone's camera
// reads it, its page is opened and confirmed on the stand-in service, and the waiting dialog
// sees the confirmation. On both back ends.

#include "operatorfixture.h"

#include "accounts/windows/erweimadlg.h"
#include "accounts/engine/phonebinding.h"
#include "accounts/windows/yhdengludlg.h"
#include "service/standinservice.h"

#include "foundation/platform/paths.h"
#include "foundation/util/qrcode/qrpicture.h"
#include "tests/foundation/qrcode/qrtestsupport.h"

#include <QCheckBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tavelro;
using namespace Qt::StringLiterals;
using db::Sql;

namespace {

const QString AccountPhone = u"13800000000"_s;
const QString ClerkPhone = u"13922223333"_s;

// The phone: opens the page a code carries (the scan), then confirms it with its number.
class Phone
{
public:
    // No proxy, so requests to the local service go straight to 127.0.0.1.
    Phone() { m_network.setProxy(QNetworkProxy::NoProxy); }

    // The scan is a plain GET of the page; the HTTP status is returned.
    int scan(const QUrl &page) { return finish(m_network.get(QNetworkRequest(page))); }
    int confirm(const QUrl &page, const QString &number)
    {
        QNetworkRequest request(page);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          u"application/x-www-form-urlencoded"_s);
        // The confirmation POSTs a form whose one field, dianhua, holds the percent-encoded
        // number.
        return finish(m_network.post(request, "dianhua=" + QUrl::toPercentEncoding(number)));
    }

private:
    // Waits up to 10 s unless the reply has already finished, then returns its status; the status
    // is 0 when the reply carries none.
    static int finish(QNetworkReply *reply)
    {
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            done.wait(10000);
        // deleteLater frees the reply only once control returns to the event loop, so reading its
        // attribute just after is still valid.
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QNetworkAccessManager m_network;
};

} // namespace

class TestQrLoginEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        // Skipping in initTestCase skips every test in this file, since each one reads the
        // picture.
        if (qrtest::zbarimgPath().isEmpty())
            QSKIP("zbarimg is not installed");
    }

    void scanThroughTheService_data()
    {
        using Mode = std::optional<CErweimaDlg::Mode>;
        QTest::addColumn<Mode>("mode"); // none: the account login
        QTest::addColumn<QString>("phone");
        QTest::addRow("operator log-in") << Mode(CErweimaDlg::Mode::LogIn) << ClerkPhone;
        QTest::addRow("binding") << Mode(CErweimaDlg::Mode::Bind) << AccountPhone;
        QTest::addRow("account login") << Mode() << AccountPhone;
    }

    void scanThroughTheService()
    {
        using Mode = std::optional<CErweimaDlg::Mode>;
        QFETCH(Mode, mode);
        QFETCH(QString, phone);
        test::OperatorFixture f;
        // Port 0 lets the system pick a free port; the override points the dialogs at it, and the
        // scope guard resets it on every way out, failed checks included.
        service::StandInService service;
        QVERIFY(service.listen(QHostAddress::LocalHost, 0));
        platform::setServiceBaseUrlOverride(QUrl(u"http://127.0.0.1:%1"_s.arg(service.port())));
        const auto restoreUrl = qScopeGuard([] { platform::setServiceBaseUrlOverride(QUrl()); });
        f.conn.ExecuteSql(
            Sql("update hy_yuangong set tel=? where ygid=?", { ClerkPhone, f.operatorYgid }));
        f.conn.ExecuteSql(Sql("update hy_yuangong set tel=? where ygid=?",
                              { AccountPhone, f.service.adminYgid }));
        // The account login finds the account of a phone bound to it.
        if (!mode)
            f.conn.ExecuteSql(
                Sql("update yonghu.yonghu set bangding=1 where yhid=?", { f.service.userid }));
        theApp.m_session.setOperator({});

        // dlg owns whichever dialog the row needs; poll calls that dialog's OnTimer, so the steps
        // below are the same for each row.
        std::unique_ptr<tavelro::ui::Dialog> dlg;
        std::function<void()> poll;
        if (!mode) {
            theApp.m_session.setUserid(0);
            auto *login = new CYhDengluDlg(theApp.m_session);
            dlg.reset(login);
            QVERIFY(login->initialise());
            login->m_timer.stop(); // the test polls, not the clock
            // Ticking forget unfolds the QR page; a folded page is never polled.
            login->m_chkForget->click();
            poll = [login] { login->OnTimer(); };
        } else {
            auto *qr = new CErweimaDlg(theApp.m_session);
            dlg.reset(qr);
            qr->m_mode = *mode;
            QVERIFY(qr->initialise());
            qr->m_timer.stop();
            poll = [qr] { qr->OnTimer(); };
        }

        // The picture the dialog just wrote, decoded as the phone would read it.
        const std::optional<QByteArray> text = qrtest::decodeWithZbar({ qrPicturePath() }).value(0);
        QVERIFY(text);
        const QUrl page(QString::fromLatin1(*text));
        // The page's port matches the service, which shows the override reached the dialog's
        // address.
        QCOMPARE(page.port(), int(service.port()));

        Phone handset;
        QCOMPARE(handset.scan(page), 200);
        // After the scan alone, the dialog is still open and waiting, with its wait box showing.
        poll();
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        const CWaitDlg *box = dlg->findChild<CWaitDlg *>();
        QVERIFY(box && box->isVisible());
        QCOMPARE(handset.confirm(page, phone), 200);
        // After the confirmation, the next poll accepts.
        poll();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QVERIFY2(f.seams.messages.isEmpty(), qPrintable(f.seams.texts().join(u'|')));

        if (!mode) {
            // The account login puts the account in the session and leaves no scan rows behind.
            QCOMPARE(theApp.m_session.userid(), f.service.userid);
            QCOMPARE(f.conn.GetRecordset(Sql("select count(*) n from wx_smlog")).integer(u"n"), 0);
        } else if (*mode == CErweimaDlg::Mode::LogIn) {
            // In log-in mode the confirmed row stays, so the start-up can find the clerk from the
            // dialog's code.
            const auto op = accounts::operatorOfConfirmedScan(
                f.conn, f.service.userid, static_cast<CErweimaDlg *>(dlg.get())->code());
            QVERIFY(op);
            QCOMPARE(op->ygid, f.operatorYgid);
            QCOMPARE(op->bianhao, u"0001"_s);
        } else {
            // Binding marks the account's phone bound, and the administrator is the employee
            // carrying it.
            QVERIFY(accounts::accountPhoneBound(f.conn, f.service.userid));
            const auto op = accounts::operatorWithAccountPhone(f.conn, f.conn, f.service.userid);
            QVERIFY(op);
            QCOMPARE(op->ygid, f.service.adminYgid);
        }
        // The page is void once used.
        QCOMPARE(handset.confirm(page, phone), 410);
    }

private:
    // Removed with the test object, taking the redirected settings with it.
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestQrLoginEndToEnd)
#include "tst_qrlogin_e2e.moc"
