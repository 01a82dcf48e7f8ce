// Goods categories: names unique within the account with the category itself excluded on a
// rename, the refusals that write nothing, and a delete stopped by goods of the account alone.

#include "tests/support/shop.h"

#include "foundation/db/adoconn.h"
#include "goods/engine/goodscategories.h"

#include <QTest>

using namespace tavelro;
using namespace tavelro::goods;
using namespace Qt::StringLiterals;

namespace {

struct Shop : test::Shop
{
    Shop()
    {
        other = service.addAccount(u"other"_s, u"13900000000"_s);
        wash = addCategory(conn, service.userid, u"洗车"_s).leiid;
        wax = addCategory(conn, service.userid, u"打蜡"_s).leiid;
        othersWash = addCategory(conn, other, u"洗车"_s).leiid;
    }

    QStringList names(qint64 userid)
    {
        QStringList n;
        for (const GoodsCategory &c : listCategories(conn, userid))
            n << c.lei;
        return n;
    }

    qint64 other = 0;
    qint64 wash = 0, wax = 0, othersWash = 0;
};

} // namespace

class TestGoodsCategories : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Each write refused writes nothing; an accepted one is listed in key order, the account's
    // own only, its name trimmed and kept as typed otherwise.
    void writes_data()
    {
        QTest::addColumn<bool>("rename"); // of 洗车, otherwise an add
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("after");
        const QString longName = QString(61, u'类');
        QTest::newRow("add") << false << u" 抛光'%_ "_s << QString()
                             << QStringList { u"洗车"_s, u"打蜡"_s, u"抛光'%_"_s };
        QTest::newRow("add 60") << false << longName.left(60) << QString()
                                << QStringList { u"洗车"_s, u"打蜡"_s, longName.left(60) };
        QTest::newRow("add empty")
            << false << u"  "_s << kCategoryNameEmpty << QStringList { u"洗车"_s, u"打蜡"_s };
        QTest::newRow("add 61") << false << longName << kCategoryNameTooLong
                                << QStringList { u"洗车"_s, u"打蜡"_s };
        QTest::newRow("add taken")
            << false << u"打蜡"_s << kCategoryExists << QStringList { u"洗车"_s, u"打蜡"_s };
        QTest::newRow("rename") << true << u"精洗"_s << QString()
                                << QStringList { u"精洗"_s, u"打蜡"_s };
        QTest::newRow("rename unchanged")
            << true << u"洗车"_s << QString() << QStringList { u"洗车"_s, u"打蜡"_s };
        QTest::newRow("rename to other")
            << true << u"打蜡"_s << kCategoryRenamedExists << QStringList { u"洗车"_s, u"打蜡"_s };
        QTest::newRow("rename empty")
            << true << QString() << kCategoryNameEmpty << QStringList { u"洗车"_s, u"打蜡"_s };
    }
    void writes()
    {
        QFETCH(bool, rename);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QFETCH(QStringList, after);
        Shop f;
        const CategoryResult result = rename
            ? renameCategory(f.conn, f.service.userid, f.wash, name)
            : addCategory(f.conn, f.service.userid, name);
        QCOMPARE(result.refusal, refusal);
        QCOMPARE(result.ok(), result.leiid != 0);
        QCOMPARE(f.names(f.service.userid), after);
        QCOMPARE(f.names(f.other), QStringList { u"洗车"_s });
    }

    // Another account's category is none of this one's: not loaded, not renamed, not deleted.
    void otherAccountsCategoryIsUntouched()
    {
        Shop f;
        QVERIFY(!loadCategory(f.conn, f.service.userid, f.othersWash));
        QCOMPARE(renameCategory(f.conn, f.service.userid, f.othersWash, u"新"_s).refusal,
                 kCategoryMissing);
        QVERIFY(deleteCategory(f.conn, f.service.userid, f.othersWash).ok());
        QCOMPARE(f.names(f.other), QStringList { u"洗车"_s });
        QCOMPARE(loadCategory(f.conn, f.service.userid, f.wax)->lei, u"打蜡"_s);
    }

    // Goods of the account stop the delete; goods of another account in a category of the
    // same key do not. A rename leaves the goods on their category.
    void deleteStopsAtGoods()
    {
        Shop f;
        const qint64 spid = f.addGoods(u"精洗"_s, f.wash, false);
        f.addGoods(u"精洗"_s, f.wax, false, f.other);
        QCOMPARE(deleteCategory(f.conn, f.service.userid, f.wash).refusal, kCategoryInUse);
        QVERIFY(renameCategory(f.conn, f.service.userid, f.wash, u"精洗"_s).ok());
        QCOMPARE(
            f.conn.GetRecordset(db::Sql("select leiid from hy_shangpin where spid=?", { spid }))
                .integer(u"leiid"),
            f.wash);
        QVERIFY(deleteCategory(f.conn, f.service.userid, f.wax).ok());
        QCOMPARE(f.names(f.service.userid), QStringList { u"精洗"_s });
    }
};

QTEST_GUILESS_MAIN(TestGoodsCategories)
#include "tst_goodscategories.moc"
