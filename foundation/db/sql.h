#pragma once
// A statement is built only from literal text and bound values: there is no way to put a value into
// the text. Fragments concatenate, carrying their values along in order. The few idioms that differ
// between the embedded and the service back end (case-insensitive like, date functions) are nodes
// that render per back end.

#include "foundation/util/decimal.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tavelro::db {

enum class Backend { Sqlite, Postgres };

class Sql
{
public:
    Sql() = default;
    // Only literal text: a QString cannot become statement text.
    template<std::size_t N>
    Sql(const char (&text)[N]) : Sql(QString::fromUtf8(text, N - 1), {}, Trusted{})
    {
    }
    template<std::size_t N>
    Sql(const char (&text)[N], std::initializer_list<QVariant> values)
        : Sql(QString::fromUtf8(text, N - 1), QVariantList(values), Trusted{})
    {
    }

    Sql &operator+=(const Sql &other);
    friend Sql operator+(Sql a, const Sql &b) { return a += b; }

    // Appends one more value for a '?' of text added before.
    Sql &bind(const QVariant &value);

    bool isEmpty() const { return m_parts.empty(); }
    // The same statement: the same text and values as either back end runs it.
    friend bool operator==(const Sql &a, const Sql &b);

    // A table or column name taken from code (never from input): letters, digits, '_' and '.' only.
    // Anything else throws DbError.
    static Sql identifier(const QString &name);
    // "column like ?" matching the text anywhere, case-insensitive on both back ends; % and _ in
    // the text match themselves.
    static Sql contains(const Sql &column, const QString &text);
    // "(c1 like ? or c2 like ? ...)", "c1 like ?" for one column: the text within any of the
    // columns, as contains() finds it.
    static Sql containsAny(const QStringList &columns, const QString &text);
    // Where a trigram index serves searches within text columns of a table.
    struct TrigramIndex
    {
        QString table = {}; // the indexed table
        QString key = {}; // its key column, by which the index names its rows
        QString searchTable = {}; // the embedded back end's full-text table over the columns
        // The table's account column and the account searched: the service back end's indexes
        // hold every shop's rows, and only the account's are candidates. Empty: no account.
        QString account = {};
        qint64 accountId = 0;
    };
    // " and key in (...)", for a query that reads the indexed table with `key` as its key (or
    // holds the table's key in `key`, as a timing holds its member's): the keys of the rows whose
    // columns hold the text's last ten characters anywhere (on the embedded back end its last
    // seven, see trigramKeys()), as the index finds them, collected
    // before the query runs. Only a narrowing: the query's own contains() decides (the embedded
    // full-text table folds case more widely than like does). Found first, the few candidates
    // spare a cursor's planner from walking the key order through every row for the first of a
    // rare match. Renders nothing for a text of fewer than three characters: it has no trigram.
    static Sql trigramCandidates(const Sql &key, const TrigramIndex &index,
                                 const QStringList &columns, const QString &text);
    // The embedded back end's select within trigramCandidates(): the keys (as rowid) of the rows
    // the full-text table finds, of them only those from `first` to `last` where both are given,
    // read there by the table's own keys, for a statement that narrows by a stretch of keys too.
    static Sql trigramKeys(const TrigramIndex &index, const QStringList &columns,
                           const QString &text, const Sql &first = {}, const Sql &last = {});
    // The part of a text of three or more characters that trigramCandidates() looks up: its
    // last ten characters.
    static QString trigramProbe(const QString &text);
    // "key in (select ...)": the keys the statement selects, found before the rows of the key's
    // table are read. On the service back end an array computed once, whose keys the planner
    // looks up one by one by the key's index, reckoning with a few of them, rather than a join
    // it would plan from its guess of how many rows a text's match finds; the embedded back end
    // reads a list subquery so already.
    static Sql keyIn(const Sql &key, const Sql &select);
    // How many rows the select yields, counted no further than `bound` (as `n`): enough to
    // choose a way to a list's rows without reading all of a common text's.
    static Sql countUpTo(const Sql &select, qint64 bound);
    // One fragment on the embedded back end, another on the service back end.
    static Sql perBackend(const Sql &embedded, const Sql &service);
    // The text of a date-time as "yyyy-MM-dd HH:mm:ss" (the old convert(varchar(19),x,120)).
    static Sql text120(const Sql &expr);
    static Sql year(const Sql &expr);
    static Sql month(const Sql &expr);
    static Sql day(const Sql &expr);
    // Whole days from a to b (b - a), on the dates only.
    static Sql daysBetween(const Sql &a, const Sql &b);
    // The date plus n years or days; 29 February on a common year becomes 28 February.
    static Sql addYears(const Sql &n, const Sql &date);
    static Sql addDays(const Sql &n, const Sql &date);
    // The local date and time of the database, for defaults and server-side stamps.
    static Sql now();
    // The condition, with the embedded back end's planner told that it holds for few rows
    // (SQLite's likelihood(condition, 0.01)): where an analysis that read a thousand rows of an
    // index took one value of a column there for the whole account, it would walk the table
    // rather than seek that value. The service back end plans by statistics of the column's
    // values and gets the condition alone.
    static Sql rare(const Sql &condition);
    // After a table in a statement's from: the embedded back end's planner reads it through the
    // index named (one of the model's, see indexOver()), whatever its statistics say. For a
    // list's page whose only sound path is that index: those statistics keep one figure of rows
    // for every account of the file, however unequal the accounts, and by it a page of a small
    // account would read a large one's rows, or a large account's page sort all of its rows.
    // The service back end keeps statistics of each account and chooses alone: renders nothing.
    static Sql indexedBy(const QString &index);
    // A mark that the fragment carries wherever it is added, rendering nothing: what made a
    // condition says so by it to whoever reads the condition later (a list that reads a period
    // through the index of its order), rather than being told by the condition's text.
    static Sql mark(QLatin1StringView name);
    bool isMarked(QLatin1StringView name) const;
    // Locks the rows read for the rest of the transaction on the service back end; the embedded
    // back end already serialises writing transactions.
    static Sql forUpdate();
    // Locks the rows read against their deletion for the rest of the transaction on the service
    // back end, as a posting that is about to name them does: such postings go on side by side,
    // while one that comes after a delete holding the row (forUpdate()) waits for it and then
    // reads nothing of a row it deleted. Renders nothing on the embedded back end.
    static Sql forUse();
    // Added to a read that finds its few rows by a key, whatever the values (a member by its
    // key, a counter by its kind): the service back end keeps the plan it settles on for it
    // outside a transaction too, where every other statement is planned for its values at every
    // run (see Connection). Renders nothing.
    static Sql byKey();
    // " and" a condition that holds always, added to a where: the service back end plans no
    // parallel workers for a statement that calls a function it marks unsafe in them, as it marks
    // current_schema(), called once for the statement. For a lookup or a page that reads a few
    // thousand rows at most, where the planner, not knowing how few, sent workers whose start and
    // merge took tens to hundreds of milliseconds on a busy server. Renders nothing on the
    // embedded back end.
    static Sql withoutWorkers();

    struct Rendered
    {
        QString text;
        QVariantList values;
        bool byKey = false; // see byKey()
    };
    Rendered render(Backend backend) const;

    struct Part;

private:
    struct Trusted {};
    Sql(QString text, QVariantList values, Trusted);

    std::vector<std::shared_ptr<const Part>> m_parts;
};

// What a value looks like when bound: dates and times as text the embedded back end compares
// correctly, money as its scaled integer. A text holding a NUL character throws DbError.
QVariant bindable(const QVariant &value, Backend backend);

} // namespace tavelro::db
