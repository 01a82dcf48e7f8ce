// The grid: bulk fill from a query result, typed values and ids in roles, rows loaded in pages,
// cell texts, the current row, ticks by click, and cell edits, on a shown grid so the clicks and
// the scrolling go through the view as an operator's would.

#include "foundation/ui/grid.h"
#include "tests/foundation/ui/generatedrows.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace tavelro;
using namespace Qt::StringLiterals;
using tavelro::ui::Grid;

Q_DECLARE_METATYPE(Grid::CellSource)

namespace {

// n rows "name<i>", price i + 0.5 stored as millionths like every money column.
db::Recordset numbers(int n)
{
    return test::generatedRows(
        n, QStringLiteral("i as id, 'name' || i as ming, i*1000000+500000 as jia"));
}

const QStringList fourColumns { QStringLiteral("序号"), QString(), QStringLiteral("名称"),
                                QStringLiteral("单价") };
const QList<Grid::CellSource> fourSources { Grid::rowNumber(), Grid::idField(QStringLiteral("id")),
                                            Grid::field(QStringLiteral("ming")),
                                            Grid::decimalField(QStringLiteral("jia")) };

void click(Grid &grid, int row, int col, bool twice = false)
{
    const QPoint at = grid.visualRect(grid.model()->index(row, col)).center();
    if (twice) {
        // The view takes a double-click only on the cell the button went down on.
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    } else
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT

private slots:
    void fillsAHundredThousandRowsFromARecordset()
    {
        Grid grid;
        grid.setColumns(
            { QStringLiteral("序号"), QString(), QStringLiteral("名称"), QStringLiteral("单价") },
            { 50, 0, 80, 60 });
        grid.fill(numbers(100000),
                  { Grid::rowNumber(), Grid::field(QStringLiteral("id")),
                    Grid::field(QStringLiteral("ming")),
                    Grid::decimalField(QStringLiteral("jia")) });
        QCOMPARE(grid.rowCount(), 100000);
        QCOMPARE(grid.columnCount(), 4);
        QCOMPARE(grid.text(0, 0), QStringLiteral("1"));
        QCOMPARE(grid.text(99999, 0), QStringLiteral("100000"));
        QCOMPARE(grid.text(99999, 2), QStringLiteral("name100000"));
        QCOMPARE(grid.text(41, 3), QStringLiteral("42.5"));
        // The id column is hidden but keeps its texts.
        QVERIFY(grid.isColumnHidden(1));
        QCOMPARE(grid.text(7, 1), QStringLiteral("8"));
        QCOMPARE(grid.currentRow(), -1);

        // A refill replaces every row.
        grid.fill(numbers(3), { Grid::rowNumber(), {}, Grid::field(QStringLiteral("ming")) });
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.text(2, 2), QStringLiteral("name3"));
        QCOMPARE(grid.text(2, 1), QString());
    }

