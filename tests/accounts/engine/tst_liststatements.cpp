// The statements the stores and employees lists run, as their engine builds them: the account's
// rows only, in the order they were added, under the columns the lists show. On both back ends,
// beside a second shop whose rows must never show.

#include "tests/support/testservice.h"

#include "accounts/engine/employees.h"
#include "accounts/engine/stores.h"

#include "foundation/db/adoconn.h"

#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

using Rows = QList<std::pair<qint64, QString>>;

// The key column of each row the statement reads, with the text of another column.
Rows rowsOf(db::Connection &conn, const db::Sql &sql,
                                         const char16_t *key, const char16_t *column)
{
    Rows rows;
    for (db::Recordset rs = conn.GetRecordset(sql); !rs.atEnd(); rs.next())
        rows.append({ rs.integer(key), rs.text(column) });
    return rows;
}

// The shop, and a second shop with a store (its administrator moves into it) whose rows must never
// show.
struct Shops
{
    test::TestService service { test::currentBackend() };
    db::CAdoConn conn;
    qint64 other = service.addAccount(u"shop2"_s, u"13900000000"_s);
    accounts::StoreResult otherStore = accounts::addStore(conn, other, { u"别家店"_s, {}, {} });
};

} // namespace

class TestListStatements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void stores()
    {
        Shops shops;
        QVERIFY(shops.otherStore.ok());
        test::TestService &service = shops.service;
        db::Connection &conn = shops.conn;
        const accounts::StoreResult second = accounts::addStore(conn, service.userid,
                                                                { u"分店"_s, u"0571-1"_s, u"二号"_s });
        QVERIFY(second.ok());

        const db::Sql list = accounts::storeListSelect(service.userid)
            + db::Cursor::orderBy(accounts::storeListKey());
        QCOMPARE(rowsOf(conn, list, u"did", u"ming"),
                 (Rows { { service.did, u"总店"_s }, { second.did, u"分店"_s } }));
    }

    void employees()
    {
        Shops shops;
        QVERIFY(shops.otherStore.ok());
        test::TestService &service = shops.service;
        db::Connection &conn = shops.conn;
        const accounts::StoreResult gone = accounts::addStore(conn, service.userid,
                                                              { u"将关门店"_s, {}, {} });
        QVERIFY(gone.ok());
        accounts::EmployeeFields clerk { u"002"_s, u"abc123"_s, u"店员"_s, u"dy"_s, u"13700000000"_s,
                                         {}, u"将关门店"_s, false };
        const accounts::EmployeeResult added = accounts::addEmployee(conn, service.userid, clerk);
        QVERIFY2(added.ok(), qPrintable(added.refusal));

        const db::Sql list = accounts::employeeListSelect(service.userid)
            + db::Cursor::orderBy(accounts::employeeListKey());
        QCOMPARE(rowsOf(conn, list, u"ygid", u"dian"),
                 (Rows { { service.adminYgid, u"总店"_s }, { added.ygid, u"将关门店"_s } }));

        // An employee whose store row is gone is not listed.
        conn.ExecuteSql(db::Sql("delete from hy_dian where did=?", { gone.did }));
        QCOMPARE(rowsOf(conn, list, u"ygid", u"dian"),
                 (Rows { { service.adminYgid, u"总店"_s } }));
    }
};

QTEST_GUILESS_MAIN(TestListStatements)
#include "tst_liststatements.moc"
