// The list window base: the grid filled from one query with its search, the row a command acts
// on, and the Excel export read back from the workbook it writes, on both back ends.

#include "foundation/ui/chaxundlg.h"
#include "foundation/ui/listwindow.h"
#include "foundation/ui/waitdlg.h"

#include "foundation/session/session.h"
#include "tests/support/seams.h"
#include "tests/support/testservice.h"
#include "tests/support/timezone.h"
#include "tests/support/xlsxparts.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;
using ui::Grid;

namespace {

// A list of the account's employees, as small as a list can be.
class StaffList : public ui::ListWindow
{
public:
    StaffList(Session &session, qint64 userid)
        : ListWindow(session, u"员工信息"_s, Search | ShowAll | Export)
        , m_userid(userid)
    {
    }

    QList<qint64> edited;
    bool editResult = false;

protected:
    QList<ui::ListColumn> columns() const override
    {
        return { { {}, 0, Grid::idField(u"ygid"_s) },
                 { u"工号"_s, 1000, Grid::field(u"bianhao"_s) },
                 { u"姓名"_s, 1200, Grid::field(u"ming"_s) },
                 { u"门店"_s, 1800, Grid::field(u"dian"_s) } };
    }
    db::Sql selectPart() const override
    {
        return db::Sql("select a.ygid,a.bianhao,a.ming,b.ming as dian from hy_yuangong a"
                       " left join hy_dian b on a.did=b.did where a.userid=?",
                       { m_userid });
    }
    // A text key reads by pages as a number does.
    QString keyColumn() const override { return u"a.bianhao"_s; }
    QString searchKind() const override { return u"员工查询"_s; }
    void addRecord() override { }
    bool editRecord(qint64 key) override
    {
        edited << key;
        return editResult;
    }
    QString deleteQuestion() const override { return u"确定要删除员工:"_s; }
    QString deleteRecord(qint64) override { return {}; }
    int helpTopic() const override { return 5; }

    qint64 m_userid;
};

// The staff list with a key, an amount and a date in its export, as the member and sales lists
// will have.
class TypedStaffList : public StaffList
{
public:
    using StaffList::StaffList;

protected:
    db::Sql selectPart() const override
    {
        return db::Sql("select a.ygid,a.bianhao,a.ming,b.ming as dian,"
                       "a.ygid*1000000+250000 as jine,'2024-02-29' as riqi from hy_yuangong a"
                       " left join hy_dian b on a.did=b.did where a.userid=?",
                       { m_userid });
    }
    QList<ui::ExportColumn> exportColumns() const override
    {
        return { { u"编号"_s, Grid::idField(u"ygid"_s) },
                 { u"工号"_s, Grid::field(u"bianhao"_s) },
                 { u"金额"_s, Grid::decimalField(u"jine"_s) },
                 { u"日期"_s, Grid::dateField(u"riqi"_s) } };
    }
};

// The account's timings by their start: a stored time, shown and exported as the moment it is
// and as its text.
class TimingList : public ui::ListWindow
{
public:
    TimingList(Session &session, qint64 userid)
        : ListWindow(session, u"计时消费"_s, Export)
        , m_userid(userid)
    {
    }

protected:
    QList<ui::ListColumn> columns() const override
    {
        return { { {}, 0, Grid::idField(u"jsid"_s) },
                 { u"开始时间"_s, 1800, Grid::dateTimeField(u"shijian1"_s) },
                 { u"开始"_s, 1800, Grid::field(u"shijian1"_s) } };
    }
    db::Sql selectPart() const override
    {
        return db::Sql("select jsid,shijian1 from hy_jishi where userid=?", { m_userid });
    }
    QString keyColumn() const override { return u"jsid"_s; }
    void addRecord() override { }
    bool editRecord(qint64) override { return false; }
    QString deleteQuestion() const override { return {}; }
    QString deleteRecord(qint64) override { return {}; }
    int helpTopic() const override { return 0; }

private:
    qint64 m_userid;
};

QStringList column(const Grid *grid, int col)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->text(row, col);
    return texts;
}

using SheetCell = test::XlsxSheetCell;

