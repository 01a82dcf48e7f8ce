#include "sql.h"
#include "dberror.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <functional>

namespace tavelro::db {

struct Sql::Part
{
    QString text;                    // literal text, or empty for a node
    QVariantList values;             // the values of a literal's '?'s
    std::function<void(Backend, Rendered &)> node;
    QString mark; // a part of no text that mark() made
};

namespace {

void renderInto(const Sql &sql, Backend backend, Sql::Rendered &out)
{
    const Sql::Rendered r = sql.render(backend);
    out.text += r.text;
    out.values += r.values;
}

void text(Sql::Rendered &out, QStringView t)
{
    out.text += t;
}

} // namespace

Sql::Sql(QString text, QVariantList values, Trusted)
{
    auto part = std::make_shared<Part>();
    part->text = std::move(text);
    part->values = std::move(values);
    m_parts.push_back(std::move(part));
}

Sql &Sql::operator+=(const Sql &other)
{
    m_parts.insert(m_parts.end(), other.m_parts.begin(), other.m_parts.end());
    return *this;
}

Sql &Sql::bind(const QVariant &value)
{
    auto part = std::make_shared<Part>();
    part->values.append(value);
    m_parts.push_back(std::move(part));
    return *this;
}

Sql Sql::identifier(const QString &name)
{
    // Letters, digits and '_' in dot-separated parts, none starting with a digit.
    bool valid = !name.isEmpty();
    bool partStart = true;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (c == u'.' && !partStart) {
            partStart = true;
        } else if (letter || (digit && !partStart)) {
            partStart = false;
        } else {
            valid = false;
            break;
        }
    }
    if (!valid || partStart)
        throw DbError(QStringLiteral("invalid identifier: %1").arg(name));
    return Sql(name, {}, Trusted{});
}

Sql Sql::contains(const Sql &column, const QString &value)
{
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    // A text without letters of two cases (a Chinese name, digits) matches alike either way,
    // and the service back end compares without folding cases several times faster.
    const bool caseless = value.toLower() == value && value.toUpper() == value;
    Sql s;
    auto part = std::make_shared<Part>();
    part->node = [column, caseless,
                  pattern = QString(u'%' + escaped + u'%')](Backend b, Rendered &out) {
        renderInto(column, b, out);
        text(out, b == Backend::Postgres && !caseless ? u" ilike ? escape '\\'"
                                                      : u" like ? escape '\\'");
        out.values.append(bindable(pattern, b));
    };
    s.m_parts.push_back(std::move(part));
    return s;
}

Sql Sql::containsAny(const QStringList &columns, const QString &text)
{
    Sql any;
    for (const QString &column : columns) {
        if (!any.isEmpty())
            any += Sql(" or ");
        any += contains(identifier(column), text);
    }
    return columns.size() > 1 ? Sql("(") + any + Sql(")") : any;
}

namespace {

    QString lastCharacters(const QString &value, qsizetype count)
    {
        const QList<uint> points = value.toUcs4();
        if (points.size() <= count)
            return value;
        return QString::fromUcs4(
            reinterpret_cast<const char32_t *>(points.constData()) + (points.size() - count), count);
    }

} // namespace

QString Sql::trigramProbe(const QString &value)
{
    // Only the text's end is looked up. The numbers searched for (cards, phones, identity and
    // document numbers) share their beginnings with many others (a prefix, a region, a kind's
    // letters and the day), whose trigrams the index would read for every row that has them;
    // their ends tell them apart. The rows with the whole text are among those the end finds.
    return lastCharacters(value, 10);
}

Sql Sql::trigramCandidates(const Sql &key, const TrigramIndex &index, const QStringList &columns,
                           const QString &value)
{
    if (value.toUcs4().size() < 3 || columns.isEmpty())
        return {};
    const QString probe = trigramProbe(value);
    // The service back end: the same search on the table alone, which its GIN indexes serve, as
    // an array computed once.
    Sql within;
    for (const QString &column : columns) {
        if (!within.isEmpty())
            within += Sql(" or ");
        within += contains(identifier(column), probe);
    }
    if (!index.account.isEmpty())
        within = identifier(index.account) + Sql("=? and (", { index.accountId }) + within + Sql(")");
    const Sql service = Sql(" and ") + key + Sql(" = any(array(select ") + identifier(index.key)
        + Sql(" from ") + identifier(index.table) + Sql(" where ") + within + Sql("))");
    const Sql embedded
        = Sql(" and ") + key + Sql(" in (") + trigramKeys(index, columns, value) + Sql(")");
    return perBackend(embedded, service);
}

namespace {

