#include "xlsxexport.h"

#include "foundation/platform/clock.h"
#include "foundation/platform/paths.h"
#include "foundation/util/gbk.h"

#include <QDir>
#include <QFileInfo>
#include <xlsxwriter.h>

#include <algorithm>

namespace tavelro::ui {

namespace {

    // Excel measures a column in characters of its default font; a Chinese character takes about
    // two.
    double columnWidth(qsizetype gbkBytes)
    {
        return double(std::clamp<qsizetype>(gbkBytes, 4, 80)) + 2;
    }

} // namespace

bool writeXlsx(const QString &path, const QStringList &headers, const QList<QStringList> &rows,
               QString *error)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *left = workbook_add_format(workbook);
    format_set_align(left, LXW_ALIGN_LEFT);

    QList<qsizetype> widths(headers.size(), 0);
    auto put = [&](int row, const QStringList &texts) {
        for (int col = 0; col < texts.size(); ++col) {
            const QByteArray utf8 = texts[col].toUtf8();
            worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(), left);
            if (col >= widths.size())
                widths.resize(col + 1, 0);
            widths[col] = std::max(widths[col], gbk::byteLength(texts[col]));
        }
    };
    put(0, headers);
    for (int i = 0; i < rows.size(); ++i)
        put(i + 1, rows[i]);
    for (int col = 0; col < widths.size(); ++col)
        worksheet_set_column(sheet, lxw_col_t(col), lxw_col_t(col), columnWidth(widths[col]), left);

    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

QString exportFilePath(const QString &name)
{
    const QString folder = platform::dataPath(QStringLiteral("QHF_YQB_Data/Export"));
    QDir().mkpath(folder);
    const QString stamp = platform::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString path = QDir(folder).filePath(name + stamp + QStringLiteral(".xlsx"));
    // Two exports in one second get their own files too.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1%2_%3.xlsx").arg(name, stamp).arg(n));
    return path;
}

} // namespace tavelro::ui
