// The member list with 100,000 members of one account, as the operator uses it: "显示全部" with the
// grid painted, a search by part of the holder's name with the grid painted, and the export of
// every member to .xlsx, against libxlsxwriter writing the same rows, read by a plain QSqlQuery
// with the same statement, straight into the workbook. On the embedded back end and, when
// TAVELRO_TEST_PG names a server, on PostgreSQL; the export's two sides alternate which goes
// first. Prints the medians and the ratio of the export's medians.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_memberlist [rounds [embedded|postgres]]

#include "bench/backends.h"
#include "bench/measure.h"
#include "tests/accounts/operatorfixture.h"

#include "foundation/db/transaction.h"
#include "foundation/ui/grid.h"
#include "foundation/util/decimal.h"
#include "members/windows/hyxinxiview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <xlsxwriter.h>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

constexpr int Members = 100000;

// Ten card types, twenty salespeople and the members spread over them, in one transaction.
void addMembers(test::OperatorFixture &f)
{
    db::Transaction transaction(f.conn);
    std::vector<qint64> types, staff;
    for (int i = 0; i < 10; ++i)
        types.push_back(f.conn.Insert(u"hy_hylei"_s,
                                      { { "userid", f.service.userid },
                                        { "ming", u"类别%1"_s.arg(i) },
                                        { "daoqi", i % 2 } }));
    for (int i = 0; i < 20; ++i)
        staff.push_back(f.conn.Insert(u"hy_yuangong"_s,
                                      { { "userid", f.service.userid },
                                        { "bianhao", u"Y%1"_s.arg(i) },
                                        { "ming", u"营业员%1"_s.arg(i) },
                                        { "did", f.service.did } }));
    for (int i = 0; i < Members; ++i) {
        f.conn.Insert(u"hy_hy"_s,
                      { { "userid", f.service.userid },
                        { "lid", types[i % types.size()] },
                        { "bianhao", u"K%1"_s.arg(i, 6, 10, QChar(u'0')) },
                        { "ming", u"会员%1"_s.arg(i) },
                        { "dianhua", u"138%1"_s.arg(i, 8, 10, QChar(u'0')) },
                        { "dizhi", u"东街%1号"_s.arg(i % 500) },
                        { "chusheng", QDate(1970, 1, 1).addDays(i % 15000) },
                        { "jifen", QVariant::fromValue(Decimal::fromInt(i % 3000)) },
                        { "yufu", QVariant::fromValue(Decimal::fromInt(i % 700)) },
                        { "xiaofei", QVariant::fromValue(Decimal::fromInt(i % 900)) },
                        { "daoqi", QDate(2027, 1, 1).addDays(i % 700) },
                        { "zuofei", i % 50 == 0 ? 1 : 0 },
                        { "ygid", staff[i % staff.size()] },
                        { "beizhu", i % 7 == 0 ? u"老客户"_s : QString() } });
    }
    transaction.commit();
}

// The workbook written straight from the query: texts as texts, numbers as numbers, dates as
// dates, a null as an empty cell.
void exportRaw(const db::Connection &conn, const db::Sql &sql, const QString &path)
{
    const db::Sql::Rendered r = sql.render(conn.backend());
    QSqlQuery q(conn.handle());
    // Plain Qt's quickest read on each back end: stepping through the file, or the whole result.
    q.setForwardOnly(conn.backend() == db::Backend::Sqlite);
    if (!q.prepare(conn.nativeText(r.text)))
        qFatal("prepare: %s", qPrintable(q.lastError().text()));
    for (const QVariant &v : r.values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("exec: %s", qPrintable(q.lastError().text()));
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char *headers[]
        = { "会员类别",     "会员编号",     "持卡人",   "联系电话", "地址", "出生日期", "积分",
            "卡内余额(次)", "消费余额(次)", "设置到期", "到期日期", "作废", "经手人",   "备注" };
    for (int c = 0; c < 14; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headers[c], nullptr);
    lxw_row_t row = 1;
    const int columns = q.record().count();
    while (q.next()) {
        // The list's columns after the key, as the export takes them.
        for (int c = 1; c < columns; ++c) {
            const QVariant v = q.value(c);
            const auto col = lxw_col_t(c - 1);
            if (v.isNull())
                continue;
            // Amounts are kept as millionths; two flags show as 是 and 否.
            if (c >= 7 && c <= 9) {
                worksheet_write_number(sheet, row, col, v.toLongLong() / 1e6, nullptr);
                continue;
            }
            if (c == 10 || c == 12) {
                worksheet_write_string(sheet, row, col, v.toInt() ? "是" : "否", nullptr);
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double:
                worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                break;
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                lxw_datetime when { d.year(), d.month(), d.day(), 0, 0, 0.0 };
                worksheet_write_datetime(sheet, row, col, &when, date);
                break;
            }
            default:
                worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
            }
        }
        ++row;
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("cannot write %s", qPrintable(path));
}

void run(db::Backend backend, int rounds)
{
    test::OperatorFixture f(backend);
    f.logIn(test::OperatorFixture::Administrator);
    addMembers(f);

    CHyxinxiView view(test::OperatorFixture::session());
    view.resize(1200, 760);
    view.show();
    if (!view.OnInitialUpdate())
        qFatal("the list did not open");
    QApplication::processEvents();

    const db::Sql search(" and a.ming like ?", { u"%会员12%"_s });
    std::vector<double> shown, searched, exported, raw;
    QString layerFile, rawFile;
    const auto showAll = [&] {
        shown.push_back(timed([&] {
            view.OnShowAll();
            view.repaint();
        }));
        if (!view.m_grid->rowCount())
            qFatal("nothing shown");
    };
    const auto searchName = [&] {
        searched.push_back(timed([&] {
            view.setCondition(search);
            view.RefreshGrid();
            view.repaint();
        }));
    };
    const auto exportLayer = [&] {
        view.OnShowAll();
        QFile::remove(layerFile);
        exported.push_back(timed([&] { layerFile = view.exportExcel(); }));
        if (layerFile.isEmpty())
            qFatal("the export wrote nothing");
    };
    const auto exportPlain = [&] {
        rawFile = QDir(f.service.dataRoot()).filePath(u"raw.xlsx"_s);
        raw.push_back(timed([&] { exportRaw(view.m_conn, view.query(), rawFile); }));
    };
    // Warm-up.
    showAll();
    searchName();
    exportLayer();
    exportPlain();
    shown.clear();
    searched.clear();
    exported.clear();
    raw.clear();
    for (int r = 0; r < rounds; ++r) {
        showAll();
        searchName();
        view.OnShowAll();
        if (r % 2 == 0) {
            exportLayer();
            exportPlain();
        } else {
            exportPlain();
            exportLayer();
        }
    }
    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
    QTextStream(stdout) << name << ": 显示全部 over " << Members
                        << " members, painted: " << median(shown) << " ms\n"
                        << name
                        << ": search by part of the name, painted:      " << median(searched)
                        << " ms\n"
                        << name << ": export to .xlsx: " << median(exported)
                        << " ms; libxlsxwriter raw: " << median(raw) << " ms; ratio "
                        << median(exported) / median(raw) << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runOnBackends(argc, argv, 7, run);
}