    // The embedded back end's full-text query of the probe's trigrams within the columns, to
    // bind beside "match ?": an FTS5 string (quotes doubled) limited to the columns, a phrase.
    // Of the text's last seven characters: the table reads the whole list of rows of each
    // trigram of a phrase, and ten characters of a phone number still hold its network's
    // prefix, whose trigrams every member's phone has (eight lists of a million rows: 25 ms for
    // each statement that asked, where the last seven read 4 ms). They still find few rows.
    QString trigramMatch(const QStringList &columns, const QString &value)
    {
        QString quoted = lastCharacters(value, 7);
        quoted.replace(u'"', QStringLiteral("\"\""));
        return u'{' + columns.join(u' ') + QStringLiteral("} : \"") + quoted + u'"';
    }

} // namespace

Sql Sql::trigramKeys(const TrigramIndex &index, const QStringList &columns, const QString &value,
                     const Sql &first, const Sql &last)
{
    const Sql fts = identifier(index.searchTable);
    Sql keys = Sql("select rowid from ") + fts + Sql(" where ") + fts
        + Sql(" match ?", { trigramMatch(columns, value) });
    if (!first.isEmpty() && !last.isEmpty())
        keys += Sql(" and rowid>=") + first + Sql(" and rowid<=") + last;
    return keys;
}

#define TAVELRO_NODE(body)                                                                         \
    Sql s;                                                                                         \
    auto part = std::make_shared<Part>();                                                          \
    part->node = body;                                                                             \
    s.m_parts.push_back(std::move(part));                                                          \
    return s

Sql Sql::countUpTo(const Sql &select, qint64 bound)
{
    return Sql("select count(*) as n from (") + select + Sql(" limit ?) c", { bound });
}

Sql Sql::keyIn(const Sql &key, const Sql &select)
{
    TAVELRO_NODE(([key, select](Backend b, Rendered &out) {
        renderInto(key, b, out);
        text(out, b == Backend::Postgres ? u" = any(array(" : u" in (");
        renderInto(select, b, out);
        text(out, b == Backend::Postgres ? u"))" : u")");
    }));
}

Sql Sql::perBackend(const Sql &embedded, const Sql &service)
{
    TAVELRO_NODE(([embedded, service](Backend b, Rendered &out) {
        renderInto(b == Backend::Postgres ? service : embedded, b, out);
    }));
}

Sql Sql::text120(const Sql &expr)
{
    TAVELRO_NODE(([expr](Backend b, Rendered &out) {
        if (b == Backend::Postgres) {
            text(out, u"to_char(");
            renderInto(expr, b, out);
            text(out, u",'YYYY-MM-DD HH24:MI:SS')");
        } else {
            text(out, u"strftime('%Y-%m-%d %H:%M:%S',");
            renderInto(expr, b, out);
            text(out, u")");
        }
    }));
}

Sql Sql::year(const Sql &expr)
{
    TAVELRO_NODE(([expr](Backend b, Rendered &out) {
        text(out, b == Backend::Postgres ? u"cast(extract(year from " : u"cast(strftime('%Y',");
        renderInto(expr, b, out);
        text(out, u") as integer)");
    }));
}

Sql Sql::month(const Sql &expr)
{
    TAVELRO_NODE(([expr](Backend b, Rendered &out) {
        text(out, b == Backend::Postgres ? u"cast(extract(month from " : u"cast(strftime('%m',");
        renderInto(expr, b, out);
        text(out, u") as integer)");
    }));
}

Sql Sql::day(const Sql &expr)
{
    TAVELRO_NODE(([expr](Backend b, Rendered &out) {
        text(out, b == Backend::Postgres ? u"cast(extract(day from " : u"cast(strftime('%d',");
        renderInto(expr, b, out);
        text(out, u") as integer)");
    }));
}

Sql Sql::daysBetween(const Sql &a, const Sql &b)
{
    TAVELRO_NODE(([a, b](Backend be, Rendered &out) {
        if (be == Backend::Postgres) {
            text(out, u"(cast(");
            renderInto(b, be, out);
            text(out, u" as date)-cast(");
            renderInto(a, be, out);
            text(out, u" as date))");
        } else {
            text(out, u"cast(julianday(date(");
            renderInto(b, be, out);
            text(out, u"))-julianday(date(");
            renderInto(a, be, out);
            text(out, u")) as integer)");
        }
    }));
}

