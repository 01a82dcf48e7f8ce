#include "searchcatalog.h"

#include "foundation/db/model.h"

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

    // What the index of the columns' table makes of the text: the candidates, or nothing when the
    // columns are not all of one indexed table.
    db::Sql candidates(const Kind &kind, const QStringList &columns, const Input &input)
    {
        if (columns.isEmpty())
            return {};
        const QString alias = columns.first().section(u'.', 0, 0);
        for (const IndexedTable &indexed : kind.indexed) {
            if (indexed.alias != alias)
                continue;
            const db::Table *table = db::findTable(indexed.table, db::Database::Yqb);
            if (!table || !table->key)
                return {};
            QStringList names;
            for (const QString &column : columns) {
                const QString name = column.section(u'.', 1);
                if (column.section(u'.', 0, 0) != alias || !table->isSearched(name))
                    return {};
                names << name;
            }
            const QString key = QString::fromLatin1(table->key);
            return db::Sql::trigramCandidates(
                db::Sql::identifier(alias + u'.' + key),
                { .table = indexed.table,
                  .key = key,
                  .searchTable = db::searchTableName(*table),
                  .account = table->account ? QString::fromLatin1(table->account) : QString(),
                  .accountId = input.userid },
                names, input.value);
        }
        return {};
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
        if (!c.columns.isEmpty())
            fragment = candidates(*kind, c.columns, input) + fragment;
        if (input.byTime && kind->timeRange)
            fragment += kind->timeRange(input.from, input.to);
        return fragment;
    }
    return std::nullopt;
}

Condition containing(const QString &name, const QStringList &columns)
{
    Condition c { .name = name, .columns = columns };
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
