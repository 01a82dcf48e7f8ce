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

    // Excel holds at most this many characters (UTF-16 units) in a cell; libxlsxwriter refuses a
    // longer text and leaves the cell empty.
    constexpr qsizetype CellTextLimit = 32767;
    const QString CutMark = QStringLiteral("…");

    // A text as long as a cell may hold: a longer one keeps its beginning and ends with the mark,
    // so the reader sees that something is missing. A character outside the basic plane is kept
    // whole or not at all.
    QString cellText(const QString &text)
    {
        if (text.size() <= CellTextLimit)
            return text;
        qsizetype kept = CellTextLimit - CutMark.size();
        if (text.at(kept - 1).isHighSurrogate())
            --kept;
        return text.left(kept) + CutMark;
    }

    // One cell as the workbook takes it, and the width of its text as the grid shows it.
    struct Cell
    {
        enum Kind { Text, Number, Day, Moment } kind = Text;
        double number = 0;
        QDateTime when; // a Day's date at midnight, or a Moment
        QString text;
        qsizetype width = 0;
    };

    Cell textCell(const QString &text)
    {
        Cell cell;
        cell.text = cellText(text);
        cell.width = gbkLength(cell.text);
        return cell;
    }

    // Excel keeps every number as a double; an amount of up to 15 digits comes through exact (the
    // division of the exact millionths is rounded once, as reading its text would be).
    Cell cellOf(const QVariant &value)
    {
        Cell cell;
        switch (value.typeId()) {
        case QMetaType::QString:
            return textCell(value.toString());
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
            if (value.toDate().isValid()) {
                cell.kind = Cell::Day;
                cell.when = value.toDate().startOfDay();
                cell.width = 10; // yyyy-mm-dd
            }
            return cell;
        case QMetaType::QDateTime:
            // The clock time as stored: the shop's local time, whatever the machine's zone.
            if (value.toDateTime().isValid()) {
                cell.kind = Cell::Moment;
                cell.when = value.toDateTime();
                cell.width = 19; // yyyy-mm-dd hh:mm:ss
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
            return textCell(Grid::displayText(value));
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
    lxw_format *moment = workbook_add_format(workbook);
    format_set_align(moment, LXW_ALIGN_LEFT);
    format_set_num_format(moment, "yyyy-mm-dd hh:mm:ss");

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
            case Cell::Day:
            case Cell::Moment: {
                const QDate d = cell.when.date();
                const QTime t = cell.when.time();
                lxw_datetime when { d.year(), d.month(), d.day(), t.hour(), t.minute(),
                                    t.second() + t.msec() / 1000.0 };
                worksheet_write_datetime(sheet, r, c, &when,
                                         cell.kind == Cell::Day ? date : moment);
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

QString exportFilePath(const QString &name, const QString &folderName)
{
    const QString folder = platform::dataPath(folderName);
    QDir().mkpath(folder);
    const QString stamp = platform::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString path = QDir(folder).filePath(name + stamp + QStringLiteral(".xlsx"));
    // Two exports in one second get their own files too.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1%2_%3.xlsx").arg(name, stamp).arg(n));
    return path;
}

} // namespace tavelro::ui