// The cells of the workbook's first sheet, row by row, as Excel would show them.
QList<QStringList> readXlsx(const QString &path)
{
    const QStringList shared = test::xlsxSharedStrings(path);
    QList<QStringList> rows;
    for (const QList<SheetCell> &cells : test::xlsxSheetCells(path)) {
        QStringList texts;
        for (const SheetCell &cell : cells)
            texts << (cell.type == u"s" ? shared.value(cell.value.toInt()) : cell.value);
        rows << texts;
    }
    return rows;
}

} // namespace

class TestListWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestService> m_service;
    Session m_session;
    std::unique_ptr<test::Seams> m_seams;
    std::unique_ptr<db::CAdoConn> m_conn;

    QString m_store; // the name of the account's store

    void addEmployee(const QString &bianhao, const QString &ming, qint64 did)
    {
        m_conn->Insert(u"hy_yuangong"_s,
                       { { "userid", m_service->userid },
                         { "bianhao", bianhao },
                         { "ming", ming },
                         { "did", did },
                         { "jibie", u"一般用户"_s } });
    }

    // A search as the query-condition dialog would end it.
    void scriptSearch(const QString &condition, const QString &value)
    {
        m_seams->scriptDialog([=](QDialog *d) {
            auto *dlg = qobject_cast<CChaxunDlg *>(d);
            ui::ChaxunInput input;
            input.kind = dlg->m_strTitle;
            input.condition = condition;
            input.value = value;
            dlg->m_strWhere = *ui::chaxunWhere(input);
            return int(QDialog::Accepted);
        });
    }

