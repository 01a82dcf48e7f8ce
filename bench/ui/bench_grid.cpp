// Filling the grid with 100,000 rows of eight columns: opened from a recordset as the list windows
// do (the first page now, the rest as the operator scrolls), filled from a recordset at once as the
// picker does, and from ready texts, to tell the reading of the records from the model's own cost.
// Then the same list from a database, query included: read in full into a recordset and opened,
// against opened from a cursor that reads the first page only, and against every row through the
// cursor. The database cases run on the embedded back end and, when TAVELRO_TEST_PG names a
// server, on PostgreSQL; their rounds alternate which side goes first. Prints the medians.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_grid [rounds]

#include "bench/measure.h"
#include "foundation/db/adoconn.h"
#include "foundation/ui/grid.h"
#include "tests/foundation/ui/generatedrows.h"
#include "tests/support/testservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace tavelro;
using tavelro::ui::Grid;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

constexpr int Rows = 100000;

// One text for the in-memory rows and the database's, which takes literal statements only.
#define MEMBER_COLUMNS                                                                             \
    "i as hyid, 'K' || i as bianhao, '会员' || i as ming, '金卡' as lei, '138' || i as dianhua, "  \
    "'东街' || i || '号' as dizhi, cast(i as bigint)*1000000 as yufu"

db::Recordset members()
{
    return test::generatedRows(Rows, QString::fromUtf8(MEMBER_COLUMNS));
}

db::Sql membersQuery()
{
    return db::Sql("select * from (with recursive r(i) as (select 1 union all select i+1 from r"
                   " where i<?) select " MEMBER_COLUMNS " from r) m where m.hyid<=?",
                   { Rows, Rows });
}

// The list window's way and the cursor's, on one back end.
void fromTheDatabase(db::Backend backend, Grid &grid, const QList<Grid::CellSource> &sources,
                     int rounds)
{
    test::TestService service(backend);
    db::CAdoConn conn;
    const db::Sql sql = membersQuery();
    std::vector<double> recordset, cursor, cursorAll;
    QElapsedTimer t;
    const auto viaRecordset = [&] {
        t.start();
        grid.load(conn.GetRecordset(sql + db::Cursor::orderBy(u"m.hyid"_s)), sources);
        QApplication::processEvents();
        recordset.push_back(t.nsecsElapsed() / 1e6);
    };
    const auto viaCursor = [&] {
        t.start();
        grid.load(conn.openCursor(sql, u"m.hyid"_s), sources);
        QApplication::processEvents();
        cursor.push_back(t.nsecsElapsed() / 1e6);
        if (grid.rowCount() != Grid::PageRows)
            qFatal("the cursor load showed %d rows", grid.rowCount());

        t.start();
        grid.load(conn.openCursor(sql, u"m.hyid"_s), sources);
        grid.fetchAll();
        QApplication::processEvents();
        cursorAll.push_back(t.nsecsElapsed() / 1e6);
        if (grid.rowCount() != Rows)
            qFatal("the cursor fetched %d rows", grid.rowCount());
    };
    viaRecordset(); // warm-up
    viaCursor();
    recordset.clear();
    cursor.clear();
    cursorAll.clear();
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            viaRecordset();
            viaCursor();
        } else {
            viaCursor();
            viaRecordset();
        }
    }
    const QString name = backend == db::Backend::Sqlite ? QStringLiteral("embedded")
                                                        : QStringLiteral("PostgreSQL");
    QTextStream(stdout) << name << ": query 100000 rows into a recordset, first page shown: "
                        << median(recordset) << " ms\n"
                        << name << ": open a cursor on them, first page shown:           "
                        << median(cursor) << " ms\n"
                        << name << ": open a cursor on them, every row fetched:          "
                        << median(cursorAll) << " ms\n";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    const db::Recordset rs = members();
    const QList<Grid::CellSource> sources {
        Grid::rowNumber(),
        Grid::idField(QStringLiteral("hyid")),
        {},
        Grid::field(QStringLiteral("bianhao")),
        Grid::field(QStringLiteral("ming")),
        Grid::field(QStringLiteral("lei")),
        Grid::field(QStringLiteral("dianhua")),
        Grid::decimalField(QStringLiteral("yufu")),
    };
    QList<QStringList> texts;
    texts.reserve(Rows);
    for (int i = 0; i < Rows; ++i)
        texts.append({ QString::number(i + 1), QString::number(i), QString(),
                       QStringLiteral("K%1").arg(i), QStringLiteral("会员"), QStringLiteral("金卡"),
                       QStringLiteral("138"), QString::number(i) });

    Grid grid;
    grid.setColumns({ QStringLiteral("序号"), QString(), QStringLiteral("选中"),
                      QStringLiteral("会员卡号"), QStringLiteral("持卡人"), QStringLiteral("类别"),
                      QStringLiteral("电话"), QStringLiteral("余额") },
                    { 50, 0, 30, 80, 80, 80, 80, 60 });
    grid.resize(800, 600);
    grid.show();

    std::vector<double> opened, fromRecords, fromTexts;
    QElapsedTimer t;
    for (int r = 0; r < rounds; ++r) {
        t.start();
        grid.load(rs, sources);
        QApplication::processEvents();
        opened.push_back(t.nsecsElapsed() / 1e6);

        t.start();
        grid.fill(rs, sources);
        QApplication::processEvents();
        fromRecords.push_back(t.nsecsElapsed() / 1e6);

        t.start();
        grid.setRows(texts);
        QApplication::processEvents();
        fromTexts.push_back(t.nsecsElapsed() / 1e6);
    }
    QTextStream(stdout) << "open 100000 rows from a recordset: " << median(opened) << " ms\n"
                        << "fill 100000 rows from a recordset: " << median(fromRecords) << " ms\n"
                        << "fill 100000 rows from texts:       " << median(fromTexts) << " ms\n";
    fromTheDatabase(db::Backend::Sqlite, grid, sources, rounds);
    if (test::postgresAvailable())
        fromTheDatabase(db::Backend::Postgres, grid, sources, rounds);
    return 0;
}
