// The member list with 100,000 members of one account (or as many as told), as the operator uses
// it: "显示全部" with the grid painted, a search by part of the holder's name with the grid
// painted, and the export of every member to .xlsx, against libxlsxwriter writing the same
// workbook straight from a plain QSqlQuery over the same statement. On the embedded back end
// and, when TAVELRO_TEST_PG names a server, on PostgreSQL; the export's two sides alternate which
// goes first. Prints the medians of the wall and the processor time, the ratios, each side's peak
// memory, and stops when the two workbooks' sheets differ.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_memberlist [rounds [embedded|postgres [members]]]

#include "bench/backends.h"
#include "bench/measure.h"
#include "tests/accounts/operatorfixture.h"

#include "foundation/db/transaction.h"
#include "foundation/ui/grid.h"
#include "foundation/util/decimal.h"
#include "members/windows/hyxinxiview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>
#include <xlsxwriter.h>
#include <zip.h>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::processorMs;
using tavelro::bench::timed;

namespace {

int members = 100000;

// Ten card types, twenty salespeople and the members spread over them, set-wise in one
// transaction; one in seven has a remark, one in fifty is void.
void addMembers(test::OperatorFixture &f)
{
    db::Transaction transaction(f.conn);
    for (int i = 0; i < 10; ++i)
        f.conn.Insert(u"hy_hylei"_s,
                      { { "userid", f.service.userid },
                        { "ming", u"类别%1"_s.arg(i) },
                        { "daoqi", i % 2 } });
    for (int i = 0; i < 20; ++i)
        f.conn.Insert(u"hy_yuangong"_s,
                      { { "userid", f.service.userid },
                        { "bianhao", u"Y%1"_s.arg(i) },
                        { "ming", u"营业员%1"_s.arg(i) },
                        { "did", f.service.did } });
    const qint64 userid = f.service.userid;
    f.conn.ExecuteSql(
        db::Sql("with recursive n(i) as (select cast(0 as bigint) union all select i+1 from n"
                " where i<?),"
                " t(k,lid) as (select row_number() over (order by lid)-1,lid from hy_hylei"
                " where userid=? and ming like '类别%'),"
                " s(k,ygid) as (select row_number() over (order by ygid)-1,ygid from hy_yuangong"
                " where userid=? and bianhao like 'Y%')"
                " insert into hy_hy (userid,lid,bianhao,ming,dianhua,dizhi,chusheng,jifen,yufu,"
                "xiaofei,daoqi,zuofei,ygid,beizhu) select ?,t.lid,'K'||(1000000+i),'会员'||i,"
                "'1'||(38000000000+i),'东街'||(i%500)||'号',",
                { members - 1, userid, userid, userid })
        + db::Sql::addDays(db::Sql("i%15000"), db::Sql("?", { QDate(1970, 1, 1) }))
        + db::Sql(",(i%3000)*1000000,(i%700)*1000000,(i%900)*1000000,")
        + db::Sql::addDays(db::Sql("i%700"), db::Sql("?", { QDate(2027, 1, 1) }))
        + db::Sql(",case when i%50=0 then 1 else 0 end,s.ygid,"
                  "case when i%7=0 then '老客户' else '' end"
                  " from n join t on t.k=i%10 join s on s.k=i%20"));
    f.conn.analyze({ u"hy_hy"_s, u"hy_hylei"_s, u"hy_yuangong"_s });
    transaction.commit();
}

// The export's column widths: a text's length in the old code page, clamped as Excel shows it.
qsizetype textWidth(const QString &text)
{
    qsizetype n = text.size();
    for (const QChar c : text)
        n += c.unicode() >= 0x80 ? 1 : 0;
    return n;
}

// A stored day: a QDate, or the embedded back end's "yyyy-mm-dd" text read digit by digit.
QDate dayOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    const QString s = v.toString();
    if (s.size() != 10)
        return {};
    const auto number = [&](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i)
            n = n * 10 + (s[i].unicode() - u'0');
        return n;
    };
    return QDate(number(0, 4), number(5, 2), number(8, 2));
}