    // The grid shows texts; the code reads the value behind each cell and the row's id, so an
    // amount never goes through its text.
    void cellsCarryTypedValuesAndTheRowsId_data()
    {
        QTest::addColumn<QString>("selectList");
        QTest::addColumn<Grid::CellSource>("source");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        const auto money = [](qint64 raw) { return QVariant::fromValue(Decimal::fromRaw(raw)); };
        QTest::addRow("text keeps its leading zeros")
            << u"'007' as x"_s << Grid::field(u"x"_s) << QVariant(u"007"_s) << u"007"_s;
        QTest::addRow("an id is a whole number")
            << u"9007199254740993 as x"_s << Grid::idField(u"x"_s)
            << QVariant(qint64(9007199254740993)) << u"9007199254740993"_s;
        QTest::addRow("money is exact, shown without trailing zeros")
            << u"100000 + 200000 as x"_s << Grid::decimalField(u"x"_s) << money(300000) << u"0.3"_s;
        QTest::addRow("negative money")
            << u"-1500000 as x"_s << Grid::decimalField(u"x"_s) << money(-1500000) << u"-1.5"_s;
        QTest::addRow("a date") << u"'2024-02-29' as x"_s << Grid::dateField(u"x"_s)
                                << QVariant(QDate(2024, 2, 29)) << u"2024-02-29"_s;
        QTest::addRow("a time stamp shows its date")
            << u"'2024-02-29 23:59:59' as x"_s << Grid::dateField(u"x"_s)
            << QVariant(QDate(2024, 2, 29)) << u"2024-02-29"_s;
        QTest::addRow("no date is an empty cell")
            << u"null as x"_s << Grid::dateField(u"x"_s) << QVariant() << QString();
        QTest::addRow("a moment") << u"'2024-02-29 23:59:59' as x"_s << Grid::dateTimeField(u"x"_s)
                                  << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)))
                                  << u"2024-02-29 23:59:59"_s;
        const QDateTime utc(QDate(2024, 1, 1), QTime(8, 0), QTimeZone::utc());
        QTest::addRow("a moment in another zone")
            << u"1 as x"_s
            << Grid::CellSource([utc](const db::Recordset &) { return QVariant(utc); })
            << QVariant(utc) << u"2024-01-01 08:00:00"_s;
        for (const QString &t : { u"金卡"_s, u"abcd"_s, u"abcde"_s, u"会员卡号很长的名字"_s })
            QTest::addRow("a text of %d characters", int(t.size()))
                << u"'%1' as x"_s.arg(t) << Grid::field(u"x"_s) << QVariant(t) << t;
        QTest::addRow("an empty text")
            << u"'' as x"_s << Grid::field(u"x"_s) << QVariant(QString()) << QString();
        QTest::addRow("a text longer than a block of texts")
            << u"hex(zeroblob(40000)) as x"_s << Grid::field(u"x"_s)
            << QVariant(QString(80000, u'0')) << QString(80000, u'0');
    }
    void cellsCarryTypedValuesAndTheRowsId()
    {
        QFETCH(QString, selectList);
        QFETCH(Grid::CellSource, source);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        Grid grid;
        grid.setColumns({ QStringLiteral("序号"), QString(), QStringLiteral("值") }, { 50, 0, 80 });
        grid.setIdColumn(1);
        grid.load(test::generatedRows(2, u"i*7 as id, "_s + selectList),
                  { Grid::rowNumber(), Grid::idField(u"id"_s), source });
        QCOMPARE(grid.rowCount(), 2);
        const QModelIndex cell = grid.model()->index(1, 2);
        QCOMPARE(cell.data(Grid::ValueRole), value);
        QCOMPARE(grid.value(1, 2), value);
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
        QCOMPARE(grid.text(1, 2), text);
        // Every cell of a row gives the row's id.
        QCOMPARE(cell.data(Grid::IdRole), QVariant(qint64(14)));
        QCOMPARE(grid.model()->index(1, 0).data(Grid::IdRole), QVariant(qint64(14)));
        QCOMPARE(grid.id(1), QVariant(qint64(14)));
    }

    // A long list opens with one page of rows and brings in the next as the view reaches the
    // end; whatever needs every record (ticking all, fetchAll) gets all of them, each once.
    void aLoadBringsRowsInPagesAsTheViewScrolls()
    {
        Grid grid;
        grid.setColumns(fourColumns, { 50, 0, 80, 60 });
        QList<qint64> hooked;
        grid.load(numbers(100000), fourSources, [&](int row, const db::Recordset &rs) {
            QCOMPARE(rs.integer(u"id"), qint64(row + 1));
            hooked.append(rs.integer(u"id"));
        });
        QCOMPARE(grid.rowCount(), Grid::PageRows);
        QCOMPARE(hooked.size(), Grid::PageRows);
        QVERIFY(grid.canFetchMore());
        QCOMPARE(grid.text(Grid::PageRows - 1, 2), u"name%1"_s.arg(Grid::PageRows));

        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The rows in view are not the end yet: nothing more comes in.
        QCOMPARE(grid.rowCount(), Grid::PageRows);
        grid.scrollToBottom();
        QTRY_COMPARE(grid.rowCount(), 2 * Grid::PageRows);
        QCOMPARE(grid.text(2 * Grid::PageRows - 1, 0), QString::number(2 * Grid::PageRows));

        grid.fetchAll();
        QCOMPARE(grid.rowCount(), 100000);
        QVERIFY(!grid.canFetchMore());
        QCOMPARE(grid.text(99999, 2), u"name100000"_s);
        QCOMPARE(grid.value(41, 3).value<Decimal>(), Decimal::fromRaw(42500000));
        QCOMPARE(hooked.size(), 100000);
        QCOMPARE(hooked.last(), qint64(100000));

        // Ticking all ticks the records not yet scrolled to.
        grid.load(numbers(3 * Grid::PageRows), fourSources);
        grid.setCheckColumn(2);
        grid.setAllChecked(true);
        QCOMPARE(grid.checkedRows().size(), 3 * Grid::PageRows);
        QVERIFY(!grid.canFetchMore());
    }

    // A new list starts at its first row, however far down the view stood in the list before,
    // also when the fill is painted at once at its end.
    void aNewListStartsAtItsFirstRow()
    {
        Grid grid;
        grid.setColumns(fourColumns, { 50, 0, 80, 60 });
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.load(numbers(3 * Grid::PageRows), fourSources);
        grid.scrollToBottom();
        QTRY_VERIFY(grid.rowAt(0) > Grid::PageRows / 2);
        grid.setUpdatesEnabled(false);
        grid.clear();
        grid.load(numbers(3 * Grid::PageRows), fourSources);
        grid.setUpdatesEnabled(true);
        QTest::qWait(50);
        QCOMPARE(grid.rowAt(0), 0);
    }

    // A footer stays the last row while the pages of a load come in before it, keeps its place
    // as the current row, and goes with rows set by hand or a new fill.
    void theFooterStaysLastWhileALoadComesIn()
    {
        Grid grid;
        grid.setColumns(fourColumns, { 50, 0, 80, 60 });
        grid.setIdColumn(1);
        QCOMPARE(grid.footerRow(), -1);
        grid.load(numbers(2 * Grid::PageRows + 3), fourSources);
        grid.setFooter({ u"合计"_s, QString(), QString(), u"9.5"_s }, QColor(250, 240, 230));
        QCOMPARE(grid.rowCount(), Grid::PageRows + 1);
        QCOMPARE(grid.footerRow(), Grid::PageRows);
        grid.setCurrentRow(grid.footerRow());
        QCOMPARE(grid.text(Grid::PageRows, 3), u"9.5"_s);
        QVERIFY(!grid.id(Grid::PageRows).isValid());
        QCOMPARE(grid.model()->index(Grid::PageRows, 2).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(250, 240, 230));
        QVERIFY(!grid.model()->index(0, 2).data(Qt::BackgroundRole).isValid());

        // The tester asks for every page there is, checking each insert before the footer.
        QAbstractItemModelTester tester(grid.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.fetchAll();
        const int last = 2 * Grid::PageRows + 3;
        QCOMPARE(grid.rowCount(), last + 1);
        QCOMPARE(grid.footerRow(), last);
        QCOMPARE(grid.currentRow(), last);
        QCOMPARE(grid.text(last - 1, 2), u"name%1"_s.arg(last));
        QCOMPARE(grid.text(last, 0), u"合计"_s);
        // Set again, it changes its texts in place.
        grid.setFooter({ u"合计"_s, QString(), QString(), u"1"_s });
        QCOMPARE(grid.rowCount(), last + 1);
        QCOMPARE(grid.text(last, 3), u"1"_s);

        grid.setRowCount(2);
        QCOMPARE(grid.footerRow(), -1);
        QCOMPARE(grid.rowCount(), 2);
        grid.setFooter({ u"合计"_s });
        grid.load(numbers(3), fourSources);
        QCOMPARE(grid.footerRow(), -1);
        QCOMPARE(grid.rowCount(), 3);
    }

    // Whatever the grid does to its rows, its model keeps the promises the views rely on.
    void theModelKeepsItsContract()
    {
        Grid grid;
        QAbstractItemModelTester tester(grid.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setColumns(fourColumns, { 50, 0, 80, 60 });
        grid.setIdColumn(1);
        grid.load(numbers(2 * Grid::PageRows + 7), fourSources);
        while (grid.model()->canFetchMore({}))
            grid.model()->fetchMore({});
        QCOMPARE(grid.rowCount(), 2 * Grid::PageRows + 7);
        grid.setText(3, 2, u"x"_s);
        grid.setTextColor(4, 2, Qt::red);
        grid.setCheckColumn(0);
        grid.setAllChecked(true);
        grid.setRowCount(5);
        grid.setRowCount(9);
        grid.fill(numbers(20), fourSources);
        grid.setRows({ { u"1"_s }, { u"2"_s, QString(), u"b"_s } });
        grid.clear();
        grid.load(db::Recordset(), fourSources);
        QCOMPARE(grid.rowCount(), 0);
        QVERIFY(!grid.canFetchMore());
    }

    void cellTextsAndRowCount()
    {
        Grid grid;
        grid.setColumns({ QStringLiteral("a"), QStringLiteral("b") }, { 40, 40 });
        QCOMPARE(grid.rowCount(), 0);
        grid.setRowCount(3);
        grid.setText(1, 1, QStringLiteral("x"));
        grid.setTextColor(2, 0, Qt::red);
        grid.setText(3, 0, QStringLiteral("outside")); // past the last row: ignored
        grid.setText(0, 2, QStringLiteral("outside"));
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.text(1, 1), QStringLiteral("x"));
        QCOMPARE(grid.text(1, 0), QString());
        QCOMPARE(grid.text(5, 5), QString());
        QCOMPARE(grid.model()->index(2, 0).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::red));

        grid.setRowCount(1);
        grid.setRowCount(3);
        // Rows cut off come back empty, colours included.
        QCOMPARE(grid.text(1, 1), QString());
        QVERIFY(!grid.model()->index(2, 0).data(Qt::ForegroundRole).isValid());
        // So do rows far down, whose room the rows coming again take over, and long texts stay
        // apart from the short ones held in their cells.
        const QString longText = QStringLiteral("一段比四个字长的文字");
        grid.setRowCount(5000);
        grid.setText(4000, 0, longText);
        grid.setText(4999, 1, QStringLiteral("末"));
        grid.setRowCount(2);
        grid.setRowCount(5000);
        QCOMPARE(grid.text(4000, 0), QString());
        QCOMPARE(grid.text(4999, 1), QString());
        grid.setText(4000, 1, longText);
        grid.setText(4001, 1, QStringLiteral("短"));
        QCOMPARE(grid.text(4000, 1), longText);
        QCOMPARE(grid.text(4001, 1), QStringLiteral("短"));

        // New columns drop the rows.
        grid.setColumns({ QStringLiteral("c") }, { 40 });
        QCOMPARE(grid.rowCount(), 0);
        QCOMPARE(grid.columnCount(), 1);
    }

    void clicksSetTheCurrentRowAndTickTheCheckColumn()
    {
        Grid grid;
        grid.setColumns({ QStringLiteral("序号"), QStringLiteral("选中"), QStringLiteral("名称") },
                        { 50, 40, 80 });
        grid.setRows({ { u"1"_s, {}, u"a"_s }, { u"2"_s, {}, u"b"_s }, { u"3"_s, {}, u"c"_s } });
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicks(&grid, &Grid::cellClicked);
        QSignalSpy doubles(&grid, &Grid::cellDoubleClicked);

        // Without a check column a click only makes the row current.
        click(grid, 1, 2);
        QCOMPARE(grid.currentRow(), 1);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), 1);
        QCOMPARE(clicks.at(0).at(1).toInt(), 2);
        QVERIFY(grid.checkedRows().isEmpty());

        grid.setCheckColumn(1);
        click(grid, 0, 2);
        click(grid, 2, 0);
        QCOMPARE(grid.checkedRows(), QList<int>({ 0, 2 }));
        QCOMPARE(grid.text(0, 1), Grid::Tick);
        click(grid, 0, 1);
        QCOMPARE(grid.checkedRows(), QList<int>({ 2 }));
        QCOMPARE(grid.text(0, 1), QString());

        grid.setAllChecked(true);
        QCOMPARE(grid.checkedRows(), QList<int>({ 0, 1, 2 }));
        grid.setAllChecked(false);
        QVERIFY(grid.checkedRows().isEmpty());

        click(grid, 2, 2, true);
        QCOMPARE(doubles.size(), 1);
        QCOMPARE(doubles.at(0).at(0).toInt(), 2);

        grid.setCurrentRow(0);
        QCOMPARE(grid.currentRow(), 0);
        grid.setRows({ { u"1"_s, {}, u"z"_s } });
        QCOMPARE(grid.currentRow(), -1);
    }

    // Phones, addresses and names are shown whole, and the columns end at the grid's right edge,
    // before and after the grid grows; the id column stays hidden.
    void columnsFitTheirTextsAndFillTheWidth_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("gridWidth");
        QTest::newRow("a few rows, a wide grid") << 3 << 900;
        QTest::newRow("more rows than fit, a narrow grid") << 500 << 420;
    }
    void columnsFitTheirTextsAndFillTheWidth()
    {
        QFETCH(int, rows);
        QFETCH(int, gridWidth);
        Grid grid;
        grid.setColumns({ QStringLiteral("序号"), QString(), QStringLiteral("持卡人"),
                          QStringLiteral("电话"), QStringLiteral("地址") },
                        { Grid::fromTwips(800), 0, Grid::fromTwips(1200), Grid::fromTwips(1200),
                          Grid::fromTwips(1400) });
        QList<QStringList> texts;
        for (int i = 1; i <= rows; ++i)
            texts.append({ QString::number(i), QString::number(i), u"欧阳娜娜%1"_s.arg(i),
                           u"1391234567%1"_s.arg(i % 10),
                           u"东城区北大街幸福里小区%1号楼"_s.arg(i) });
        grid.setRows(texts);
        grid.resize(gridWidth, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        const QAbstractItemView &view = grid;
        const auto check = [&] {
            int total = 0;
            for (int col = 0; col < grid.columnCount(); ++col) {
                if (grid.isColumnHidden(col))
                    continue;
                // What the view itself would need for the rows it shows.
                QVERIFY2(grid.columnWidth(col) >= view.sizeHintForColumn(col),
                         qPrintable(u"column %1: %2 < %3"_s.arg(col)
                                        .arg(grid.columnWidth(col))
                                        .arg(view.sizeHintForColumn(col))));
                total += grid.columnWidth(col);
            }
            if (total > grid.viewport()->width())
                QVERIFY(grid.horizontalScrollBar()->isVisible());
            else
                QCOMPARE(total, grid.viewport()->width());
            QVERIFY(grid.isColumnHidden(1));
        };
        check();
        grid.resize(gridWidth + 300, 300);
        QTRY_COMPARE(grid.width(), gridWidth + 300);
        check();
    }

    // Measuring every row of a big list would cost as much as reading it again: only the first
    // rows and those in view count, so a long text far down does not widen its column.
    void aBigListIsMeasuredOnASample()
    {
        Grid grid;
        grid.setColumns({ QStringLiteral("序号"), QStringLiteral("名称") }, { 50, 80 });
        QList<QStringList> texts(100000, { u"1"_s, u"short"_s });
        texts[60000] = { u"60001"_s, QString(400, u'W') };
        grid.setRows(texts);
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width());
        const int sampled = grid.columnWidth(1);
        QVERIFY(sampled < grid.fontMetrics().horizontalAdvance(texts[60000][1]));

        // Scrolled into view, the long text is measured.
        grid.scrollTo(grid.model()->index(60000, 1));
        grid.fitColumns();
        QVERIFY(grid.columnWidth(1) > sampled);
        QVERIFY(grid.columnWidth(1) >= grid.fontMetrics().horizontalAdvance(texts[60000][1]));
    }

    void onlyEditableColumnsTakeEdits()
    {
        Grid grid;
        grid.setColumns({ QStringLiteral("名称"), QStringLiteral("数量") }, { 80, 60 });
        grid.setRows({ { u"a"_s, u"1"_s }, { u"b"_s, u"2"_s } });
        grid.setColumnEditable(1, true);
        QSignalSpy edits(&grid, &Grid::cellEdited);
        QAbstractItemModel *model = grid.model();

        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(model->setData(model->index(1, 1), QStringLiteral("5")));
        QCOMPARE(grid.text(1, 1), QStringLiteral("5"));
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.at(0), QVariantList({ 1, 1, QStringLiteral("5") }));
        // The same text again is no edit.
        QVERIFY(!model->setData(model->index(1, 1), QStringLiteral("5")));
        QCOMPARE(edits.size(), 1);
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
