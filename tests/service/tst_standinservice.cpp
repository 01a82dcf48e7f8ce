// The stand-in service over HTTP on a real database: what each page writes for the program to
// read, what it refuses, and the delivery of the send queue against the accounts' stock.

#include "tests/support/testservice.h"

#include "service/standinservice.h"

#include "foundation/db/adoconn.h"
#include "sms/engine/servicelogin.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace tavelro;
using db::Sql;

namespace {

// The phone the fixture writes onto the administrator employee; tests post it as the confirming
// phone and queue messages to it.
const QString Phone = QStringLiteral("13800000000");

// Status and text of one HTTP answer; status stays 0 when the reply carries no HTTP status, for
// example after a timeout.
struct Reply
{
    int status = 0;
    QString body;
};

// A service on a free port over a fresh database whose administrator carries the account's phone.
struct Fixture
{
    // Members are constructed in declaration order, so this is built before the service,
    // connection and network manager below.
    test::TestService data { test::currentBackend() };
    service::StandInService service;
    db::CAdoConn conn;
    QNetworkAccessManager network;

    Fixture()
    {
        network.setProxy(QNetworkProxy::NoProxy);
        // Gives an employee of the account the phone Phone, so a confirmation posted with Phone
        // comes from a phone that employee carries, unlike the refused 13900000000 log-in.
        conn.ExecuteSql(
            Sql("update hy_yuangong set tel=? where ygid=?", { Phone, data.adminYgid }));
    }

    // Uses the port the service listens on, so every test that sends a request calls
    // service.listen() first; delivery never calls this.
    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(service.port()) + pathAndQuery);
    }

    // The spy exists before the finished check, so a reply that finishes while waiting is still
    // seen; after 10 seconds it only warns and reads what is there, giving status 0 and the checks
    // fail on that.
    Reply finish(QNetworkReply *reply)
    {
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !done.wait(10000))
            qWarning("no answer from the service");
        Reply r { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  QString::fromUtf8(reply->readAll()) };
        // The caller owns a reply from QNetworkAccessManager; deleteLater frees it once control is
        // back in the event loop.
        reply->deleteLater();
        return r;
    }

    // Sends a GET and blocks in finish until the answer arrives.
    Reply get(const QString &pathAndQuery)
    {
        return finish(network.get(QNetworkRequest(url(pathAndQuery))));
    }

    // Posts form fields the way a browser encodes them.
    Reply post(const QString &pathAndQuery, const QString &name, const QString &value)
    {
        QNetworkRequest request(url(pathAndQuery));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        // Percent-encodes the value except spaces, then turns each space into '+'. For example, "
        // 13800000000" becomes "+13800000000", and "会员 A+1&2" becomes
        // "%E4%BC%9A%E5%91%98+A%2B1%262". A literal '+' is encoded as %2B before the replace, so
        // only spaces end up as '+'. The name is not encoded.
        QByteArray body = name.toUtf8() + '=' + value.toUtf8().toPercentEncoding(" ");
        body.replace(' ', '+');
        return finish(network.post(request, body));
    }

    // Posts a body that is already form-encoded, such as the one sms::serviceLoginForm builds.
    Reply post(const QString &pathAndQuery, const QByteArray &body)
    {
        QNetworkRequest request(url(pathAndQuery));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        return finish(network.post(request, body));
    }

    // All scan rows in key order; the tests read the size and the first row's fields.
    db::Recordset scans() { return conn.GetRecordset(Sql("select * from wx_smlog order by smid")); }

    // The account's bound state as stored in yonghu.yonghu.
    qint64 bangding()
    {
        return conn
            .GetRecordset(Sql("select bangding from yonghu.yonghu where yhid=?", { data.userid }))
            .integer(u"bangding");
    }
    void setBangding(int value)
    {
        conn.ExecuteSql(
            Sql("update yonghu.yonghu set bangding=? where yhid=?", { value, data.userid }));
    }

    // The account's message stock, read from duanxin.cangku.
    qint64 stock(qint64 yhid)
    {
        return conn.GetRecordset(Sql("select shu from duanxin.cangku where yhid=?", { yhid }))
            .integer(u"shu");
    }
    void setStock(qint64 yhid, int shu)
    {
        conn.ExecuteSql(Sql("update duanxin.cangku set shu=? where yhid=?", { shu, yhid }));
    }
    // Queues a message to Phone for the account, with shenhe set to 1.
    void queue(qint64 yhid, const QString &text)
    {
        conn.Insert(QStringLiteral("duanxin.fslb"),
                    { { "yhid", yhid }, { "hao", Phone }, { "neirong", text }, { "shenhe", 1 } });
    }
};

} // namespace