// The workbook written straight from the query, cell for cell as the export writes it: texts as
// texts, amounts (kept as millionths) as numbers, days as date cells, two flags as 是 and 否, a
// null as no cell, every cell left-aligned and each column as wide as its longest text.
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
    lxw_format *left = workbook_add_format(book);
    format_set_align(left, LXW_ALIGN_LEFT);
    lxw_format *date = workbook_add_format(book);
    format_set_align(date, LXW_ALIGN_LEFT);
    format_set_num_format(date, "yyyy-mm-dd");
    const QStringList headers
        = { u"会员类别"_s,     u"会员编号"_s,     u"持卡人"_s,   u"联系电话"_s, u"地址"_s,
            u"出生日期"_s,     u"积分"_s,         u"卡内余额(次)"_s, u"消费余额(次)"_s,
            u"设置到期"_s,     u"到期日期"_s,     u"作废"_s,     u"经手人"_s,   u"备注"_s };
    std::vector<qsizetype> widths(std::size_t(headers.size()), 0);
    for (int c = 0; c < headers.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), headers[c].toUtf8().constData(), left);
        widths[std::size_t(c)] = textWidth(headers[c]);
    }
    const auto text = [&](lxw_row_t row, lxw_col_t col, const QString &s) {
        worksheet_write_string(sheet, row, col, s.toUtf8().constData(), left);
        widths[col] = std::max(widths[col], textWidth(s));
    };
    lxw_row_t row = 1;
    const int columns = q.record().count();
    while (q.next()) {
        // The list's columns after the key.
        for (int c = 1; c < columns; ++c) {
            const QVariant v = q.value(c);
            const auto col = lxw_col_t(c - 1);
            if (v.isNull())
                continue;
            switch (c) {
            case 6: // chusheng
            case 11: { // daoqi
                int y = 0, m = 0, d = 0;
                dayOf(v).getDate(&y, &m, &d);
                lxw_datetime when { y, m, d, 0, 0, 0.0 };
                worksheet_write_datetime(sheet, row, col, &when, date);
                widths[col] = std::max<qsizetype>(widths[col], 10);
                break;
            }
            case 7: // jifen, yufu, xiaofei
            case 8:
            case 9: {
                const qint64 millionths = v.toLongLong();
                worksheet_write_number(sheet, row, col, double(millionths) / 1e6, left);
                // Whole amounts here, not below zero: the digits of the whole units.
                qsizetype digits = 1;
                for (qint64 units = millionths / 1000000; units >= 10; units /= 10)
                    ++digits;
                widths[col] = std::max(widths[col], digits);
                break;
            }
            case 10: // szdaoqi, zuofei
            case 12:
                worksheet_write_string(sheet, row, col, v.toInt() ? "是" : "否", left);
                widths[col] = std::max<qsizetype>(widths[col], 2);
                break;
            default:
                text(row, col, v.toString());
            }
        }
        ++row;
    }
    for (std::size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                             double(std::clamp<qsizetype>(widths[c], 4, 80)) + 2, left);
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("cannot write %s", qPrintable(path));
}

// Whether the two workbooks hold the same sheet, byte for byte; read a piece at a time, since a
// million members make a sheet of most of a gigabyte.
bool sameSheet(const QString &a, const QString &b)
{
    const auto open = [](const QString &path) {
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!zip)
            qFatal("cannot open %s", qPrintable(path));
        return zip;
    };
    zip_t *za = open(a), *zb = open(b);
    zip_file_t *fa = zip_fopen(za, "xl/worksheets/sheet1.xml", 0);
    zip_file_t *fb = zip_fopen(zb, "xl/worksheets/sheet1.xml", 0);
    bool same = fa && fb;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (same) {
        const zip_int64_t na = zip_fread(fa, ba.data(), ba.size());
        const zip_int64_t nb = zip_fread(fb, bb.data(), bb.size());
        same = na == nb && na >= 0 && std::equal(ba.begin(), ba.begin() + na, bb.begin());
        if (na <= 0)
            break;
    }
    for (zip_file_t *f : { fa, fb })
        if (f)
            zip_fclose(f);
    zip_discard(za);
    zip_discard(zb);
    return same;
}

struct Side
{
    std::vector<double> wall, processor;
    double peak = 0; // the highest resident memory while it ran
    double growth = 0; // the most it rose above what the process held before

    void measure(const std::function<void()> &work)
    {
        // The peak starts again from what the process holds now, the memory the other side
        // freed given back first, so that neither side's peak counts the other's.
        const double held = bench::restartPeakMemory() / 1024.0;
        const double before = processorMs();
        wall.push_back(timed(work));
        processor.push_back(processorMs() - before);
        const double top = bench::memoryKb("VmHWM:") / 1024.0;
        peak = std::max(peak, top);
        growth = std::max(growth, top - held);
    }
};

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
    std::vector<double> shown, searched, ratios;
    Side layer, raw;
    QString layerFile;
    const QString rawFile = QDir(f.service.dataRoot()).filePath(u"raw.xlsx"_s);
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
        if (!layerFile.isEmpty())
            QFile::remove(layerFile);
        layer.measure([&] { layerFile = view.exportExcel(); });
        if (layerFile.isEmpty())
            qFatal("the export wrote nothing");
    };
    const auto exportPlain = [&] {
        QFile::remove(rawFile);
        raw.measure([&] { exportRaw(view.m_conn, view.query(), rawFile); });
    };
    // Warm-up.
    showAll();
    searchName();
    view.OnShowAll();
    exportLayer();
    exportPlain();
    if (!sameSheet(layerFile, rawFile))
        qFatal("the two workbooks' sheets differ");
    shown.clear();
    searched.clear();
    layer = {};
    raw = {};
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
        ratios.push_back(layer.wall.back() / raw.wall.back());
    }
    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
    QTextStream out(stdout);
    out << name << ": 显示全部 over " << members << " members, painted: " << median(shown)
        << " ms\n"
        << name << ": search by part of the name, painted: " << median(searched) << " ms\n"
        << name << ": export to .xlsx, " << rounds << " rounds: " << median(layer.wall)
        << " ms; libxlsxwriter raw: " << median(raw.wall)
        << " ms; ratio of the medians " << median(layer.wall) / median(raw.wall)
        << ", median of the rounds' ratios " << median(ratios) << "\n"
        << name << ": processor time: export " << median(layer.processor) << " ms; raw "
        << median(raw.processor) << " ms; ratio " << median(layer.processor) / median(raw.processor)
        << "\n"
        << name << ": peak resident memory: export " << layer.peak << " MiB (" << layer.growth
        << " MiB above what the process held before); raw " << raw.peak << " MiB (" << raw.growth
        << " MiB above); workbook " << QFileInfo(layerFile).size() / 1e6 << " MB\n";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 3)
        members = std::max(1, QString::fromLocal8Bit(argv[3]).toInt());
    return bench::runOnBackends(argc, argv, 7, run);
}
