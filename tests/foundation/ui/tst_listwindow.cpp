// The list window base: the grid filled from one query with its search, the row a command acts
// on, and the Excel export read back from the workbook it writes, on both back ends.

#include "foundation/ui/chaxundlg.h"
#include "foundation/ui/listwindow.h"
#include "foundation/ui/waitdlg.h"

#include "shell/tavelroapp.h"
#include "tests/support/seams.h"
#include "tests/support/testservice.h"

#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

using namespace tavelro;
using namespace Qt::StringLiterals;
using ui::Grid;

namespace {

// A list of the account's employees, as small as a list can be.
class StaffList : public ui::ListWindow
{
public:
    explicit StaffList(qint64 userid)
        : ListWindow(u"员工信息"_s, Search | ShowAll | Export)
        , m_userid(userid)
    {
    }

    QStringList edited;
    bool editResult = false;

protected:
    QList<ui::ListColumn> columns() const override
    {
        return { { {}, 0, Grid::field(u"ygid"_s) },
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
    db::Sql orderPart() const override { return db::Sql(" order by a.bianhao asc"); }
    QString searchKind() const override { return u"员工查询"_s; }
    void addRecord() override { }
    bool editRecord(const QString &key) override
    {
        edited << key;
        return editResult;
    }
    QString deleteQuestion() const override { return u"确定要删除员工:"_s; }
    QString deleteRecord(const QString &) override { return {}; }
    int helpTopic() const override { return 5; }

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

// The cells of the workbook's first sheet, row by row, as Excel would show them.
QList<QStringList> readXlsx(const QString &path)
{
    auto part = [&](const QString &name) {
        QProcess unzip;
        unzip.start(u"unzip"_s, { u"-p"_s, path, name });
        unzip.waitForFinished();
        return unzip.readAllStandardOutput();
    };
    QStringList shared;
    QXmlStreamReader strings(part(u"xl/sharedStrings.xml"_s));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();
    }
    QList<QStringList> rows;
    QXmlStreamReader sheet(part(u"xl/worksheets/sheet1.xml"_s));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == u"row") {
            rows.append(QStringList());
        } else if (sheet.name() == u"c") {
            const bool isShared = sheet.attributes().value("t"_L1) == "s"_L1;
            sheet.readNextStartElement(); // <v>
            const QString v = sheet.readElementText();
            rows.last() << (isShared ? shared.value(v.toInt()) : v);
        }
    }
    return rows;
}

} // namespace

class TestListWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestService> m_service;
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
        m_service = std::make_unique<test::TestService>(test::currentBackend());
        m_seams = std::make_unique<test::Seams>();
        m_conn = std::make_unique<db::CAdoConn>();
        theApp.m_strUserid = QString::number(m_service->userid);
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
        theApp.Reset();
        m_seams.reset();
        m_service.reset();
    }

    void fillsRowsInTheQuerysOrder()
    {
        StaffList list(m_service->userid);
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
        QCOMPARE(ui::ListWindow::recordedList(u"员工信息"_s), &list);
    }

    void editActsOnTheCurrentRowOrTheFirst()
    {
        StaffList list(m_service->userid);
        list.OnInitialUpdate();
        const QString first = list.m_grid->text(0, 1);
        const QString third = list.m_grid->text(2, 1);
        // No row chosen (a double click on the header): the first record.
        list.OnEdit();
        list.m_grid->setCurrentRow(2);
        list.editResult = true;
        list.OnEdit();
        QCOMPARE(list.edited, QStringList({ first, third }));
        QVERIFY(m_seams->messages.isEmpty());
    }

    void emptyListShowsOneEmptyRowAndCommandsDoNothing()
    {
        StaffList list(m_service->userid + 1000);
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
        StaffList list(m_service->userid);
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

    void exportWritesTheListedRowsToAWorkbook()
    {
        StaffList list(m_service->userid);
        list.OnInitialUpdate();
        scriptSearch(u"按照工号查找"_s, u"000"_s);
        list.OnSearch();

        const QString path = list.exportExcel();
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(path.startsWith(m_service->dataRoot()));
        QCOMPARE(m_seams->opened.size(), 1);
        QCOMPARE(m_seams->opened[0].url, QUrl::fromLocalFile(path));

        const QList<QStringList> rows = readXlsx(path);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], QStringList({ u"工号"_s, u"姓名"_s, u"门店"_s }));
        QCOMPARE(rows[1], QStringList({ u"0001"_s, u"张三"_s, m_store }));
        QCOMPARE(rows[2], QStringList({ u"0002"_s, u"O'Brien 50%"_s, m_store }));
        QCOMPARE(rows[3], QStringList({ u"0003"_s, u"王五"_s, QString() }));
    }

    void exportThatCannotWriteTellsTheOperator()
    {
        StaffList list(m_service->userid);
        list.OnInitialUpdate();
        // The export folder is a file: nothing can be written there.
        const QString folder = m_service->dataRoot() + u"/QHF_YQB_Data/Export"_s;
        QDir().mkpath(m_service->dataRoot() + u"/QHF_YQB_Data"_s);
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QCOMPARE(list.exportExcel(), QString());
        QCOMPARE(m_seams->texts(), QStringList({ u"无法创建Excel应用！"_s }));
        QVERIFY(m_seams->opened.isEmpty());
    }
};

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
