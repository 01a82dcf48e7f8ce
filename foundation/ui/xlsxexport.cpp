#include "xlsxexport.h"
#include "grid.h"

#include "foundation/platform/clock.h"
#include "foundation/platform/paths.h"
#include "foundation/util/decimal.h"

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

    // A text's length in the old code page, where every character past ASCII takes two bytes;
    // counted, not converted, since every cell of a long export asks.
    qsizetype gbkLength(const QString &text)
    {
        qsizetype n = text.size();
        for (const QChar c : text)
            n += c.unicode() >= 0x80 && !c.isLowSurrogate() ? 1 : 0;
        return n;
    }

    // The length of Decimal::toPlainText(): sign, whole digits, and the point with the fraction
    // short of its trailing zeros; counted, since every amount of a long export asks.
    qsizetype plainTextLength(Decimal d)
    {
        const qint64 raw = d.raw();
        quint64 rest = raw < 0 ? 0 - quint64(raw) : quint64(raw);
        quint64 whole = rest / quint64(Decimal::Scale);
        quint64 fraction = rest % quint64(Decimal::Scale);
        qsizetype n = raw < 0 ? 2 : 1;
        for (; whole >= 10; whole /= 10)
            ++n;
        if (fraction) {
            qsizetype places = 6;
            for (; fraction % 10 == 0; fraction /= 10)
                --places;
            n += 1 + places;
        }
        return n;
    }

    // One cell as the workbook takes it, and the width of its text as the grid shows it.
    struct Cell
    {
        enum Kind { Text, Number, Day } kind = Text;
        double number = 0;
        QDate day;
        QString text;
        qsizetype width = 0;
    };

    // Excel keeps every number as a double; an amount of up to 15 digits comes through exact (the
    // division of the exact millionths is rounded once, as reading its text would be).
    Cell cellOf(const QVariant &value)
    {
        Cell cell;
        switch (value.typeId()) {
        case QMetaType::QString:
            cell.text = value.toString();
            cell.width = gbkLength(cell.text);
            return cell;
        case QMetaType::UnknownType:
            return cell;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            cell.kind = Cell::Number;
            cell.number = value.toDouble();
            cell.width = value.toString().size();
            return cell;
        case QMetaType::QDate:
            cell.day = value.toDate();
            if (cell.day.isValid()) {
                cell.kind = Cell::Day;
                cell.width = 10; // yyyy-mm-dd
            }
            return cell;
        default:
            if (value.typeId() == qMetaTypeId<Decimal>()) {
                const Decimal d = value.value<Decimal>();
                cell.kind = Cell::Number;
                cell.number = double(d.raw()) / double(Decimal::Scale);
                cell.width = plainTextLength(d);
                return cell;
            }
            cell.text = Grid::displayText(value);
            cell.width = gbkLength(cell.text);
            return cell;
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
            const Cell cell = cellOf(values[col]);
            const auto r = lxw_row_t(row);
            const auto c = lxw_col_t(col);
            switch (cell.kind) {
            case Cell::Number:
                worksheet_write_number(sheet, r, c, cell.number, left);
                break;
            case Cell::Day: {
                lxw_datetime when { cell.day.year(), cell.day.month(), cell.day.day(), 0, 0, 0.0 };
                worksheet_write_datetime(sheet, r, c, &when, date);
                break;
            }
            case Cell::Text:
                worksheet_write_string(sheet, r, c, cell.text.toUtf8().constData(), left);
                break;
            }
            if (col >= widths.size())
                widths.resize(col + 1, 0);
            widths[col] = std::max(widths[col], cell.width);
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
