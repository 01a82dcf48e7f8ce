// What the service wrote after a phone acted, as the workstation reads it: the newest code sent
// to a phone, and the newest card number scanned, each of its own account (and kind) only, on
// both back ends.

#include "tests/support/testservice.h"

#include "accounts/engine/phonereplies.h"

#include "foundation/db/adoconn.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

class TestPhoneReplies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void verificationCode()
    {
        test::TestService service(test::currentBackend());
        db::CAdoConn conn;
        const qint64 userid = service.userid;
        const qint64 other = service.addAccount(u"shop2"_s, u"13900000000"_s);
        const QString phone = u"13700000000"_s;
        QCOMPARE(accounts::latestVerificationCode(conn, userid, phone), std::nullopt);

        auto sent = [&](qint64 account, const QString &to, const QString &code) {
            conn.Insert(u"wx_yzm"_s, { { "userid", account }, { "dianhua", to }, { "yzm", code } });
        };
        sent(userid, phone, u"1234"_s);
        sent(userid, phone, u"0042"_s); // the leading zero is part of the code
        sent(userid, u"13600000000"_s, u"5555"_s);
        sent(other, phone, u"7777"_s);
        QCOMPARE(accounts::latestVerificationCode(conn, userid, phone), u"0042"_s);
        QCOMPARE(accounts::latestVerificationCode(conn, other, phone), u"7777"_s);
    }

    void scannedNumbers()
    {
        test::TestService service(test::currentBackend());
        db::CAdoConn conn;
        const qint64 userid = service.userid;
        const qint64 other = service.addAccount(u"shop2"_s, u"13900000000"_s);
        const QString card = u"tavelro"_s;
        auto scanned = [&](qint64 account, const QString &kind, const QString &number) {
            conn.Insert(u"wx_smbianhao"_s,
                        { { "userid", account }, { "lei", kind }, { "bianhao", number } });
        };
        scanned(userid, card, u"A1"_s);
        scanned(userid, card, u"A2"_s);
        scanned(userid, u"other"_s, u"X"_s);
        scanned(other, card, u"O"_s);
        QCOMPARE(accounts::latestScannedNumber(conn, userid, card), u"A2"_s);

        // Clearing takes the account's numbers of that kind, and nothing else.
        accounts::clearScannedNumbers(conn, userid, card);
        QCOMPARE(accounts::latestScannedNumber(conn, userid, card), std::nullopt);
        QCOMPARE(accounts::latestScannedNumber(conn, userid, u"other"_s), u"X"_s);
        QCOMPARE(accounts::latestScannedNumber(conn, other, card), u"O"_s);
        scanned(userid, card, u"A3"_s);
        QCOMPARE(accounts::latestScannedNumber(conn, userid, card), u"A3"_s);
    }
};

QTEST_GUILESS_MAIN(TestPhoneReplies)
#include "tst_phonereplies.moc"
