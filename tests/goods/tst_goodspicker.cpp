// The goods picker's statements on each back end: what each sub-mode opens with and what each
// field finds, with texts that hold quotes and wildcards, and never goods of another account.

#include "tests/support/pickerrows.h"
#include "tests/support/shop.h"

#include "foundation/util/decimal.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// The mode label that every lookup below passes to picker::mode and test::pickerStatement.
const QString Mode = u"选择商品"_s;

struct Fixture : test::Shop
{
    Fixture()
    {
        wash = goods(userid, services, u"洗车"_s, u"X1"_s, u"次"_s, false);
        // The code J'1 holds a quote for the code searches, and kept=true makes this the account's
        // only goods kept in stock.
        goods(userid, stock, u"机油"_s, u"J'1"_s, u"瓶"_s, true);
        goods(userid, services, u"按摩"_s, u"M1"_s, u"小时"_s, false);
        // Another shop's goods that every sub-mode and search would list.
        const qint64 otherServices = addGoodsCategory(u"服务"_s, other);
        // It sits under the other account's own 服务 category, so a category search by that name
        // must still leave it out.
        goods(other, otherServices, u"洗车机油按摩"_s, u"J'X1"_s, u"小时"_s, true);
        // The key in listsTheGoodsFound carries counted, so this row is what lets the jici
        // sub-mode find 洗车 and nothing else.
        conn.Insert(u"hy_hyjici"_s, { { "userid", userid }, { "lid", counted }, { "spid", wash } });
    }

    // addGoods takes only name, category, kept flag and account, so the code, unit and a price of
    // 30 are set by the update that follows.
    qint64 goods(qint64 account, qint64 leiid, const QString &ming, const QString &bianma,
                 const QString &danwei, bool kept)
    {
        const qint64 spid = addGoods(ming, leiid, kept, account);
        conn.ExecuteSql(
            db::Sql("update hy_shangpin set bianma=?,danwei=?,jia=? where spid=?",
                    { bianma, danwei, QVariant::fromValue(Decimal::fromInt(30)), spid }));
        return spid;
    }

    qint64 other = service.addAccount(u"other"_s, u"13900000000"_s);
    qint64 services = addGoodsCategory(u"服务"_s);
    qint64 stock = addGoodsCategory(u"商品"_s);
    qint64 counted = addCardType(u"次卡"_s);
    qint64 wash = 0;
};

} // namespace

