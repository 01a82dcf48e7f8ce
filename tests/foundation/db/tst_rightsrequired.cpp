// A database is never set up without its rights: with none registered the initial data refuses,
// loudly, instead of giving a new account no rights at all.

#include "foundation/db/dberror.h"
#include "foundation/db/initialdata.h"
#include "foundation/db/rightscatalog.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

class TestRightsRequired : public QObject
{
    Q_OBJECT
private slots:
    void theInitialRightsAreTheRegisteredOnes()
    {
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::defaultRights());

        rights::registerRight({ u"修改密码"_s, u"其他"_s, 20, true });
        rights::registerRight({ u"会员类别"_s, u"会员管理"_s, 10, false });
        const QList<db::RightDefault> list = db::defaultRights();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].ming, u"会员类别"_s);
        QCOMPARE(list[0].quan, 0);
        QCOMPARE(list[1].ming, u"修改密码"_s);
        QCOMPARE(list[1].quan, 1);
    }
};

QTEST_GUILESS_MAIN(TestRightsRequired)

#include "tst_rightsrequired.moc"
