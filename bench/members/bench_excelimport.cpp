// The Excel import of a big .xlsx workbook: a sheet whose XML is `MiB` mebibytes (500 by default)
// of `members` rows (1,000,000 by default) of five columns and a long remark column the import
// does not read, written by libxlsxwriter with its texts inline, then imported into a fresh
// account as the member list imports it. Prints the sheet's size, the import's time and the
// process's peak memory after the workbook was written and after the import. The import holds
// the account's card numbers and phones, not the sheet: its memory follows the members, not the
// size of the sheet's XML.
//
// With `libreoffice` or `gnumeric` last, that program saves the workbook again before the import
// (shared strings instead of inline ones, its own XML), if it is installed. With `blank` last the
// sheet holds `members` rows of five columns each followed by blank cells (a text of one blank,
// the way a sheet formatted far to the right carries them) up to the size asked: a workbook of
// a few hundred kilobytes whose sheet is hundreds of mebibytes of nothing. With `whitespace` last
// the sheet's size is blank text (lines of spaces) between the rows instead, all of it in one run
// with one member; with `text` a run of `x` there, with `comment`, `pi` or `attribute` the same
// run inside a comment, a processing instruction or an attribute of an element of its own. With
// `shared` the workbook holds `members` shared texts of `MiB` mebibytes of characters among them,
// each the remark of one member: a workbook of a few hundred kilobytes whose texts are too long
// for the import to take, in a column it does not read.
//
//     build/bin/bench_excelimport [MiB [embedded|postgres [members [libreoffice|gnumeric|blank|whitespace|text|comment|pi|attribute|shared]]]]   (TAVELRO_TEST_PG adds the service back end)

#include "bench/measure.h"
#include "tests/support/testservice.h"
#include "tests/support/workbooks.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "members/engine/excelimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>
#include <xlsxwriter.h>
#include <zip.h>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

long peakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The process's processor time so far (user and system), in seconds: on a shared machine the
// wall time also holds the waits for a processor.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The size of the first sheet's XML in the workbook.
qint64 sheetBytes(const QString &path)
{
    int error = 0;
    zip_t *zip = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (!zip)
        return -1;
    zip_stat_t stat;
    const qint64 size
        = zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &stat) == 0 ? qint64(stat.size) : -1;
    zip_discard(zip);
    return size;
}

