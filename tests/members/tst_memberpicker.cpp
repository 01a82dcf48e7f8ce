// The member picker's statements on each back end: what it opens with and what each field finds,
// with texts that hold quotes and wildcards, and never a member of another account.

#include "tests/support/pickerrows.h"
#include "tests/support/shop.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

const QString Mode = u"选择会员"_s;

struct Fixture : test::Shop
{
    Fixture()
    {
        const auto member = [&](const QString &bianhao, const QString &ming, const QString &dianhua,
                                const QString &dizhi) {
            return addMember(gold, bianhao,
                             { { "ming", ming }, { "dianhua", dianhua }, { "dizhi", dizhi } });
        };
        member(u"A001"_s, u"张三"_s, u"13800000001"_s, u"O'Brien路"_s);
        member(u"A002"_s, u"李四"_s, u"13800000002"_s, u"东街"_s);
        member(u"A%03"_s, u"王_五"_s, u"13800000003"_s, u"西街"_s);
        // Another shop's member who matches every search.
        conn.Insert(u"hy_hy"_s,
                    { { "userid", other },
                      { "lid", otherType },
                      { "bianhao", u"A%04"_s },
                      { "ming", u"李_四"_s },
                      { "dianhua", u"13800000002"_s },
                      { "dizhi", u"O'Brien路"_s } });
    }

    qint64 gold = addCardType(u"金卡"_s);
    qint64 other = service.addAccount(u"other"_s, u"13900000000"_s);
    qint64 otherType = conn.Insert(u"hy_hylei"_s, { { "userid", other }, { "ming", u"银卡"_s } });
};

} // namespace

class TestMemberPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // An empty field is the list the picker opens with, narrowed by the caller's preset text.
    void listsTheMembersFound_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cards");
        const QStringList all { u"A001"_s, u"A002"_s, u"A%03"_s };
        QTest::addRow("opening, all") << QString() << QString() << all;
        QTest::addRow("opening, preset underscore")
            << QString() << u"_"_s << QStringList { u"A%03"_s };
        QTest::addRow("opening, preset phone")
            << QString() << u"0002"_s << QStringList { u"A002"_s };
        QTest::addRow("card number, percent")
            << u"会员卡号"_s << u"A%"_s << QStringList { u"A%03"_s };
        QTest::addRow("holder") << u"持卡人姓名"_s << u"李"_s << QStringList { u"A002"_s };
        QTest::addRow("phone") << u"联系电话"_s << u"0003"_s << QStringList { u"A%03"_s };
        QTest::addRow("address, quote")
            << u"联系地址"_s << u"o'brien"_s << QStringList { u"A001"_s };
        QTest::addRow("card type") << u"会员类别"_s << u"金卡"_s << all;
        QTest::addRow("card type, quote") << u"会员类别"_s << u"金'卡"_s << QStringList {};
    }
    void listsTheMembersFound()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, cards);
        Fixture f;
        const picker::Input in {
            .userid = f.userid, .subMode = u"dlg"_s, .text = text, .category = text
        };
        const auto sql = test::pickerStatement(Mode, in, field);
        QVERIFY(sql);
        QCOMPARE(test::columnOf(f.conn, *sql, u"bianhao"_s), cards);
    }

    void offersTheAccountsCardTypes()
    {
        Fixture f;
        // The card type every new account has comes first; the other shop's 银卡 never.
        QCOMPARE(test::pickerNames(f.conn, f.userid, Mode, QString(), u"会员类别"_s),
                 (QStringList { u"云签本"_s, u"金卡"_s }));
    }

    // After 新增: the account's newest member alone, though another shop added one since.
    void listsTheNewestMemberAfterAnAdd()
    {
        Fixture f;
        const qint64 newest = f.addMember(f.gold, u"B001"_s);
        f.conn.Insert(u"hy_hy"_s,
                      { { "userid", f.other }, { "lid", f.otherType }, { "bianhao", u"C001"_s } });
        const db::Sql sql = picker::mode(Mode).added({ .userid = f.userid });
        QCOMPARE(test::columnOf(f.conn, sql, u"hyid"_s), QStringList { QString::number(newest) });
    }
};

QTEST_GUILESS_MAIN(TestMemberPicker)
#include "tst_memberpicker.moc"
