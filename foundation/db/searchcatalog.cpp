#include "searchcatalog.h"

#include <QMutex>

namespace tavelro::search {

namespace {

    struct Catalog
    {
        QMutex mutex;
        QList<Kind> kinds;
    };

    Catalog &catalog()
    {
        static Catalog c;
        return c;
    }

} // namespace

void registerKind(Kind kind)
{
    Catalog &c = catalog();
    QMutexLocker lock(&c.mutex);
    c.kinds.removeIf([&](const Kind &k) { return k.title == kind.title; });
    c.kinds.append(std::move(kind));
}

std::optional<Kind> findKind(const QString &title)
{
    Catalog &c = catalog();
    QMutexLocker lock(&c.mutex);
    for (const Kind &k : std::as_const(c.kinds))
        if (k.title == title)
            return k;
    return std::nullopt;
}

std::optional<Condition> findCondition(const QString &title, const QString &name)
{
    if (const auto kind = findKind(title))
        for (const Condition &condition : kind->conditions)
            if (condition.name == name)
                return condition;
    return std::nullopt;
}

std::optional<db::Sql> where(const QString &title, const QString &condition, const Input &input)
{
    const auto kind = findKind(title);
    if (!kind)
        return std::nullopt;
    for (const Condition &c : kind->conditions) {
        if (c.name != condition)
            continue;
        db::Sql fragment = c.where ? c.where(input) : db::Sql();
        if (input.byTime && kind->timeRange)
            fragment += kind->timeRange(input.from, input.to);
        return fragment;
    }
    return std::nullopt;
}

Condition containing(const QString &name, const QStringList &columns)
{
    Condition c { .name = name };
    c.where = [columns](const Input &in) {
        db::Sql any;
        for (const QString &column : columns) {
            if (!any.isEmpty())
                any += db::Sql(" or ");
            any += db::Sql::contains(db::Sql::identifier(column), in.value);
        }
        return db::Sql(" and ") + (columns.size() > 1 ? db::Sql("(") + any + db::Sql(")") : any);
    };
    return c;
}

Condition equalTo(const QString &name, const QString &column)
{
    Condition c { .name = name, .field = Field::List };
    c.where = [column](const Input &in) {
        return db::Sql(" and ") + db::Sql::identifier(column) + db::Sql("=?", { in.category });
    };
    return c;
}

} // namespace tavelro::search
