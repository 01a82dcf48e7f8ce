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

    // The length of a whole number's text as the grid shows it: its digits and its sign.
    qsizetype digitCount(quint64 magnitude, bool negative)
    {
        qsizetype count = negative ? 2 : 1;
        for (; magnitude >= 10; magnitude /= 10)
            ++count;
        return count;
    }

    // The length of Decimal::toPlainText(): sign, whole digits, and the point with the fraction
    // short of its trailing zeros; counted, since every amount of a long export asks.
    qsizetype plainTextLength(Decimal d)
    {
        const qint64 raw = d.raw();
        const quint64 rest = raw < 0 ? 0 - quint64(raw) : quint64(raw);
        quint64 fraction = rest % quint64(Decimal::Scale);
        qsizetype n = digitCount(rest / quint64(Decimal::Scale), raw < 0);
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

} // namespace

class XlsxRow::Sheet
{
public:
    lxw_worksheet *sheet = nullptr;
    lxw_format *left = nullptr;
    lxw_format *date = nullptr;
    lxw_format *moment = nullptr;
    QList<qsizetype> widths; // of each column's longest text

    void widen(int col, qsizetype width)
    {
        if (col >= widths.size())
            widths.resize(col + 1, 0);
        widths[col] = std::max(widths[col], width);
    }

    qsizetype text(int row, int col, const QString &value) const
    {
        const QString kept = cellText(value);
        worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), kept.toUtf8().constData(),
                               left);
        return gbkLength(kept);
    }

    // Excel keeps every number as a double; an amount of up to 15 digits comes through exact (the
    // division of the exact millionths is rounded once, as reading its text would be).
    void number(int row, int col, double value) const
    {
        worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(col), value, left);
    }

    // A whole number given by its magnitude and sign, so that either end of a 64-bit range
    // comes through, signed or not.
    void whole(int row, int col, quint64 magnitude, bool negative)
    {
        const double value = double(magnitude);
        number(row, col, negative ? -value : value);
        widen(col, digitCount(magnitude, negative));
    }

    void when(int row, int col, QDate day, QTime time, lxw_format *format) const
    {
        int y = 0, m = 0, d = 0;
        day.getDate(&y, &m, &d);
        lxw_datetime value { y, m, d, time.hour(), time.minute(),
                             time.second() + time.msec() / 1000.0 };
        worksheet_write_datetime(sheet, lxw_row_t(row), lxw_col_t(col), &value, format);
    }
};

void XlsxRow::add(const QString &text)
{
    m_sheet.widen(m_column, m_sheet.text(m_row, m_column, text));
    ++m_column;
}

void XlsxRow::add(qint64 number)
{
    m_sheet.whole(m_row, m_column, number < 0 ? 0 - quint64(number) : quint64(number), number < 0);
    ++m_column;
}

void XlsxRow::add(Decimal amount)
{
    m_sheet.number(m_row, m_column, double(amount.raw()) / double(Decimal::Scale));
    m_sheet.widen(m_column, plainTextLength(amount));
    ++m_column;
}

// A day is written from its date alone: the day's midnight as a moment would ask the machine's
// time zone for every cell, and lands an hour into the day where the zone skips its midnight.
void XlsxRow::add(QDate day)
{
    if (day.isValid()) {
        m_sheet.when(m_row, m_column, day, QTime(0, 0), m_sheet.date);
        m_sheet.widen(m_column, 10); // yyyy-mm-dd
    }
    ++m_column;
}

// The clock time as stored: the shop's local time, whatever the machine's zone.
void XlsxRow::add(const QDateTime &moment)
{
    if (moment.isValid()) {
        m_sheet.when(m_row, m_column, moment.date(), moment.time(), m_sheet.moment);
        m_sheet.widen(m_column, 19); // yyyy-mm-dd hh:mm:ss
    }
    ++m_column;
}

void XlsxRow::add(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return add(value.toString());
    case QMetaType::UnknownType:
        ++m_column;
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return add(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        m_sheet.whole(m_row, m_column, value.toULongLong(), false);
        ++m_column;
        return;
    case QMetaType::QDate:
        return add(value.toDate());
    case QMetaType::QDateTime:
        return add(value.toDateTime());
    default:
        if (value.typeId() == qMetaTypeId<Decimal>())
            return add(value.value<Decimal>());
        return add(Grid::displayText(value));
    }
}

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

    XlsxRow::Sheet out { sheet, left, date, moment, QList<qsizetype>(headers.size(), 0) };
    try {
        XlsxRow head(out, 0);
        for (const QString &header : headers)
            head.add(header);
        for (int i = 1;; ++i) {
            XlsxRow row(out, i);
            if (!nextRow(row))
                break;
        }
    } catch (...) {
        workbook_close(workbook);
        QFile::remove(path);
        throw;
    }
    // The columns go before the rows in the file, which is put together at the close.
    for (int col = 0; col < out.widths.size(); ++col)
        worksheet_set_column(sheet, lxw_col_t(col), lxw_col_t(col), columnWidth(out.widths[col]),
                             left);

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