private slots:
    void initTestCase_data() { test::addBackendRows(); }

    void init()
    {
        if (test::skipRowWithoutServer())
            return;
        m_service = std::make_unique<test::TestService>(test::currentBackend());
        m_seams = std::make_unique<test::Seams>();
        m_conn = std::make_unique<db::CAdoConn>();
        m_session.setUserid(m_service->userid);
        // The built-in administrator (number pelto) sorts after these.
        m_store = m_conn
                      ->GetRecordset(
                          db::Sql("select ming from hy_dian where did=?", { m_service->did }))
                      .text(u"ming");
        addEmployee(u"0001"_s, u"张三"_s, m_service->did);
        addEmployee(u"0002"_s, u"O'Brien 50%"_s, m_service->did);
        addEmployee(u"0003"_s, u"王五"_s, 0); // no store: a null field, an empty cell
    }

    void cleanup()
    {
        m_conn.reset();
        m_session.closeConnections();
        m_session.clear();
        m_seams.reset();
        m_service.reset();
    }

    void fillsRowsInTheQuerysOrder()
    {
        StaffList list(m_session, m_service->userid);
        QVERIFY(list.OnInitialUpdate());
        const Grid *grid = list.m_grid;
        QCOMPARE(grid->columnCount(), 5);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), u"序号"_s);
        QVERIFY(grid->isColumnHidden(1) || grid->columnWidth(1) == 0);
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(column(grid, 0), QStringList({ u"1"_s, u"2"_s, u"3"_s, u"4"_s }));
        QCOMPARE(column(grid, 2).mid(0, 3), QStringList({ u"0001"_s, u"0002"_s, u"0003"_s }));
        QCOMPARE(grid->text(2, 4), QString());
        QVERIFY(list.m_btnSearch && list.m_btnShowAll && list.m_btnExport);
    }

    void editActsOnTheCurrentRowOrTheFirst()
    {
        StaffList list(m_session, m_service->userid);
        list.OnInitialUpdate();
        const qint64 first = list.m_grid->id(0).toLongLong();
        const qint64 third = list.m_grid->id(2).toLongLong();
        // No row chosen (a double click on the header): the first record.
        list.OnEdit();
        list.m_grid->setCurrentRow(2);
        list.editResult = true;
        list.OnEdit();
        QCOMPARE(list.edited, QList<qint64>({ first, third }));
        QVERIFY(m_seams->messages.isEmpty());
    }

    void emptyListShowsOneEmptyRowAndCommandsDoNothing()
    {
        StaffList list(m_session, m_service->userid + 1000);
        QVERIFY(list.OnInitialUpdate());
        QCOMPARE(list.m_grid->rowCount(), 1);
        QCOMPARE(list.m_grid->text(0, 0), QString());
        list.OnEdit();
        list.OnDelete();
        QVERIFY(list.edited.isEmpty());
        QVERIFY(m_seams->messages.isEmpty());
    }

    void searchReplacesThePreviousAndShowAllDropsIt()
    {
        StaffList list(m_session, m_service->userid);
        list.OnInitialUpdate();

        scriptSearch(u"按照姓名查找"_s, u"张"_s);
        list.OnSearch();
        QCOMPARE(column(list.m_grid, 3), QStringList({ u"张三"_s }));
        // A quote is searched for, never read as part of the statement; and the new search
        // does not narrow the previous one.
        scriptSearch(u"按照姓名查找"_s, u"O'B"_s);
        list.OnSearch();
        QCOMPARE(column(list.m_grid, 3), QStringList({ u"O'Brien 50%"_s }));
        // A refresh (after an add or edit) keeps it; a cancelled search changes nothing.
        list.RefreshGrid();
        m_seams->scriptDialog([](QDialog *) { return int(QDialog::Rejected); });
        list.OnSearch();
        QCOMPARE(list.m_grid->rowCount(), 1);

        list.OnShowAll();
        QVERIFY(list.condition().isEmpty());
        QCOMPARE(list.m_grid->rowCount(), 4);
    }

    void exportWritesTheListedRowsToAWorkbook_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addRow("opened") << true;
        QTest::addRow("no program opens it") << false;
    }

    void exportWritesTheListedRowsToAWorkbook()
    {
        QFETCH(bool, opens);
        StaffList list(m_session, m_service->userid);
        list.OnInitialUpdate();
        scriptSearch(u"按照工号查找"_s, u"000"_s);
        list.OnSearch();
        m_seams->desktopOpens = opens;

        const QString path = list.exportExcel();
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(path.startsWith(m_service->dataRoot()));
        QCOMPARE(m_seams->opened.size(), 1);
        QCOMPARE(m_seams->opened[0].url, QUrl::fromLocalFile(path));
        // The operator opens it by hand, from where it was written.
        QCOMPARE(m_seams->texts(),
                 opens ? QStringList()
                       : QStringList { u"本机没有可以打开Excel文件的程序,导出的文件在:\n"_s
                                       + QDir::toNativeSeparators(path) });

        const QList<QStringList> rows = readXlsx(path);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], QStringList({ u"工号"_s, u"姓名"_s, u"门店"_s }));
        QCOMPARE(rows[1], QStringList({ u"0001"_s, u"张三"_s, m_store }));
        QCOMPARE(rows[2], QStringList({ u"0002"_s, u"O'Brien 50%"_s, m_store }));
        QCOMPARE(rows[3], QStringList({ u"0003"_s, u"王五"_s, QString() }));
    }

    // Keys and amounts land as numbers and dates as dates, so the workbook sums and sorts them;
    // a number kept as text (an employee number with its leading zeros) stays text.
    void exportWritesNumbersAsNumbersAndDatesAsDates()
    {
        TypedStaffList list(m_session, m_service->userid);
        list.OnInitialUpdate();
        const QString path = list.exportExcel();
        const QList<QList<SheetCell>> rows = test::xlsxSheetCells(path);
        QCOMPARE(rows.size(), 5);
        const qint64 ygid = list.m_grid->id(0).toLongLong();
        QVERIFY(ygid > 0);
        const QList<SheetCell> &first = rows[1];
        QCOMPARE(first.size(), 4);
        QCOMPARE(first[0].type, QString());
        QCOMPARE(first[0].value, QString::number(ygid));
        QCOMPARE(first[1].type, u"inlineStr"_s);
        QCOMPARE(first[2].type, QString());
        QCOMPARE(first[2].value, QString::number(ygid) + u".25"_s);
        QCOMPARE(first[2].format, u"General"_s);
        // A date is Excel's day number (1900 counted as a leap year), shown in a date format.
        QCOMPARE(first[3].type, QString());
        QCOMPARE(first[3].value, QString::number(QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29))));
        QCOMPARE(first[3].format, u"yyyy-mm-dd"_s);
        QCOMPARE(readXlsx(path)[1][1], u"0001"_s);
    }

    // A long list opens with its first page; the export still writes every row, in the order
    // the grid shows them once all are in.
    void aLongListOpensWithAPageAndExportsEveryRow()
    {
        const int added = 2 * Grid::PageRows + 3;
        m_conn->ExecuteSql(
            db::Sql("with recursive r(i) as (select 1 union all select i+1 from r where i<?)"
                    " insert into hy_yuangong(userid,bianhao,ming,did,jibie)"
                    " select ?,'E'||i,'员工'||i,?,'一般用户' from r",
                    { added, m_service->userid, m_service->did }));
        StaffList list(m_session, m_service->userid);
        QVERIFY(list.OnInitialUpdate());
        QCOMPARE(list.m_grid->rowCount(), Grid::PageRows);
        QVERIFY(list.m_grid->canFetchMore());

        const QList<QStringList> rows = readXlsx(list.exportExcel());
        QCOMPARE(rows.size(), 1 + added + 4);
        list.m_grid->fetchAll();
        QStringList exported;
        for (qsizetype i = 1; i < rows.size(); ++i)
            exported << rows[i][0];
        QCOMPARE(exported, column(list.m_grid, 2));
    }

    // A time the machine's zone skipped when its summer time began (São Paulo at 00:00 on
    // 4 November 2018, Tehran at 00:00 on 22 March 2022), written there by a workstation or
    // server of another zone: the list shows it and the export writes it as it is stored, read
    // as a timestamp from the service or as a text from the embedded file.
    void storedTimesShowAsStoredInAnyZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("stored");
        QTest::addRow("São Paulo, the skipped midnight")
            << QByteArray("America/Sao_Paulo") << u"2018-11-04 00:00:00"_s;
        QTest::addRow("São Paulo, in the skipped hour")
            << QByteArray("America/Sao_Paulo") << u"2018-11-04 00:30:00"_s;
        QTest::addRow("São Paulo, its first hour after")
            << QByteArray("America/Sao_Paulo") << u"2018-11-04 01:00:00"_s;
        QTest::addRow("Tehran, in the skipped hour")
            << QByteArray("Asia/Tehran") << u"2022-03-22 00:59:59"_s;
    }
    void storedTimesShowAsStoredInAnyZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, stored);
        const test::TimeZoneScope scope(zone);
        m_conn->Insert(u"hy_jishi"_s,
                       { { "userid", m_service->userid },
                         { "bianhao", u"JS1"_s },
                         { "shijian1", stored } });
        TimingList list(m_session, m_service->userid);
        QVERIFY(list.OnInitialUpdate());
        QCOMPARE(list.m_grid->rowCount(), 1);
        QCOMPARE(list.m_grid->text(0, 2), stored);
        QCOMPARE(list.m_grid->text(0, 3), stored);

        const QList<QList<SheetCell>> rows = test::xlsxSheetCells(list.exportExcel());
        QCOMPARE(rows.size(), 2);
        const SheetCell &moment = rows[1].value(0);
        QCOMPARE(moment.format, u"yyyy-mm-dd hh:mm:ss"_s);
        QCOMPARE(test::xlsxClockTime(moment.value), stored);
        QCOMPARE(rows[1].value(1).type, u"inlineStr"_s);
        QCOMPARE(rows[1].value(1).value, stored);
    }

    void exportThatCannotWriteTellsTheOperator()
    {
        StaffList list(m_session, m_service->userid);
        list.OnInitialUpdate();
        // The export folder is a file: nothing can be written there.
        const QString folder = m_service->dataRoot() + u"/QHF_YQB_Data/Export"_s;
        QDir().mkpath(m_service->dataRoot() + u"/QHF_YQB_Data"_s);
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QCOMPARE(list.exportExcel(), QString());
        QCOMPARE(m_seams->texts(), QStringList({ u"无法创建Excel应用！"_s }));
        QCOMPARE(m_seams->messages.first().caption, platform::ProgramTitle);
        QVERIFY(m_seams->opened.isEmpty());
    }
};

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