bool writeWorkbook(const QString &path, int mebibytes, int members)
{
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(path.toLocal8Bit().constData(), &options);
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    const char *header[] = { "会员卡号", "持卡人", "联系电话", "地址", "积分", "备注" };
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    // Five columns take about 320 bytes of XML a row; the remark fills the row to the size asked.
    const qint64 perRow = qint64(mebibytes) * 1024 * 1024 / members;
    const QByteArray remark(std::max<qint64>(1, perRow - 320), 'x');
    for (int i = 1; i <= members; ++i) {
        const QByteArray card = "C" + QByteArray::number(i).rightJustified(7, '0');
        const QByteArray name = "会员" + QByteArray::number(i);
        const QByteArray phone = "139" + QByteArray::number(i).rightJustified(8, '0');
        worksheet_write_string(sheet, lxw_row_t(i), 0, card.constData(), nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 1, name.constData(), nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 2, phone.constData(), nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 3, "东街1号", nullptr);
        worksheet_write_number(sheet, lxw_row_t(i), 4, i % 100, nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 5, remark.constData(), nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// A row of the streamed sheets: the header for 0, else member `i` with `tail` after its cells.
QByteArray streamedRow(qint64 i, const QByteArray &tail)
{
    const auto text = [](const QByteArray &t) {
        return R"(<c t="inlineStr"><is><t>)" + t + "</t></is></c>";
    };
    if (i == 0)
        return R"(<row r="1">)" + text("会员卡号") + text("持卡人") + text("联系电话") + text("地址")
            + text("积分") + "</row>";
    const QByteArray n = QByteArray::number(i);
    return R"(<row r=")" + QByteArray::number(i + 1) + R"(">)" + text("C" + n.rightJustified(7, '0'))
        + text("会员" + n) + text("139" + n.rightJustified(8, '0')) + text("东街1号")
        + R"(<c><v>)" + QByteArray::number(i % 100) + "</v></c>" + tail + "</row>";
}

// Members whose rows run on with blank cells to the last column, `mebibytes` of sheet XML.
bool writeBlankWorkbook(const QString &path, int mebibytes, int members)
{
    const QByteArray blank = R"(<c t="inlineStr"><is><t xml:space="preserve"> </t></is></c>)";
    // Cells without a reference take the column after the one before; a row ends at its 16,384th.
    const qint64 perRow = qint64(mebibytes) * 1024 * 1024 / members;
    const qint64 blanks = std::clamp<qint64>(perRow / blank.size(), 0, 16384 - 5);
    QByteArray tail;
    for (qint64 i = 0; i < blanks; ++i)
        tail += blank;
    return test::writeStreamedWorkbook(path, [&](qint64 piece) -> QByteArray {
        return piece > members ? QByteArray() : streamedRow(piece, tail);
    });
}

// Members with `mebibytes` of filler shared out between their rows: with one member, one run
// between the header and that member's row. The filler is blank text (lines of spaces) or a run
// of `x`, alone or inside a comment, a processing instruction or an attribute of an element of
// its own.
bool writeFilledWorkbook(const QString &path, int mebibytes, int members, const QString &filler)
{
    QByteArray lines;
    while (lines.size() < 1024 * 1024)
        lines += filler == u"whitespace" ? QByteArray(63, ' ') + '\n' : QByteArray(64, 'x');
    QByteArray open;
    QByteArray close;
    if (filler == u"comment") {
        open = "<!--";
        close = "-->";
    } else if (filler == u"pi") {
        open = "<?filler ";
        close = "?>";
    } else if (filler == u"attribute") {
        open = R"(<filler a=")";
        close = R"("/>)";
    }
    const qint64 perGap = qint64(mebibytes) * 1024 * 1024 / members;
    qint64 member = 0;
    qint64 gapLeft = 0;
    return test::writeStreamedWorkbook(path, [&](qint64) -> QByteArray {
        if (gapLeft > 0) {
            const qint64 n = std::min<qint64>(gapLeft, lines.size());
            gapLeft -= n;
            return lines.left(n) + (gapLeft == 0 ? close : QByteArray());
        }
        if (member > members)
            return {};
        gapLeft = member < members ? perGap : 0;
        return streamedRow(member++, {}) + (gapLeft > 0 ? open : QByteArray());
    });
}

// Members whose remarks are shared texts of `mebibytes` of characters among them.
bool writeSharedWorkbook(const QString &path, int mebibytes, int members)
{
    const qint64 chars = qint64(mebibytes) * 1024 * 1024 / members;
    return test::writeStreamedWorkbook(
        path,
        [&](qint64 piece) -> QByteArray {
            if (piece > members)
                return {};
            const QByteArray remark = R"(<c t="s"><v>)" + QByteArray::number(piece - 1) + "</v></c>";
            return streamedRow(piece, piece > 0 ? remark : QByteArray());
        },
        test::longSharedTexts(members, chars));
}

// The workbook saved again by another program; empty when the program is not there or failed.
QString resaved(const QString &path, const QString &program)
{
    const QString folder = QFileInfo(path).dir().filePath(program);
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
    QProcess process;
    if (program == u"libreoffice")
        process.start(u"soffice"_s,
                      { u"--headless"_s, u"--convert-to"_s, u"xlsx"_s, u"--outdir"_s, folder, path });
    else
        process.start(u"ssconvert"_s, { path, target });
    if (!process.waitForFinished(-1) || process.exitCode() != 0 || !QFileInfo::exists(target))
        return {};
    return target;
}

void run(db::Backend backend, const QString &path)
{
    QTextStream out(stdout);
    test::TestService service(backend);
    db::CAdoConn conn;
    members::ExcelImportResult result;
    const double cpu = cpuSeconds();
    const double ms = bench::timed([&] {
        result = members::importMembersFromWorkbook(conn, service.userid, service.adminYgid, path,
                                                    QDate(2026, 1, 1));
    });
    out << (backend == db::Backend::Sqlite ? "embedded" : "postgres") << ": imported "
        << result.imported << " members in " << QString::number(ms / 1000, 'f', 1) << " s ("
        << QString::number(cpuSeconds() - cpu, 'f', 1) << " s of processor time here)"
        << (result.ok() ? QString() : u", stopped: "_s + result.refusal + result.failure)
        << "; peak memory so far " << peakMiB() << " MiB" << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int mebibytes = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 500;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // An .xlsx sheet has at most 1,048,576 rows, the header included.
    const int members
        = argc > 3 ? std::clamp(QString::fromLocal8Bit(argv[3]).toInt(), 1, 1048575) : 1000000;
    const QString writer = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QTemporaryDir dir;
    QString path = dir.filePath(u"members.xlsx"_s);
    QTextStream out(stdout);
    const QStringList fillers { u"whitespace"_s, u"text"_s, u"comment"_s, u"pi"_s, u"attribute"_s };
    const bool written = writer == u"blank" ? writeBlankWorkbook(path, mebibytes, members)
        : writer == u"shared"               ? writeSharedWorkbook(path, mebibytes, members)
        : fillers.contains(writer)          ? writeFilledWorkbook(path, mebibytes, members, writer)
                                            : writeWorkbook(path, mebibytes, members);
    if (!written) {
        out << "could not write the workbook" << Qt::endl;
        return 1;
    }
    if (writer == u"libreoffice" || writer == u"gnumeric") {
        path = resaved(path, writer);
        if (path.isEmpty()) {
            out << writer << " could not save the workbook again" << Qt::endl;
            return 1;
        }
        out << "saved again by " << writer << Qt::endl;
    }
    out << "sheet XML " << sheetBytes(path) / (1024 * 1024) << " MiB, workbook "
        << QFileInfo(path).size() / 1024 << " KiB; peak memory after writing it "
        << peakMiB() << " MiB" << Qt::endl;
    try {
        if (only != u"postgres")
            run(db::Backend::Sqlite, path);
        if (only != u"embedded" && test::postgresAvailable())
            run(db::Backend::Postgres, path);
    } catch (const db::DbError &e) {
        out << "failed: " << e.description() << Qt::endl;
        return 1;
    }
    return 0;
}
