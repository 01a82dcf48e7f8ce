// The grid loaded from a database cursor, on both back ends: the records come in a page at a
// time, numbered on across the pages, each once, and the model keeps its contract throughout;
// each row keeps its typed values however many rows the grid holds.

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/ui/grid.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace tavelro;
using tavelro::ui::Grid;
using namespace Qt::StringLiterals;

namespace {

// Read by its key "n.id".
db::Sql numbers(int n)
{
    // The outer filter is needed for zero records: the recursive part always yields its seed row
    // 1, so with n = 0 the table r holds {1} and only "n.id <= 0" leaves it empty.
    return db::Sql("select * from (with recursive r(i) as (select 1 union all select i+1 from r"
                   " where i<?) select i as id, 'name' || i as ming from r) n where n.id<=?",
                   { n, n });
}

} // namespace

class TestGridCursor : public QObject
{
    Q_OBJECT

private slots:
    // Global data rows make every test function below run once per back end.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void aCursorLoadReadsTheRecordsAsTheyAreWanted_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("rowsAtTheEnd");
        // Two full pages and seven records, so scrolling takes three reads: PageRows, PageRows,
        // then 7.
        const int some = 2 * Grid::PageRows + 7;
        QTest::addRow("the view scrolls to the end") << u"scroll"_s << some << some;
        QTest::addRow("ticking all") << u"tick"_s << some << some;
        QTest::addRow("everything at once, in several reads") << u"all"_s << 23456 << 23456;
        // Closing the connection ends the reads: the page already loaded stays, fetchAll brings
        // nothing more, and canFetchMore must turn false rather than stay pending.
        QTest::addRow("the connection closes after the first page")
            << u"close"_s << some << Grid::PageRows;
        // An empty result loads no rows and leaves nothing to fetch.
        QTest::addRow("nothing to show") << u"all"_s << 0 << 0;
    }

    void aCursorLoadReadsTheRecordsAsTheyAreWanted()
    {
        QFETCH(QString, how);
        QFETCH(int, records);
        QFETCH(int, rowsAtTheEnd);
        test::TestService service(test::currentBackend());
        db::CAdoConn c;
        Grid grid;
        QAbstractItemModelTester tester(grid.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setColumns({ u"序号"_s, QString(), u"名"_s, u"选中"_s }, { 50, 0, 80, 30 });
        grid.setIdColumn(1);
        QList<qint64> hooked;
        // The hook runs once per record as it arrives, and it checks that record i lands on row i
        // - 1 with no record read twice or skipped.
        grid.load(c.openCursor(numbers(records), u"n.id"_s),
                  { Grid::rowNumber(), Grid::idField(u"id"_s), Grid::field(u"ming"_s), {} },
                  [&](int row, const db::Recordset &rs) {
                      QCOMPARE(rs.integer(u"id"), qint64(row + 1));
                      hooked << rs.integer(u"id");
                  });
        // Only the first page arrives with the load; a list shorter than a page is complete at
        // once.
        QCOMPARE(grid.rowCount(), qMin(records, int(Grid::PageRows)));
        QCOMPARE(grid.canFetchMore(), records > Grid::PageRows);

        if (how == u"scroll") {
            while (grid.model()->canFetchMore({})) {
                const int before = grid.rowCount();
                grid.model()->fetchMore({});
                // Each fetchMore adds at least one row and never more than a page.
                QVERIFY(grid.rowCount() > before && grid.rowCount() <= before + Grid::PageRows);
            }
        } else if (how == u"tick") {
            grid.setCheckColumn(3);
            grid.setAllChecked(true);
            // Ticking all has to pull in every record still unread before it can tick them.
            QCOMPARE(grid.checkedRows().size(), records);
        } else if (how == u"close") {
            c.close();
            grid.fetchAll();
        } else {
            grid.fetchAll();
        }

        QCOMPARE(grid.rowCount(), rowsAtTheEnd);
        QVERIFY(!grid.canFetchMore());
        QCOMPARE(hooked.size(), rowsAtTheEnd);
        // The row numbers and ids run on across the page boundaries, so row 0 holds 1 and row
        // PageRows holds PageRows + 1.
        for (int row = 0; row < grid.rowCount(); ++row) {
            QCOMPARE(grid.text(row, 0), QString::number(row + 1));
            QCOMPARE(grid.id(row).toLongLong(), qint64(row + 1));
        }
        if (rowsAtTheEnd > 0)
            QCOMPARE(grid.text(rowsAtTheEnd - 1, 2), u"name%1"_s.arg(rowsAtTheEnd));
    }
};

QTEST_MAIN(TestGridCursor)
#include "tst_gridcursor.moc"
