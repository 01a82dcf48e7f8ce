#include "recordset.h"
#include "dberror.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tavelro::db {

struct Recordset::Data : QSharedData
{
    std::shared_ptr<const Header> header = std::make_shared<Header>();
    std::vector<QVariantList> rows;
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
        while (query.next()) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.append(query.value(i));
            rs.d->rows.push_back(std::move(row));
        }
    }
    return rs;
}

bool Recordset::isEmpty() const { return d->rows.empty(); }
int Recordset::size() const { return int(d->rows.size()); }
bool Recordset::atEnd() const { return m_row >= size(); }
void Recordset::next()
{
    if (m_row < size())
        ++m_row;
}
void Recordset::first() { m_row = 0; }
int Recordset::position() const { return m_row; }
void Recordset::seek(int row) { m_row = qBound(0, row, size()); }
QStringList Recordset::columnNames() const { return d->header->names; }

bool Recordset::hasColumn(QStringView name) const
{
    for (const QString &n : d->header->names) {
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int Recordset::columnIndex(QStringView name) const
{
    // The first of two equal names wins, as field access by name always found it. Results have
    // a few dozen columns at most: a scan beats building an index for every result.
    const QStringList &names = d->header->names;
    for (int i = 0; i < names.size(); ++i) {
        if (name.compare(names.at(i), Qt::CaseInsensitive) == 0)
            return i;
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
    return d->rows[size_t(m_row)][column];
}

QVariant Recordset::value(QStringView name) const { return cell(name); }
bool Recordset::isNull(QStringView name) const { return cell(name).isNull(); }

QString Recordset::text(QStringView name) const
{
    const QVariant &v = cell(name);
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

qint64 Recordset::integer(QStringView name) const
{
    const QVariant &v = cell(name);
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // Straight to whole units: a first rounding to millionths could move a half.
    return Decimal::fromLeadingNumber(v.toString(), 0).toWholeUnits();
}

Decimal Recordset::decimal(QStringView name) const
{
    const QVariant &v = cell(name);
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
    const QVariant &v = cell(name);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString();
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime Recordset::dateTime(QStringView name) const
{
    const QVariant &v = cell(name);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString();
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    return dt;
}

} // namespace tavelro::db
