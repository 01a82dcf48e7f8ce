// Goods with their typed stock: the total equal to the sum over the stores after every save,
// the refusals and a failure half-way writing nothing, edits that respect the movements, and
// the account's units.

#include "tests/support/shop.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::goods;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(tavelro::goods::GoodsField)

namespace {

struct Shop : test::Shop
{
    Shop()
    {
        leiid = addCategory(conn, service.userid, u"洗车"_s).leiid;
        secondDid = addStore(u"二店"_s);
        other = service.addAccount(u"other"_s, u"13900000000"_s);
    }

    GoodsForm form(const QString &ming, qint64 did = 0, const QString &kucun = u"0"_s)
    {
        GoodsForm f;
        f.ming = ming;
        f.leiid = leiid;
        f.jia = u"12.5"_s;
        f.danwei = u"箱"_s;
        f.jiru = did != 0;
        f.did = did;
        f.kucun = kucun;
        return f;
    }

    // The rows of a table of the account, or of another account.
    int count(const char *table, qint64 userid = 0)
    {
        return conn
            .GetRecordset(db::Sql("select count(*) as n from ")
                          + db::Sql::identifier(QString::fromLatin1(table))
                          + db::Sql(" where userid=?", { userid ? userid : service.userid }))
            .integer(u"n");
    }

    // The goods' total, checked against the sum over its stores.
    QString total(qint64 spid)
    {
        const db::Recordset sum = conn.GetRecordset(
            db::Sql("select coalesce(sum(ckkucun),0) as s from hy_ckkucun where spid=?", { spid }));
        const db::Recordset rs
            = conn.GetRecordset(db::Sql("select kucun from hy_kucun where spid=?", { spid }));
        if (rs.isEmpty())
            return u"none"_s;
        if (rs.decimal(u"kucun") != sum.decimal(u"s"))
            return u"drifted"_s;
        return rs.decimal(u"kucun").toPlainText();
    }

    qint64 leiid = 0;
    qint64 secondDid = 0;
    qint64 other = 0;
};

} // namespace

class TestGoodsItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Typed stock lands in the chosen store and the total, with no movement; edits of either
    // store move the total with them; a store without a row reads 0.
    void stockAcrossTwoStores()
    {
        Shop f;
        const qint64 spid
            = addGoods(f.conn, f.service.userid, f.form(u"精洗"_s, f.service.did, u"5.5"_s)).spid;
        QVERIFY(spid);
        QCOMPARE(f.total(spid), u"5.5"_s);
        QCOMPARE(f.count("hy_ckkucun"), 1);
        QCOMPARE(f.count("hy_kucunmx"), 0);
        QCOMPARE(storeStock(f.conn, f.service.userid, spid, f.secondDid).toPlainText(), u"0"_s);

        QVERIFY(
            editGoods(f.conn, f.service.userid, spid, f.form(u"精洗"_s, f.secondDid, u"3"_s)).ok());
        QCOMPARE(f.total(spid), u"8.5"_s);
        QVERIFY(
            editGoods(f.conn, f.service.userid, spid, f.form(u"精洗"_s, f.service.did, u"-1.25"_s))
                .ok());
        QCOMPARE(f.total(spid), u"1.75"_s);
        QCOMPARE(f.count("hy_kucun"), 1);

        const GoodsForm loaded = *loadGoods(f.conn, f.service.userid, spid, f.secondDid);
        QCOMPARE(loaded.kucun, u"3"_s);
        QCOMPARE(loaded.jia, u"12.5"_s);
        QVERIFY(loaded.jiru);
        QCOMPARE(loaded.leiid, f.leiid);
        QVERIFY(!loadGoods(f.conn, f.other, spid, f.secondDid));
    }

    // Goods with movements keep their store figures: an edit only brings the total back to the
    // sum. Clearing the stock flag stops stock keeping and leaves the rows.
    void movementsOwnTheStock()
    {
        Shop f;
        const qint64 spid
            = addGoods(f.conn, f.service.userid, f.form(u"精洗"_s, f.service.did, u"5"_s)).spid;
        f.conn.Insert(u"hy_kucunmx"_s, { { "userid", f.service.userid }, { "spid", spid } });
        f.conn.ExecuteSql(db::Sql("update hy_kucun set kucun=0 where spid=?", { spid }));
        QVERIFY(hasMovements(f.conn, f.service.userid, spid));
        QVERIFY(editGoods(f.conn, f.service.userid, spid, f.form(u"精洗"_s, f.service.did, u"9"_s))
                    .ok());
        QCOMPARE(f.total(spid), u"5"_s);

        QVERIFY(editGoods(f.conn, f.service.userid, spid, f.form(u"精洗"_s)).ok());
        QVERIFY(!loadGoods(f.conn, f.service.userid, spid, f.service.did)->jiru);
        QCOMPARE(f.total(spid), u"5"_s);
    }

    // Each refusal names its field and writes nothing: no goods, stock or unit.
    void refusals_data()
    {
        QTest::addColumn<QString>("ming");
        QTest::addColumn<int>("leiid"); // 0 none, 1 the shop's, 2 another account's
        QTest::addColumn<QString>("jia");
        QTest::addColumn<bool>("jiru");
        QTest::addColumn<bool>("store");
        QTest::addColumn<QString>("kucun");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<GoodsField>("field");
        const QString name = u"精洗"_s;
        QTest::newRow("no name") << u"  "_s << 0 << u"x"_s << true << false << u"x"_s
                                 << kGoodsNameEmpty << GoodsField::Name;
        QTest::newRow("300 characters") << QString(300, u'洗') << 1 << u"1"_s << false << false
                                        << u"0"_s << kGoodsNameTooLong << GoodsField::Name;
        QTest::newRow("taken") << u"已有"_s << 1 << u"1"_s << false << false << u"0"_s
                               << kGoodsExists << GoodsField::Name;
        QTest::newRow("no category") << name << 0 << u"1"_s << false << false << u"0"_s
                                     << kGoodsCategoryEmpty << GoodsField::Category;
        QTest::newRow("another account's category")
            << name << 2 << u"1"_s << false << false << u"0"_s << kGoodsCategoryEmpty
            << GoodsField::Category;
        QTest::newRow("price -") << name << 1 << u"-"_s << false << false << u"0"_s
                                 << kGoodsNotANumber << GoodsField::Price;
        QTest::newRow("price 1e3") << name << 1 << u"1e3"_s << false << false << u"0"_s
                                   << kGoodsNotANumber << GoodsField::Price;
        QTest::newRow("negative price") << name << 1 << u"-0.5"_s << false << false << u"0"_s
                                        << kGoodsPriceNegative << GoodsField::Price;
        QTest::newRow("third decimal of the price")
            << name << 1 << u"2.405"_s << false << false << u"0"_s << u"小数不能超过2位!"_s
            << GoodsField::Price;
        QTest::newRow("no store") << name << 1 << u"1"_s << true << false << u"1"_s
                                  << kGoodsStoreMissing << GoodsField::Store;
        QTest::newRow("stock -") << name << 1 << u"1"_s << true << true << u"-"_s
                                 << kGoodsNotANumber << GoodsField::Stock;
        QTest::newRow("stock 1e3") << name << 1 << u"1"_s << true << true << u"1e3"_s
                                   << kGoodsNotANumber << GoodsField::Stock;
        QTest::newRow("stock at the column's edge")
            << name << 1 << u"1"_s << true << true << u"9223372036854"_s << u"数值超出范围!"_s
            << GoodsField::Stock;
    }
    void refusals()
    {
        QFETCH(QString, ming);
        QFETCH(int, leiid);
        QFETCH(QString, jia);
        QFETCH(bool, jiru);
        QFETCH(bool, store);
        QFETCH(QString, kucun);
        QFETCH(QString, refusal);
        QFETCH(GoodsField, field);
        Shop f;
        QVERIFY(addGoods(f.conn, f.service.userid, f.form(u"已有"_s)).ok());
        const qint64 othersLeiid = addCategory(f.conn, f.other, u"别的"_s).leiid;
        GoodsForm form = f.form(ming, store ? f.service.did : 0, kucun);
        form.leiid = leiid == 0 ? 0 : leiid == 1 ? f.leiid : othersLeiid;
        form.jia = jia;
        form.jiru = jiru;
        form.danwei = u"新单位"_s;
        const QList<int> before { f.count("hy_shangpin"), f.count("hy_jldanwei") };
        const GoodsResult result = addGoods(f.conn, f.service.userid, form);
        QCOMPARE(result.refusal, refusal);
        QCOMPARE(result.field, field);
        QCOMPARE((QList<int> { f.count("hy_shangpin"), f.count("hy_jldanwei"), f.count("hy_kucun"),
                               f.count("hy_ckkucun") }),
                 before + QList<int>({ 0, 0 }));
        // An edit refuses alike.
        const qint64 spid = addGoods(f.conn, f.service.userid, f.form(u"改"_s)).spid;
        QCOMPARE(editGoods(f.conn, f.service.userid, spid, form).refusal, refusal);
        QCOMPARE(loadGoods(f.conn, f.service.userid, spid, 0)->ming, u"改"_s);
    }

    // Texts go in as typed; numbers written exactly: "1." is 1, empty is 0; stock text is not
    // read without the stock flag. A new unit joins the account's once; the same name in
    // another account and the goods' own name on an edit pass.
    void acceptedTexts()
    {
        Shop f;
        GoodsForm form = f.form(u" 精洗'%_\"x "_s);
        form.jia = u"1."_s;
        form.kucun = u"1e3"_s;
        form.bianma = u"'%"_s;
        const qint64 spid = addGoods(f.conn, f.service.userid, form).spid;
        QVERIFY(spid);
        GoodsForm loaded = *loadGoods(f.conn, f.service.userid, spid, 0);
        QCOMPARE(loaded.ming, u"精洗'%_\"x"_s);
        QCOMPARE(loaded.bianma, u"'%"_s);
        QCOMPARE(loaded.jia, u"1"_s);
        QCOMPARE(f.total(spid), u"none"_s);

        loaded.jia.clear();
        loaded.danwei.clear();
        QVERIFY(editGoods(f.conn, f.service.userid, spid, loaded).ok());
        QCOMPARE(loadGoods(f.conn, f.service.userid, spid, 0)->jia, u"0"_s);
        const int units = f.count("hy_jldanwei");
        QVERIFY(listUnits(f.conn, f.service.userid).contains(u"箱"_s));
        QVERIFY(addGoods(f.conn, f.service.userid, f.form(u"打蜡"_s)).ok());
        QCOMPARE(f.count("hy_jldanwei"), units);

        GoodsForm theirs = f.form(u"精洗'%_\"x"_s);
        theirs.leiid = addCategory(f.conn, f.other, u"洗车"_s).leiid;
        QVERIFY(addGoods(f.conn, f.other, theirs).ok());
        QCOMPARE(editGoods(f.conn, f.service.userid, 999999, loaded).refusal, kGoodsMissing);
    }

    // The database failing on the last row of an add leaves no goods, unit or stock row.
    void failureHalfWayLeavesNothing()
    {
        Shop f;
        f.refuse(u"insert"_s, u"hy_kucun"_s);
        GoodsForm form = f.form(u"精洗"_s, f.secondDid, u"2"_s);
        form.danwei = u"新单位"_s;
        const int units = f.count("hy_jldanwei");
        QVERIFY_THROWS_EXCEPTION(db::DbError, addGoods(f.conn, f.service.userid, form));
        QCOMPARE(
            (QList<int> { f.count("hy_shangpin"), f.count("hy_ckkucun"), f.count("hy_jldanwei") }),
            (QList<int> { 0, 0, units }));
    }

    // A goods named by a sale line, a counted-use rule, a movement or a timed consumption stays
    // with its stock; otherwise it goes with its total and store rows, and only this account's.
    void deleteChecksReferences_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("free") << QString();
        for (const char *table : { "hy_spxfmx", "hy_hyjici", "hy_kucunmx", "hy_jishi" })
            QTest::newRow(table) << QString::fromLatin1(table);
    }
    void deleteChecksReferences()
    {
        QFETCH(QString, table);
        Shop f;
        const qint64 spid
            = addGoods(f.conn, f.service.userid, f.form(u"精洗"_s, f.service.did, u"3"_s)).spid;
        editGoods(f.conn, f.service.userid, spid, f.form(u"精洗"_s, f.secondDid, u"1"_s));
        if (!table.isEmpty())
            f.conn.Insert(table, { { "userid", f.service.userid }, { "spid", spid } });
        QVERIFY(deleteGoods(f.conn, f.other, spid).ok());
        const GoodsResult result = deleteGoods(f.conn, f.service.userid, spid);
        QCOMPARE(result.refusal, table.isEmpty() ? QString() : kGoodsInUse);
        const int left = table.isEmpty() ? 0 : 1;
        QCOMPARE(
            (QList<int> { f.count("hy_shangpin"), f.count("hy_kucun"), f.count("hy_ckkucun") }),
            (QList<int> { left, left, 2 * left }));
    }

    // 清空 puts back the initial units in their order, for this account alone; goods keep their
    // unit texts.
    void resetUnitsFromTheInitialData()
    {
        Shop f;
        const QStringList initial = listUnits(f.conn, f.service.userid);
        QVERIFY(!initial.isEmpty());
        const qint64 spid = addGoods(f.conn, f.service.userid, f.form(u"精洗"_s)).spid;
        const int others = f.count("hy_jldanwei", f.other);
        QCOMPARE(resetUnits(f.conn, f.service.userid), initial);
        QCOMPARE(listUnits(f.conn, f.service.userid), initial);
        QCOMPARE(f.count("hy_jldanwei", f.other), others);
        QCOMPARE(loadGoods(f.conn, f.service.userid, spid, 0)->danwei, u"箱"_s);
    }
};

QTEST_GUILESS_MAIN(TestGoodsItems)
#include "tst_goodsitems.moc"