// Each slot builds its own Fixture, so no test sees another's rows.
class TestStandInService : public QObject
{
    Q_OBJECT

private slots:
    // Global data rows make every test run once per back end.
    void initTestCase_data() { test::addBackendRows(); }
    // Skips the current back-end row when its server cannot be reached.
    void init() { test::skipRowWithoutServer(); }

    // A scan leaves a waiting row, opening the page again adds none, and the confirmation from
    // the phone marks it confirmed with the phone and sets the account's bound state.
    void scanThenConfirm_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("bangdingBefore");
        QTest::addColumn<int>("bangdingAfter");
        QTest::addColumn<QString>("title");
        // Bind moves the state from 0 to 1 and unbind from 1 to 0; operator log-in leaves 1 as it
        // is.
        QTest::newRow("bind") << "bangding" << 0 << 1 << QStringLiteral("绑定手机");
        QTest::newRow("unbind") << "jiechu" << 1 << 0 << QStringLiteral("解除绑定");
        QTest::newRow("operator log-in") << "log" << 1 << 1 << QStringLiteral("扫码登录");
    }
    void scanThenConfirm()
    {
        QFETCH(QString, action);
        QFETCH(int, bangdingBefore);
        QFETCH(int, bangdingAfter);
        QFETCH(QString, title);
        Fixture f;
        // Must succeed before any request, since url() uses the port.
        QVERIFY(f.service.listen());
        f.setBangding(bangdingBefore);
        // The binding prompt's address carries no phone: "&dianhua=" is followed by "&userid=".
        const QString page
            = QStringLiteral("/yz_duanxin/action_log.asp?action=%1&lid=1&dianhua=&userid=%2"
                             "&fujiama=Code1")
                  .arg(action)
                  .arg(f.data.userid);

        Reply shown = f.get(page);
        QCOMPARE(shown.status, 200);
        QVERIFY(shown.body.contains(title));
        QVERIFY(shown.body.contains(QStringLiteral("(shop)")));
        QVERIFY(shown.body.contains(QStringLiteral("name=\"dianhua\"")));
        // A second showing still answers 200, and the size check below expects no second waiting
        // row.
        QCOMPARE(f.get(page).status, 200);
        db::Recordset waiting = f.scans();
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.integer(u"userid"), f.data.userid);
        QCOMPARE(waiting.text(u"fujiama"), QStringLiteral("Code1"));
        QCOMPARE(waiting.integer(u"torf"), 0);
        // Showing the page alone leaves the account's bound state untouched.
        QCOMPARE(f.bangding(), qint64(bangdingBefore));

        // The phone is sent with a leading space, which post encodes as '+'. The check below
        // expects the stored phone without that space.
        QCOMPARE(f.post(page, QStringLiteral("dianhua"), QStringLiteral(" ") + Phone).status, 200);
        db::Recordset confirmed = f.scans();
        // Still one row: the confirmation updates the waiting row instead of adding one.
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed.integer(u"torf"), 1);
        QCOMPARE(confirmed.text(u"dianhua"), Phone);
        QCOMPARE(f.bangding(), qint64(bangdingAfter));
    }

    // The account login's code names no account: the confirming phone's bound account does.
    void accountLoginIsFoundByItsCode()
    {
        Fixture f;
        QVERIFY(f.service.listen());
        f.setBangding(1);
        // No userid in the address, only the code.
        const QString page
            = QStringLiteral("/yz_duanxin/action_log.asp?action=find_user&lid=1&fujiama=Abc12345");
        QCOMPARE(f.get(page).status, 200);
        db::Recordset waiting = f.scans();
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.text(u"fujiama"), QStringLiteral("Abc12345"));
        QCOMPARE(waiting.integer(u"torf"), 0);

        QCOMPARE(f.post(page, QStringLiteral("dianhua"), Phone).status, 200);
        db::Recordset confirmed = f.scans();
        QCOMPARE(confirmed.integer(u"torf"), 1);
        // The confirmed row now names the fixture's account, which the bound phone belongs to.
        QCOMPARE(confirmed.integer(u"userid"), f.data.userid);
        QCOMPARE(confirmed.text(u"dianhua"), Phone);
    }

    // Nothing is confirmed that the program could not use or did not ask for.
    void refusedConfirmations_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("scanFirst");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("status");
        const QString bind = QStringLiteral("action=bangding&lid=1&dianhua=&userid=%1&fujiama=C1");
        // An empty posted phone against a waiting scan is refused with 400.
        QTest::newRow("no phone") << bind << true << QString() << 400;
        // The address names one phone and another is posted.
        QTest::newRow("not the code's phone")
            << QStringLiteral("action=bangding&lid=1&dianhua=13900000000&userid=%1&fujiama=C1")
            << true << Phone << 400;
        QTest::newRow("log-in from a phone no employee carries")
            << QStringLiteral("action=log&lid=1&userid=%1&fujiama=C1") << true
            << QStringLiteral("13900000000") << 400;
        // Without fujiama there is no showing to confirm, so the answer is 404.
        QTest::newRow("no showing's code")
            << QStringLiteral("action=log&lid=1&userid=%1") << true << Phone << 404;
        // Nothing sets the bound state in this test, and the test expects it to be 0 afterwards.
        QTest::newRow("account login from an unbound phone")
            << QStringLiteral("action=find_user&lid=1&fujiama=Abc1") << true << Phone << 400;
        // With scanFirst false no waiting row exists for the code, so the answer is 410.
        QTest::newRow("code withdrawn since the scan") << bind << false << Phone << 410;
        QTest::newRow("unknown account")
            << QStringLiteral("action=bangding&lid=1&dianhua=&userid=999999&fujiama=C1") << true
            << Phone << 404;
        QTest::newRow("unknown action")
            << QStringLiteral("action=other&lid=1&userid=%1&fujiama=C1") << true << Phone << 404;
    }
    void refusedConfirmations()
    {
        QFETCH(QString, query);
        QFETCH(bool, scanFirst);
        QFETCH(QString, phone);
        QFETCH(int, status);
        Fixture f;
        QVERIFY(f.service.listen());
        // Replaces "%1" rather than calling arg, because rows such as the account login have no
        // placeholder, and arg would only warn on those.
        const QString page = QStringLiteral("/yz_duanxin/action_log.asp?")
            + QString(query).replace(QStringLiteral("%1"), QString::number(f.data.userid));
        // Whether a waiting row exists before the confirmation is posted.
        if (scanFirst)
            f.get(page);
        QCOMPARE(f.post(page, QStringLiteral("dianhua"), phone).status, status);
        // No refused case may leave any row confirmed.
        QCOMPARE(f.conn.GetRecordset(Sql("select smid from wx_smlog where torf=1")).size(), 0);
        QCOMPARE(f.bangding(), qint64(0));
    }

    // Two workstations of one account show their codes at once: each scan and confirmation
    // belongs to its own showing, so one phone's confirmation never serves the other workstation.
    void showingsOfOneAccountStayApart()
    {
        Fixture f;
        QVERIFY(f.service.listen());
        const QString page
            = QStringLiteral("/yz_duanxin/action_log.asp?action=log&lid=1&userid=%1&fujiama=%2");
        // Same account, two codes, standing for two workstations.
        const QString first = page.arg(f.data.userid).arg(QStringLiteral("First"));
        const QString second = page.arg(f.data.userid).arg(QStringLiteral("Second"));
        QCOMPARE(f.get(first).status, 200);
        QCOMPARE(f.get(second).status, 200);
        // Each showing keeps its own waiting row.
        QCOMPARE(f.scans().size(), 2);

        QCOMPARE(f.post(second, QStringLiteral("dianhua"), Phone).status, 200);
        auto torfOf = [&](const QString &code) {
            return f.conn.GetRecordset(Sql("select torf from wx_smlog where fujiama=?", { code }))
                .integer(u"torf");
        };
        // Only the confirmed showing's row is marked. With the code "First", the row stays at 0.
        QCOMPARE(torfOf(QStringLiteral("Second")), qint64(1));
        QCOMPARE(torfOf(QStringLiteral("First")), qint64(0));
    }

    // Unbinding an employee's phone leaves the account's own phone bound; only unbinding the
    // account's phone clears the account's bound state.
    void onlyTheAccountsOwnPhoneUnbindsTheAccount_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("bangdingAfter");
        QTest::newRow("the account's phone") << Phone << 0;
        // A phone other than the account's; the unbind still answers 200 and confirms the row, but
        // the bound state stays 1.
        QTest::newRow("an employee's phone") << QStringLiteral("13911112222") << 1;
    }
    void onlyTheAccountsOwnPhoneUnbindsTheAccount()
    {
        QFETCH(QString, phone);
        QFETCH(int, bangdingAfter);
        Fixture f;
        QVERIFY(f.service.listen());
        // Starts bound so the case that clears the state can be told apart from the one that keeps
        // it.
        f.setBangding(1);
        const QString page = QStringLiteral("/yz_duanxin/action_log.asp?action=jiechu&lid=1"
                                            "&dianhua=%1&userid=%2&fujiama=Code1")
                                 .arg(phone)
                                 .arg(f.data.userid);
        QCOMPARE(f.get(page).status, 200);
        QCOMPARE(f.post(page, QStringLiteral("dianhua"), phone).status, 200);
        QCOMPARE(f.scans().integer(u"torf"), 1);
        QCOMPARE(f.bangding(), qint64(bangdingAfter));
    }

    void namesAreEscaped()
    {
        Fixture f;
        QVERIFY(f.service.listen());
        f.conn.ExecuteSql(Sql("update yonghu.yonghu set ming=? where yhid=?",
                              { QStringLiteral("<script>alert(1)</script>"), f.data.userid }));
        // The bianhao in this query arrives as the characters "><b>, which may appear only in
        // entity form inside the value attribute.
        Reply r = f.get(
            QStringLiteral("/wx/saomiao?userid=%1&bianhao=%22%3E%3Cb%3E").arg(f.data.userid));
        QCOMPARE(r.status, 200);
        QVERIFY(!r.body.contains(QStringLiteral("<script>")));
        // The account name must come back entity-escaped, not as markup.
        QVERIFY(r.body.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
        QVERIFY(!r.body.contains(QStringLiteral("\"><b>")));
        QVERIFY(r.body.contains(QStringLiteral("value=\"&quot;&gt;&lt;b&gt;\"")));
    }

    // Each request records a new six-digit code for the phone; the program checks the newest.
    void verificationCodes()
    {
        Fixture f;
        QVERIFY(f.service.listen());
        const QString page
            = QStringLiteral("/dx/user/moxian/tiaozhuan.asp?code=123&dianhua=13900000000&userid=%1")
                  .arg(f.data.userid);
        const Reply first = f.get(page);
        QCOMPARE(first.status, 200);
        // A second request for the same phone adds a second row; no code is reused.
        QCOMPARE(f.get(page).status, 200);
        db::Recordset codes = f.conn.GetRecordset(Sql("select * from wx_yzm order by yzid"));
        QCOMPARE(codes.size(), 2);
        for (; !codes.atEnd(); codes.next()) {
            QCOMPARE(codes.integer(u"userid"), f.data.userid);
            QCOMPARE(codes.text(u"dianhua"), QStringLiteral("13900000000"));
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{6}$"))
                         .match(codes.text(u"yzm"))
                         .hasMatch(),
                     qPrintable(codes.text(u"yzm")));
            // The codes are stored but never shown on the page the request returns.
            QVERIFY(!first.body.contains(codes.text(u"yzm")));
        }

        // An empty phone is refused with 400.
        QCOMPARE(f.get(QStringLiteral("/dx/user/moxian/tiaozhuan.asp?code=1&dianhua=&userid=%1")
                           .arg(f.data.userid))
                     .status,
                 400);
        // An unknown account is refused with 404.
        QCOMPARE(
            f.get(QStringLiteral("/dx/user/moxian/tiaozhuan.asp?code=1&dianhua=139&userid=999999"))
                .status,
            404);
        // Neither refused request stored a code.
        QCOMPARE(f.conn.GetRecordset(Sql("select yzid from wx_yzm")).size(), 2);
    }

    // The page shows the number to send; only sending it writes the row, the text exactly as typed.
    void cardNumbers()
    {
        Fixture f;
        QVERIFY(f.service.listen());
        const QString page
            = QStringLiteral("/wx/saomiao?userid=%1&bianhao=A001").arg(f.data.userid);
        const Reply shown = f.get(page);
        QCOMPARE(shown.status, 200);
        // The page fills the form with the number from the address.
        QVERIFY(shown.body.contains(QStringLiteral("value=\"A001\"")));
        // Showing the form writes no row.
        QCOMPARE(f.conn.GetRecordset(Sql("select bhid from wx_smbianhao")).size(), 0);

        // An empty number is refused with 400 and writes no row.
        QCOMPARE(f.post(page, QStringLiteral("bianhao"), QString()).status, 400);
        // The space, '+' and '&' go over as '+', %2B and %26, so storing the text unchanged needs
        // the service to decode the form correctly.
        QCOMPARE(f.post(page, QStringLiteral("bianhao"), QStringLiteral("会员 A+1&2")).status, 200);
        db::Recordset rows = f.conn.GetRecordset(Sql("select * from wx_smbianhao"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.integer(u"userid"), f.data.userid);
        QCOMPARE(rows.text(u"lei"), QStringLiteral("tavelro"));
        QCOMPARE(rows.text(u"bianhao"), QStringLiteral("会员 A+1&2"));
    }

    // A message leaves the queue only together with its charge; one the stock cannot pay for
    // waits, without holding up another account's message.
    void delivery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("stockAfter");
        QTest::addColumn<bool>("delivered");
        // 28 wide characters plus 28 ASCII letters, 56 in all.
        const QString wide56 = QString(28, QChar(0x4F1A)) + QString(28, u'a');
        // The rows show the charge: 56 characters cost 1 (10 to 9), 57 cost 2 (10 to 8, or 2 to
        // 0), whether the characters are wide or narrow. A charge of 2 against a stock of 1 sends
        // nothing and takes nothing.
        QTest::newRow("56 counted characters") << wide56 << 10 << 9 << true;
        QTest::newRow("57 counted characters") << wide56 + u'a' << 10 << 8 << true;
        QTest::newRow("57 wide characters") << QString(57, QChar(0x4F1A)) << 2 << 0 << true;
        QTest::newRow("stock short of two") << QString(57, u'a') << 1 << 1 << false;
        QTest::newRow("no stock") << QStringLiteral("short") << 0 << 0 << false;
    }
    void delivery()
    {
        QFETCH(QString, text);
        QFETCH(int, stock);
        QFETCH(int, stockAfter);
        QFETCH(bool, delivered);
        Fixture f;
        // A second account whose short notice sits in the same queue; its stock is expected at 9
        // after delivery in every row.
        const qint64 other
            = f.data.addAccount(QStringLiteral("other"), QStringLiteral("13700000000"));
        f.setStock(f.data.userid, stock);
        f.queue(f.data.userid, text);
        f.queue(other, QStringLiteral("notice"));

        // The count delivered: the other account's notice always goes, so a waiting message lowers
        // the count to 1 rather than blocking it.
        QCOMPARE(f.service.deliverQueue(), delivered ? 2 : 1);
        QCOMPARE(f.stock(f.data.userid), qint64(stockAfter));
        QCOMPARE(f.stock(other), qint64(9));
        db::Recordset left = f.conn.GetRecordset(Sql("select * from duanxin.fslb"));
        // An undelivered message keeps its queue row with its text unchanged.
        QCOMPARE(left.size(), delivered ? 0 : 1);
        if (!delivered) {
            QCOMPARE(left.text(u"neirong"), text);
            // Running the queue again while the stock is still short delivers nothing.
            QCOMPARE(f.service.deliverQueue(), 0);
        }
    }

    // The SMS page opens only to a POST of the account's login and stored digest, and shows that
    // account's queue and stock alone; any other request is refused without them, and an address
    // carrying the credentials is refused even with the right pair.
    void smsPage_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<int>("status");
        // Placeholders: the account's own login and digest.
        const QString own = QStringLiteral("=");
        const QString path = sms::kServicePagePath;
        QTest::newRow("right pair") << "POST" << path << own << own << 200;
        // A wrong digest of the right length for the right login.
        QTest::newRow("wrong digest") << "POST" << path << own << QString(32, u'0') << 403;
        // A digest that is valid, but for the other account.
        QTest::newRow("digest of the other account") << "POST" << path << own << "other" << 403;
        QTest::newRow("unknown login") << "POST" << path << "nobody" << own << 403;
        QTest::newRow("nothing posted") << "POST" << path << QString() << QString() << 403;
        // Credentials in the address are refused with 400 even when they are right, and also when
        // they are posted as well.
        QTest::newRow("in the address")
            << "GET" << path + QStringLiteral("?yonghu=%1&mima=%2") << own << own << 400;
        QTest::newRow("posted and in the address")
            << "POST" << path + QStringLiteral("?yonghu=%1&mima=%2") << own << own << 400;
        // A GET with nothing in it is answered with 405.
        QTest::newRow("plain GET") << "GET" << path << QString() << QString() << 405;
    }
    void smsPage()
    {
        QFETCH(QString, method);
        QFETCH(QString, address);
        QFETCH(QString, login);
        QFETCH(QString, digest);
        QFETCH(int, status);
        Fixture f;
        QVERIFY(f.service.listen());
        const qint64 other
            = f.data.addAccount(QStringLiteral("other"), QStringLiteral("13700000000"));
        // Gives the other account a digest that differs from the fixture account's.
        f.conn.ExecuteSql(Sql("update yonghu.yonghu set mima=? where yhid=?",
                              { QString(32, u'f'), other }));
        // Stock 7 and a queued message with markup, which the page must show escaped.
        f.setStock(f.data.userid, 7);
        f.queue(f.data.userid, QStringLiteral("<b>会员</b>您好"));
        f.queue(other, QStringLiteral("another shop's notice"));
        // Reads an account's login and stored digest straight from yonghu.yonghu.
        const auto account = [&](qint64 yhid) {
            return sms::ServiceLogin {
                f.conn.GetRecordset(Sql("select yonghu from yonghu.yonghu where yhid=?", { yhid }))
                    .text(u"yonghu"),
                f.conn.GetRecordset(Sql("select mima from yonghu.yonghu where yhid=?", { yhid }))
                    .text(u"mima")
            };
        };
        const sms::ServiceLogin own = account(f.data.userid);
        // Without this, the "=" placeholders would become empty strings and the right-pair row
        // would prove nothing.
        QVERIFY(!own.yonghu.isEmpty() && !own.mima.isEmpty());
        // Compares the whole string to '=', so only the placeholder rows are rewritten.
        if (login == u'=')
            login = own.yonghu;
        if (digest == u'=')
            digest = own.mima;
        else if (digest == u"other")
            digest = account(other).mima;
        // Only the address rows carry %1 and %2; arg puts the login and digest into the query.
        if (address.contains(u'%'))
            address = address.arg(login, digest);

        // Built for every row; the GET rows send nothing but the address.
        const QByteArray body = sms::serviceLoginForm({ login, digest });
        const Reply r = method == u"POST" ? f.post(address, body) : f.get(address);
        QCOMPARE(r.status, status);
        const bool shown = status == 200;
        // Stock and queue show only on the opened page, and the queued message appears
        // entity-escaped.
        QCOMPARE(r.body.contains(QStringLiteral("短信库存: 7 条")), shown);
        QCOMPARE(r.body.contains(QStringLiteral("&lt;b&gt;会员&lt;/b&gt;您好")), shown);
        // In no case does the page show raw markup, the other account's message or the stored
        // digest.
        QVERIFY(!r.body.contains(QStringLiteral("<b>会员")));
        QVERIFY(!r.body.contains(QStringLiteral("another shop")));
        QVERIFY(!r.body.contains(own.mima));
        // Looking at the page sends nothing.
        QCOMPARE(f.conn.GetRecordset(Sql("select fslbid from duanxin.fslb")).size(), 2);
    }
};

// Runs the tests under a non-GUI application, whose event loop lets QSignalSpy::wait receive the
// network replies.
QTEST_GUILESS_MAIN(TestStandInService)
#include "tst_standinservice.moc"