Sql Sql::addYears(const Sql &n, const Sql &date)
{
    TAVELRO_NODE(([n, date](Backend be, Rendered &out) {
        if (be == Backend::Postgres) {
            text(out, u"cast(cast(");
            renderInto(date, be, out);
            text(out, u" as date)+make_interval(years=>cast(");
            renderInto(n, be, out);
            text(out, u" as integer)) as date)");
            return;
        }
        // SQLite rolls 29 February of a common year over into March; the date functions the
        // shops' queries were written for keep it in February, and so do we.
        auto shifted = [&] {
            text(out, u"date(");
            renderInto(date, be, out);
            text(out, u",cast(");
            renderInto(n, be, out);
            text(out, u" as integer)||' years')");
        };
        text(out, u"(case when strftime('%m-%d',");
        renderInto(date, be, out);
        text(out, u")='02-29' and strftime('%m-%d',");
        shifted();
        text(out, u")='03-01' then date(");
        shifted();
        text(out, u",'-1 day') else ");
        shifted();
        text(out, u" end)");
    }));
}

Sql Sql::addDays(const Sql &n, const Sql &date)
{
    TAVELRO_NODE(([n, date](Backend be, Rendered &out) {
        if (be == Backend::Postgres) {
            text(out, u"(cast(");
            renderInto(date, be, out);
            text(out, u" as date)+cast(");
            renderInto(n, be, out);
            text(out, u" as integer))");
        } else {
            text(out, u"date(");
            renderInto(date, be, out);
            text(out, u",cast(");
            renderInto(n, be, out);
            text(out, u" as integer)||' days')");
        }
    }));
}

Sql Sql::now()
{
    TAVELRO_NODE(([](Backend be, Rendered &out) {
        text(out, be == Backend::Postgres ? u"localtimestamp(0)"
                                          : u"strftime('%Y-%m-%d %H:%M:%S','now','localtime')");
    }));
}

Sql Sql::rare(const Sql &condition)
{
    TAVELRO_NODE(([condition](Backend b, Rendered &out) {
        if (b == Backend::Postgres) {
            renderInto(condition, b, out);
        } else {
            text(out, u"likelihood(");
            renderInto(condition, b, out);
            text(out, u", 0.01)");
        }
    }));
}

Sql Sql::indexedBy(const QString &index)
{
    const Sql name = identifier(index);
    TAVELRO_NODE(([name](Backend b, Rendered &out) {
        if (b == Backend::Sqlite) {
            text(out, u" indexed by ");
            renderInto(name, b, out);
        }
    }));
}

Sql Sql::mark(QLatin1StringView name)
{
    Sql s;
    auto part = std::make_shared<Part>();
    part->mark = name;
    s.m_parts.push_back(std::move(part));
    return s;
}

bool Sql::isMarked(QLatin1StringView name) const
{
    return std::any_of(m_parts.begin(), m_parts.end(),
                       [&](const auto &part) { return part->mark == name; });
}

Sql Sql::forUpdate()
{
    TAVELRO_NODE(([](Backend be, Rendered &out) {
        if (be == Backend::Postgres)
            text(out, u" for update");
    }));
}

Sql Sql::forUse()
{
    // Key share: an update of the row's other columns (a balance, a remark) does not wait for it;
    // a delete, or a change of its key or a unique name, does.
    TAVELRO_NODE(([](Backend be, Rendered &out) {
        if (be == Backend::Postgres)
            text(out, u" for key share");
    }));
}

#undef TAVELRO_NODE

namespace {

    constexpr QLatin1StringView kByKey("by key");

} // namespace

Sql Sql::byKey()
{
    return mark(kByKey);
}

Sql Sql::withoutWorkers()
{
    return perBackend(Sql(), Sql(" and current_schema() is not null"));
}

Sql::Rendered Sql::render(Backend backend) const
{
    Rendered out;
    for (const auto &part : m_parts) {
        out.byKey = out.byKey || part->mark == kByKey;
        if (part->node) {
            part->node(backend, out);
        } else {
            out.text += part->text;
            for (const QVariant &v : part->values)
                out.values.append(bindable(v, backend));
        }
    }
    return out;
}

bool operator==(const Sql &a, const Sql &b)
{
    for (const Backend backend : { Backend::Sqlite, Backend::Postgres }) {
        const Sql::Rendered x = a.render(backend);
        const Sql::Rendered y = b.render(backend);
        if (x.text != y.text || x.values != y.values)
            return false;
    }
    return true;
}

QVariant bindable(const QVariant &value, Backend)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QString: {
        const QString text = value.toString();
        // Qt binds a null QString as SQL NULL; an operator's empty field is an empty text.
        if (text.isNull())
            return QString::fromLatin1("");
        // PostgreSQL keeps no NUL in a text and the embedded back end would keep one that no
        // other program reads back whole: refused alike on both, before anything runs.
        if (text.contains(QChar(u'\0')))
            throw DbError(QStringLiteral("文字中含有空字符(NUL),数据库不能保存,请删除后重试。"));
        break;
    }
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return QVariant::fromValue<qlonglong>(value.value<Decimal>().raw());
    return value;
}

} // namespace tavelro::db
