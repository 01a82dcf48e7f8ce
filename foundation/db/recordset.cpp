#include "recordset.h"
#include "dberror.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <atomic>

namespace tavelro::db {

namespace {

// Shared by every result built without a header of its own, so an empty recordset allocates
// nothing more than its row store.
const std::shared_ptr<const Recordset::Header> &noColumns()
{
    static const auto header = std::make_shared<const Recordset::Header>();
    return header;
}

// Column names compare without case. Names are ASCII in practice: those letters fold here, and
// anything else goes to Qt's full comparison.
bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if ((x | 0x20) != (y | 0x20) || (x | 0x20) < u'a' || (x | 0x20) > u'z')
            return false;
    }
    return true;
}

// The first of two equal names wins, as field access by name always found it. Results have a
// few dozen columns at most: a scan beats building an index for every result.
int indexOf(const QStringList &names, QStringView name)
{
    for (int i = 0; i < names.size(); ++i) {
        if (sameName(names.at(i), name))
            return i;
    }
    return -1;
}

} // namespace

// The cells of all rows in one block, row after row: one allocation per result rather than one
// per row, which is what a 100,000-row list pays for.
struct Recordset::Data : QSharedData
{
    std::shared_ptr<const Header> header = noColumns();
    std::vector<QVariant> cells;
    int rows = 0;
    int firstPosition = 0; // of a cursor's page
};

Recordset::Recordset() : d(new Data) {}
Recordset::Recordset(const Recordset &) = default;
Recordset &Recordset::operator=(const Recordset &) = default;
Recordset::~Recordset() = default;

std::shared_ptr<const Recordset::Header> Recordset::headerOf(const QSqlQuery &query)
{
    auto header = std::make_shared<Header>();
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i)
        header->names << rec.fieldName(i);
    return header;
}

Recordset Recordset::fromQuery(QSqlQuery &query, std::shared_ptr<const Header> header)
{
    Recordset rs;
    rs.d->header = header && !header->names.isEmpty() ? std::move(header) : headerOf(query);
    const int n = int(rs.d->header->names.size());
    if (query.isSelect()) {
        // The embedded back end does not know the number of rows ahead: room for one row, then
        // the vector grows as it does.
        const int known = query.size();
        std::vector<QVariant> &cells = rs.d->cells;
        while (query.next()) {
            if (cells.empty())
                cells.reserve(std::size_t(std::max(known, 1)) * std::size_t(n));
            for (int i = 0; i < n; ++i)
                cells.push_back(query.value(i));
            ++rs.d->rows;
        }
    }
    return rs;
}

Recordset Recordset::page(std::shared_ptr<const Header> header, int firstPosition,
                          std::vector<QVariant> cells, int rows)
{
    Recordset rs;
    if (header)
        rs.d->header = std::move(header);
    rs.d->cells = std::move(cells);
    rs.d->rows = rows;
    rs.d->firstPosition = firstPosition;
    return rs;
}

std::vector<QVariant> Recordset::takeRoom()
{
    std::vector<QVariant> room;
    if (d.constData()->ref.loadRelaxed() == 1) {
        room = std::move(d->cells);
        room.clear();
        d->rows = 0;
        m_row = 0;
    }
    return room;
}

bool Recordset::isEmpty() const { return d->rows == 0; }
int Recordset::size() const { return d->rows; }
bool Recordset::atEnd() const { return m_row >= size(); }
void Recordset::next()
{
    if (m_row < size())
        ++m_row;
}
void Recordset::first() { m_row = 0; }
int Recordset::position() const { return d->firstPosition + m_row; }
void Recordset::seek(int row) { m_row = qBound(0, row - d->firstPosition, size()); }
int Recordset::remaining() const { return size() - m_row; }
QStringList Recordset::columnNames() const { return d->header->names; }

bool Recordset::hasColumn(QStringView name) const
{
    return indexOf(d->header->names, name) >= 0;
}

quint64 Recordset::Header::nextSerial()
{
    static std::atomic<quint64> serial { 0 };
    return ++serial;
}

int Recordset::columnIndex(QStringView name) const
{
    // A list asks every row for the same few names, each held by the caller in the same place:
    // where a name was found is remembered, per thread, for the result it was found in.
    struct Found
    {
        quint64 serial = 0;
        const QChar *name = nullptr;
        int column = -1;
    };
    thread_local std::array<Found, 64> found {};
    const Header &header = *d->header;
    const std::size_t at = quintptr(name.data()) / sizeof(QChar) + std::size_t(name.size());
    Found &slot = found[at % found.size()];
    // The name is compared again: another text may have come to the same place since.
    if (slot.serial == header.serial && slot.name == name.data()
        && sameName(header.names.at(slot.column), name))
        return slot.column;
    const int column = indexOf(header.names, name);
    if (column >= 0) {
        slot = { header.serial, name.data(), column };
        return column;
    }
    throw DbError(QStringLiteral("Item cannot be found in the collection: %1").arg(name));
}

