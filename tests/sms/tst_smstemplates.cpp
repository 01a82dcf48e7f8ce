// The account's message templates without a window: the order of the refusals of a save, names
// once per account, the system templates' name and delete locked, the greeting header, the test
// text and the checks before a test send, and the signature made once. On both back ends.

#include "tests/support/shop.h"

#include "sms/engine/templates.h"

#include "accounts/engine/qualifiedtable.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;
using sms::TemplateRefusal;

namespace {

struct Fixture : test::Shop
{
    Fixture()
    {
        db::CAdoConnDuanxin duanxin;
        duanxin.ExecuteSql(db::Sql("delete from mingan"));
        duanxin.Insert(u"mingan"_s, { { "zi", u"违禁"_s } });
    }

    // Returns the lowest mbid among the fixture account's templates with xt=1. The caller checks
    // that it is non-zero before using it.
    qint64 systemTemplate()
    {
        return conn
            .GetRecordset(db::Sql("select mbid from hy_dxmoban where xt=1 and userid=?"
                                  " order by mbid",
                                  { userid }))
            .integer(u"mbid");
    }

    // Reads one column of a template row by mbid as text. There is no userid filter, so it can
    // read rows of other accounts too.
    QString stored(qint64 mbid, const char *column)
    {
        return conn.GetRecordset(db::Sql("select * from hy_dxmoban where mbid=?", { mbid }))
            .text(QString::fromLatin1(column));
    }
};

} // namespace

class TestSmsTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // The limit is 70 characters of either script. 70 Chinese characters are saved and 71 ASCII
    // ones are refused, and 35 Chinese plus 36 ASCII make 71 and are refused. 57 ASCII would need
    // two messages but still saves. A length refusal names no field.
    void fieldsAreRefusedInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("controlled");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("sensitive");
        const int none = int(TemplateRefusal::Field::None);
        const int name = int(TemplateRefusal::Field::Name);
        const int content = int(TemplateRefusal::Field::Content);
        QTest::newRow("name before content")
            << QString() << QString() << false << u"请填写短信模板名!"_s << name << false;
        QTest::newRow("no content")
            << u"A"_s << QString() << false << u"请填写短信模板内容!"_s << content << false;
        QTest::newRow("57 two messages, still saved")
            << u"A"_s << QString(57, u'a') << false << QString() << none << false;
        QTest::newRow("70 saved") << u"A"_s << QString(70, u'中') << false << QString() << none
                                  << false;
        QTest::newRow("71 refused")
            << u"A"_s << QString(71, u'a') << false << sms::kTooLong << none << false;
        QTest::newRow("35 Chinese and 36 ASCII") << u"A"_s << QString(35, u'中') + QString(36, u'a')
                                                 << false << sms::kTooLong << none << false;
        QTest::newRow("word under control")
            << u"A"_s << u"这是违禁品"_s << true << sms::kHasSensitiveWord << content << true;
        QTest::newRow("word without control")
            << u"A"_s << u"这是违禁品"_s << false << QString() << none << false;
        // The text holds the word and is 2 + 70 = 72 characters long. It is refused for length and
        // not marked sensitive, so length is checked before the word list.
        QTest::newRow("too long before the word")
            << u"A"_s << u"违禁"_s + QString(70, u'a') << true << sms::kTooLong << none << false;
    }
    void fieldsAreRefusedInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, controlled);
        QFETCH(QString, refusal);
        QFETCH(int, field);
        QFETCH(bool, sensitive);
        Fixture f;
        // Control is passed explicitly, and the word list is consulted only when it is true; the
        // next test shows this.
        const TemplateRefusal r = sms::checkTemplateFields(f.conn, { name, text }, controlled);
        QCOMPARE(r.text, refusal);
        QCOMPARE(int(r.field), field);
        QCOMPARE(r.sensitive, sensitive);
    }

    void anUnreadableWordListRefuses()
    {
        Fixture f;
        // The harmless text must pass while the word table still exists. Only then does the throw
        // below come from the drop.
        QVERIFY(!sms::checkTemplateFields(f.conn, { u"A"_s, u"无害"_s }, true).refused());
        // The table name is qualified for the Duanxin database on the current back end, so the
        // drop works on both back ends.
        f.breakWith(u"drop table "_s + accounts::tableOn(f.conn, db::Database::Duanxin, "mingan"));
        // The database error reaches the caller rather than being turned into a refusal.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 sms::checkTemplateFields(f.conn, { u"A"_s, u"无害"_s }, true));
        // Without content control the list is not read at all.
        QVERIFY(!sms::checkTemplateFields(f.conn, { u"A"_s, u"无害"_s }, false).refused());
    }

    void namesAreOncePerAccount()
    {
        Fixture f;
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        // Quotes and characters outside the basic plane go in and come back exactly.
        const sms::TemplateFields odd { u"O'Neil \"周年\" 🎉"_s, u"it's {客户} 😀 '); --"_s };
        const sms::TemplateResult added = sms::addTemplate(f.conn, f.userid, odd);
        QVERIFY(added.ok());
        QCOMPARE(f.stored(added.mbid, "ming"), odd.ming);
        QCOMPARE(f.stored(added.mbid, "neirong"), odd.neirong);
        // A template added this way is never a system one.
        QCOMPARE(f.stored(added.mbid, "xt"), u"0"_s);

        const sms::TemplateResult again = sms::addTemplate(f.conn, f.userid, odd);
        QCOMPARE(again.refusal.text, u"该模板已存在!"_s);
        // A duplicate on add is flagged as an error and pinned to the name field. The same name
        // under the other account is accepted.
        QVERIFY(again.refusal.isError);
        QCOMPARE(again.refusal.field, TemplateRefusal::Field::Name);
        QVERIFY(sms::addTemplate(f.conn, other, odd).ok());

        const qint64 second = sms::addTemplate(f.conn, f.userid, { u"B"_s, u"b"_s }).mbid;
        const sms::TemplateResult clash
            = sms::updateTemplate(f.conn, f.userid, second, { odd.ming, u"b2"_s });
        QCOMPARE(clash.refusal.text, u"该模板与另一个重复!"_s);
        QVERIFY(!clash.refusal.isError);
        QCOMPARE(f.stored(second, "neirong"), u"b"_s);
        // Its own name is no clash.
        QVERIFY(sms::updateTemplate(f.conn, f.userid, second, { u"B"_s, u"b2"_s }).ok());
        QCOMPARE(f.stored(second, "neirong"), u"b2"_s);
        // Another account's template is not this account's to change.
        QCOMPARE(sms::updateTemplate(f.conn, other, second, { u"B"_s, u"x"_s }).refusal.text,
                 u"该模板不存在!"_s);
    }

    // On a system template an update keeps the old name and changes only the content, and it still
    // reports ok. A delete returns a message and leaves the row in place. An own template deletes
    // with an empty string and is gone afterwards.
    void systemTemplatesKeepNameAndStay()
    {
        Fixture f;
        const qint64 system = f.systemTemplate();
        QVERIFY(system);
        const QString name = f.stored(system, "ming");
        QVERIFY(sms::updateTemplate(f.conn, f.userid, system, { u"改名"_s, u"新内容"_s }).ok());
        QCOMPARE(f.stored(system, "ming"), name);
        QCOMPARE(f.stored(system, "neirong"), u"新内容"_s);

        QCOMPARE(sms::deleteTemplate(f.conn, f.userid, system), u"系统模板无法删除!"_s);
        QVERIFY(sms::findTemplate(f.conn, f.userid, system));
        const qint64 own = sms::addTemplate(f.conn, f.userid, { u"A"_s, u"a"_s }).mbid;
        QCOMPARE(sms::deleteTemplate(f.conn, f.userid, own), QString());
        QVERIFY(!sms::findTemplate(f.conn, f.userid, own));
    }

    // Turning the header on prepends 尊敬的{客户}: without checking whether it is already there.
    // Turning it off removes every copy with the ASCII colon, wherever it stands. The copy with
    // the full-width colon in the last row is left alone.
    void greetingHeader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("result");
        QTest::newRow("set") << u"您好"_s << true << u"尊敬的{客户}:您好"_s;
        QTest::newRow("set twice")
            << u"尊敬的{客户}:您好"_s << true << u"尊敬的{客户}:尊敬的{客户}:您好"_s;
        QTest::newRow("every one removed, typed too")
            << u"尊敬的{客户}:您好,尊敬的{客户}:"_s << false << u"您好,"_s;
        QTest::newRow("near misses stay")
            << u"尊敬的{客户}：您好"_s << false << u"尊敬的{客户}：您好"_s;
    }
    void greetingHeader()
    {
        QFETCH(QString, text);
        QFETCH(bool, on);
        QFETCH(QString, result);
        QCOMPARE(sms::withGreeting(text, on), result);
    }

    // For system templates, {客户} becomes 客户 and {时间} becomes the given time in year-month-day
    // hours:minutes:seconds form. The eight money and count fields become 100, and {门店} and {到期}
    // stay. Own templates only have {客户} replaced.
    void testText_data()
    {
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("result");
        QTest::newRow("system")
            << true << u"客户 2026-03-04 05:06:07 100 100 100 100 100 100 100 100 {门店} {到期}"_s;
        QTest::newRow("own") << false
                             << u"客户 {时间} {充值金额} {现金} {现有金额} {消费金额} {现有余额} "
                                "{现有次数} {获得积分} {累计积分} {门店} {到期}"_s;
    }
    void testText()
    {
        QFETCH(bool, system);
        QFETCH(QString, result);
        const QString text = u"{客户} {时间} {充值金额} {现金} {现有金额} {消费金额} {现有余额} "
                             "{现有次数} {获得积分} {累计积分} {门店} {到期}"_s;
        QCOMPARE(sms::testText(text, system, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), result);
    }

    // The switch is checked before stock. With stock 1, 56 Chinese characters pass and 57 ASCII
    // ones are refused, so 57 counts as two messages, which stock 2 covers. 71 characters are
    // refused for length even when stock would cover them.
    void testSendChecks_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("stock");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("queued"); // empty: the text itself
        QTest::addColumn<QString>("refusal");
        const QString off = u"对不起,您的短信功能已关闭!"_s;
        const QString stock = u"对不起,您仓库中已没有足够的短信可供发送!"_s;
        QTest::newRow("switched off") << false << 10 << u"短"_s << QString() << off;
        QTest::newRow("stock 0") << true << 0 << u"短"_s << QString() << stock;
        QTest::newRow("stock 1, 56") << true << 1 << QString(56, u'中') << QString() << QString();
        QTest::newRow("stock 1, 57") << true << 1 << QString(57, u'a') << QString() << stock;
        QTest::newRow("stock 2, 57") << true << 2 << QString(57, u'a') << QString() << QString();
        QTest::newRow("stock 2, 71")
            << true << 2 << QString(71, u'a') << QString() << sms::kTooLong;
        // The time filled in makes a text of 54 one of 69: two messages to pay.
        QTest::newRow("stock 1, filled to 69")
            << true << 1 << u"{时间}"_s + QString(50, u'a')
            << u"2026-03-04 05:06:07"_s + QString(50, u'a') << stock;
    }
    void testSendChecks()
    {
        QFETCH(bool, on);
        QFETCH(int, stock);
        QFETCH(QString, text);
        QFETCH(QString, queued);
        QFETCH(QString, refusal);
        // Built in memory with only the switch and the stock set, so this test needs no database.
        sms::AccountSms account;
        account.switchedOn = on;
        account.stock = stock;
        QCOMPARE(sms::testSendRefusal(account, text, queued.isEmpty() ? text : queued), refusal);
    }

    // In these rows the signature is the first three characters of the store name, and a shorter
    // name is kept whole.
    void signatureIsMadeOnce_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("signature");
        QTest::newRow("three characters") << u"青禾坊总店"_s << u"青禾坊"_s;
        QTest::newRow("cut before a half") << u"A青禾坊"_s << u"A青禾"_s;
        QTest::newRow("short") << u"店"_s << u"店"_s;
    }
    void signatureIsMadeOnce()
    {
        QFETCH(QString, store);
        QFETCH(QString, signature);
        Fixture f;
        // With no signature left and the store name set, the first ensureSignature call has to
        // create one from that name.
        f.conn.ExecuteSql(db::Sql("delete from hy_dxqianming where userid=?", { f.userid }));
        f.conn.ExecuteSql(db::Sql("update hy_dian set ming=? where did=?", { store, f.did }));
        // Collects every signature name of the fixture account, so a second row would show up as a
        // duplicate.
        const auto signatures = [&] {
            QStringList names;
            db::Recordset rs = f.conn.GetRecordset(
                db::Sql("select ming from hy_dxqianming where userid=?", { f.userid }));
            for (; !rs.atEnd(); rs.next())
                names << rs.text(u"ming");
            return names;
        };
        QVERIFY(sms::ensureSignature(f.conn, f.userid, f.did));
        QCOMPARE(signatures(), QStringList { signature });
        // After a rename the call returns false and the old signature stays, so the signature is
        // not refreshed from the new name.
        f.conn.ExecuteSql(db::Sql("update hy_dian set ming=? where did=?", { u"别名"_s, f.did }));
        QVERIFY(!sms::ensureSignature(f.conn, f.userid, f.did));
        QCOMPARE(signatures(), QStringList { signature });
    }
};

QTEST_GUILESS_MAIN(TestSmsTemplates)
#include "tst_smstemplates.moc"