class TestGoodsPicker : public QObject
{
    Q_OBJECT

private slots:
    // Every test function runs once for each back end row, and init skips the rows whose server
    // cannot be reached.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // An empty field is the list the picker opens with, narrowed by the caller's preset text.
    void listsTheGoodsFound_data()
    {
        QTest::addColumn<QString>("subMode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("opening") << QString() << QString() << QString()
                                 << QStringList { u"洗车"_s, u"机油"_s, u"按摩"_s };
        QTest::addRow("opening, preset code with quote")
            << u"sp"_s << QString() << u"J'"_s << QStringList { u"机油"_s };
        // No name or code holds a '%', so a percent sign that acted as a wildcard would list all
        // three goods instead of none.
        QTest::addRow("opening, preset percent")
            << u"sp"_s << QString() << u"%"_s << QStringList {};
        QTest::addRow("opening, counted goods of the card type")
            << u"jici"_s << QString() << QString() << QStringList { u"洗车"_s };
        QTest::addRow("opening, kept in stock")
            << u"jintui"_s << QString() << QString() << QStringList { u"机油"_s };
        QTest::addRow("opening, by the hour or day")
            << u"jishi"_s << QString() << QString() << QStringList { u"按摩"_s };
        QTest::addRow("name") << u"sp"_s << u"商品服务名称"_s << u"洗"_s
                              << QStringList { u"洗车"_s };
        // The lower-case j' still finds J'1, so a search by code must ignore case.
        QTest::addRow("code, quote")
            << QString() << u"商品服务编号"_s << u"j'"_s << QStringList { u"机油"_s };
        QTest::addRow("category") << QString() << u"类别"_s << u"服务"_s
                                  << QStringList { u"洗车"_s, u"按摩"_s };
        // A quote inside a category name must match nothing rather than break the statement.
        QTest::addRow("category, quote") << QString() << u"类别"_s << u"服'务"_s << QStringList {};
        // Even with no text, the jintui sub-mode keeps only the goods kept in stock.
        QTest::addRow("stock name keeps stock goods")
            << u"jintui"_s << u"商品名称"_s << QString() << QStringList { u"机油"_s };
        QTest::addRow("category by the hour or day")
            << u"jishi"_s << u"类别"_s << u"服务"_s << QStringList { u"按摩"_s };
    }
    void listsTheGoodsFound()
    {
        QFETCH(QString, subMode);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Fixture f;
        // The same text fills both text and category, so it is the preset when no field is given
        // and the searched value when one is; the key carries the counted card type for jici.
        const picker::Input in { .userid = f.userid,
                                 .subMode = subMode,
                                 .key = QString::number(f.counted),
                                 .text = text,
                                 .category = text };
        const auto sql = test::pickerStatement(Mode, in, field);
        QVERIFY(sql);
        // The names are compared in the order the statement returns them, so the order listed in
        // each row matters.
        QCOMPARE(test::columnOf(f.conn, *sql, u"ming"_s), names);
    }

    // The stock sub-mode names its fields for goods; the others for goods and services.
    void eachSubModeSearchesByItsOwnFields_data()
    {
        QTest::addColumn<QString>("subMode");
        QTest::addColumn<bool>("ticks");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("absent");
        const QStringList services { u"商品服务名称"_s, u"商品服务编号"_s, u"类别"_s };
        const QStringList goods { u"商品名称"_s, u"商品编号"_s, u"类别"_s };
        // mid(0, 2) keeps {商品名称, 商品编号} and drops 类别, because both field lists share it.
        QTest::addRow("none") << QString() << true << services << goods.mid(0, 2);
        QTest::addRow("sp") << u"sp"_s << true << services << goods.mid(0, 2);
        QTest::addRow("jici") << u"jici"_s << true << services << goods.mid(0, 2);
        QTest::addRow("jintui") << u"jintui"_s << false << goods << services.mid(0, 2);
        QTest::addRow("jishi") << u"jishi"_s << false << services << goods.mid(0, 2);
    }
    void eachSubModeSearchesByItsOwnFields()
    {
        QFETCH(QString, subMode);
        QFETCH(bool, ticks);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, absent);
        QCOMPARE(picker::subMode(picker::mode(Mode), subMode).ticks, ticks);
        // Only the sub-mode is set, so this checks whether a statement exists for each field
        // without running it.
        const picker::Input in { .subMode = subMode };
        for (const QString &field : fields)
            QVERIFY2(test::pickerStatement(Mode, in, field), qPrintable(field));
        for (const QString &field : absent)
            QVERIFY2(!test::pickerStatement(Mode, in, field), qPrintable(field));
    }

    void offersTheAccountsCategories()
    {
        Fixture f;
        // The other account also has a 服务 category, so seeing exactly two names shows its
        // categories are not mixed in.
        QCOMPARE(test::pickerNames(f.conn, f.userid, Mode, u"jishi"_s, u"类别"_s),
                 (QStringList { u"服务"_s, u"商品"_s }));
    }

    // After 新增: the account's newest goods alone, whatever the sub-mode would list.
    void listsTheNewestGoodsAfterAnAdd()
    {
        Fixture f;
        f.goods(f.userid, 0, u"新品"_s, u"N1"_s, u"次"_s, false);
        // These goods of the other account are added last, so they are the newest in the table but
        // must still be left out.
        f.addGoods(u"别家新品"_s, 0, true, f.other);
        const db::Sql sql
            = picker::mode(Mode).added({ .userid = f.userid, .subMode = u"jintui"_s });
        QCOMPARE(test::columnOf(f.conn, sql, u"ming"_s), QStringList { u"新品"_s });
    }
};

// No widget is created here, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestGoodsPicker)
#include "tst_goodspicker.moc"
