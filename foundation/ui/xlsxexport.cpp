#include "xlsxexport.h"
#include "grid.h"

#include "foundation/platform/clock.h"
#include "foundation/platform/paths.h"
#include "foundation/util/decimal.h"
#include "foundation/util/gbk.h"

#include <QDir>
#include <QFileInfo>
#include <xlsxwriter.h>

#include <algorithm>
#include <optional>

namespace tavelro::ui {

namespace {

    // Excel measures a column in characters of its default font; a Chinese character takes about
    // two.
    double columnWidth(qsizetype gbkBytes)
    {
        return double(std::clamp<qsizetype>(gbkBytes, 4, 80)) + 2;
    }

    // Excel keeps every number as a double; an amount of up to 15 digits comes through exact.
    std::optional<double> numberOf(const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toDouble();
        default:
            if (value.typeId() == qMetaTypeId<Decimal>())
                return value.value<Decimal>().toPlainText().toDouble();
            return std::nullopt;
        }
    }

} // namespace

bool writeXlsx(const QString &path, const QStringList &headers, const XlsxRows &nextRow,
               QString *error)
{
    const QByteArray file = QFile::encodeName(path);
    // Each row goes to a temporary file as the next one starts, texts in the row itself.
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *left = workbook_add_format(workbook);
    format_set_align(left, LXW_ALIGN_LEFT);
    lxw_format *date = workbook_add_format(workbook);
    format_set_align(date, LXW_ALIGN_LEFT);
    format_set_num_format(date, "yyyy-mm-dd");

    QList<qsizetype> widths(headers.size(), 0);
    auto put = [&](int row, const QVariantList &values) {
        for (int col = 0; col < values.size(); ++col) {
            const QVariant &value = values[col];
            const auto r = lxw_row_t(row);
            const auto c = lxw_col_t(col);
            const QString text = Grid::displayText(value);
            if (const std::optional<double> number = numberOf(value)) {
                worksheet_write_number(sheet, r, c, *number, left);
            } else if (value.typeId() == QMetaType::QDate && value.toDate().isValid()) {
                const QDate d = value.toDate();
                lxw_datetime when { d.year(), d.month(), d.day(), 0, 0, 0.0 };
                worksheet_write_datetime(sheet, r, c, &when, date);
            } else {
                worksheet_write_string(sheet, r, c, text.toUtf8().constData(), left);
            }
            if (col >= widths.size())
                widths.resize(col + 1, 0);
            widths[col] = std::max(widths[col], gbk::byteLength(text));
        }
    };
    try {
        put(0, QVariantList(headers.cbegin(), headers.cend()));
        QVariantList row;
        for (int i = 1; nextRow(row); ++i) {
            put(i, row);
            row.clear();
        }
    } catch (...) {
        workbook_close(workbook);
        QFile::remove(path);
        throw;
    }
    // The columns go before the rows in the file, which is put together at the close.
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
