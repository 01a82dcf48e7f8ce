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

    // " and " the condition `within` makes of each column, any of them.
    template<typename Within>
    db::Sql inAnyColumn(const QStringList &columns, Within within)
    {
        db::Sql any;
        for (const QString &column : columns) {
            if (!any.isEmpty())
                any += db::Sql(" or ");
            any += within(db::Sql::identifier(column));
        }
        return db::Sql(" and ") + (columns.size() > 1 ? db::Sql("(") + any + db::Sql(")") : any);
    }

    // One or two characters: a text no trigram holds, whose characters and pairs the service
    // back end indexes. Nothing typed finds every row, as the plain search does.
    bool isShortText(const QString &text)
    {
        const qsizetype length = text.toUcs4().size();
        return length > 0 && length < 3;
    }

    // What finds a short text within the columns on the service back end, in place of the
    // containing() fragment: the rows whose columns' characters and pairs hold its lower case,
    // exactly the rows ilike finds, as ilike compares the lower cases (where lower case keeps
    // the number of characters, as the server's libc collations do). The index of characters
    // and pairs serves it, and its statistics (how many rows each character and pair is in) let
    // the planner weigh a rare text, found by the index, against a common one, found at once by
    // walking the list's order; a like beside it would have the planner take every common
    // text for a rare one.
    db::Sql shortTextFragment(const QStringList &columns, const QString &text)
    {
        return inAnyColumn(columns, [&](const db::Sql &column) {
            return db::Sql::identifier(QString::fromLatin1(db::ShortGrams)) + db::Sql("(") + column
                + db::Sql(") @> array[lower(?)]", { text });
        });
    }

    // Where the kind's index of the columns' table serves a containing() search of the text:
    // the fragment narrowed by the candidates the index finds, or as it was when it has none
    // (the columns are not all of one indexed table, or the text has no trigram).
    db::Sql indexed(const Kind &kind, const QStringList &columns, const Input &input,
                    const db::Sql &fragment)
    {
        if (columns.isEmpty())
            return fragment;
        const QString alias = columns.first().section(u'.', 0, 0);
        for (const IndexedTable &indexed : kind.indexed) {
            if (indexed.alias != alias)
                continue;
            const db::Table *table = db::findTable(indexed.table, db::Database::Yqb);
            if (!table || !table->key)
                return fragment;
            QStringList names;
            bool shortSearched = true;
            for (const QString &column : columns) {
                const QString name = column.section(u'.', 1);
                if (column.section(u'.', 0, 0) != alias || !table->isSearched(name))
                    return fragment;
                shortSearched = shortSearched && table->isShortSearched(name);
                names << name;
            }
            if (shortSearched && isShortText(input.value))
                return db::Sql::perBackend(fragment, shortTextFragment(columns, input.value));
            const QString key = QString::fromLatin1(table->key);
            const db::Sql::TrigramIndex index {
                .table = indexed.table,
                .key = key,
                .searchTable = db::searchTableName(*table),
                .account = table->account ? QString::fromLatin1(table->account) : QString(),
                .accountId = input.userid
            };
            db::Sql found = db::Sql::trigramCandidates(db::Sql::identifier(alias + u'.' + key),
                                                       index, names, input.value);
            // The joined table found by its key too, so that a planner that starts from it
            // does not read it whole for the condition on its texts. Not on the service back
            // end: there the candidates are an array that each row tested walks element by
            // element, and the list's rows are found through the joined table's, whose key is
            // looked up by the array once.
            if (!indexed.via.isEmpty())
                found += db::Sql::perBackend(
                    db::Sql::trigramCandidates(db::Sql::identifier(indexed.via), index, names,
                                               input.value),
                    db::Sql());
            if (indexed.ownOrderOnService)
                return db::Sql::perBackend(found + fragment, fragment);
            return found + fragment;
        }
        return fragment;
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
            fragment = indexed(*kind, c.columns, input, fragment);
        if (input.byTime && kind->timeRange)
            fragment += kind->timeRange(input.userid, input.from, input.to);
        return fragment;
    }
    return std::nullopt;
}

Condition containing(const QString &name, const QStringList &columns)
{
    Condition c { .name = name, .columns = columns };
    c.where = [columns](const Input &in) {
        return inAnyColumn(columns, [&](const db::Sql &column) {
            return db::Sql::contains(column, in.value);
        });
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

std::optional<db::Sql> shortTextWithin(const db::Table &table, const QString &column,
                                       const QString &text)
{
    if (!isShortText(text) || !table.isShortSearched(column))
        return std::nullopt;
    return shortTextFragment({ column }, text);
}

} // namespace tavelro::search
