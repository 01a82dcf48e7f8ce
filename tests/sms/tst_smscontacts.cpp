// The address book without a window: a number is checked by its length only, each number once per
// account, and the test number kept as the contact 测试号码 once. On both back ends.

#include "tests/support/shop.h"

#include "sms/engine/contacts.h"

#include "foundation/db/adoconn.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

class TestSmsContacts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void numberForm_data()
    {
        QTest::addColumn<QString>("hao");
        QTest::addColumn<QString>("refusal");
        // Only the length counts: letters pass, and "1390000000😀" passes as 11 characters although
        // its QString holds 12 UTF-16 units.
        QTest::newRow("empty") << QString() << u"号码不能为空!"_s;
        QTest::newRow("10 digits") << u"1390000000"_s << u"号码不合规范!"_s;
        QTest::newRow("12 digits") << u"139000000001"_s << u"号码不合规范!"_s;
        QTest::newRow("11 digits") << u"13900000000"_s << QString();
        QTest::newRow("11 letters") << u"abcdefghijk"_s << QString();
        QTest::newRow("11 with an emoji") << u"1390000000😀"_s << QString();
    }
    void numberForm()
    {
        QFETCH(QString, hao);
        QFETCH(QString, refusal);
        test::Shop f;
        QCOMPARE(sms::numberRefusal(hao), refusal);
        // The add refuses the same, and writes only what it accepts.
        const sms::ContactResult added = sms::addContact(f.conn, f.userid, { u"张'三"_s, hao });
        QCOMPARE(added.refusal, refusal);
        if (added.ok()) {
            const std::optional<sms::Contact> c = sms::findContact(f.conn, f.userid, added.hmid);
            QVERIFY(c);
            QCOMPARE(c->fields.ming, u"张'三"_s);
            QCOMPARE(c->fields.hao, hao);
        }
    }

    void numbersAreOncePerAccount()
    {
        test::Shop f;
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        const qint64 first = sms::addContact(f.conn, f.userid, { u"甲"_s, u"13900000001"_s }).hmid;
        const qint64 second = sms::addContact(f.conn, f.userid, { u"乙"_s, u"13900000002"_s }).hmid;
        QVERIFY(first && second);
        // A number already in this account's book is refused.
        QCOMPARE(sms::addContact(f.conn, f.userid, { u"丙"_s, u"13900000001"_s }).refusal,
                 u"该号码已存在!"_s);
        // The same number is accepted in another account.
        QVERIFY(sms::addContact(f.conn, other, { u"丙"_s, u"13900000001"_s }).ok());

        // Updating to a number held by another contact is refused, and the stored row keeps its
        // old number.
        QCOMPARE(
            sms::updateContact(f.conn, f.userid, second, { u"乙"_s, u"13900000001"_s }).refusal,
            u"该号码与另一个重复!"_s);
        QCOMPARE(sms::findContact(f.conn, f.userid, second)->fields.hao, u"13900000002"_s);
        // Keeping its own number while changing the name succeeds.
        QVERIFY(sms::updateContact(f.conn, f.userid, second, { u"乙二"_s, u"13900000002"_s }).ok());
        QCOMPARE(sms::findContact(f.conn, f.userid, second)->fields.ming, u"乙二"_s);

        // A delete under another account's id leaves the contact in place.
        sms::deleteContact(f.conn, other, first);
        QVERIFY(sms::findContact(f.conn, f.userid, first));
        sms::deleteContact(f.conn, f.userid, first);
        QVERIFY(!sms::findContact(f.conn, f.userid, first));
    }

    void theTestNumberIsKeptOnce()
    {
        test::Shop f;
        sms::addContact(f.conn, f.userid, { u"甲"_s, u"13900000001"_s });
        // An ordinary contact is never taken for the test contact.
        QVERIFY(!sms::testContact(f.conn, f.userid));

        // Both refusals, a duplicate and then a bad form, leave no test contact behind.
        QCOMPARE(sms::keepTestNumber(f.conn, f.userid, u"13900000001"_s).refusal,
                 u"该号码已存在,请换一个!"_s);
        QCOMPARE(sms::keepTestNumber(f.conn, f.userid, u"1390000000"_s).refusal,
                 u"号码不合规范!"_s);
        QVERIFY(!sms::testContact(f.conn, f.userid));

        QVERIFY(sms::keepTestNumber(f.conn, f.userid, u"13800000000"_s).ok());
        const std::optional<sms::Contact> kept = sms::testContact(f.conn, f.userid);
        QVERIFY(kept);
        QCOMPARE(kept->fields.ming, u"测试号码"_s);
        QCOMPARE(kept->fields.hao, u"13800000000"_s);
        // Its own number again, or a new one: the contact stays as it was.
        QVERIFY(sms::keepTestNumber(f.conn, f.userid, u"13800000000"_s).ok());
        QVERIFY(sms::keepTestNumber(f.conn, f.userid, u"13700000000"_s).ok());
        QCOMPARE(sms::testContact(f.conn, f.userid)->fields.hao, u"13800000000"_s);
        // Two rows: 甲 and the single 测试号码.
        QCOMPARE(f.conn
                     .GetRecordset(db::Sql("select count(*) as n from hy_dxhaoma where userid=?",
                                           { f.userid }))
                     .integer(u"n"),
                 2);
    }
};

QTEST_GUILESS_MAIN(TestSmsContacts)
#include "tst_smscontacts.moc"