const QVariant &Recordset::cell(QStringView name) const
{
    const int column = columnIndex(name);
    if (atEnd())
        throw DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                     "deleted (reading %1)")
                          .arg(name));
    return d->cells[std::size_t(m_row) * d->header->names.size() + std::size_t(column)];
}

int Recordset::column(QStringView name) const
{
    return columnIndex(name);
}

const QVariant &Recordset::at(int column) const
{
    const qsizetype width = d->header->names.size();
    if (atEnd() || column < 0 || column >= width)
        throw DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                     "deleted (reading column %1)")
                          .arg(column));
    return d->cells[std::size_t(m_row) * std::size_t(width) + std::size_t(column)];
}

QVariant Recordset::value(QStringView name) const { return cell(name); }
bool Recordset::isNull(QStringView name) const { return cell(name).isNull(); }

QString Recordset::text(QStringView name) const
{
    return readText(cell(name));
}

QString readText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return readDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

qint64 Recordset::integer(QStringView name) const
{
    return readInteger(cell(name));
}

qint64 readInteger(const QVariant &v)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // Straight to whole units: a first rounding to millionths could move a half.
    return Decimal::fromLeadingNumber(v.toString(), 0).toWholeUnits();
}

Decimal Recordset::decimal(QStringView name) const
{
    return readDecimal(cell(name));
}

Decimal readDecimal(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return Decimal::fromRaw(qRound64(v.toDouble()));
    bool ok = false;
    const qint64 raw = v.toLongLong(&ok);
    if (ok)
        return Decimal::fromRaw(raw);
    // A sum on the service back end arrives as an exact numeric text of the scaled value.
    const auto parsed = Decimal::parse(v.toString());
    return parsed ? Decimal::fromRaw(parsed->toWholeUnits()) : Decimal();
}

Decimal Recordset::number(QStringView name) const
{
    return Decimal::fromLeadingNumber(text(name));
}

bool Recordset::flag(QStringView name) const
{
    return flagOn(cell(name));
}

QDate Recordset::date(QStringView name) const
{
    return readDate(cell(name));
}

namespace {

    // The number the digits of the text spell from a place on, or -1 where one is not a digit.
    int digitsAt(const QString &s, int from, int count)
    {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = s.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    }

    // The embedded back end keeps days as "yyyy-MM-dd" texts; a list of thousands reads them
    // digit by digit rather than through a format.
    QDate dayOfText(const QString &s)
    {
        if (s.size() >= 10 && s.at(4) == u'-' && s.at(7) == u'-'
            && (s.size() == 10 || s.at(10) == u' ')) {
            const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), day = digitsAt(s, 8, 2);
            // Invalid for a day that does not exist, as the format gave.
            if (y >= 0 && m >= 0 && day >= 0)
                return QDate(y, m, day);
        }
        return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    }

} // namespace

QDate readDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return dayOfText(v.toString());
}

QDateTime Recordset::dateTime(QStringView name) const
{
    return readDateTime(cell(name));
}

namespace {

    // A stored clock time as a moment of the machine's zone. A time its zone skipped (the hour a
    // summer time began, which a workstation or server in another zone wrote) is no local moment
    // at all, and Qt leaves it invalid: it is kept at the offset the zone had the day before,
    // where it shows, exports and binds again as the clock time stored.
    QDateTime storedLocalTime(QDate day, QTime time)
    {
        QDateTime local(day, time);
        if (local.isValid() || !day.isValid() || !time.isValid())
            return local;
        const QDateTime dayBefore(day.addDays(-1), time);
        return QDateTime(day, time, Qt::OffsetFromUTC,
                         dayBefore.isValid() ? dayBefore.offsetFromUtc() : 0);
    }

} // namespace

QDateTime readDateTime(const QVariant &v)
{
    // The service's driver reads a timestamp as a local moment, which keeps its day and clock
    // time even where the zone skipped them.
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime read = v.toDateTime();
        return read.isValid() ? read : storedLocalTime(read.date(), read.time());
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString();
    // Times too are texts there, "yyyy-MM-dd HH:mm:ss", read digit by digit: through the format
    // they cost a journal of a million operations most of its scroll to the end.
    if (s.size() >= 19 && s.at(4) == u'-' && s.at(7) == u'-' && s.at(10) == u' '
        && s.at(13) == u':' && s.at(16) == u':') {
        const QDate day = dayOfText(s);
        const int h = digitsAt(s, 11, 2), m = digitsAt(s, 14, 2), sec = digitsAt(s, 17, 2);
        const QTime time = h >= 0 && m >= 0 && sec >= 0 ? QTime(h, m, sec) : QTime();
        if (day.isValid() && time.isValid())
            return storedLocalTime(day, time);
    }
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    return dt;
}

} // namespace tavelro::db
