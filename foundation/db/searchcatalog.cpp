#include "searchcatalog.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/namechars.h"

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

    // The condition `within` makes of each column, any of them.
    template<typename Within> db::Sql anyColumn(const QStringList &columns, Within within)
    {
        db::Sql any;
        for (const QString &column : columns) {
            if (!any.isEmpty())
                any += db::Sql(" or ");
            any += within(db::Sql::identifier(column));
        }
        return columns.size() > 1 ? db::Sql("(") + any + db::Sql(")") : any;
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
    db::Sql shortTextWithinAny(const QStringList &columns, const QString &text)
    {
        return anyColumn(columns, [&](const db::Sql &column) {
            return db::Sql::identifier(QString::fromLatin1(db::ShortGrams)) + db::Sql("(") + column
                + db::Sql(") @> array[lower(?)]", { text });
        });
    }

    db::Sql shortTextFragment(const QStringList &columns, const QString &text)
    {
        return db::Sql(" and ") + shortTextWithinAny(columns, text);
    }

    // The same for a list's search, in a statement planned without parallel workers: the
    // service back end's statistics know no text nobody holds, nor one a few hundred members
    // hold, and the planner reckoned such a text in thousands of rows.
    db::Sql shortTextLookedUp(const QStringList &columns, const QString &text)
    {
        return shortTextWithinAny(columns, text) + db::Sql::withoutWorkers();
    }

    // The columns by the alias of a statement's own.
    QStringList aliased(const QString &alias, const QStringList &names)
    {
        QStringList out;
        for (const QString &name : names)
            out << alias + u'.' + name;
        return out;
    }

    // The columns of a containing() condition as one indexed table of its kind holds them.
    struct Searched
    {
        const IndexedTable *indexed = nullptr;
        const db::Table *table = nullptr;
        // The list's own table, where the kind names it (IndexedTable::ownOrderOnService).
        const IndexedTable *own = nullptr;
        // The kind's time range, on the list's own table's rows.
        std::function<db::Sql(qint64 userid, const QDate &from, const QDate &to)> timeRange = {};
        QStringList names = {}; // the columns' names without the alias
        // All of them indexed by their characters and pairs too, on the service back end and on
        // the embedded one.
        bool shortSearched = true;
        bool shortSearchedEmbedded = true;
    };

    // Nothing when the columns are not all searched columns of one indexed table of the kind.
    std::optional<Searched> searchedIn(const Kind &kind, const QStringList &columns)
    {
        if (columns.isEmpty())
            return std::nullopt;
        const QString alias = columns.first().section(u'.', 0, 0);
        for (const IndexedTable &indexed : kind.indexed) {
            if (indexed.alias != alias)
                continue;
            Searched s { .indexed = &indexed,
                         .table = db::findTable(indexed.table, db::Database::Yqb),
                         .timeRange = kind.timeRange };
            for (const IndexedTable &other : kind.indexed)
                if (other.ownOrderOnService)
                    s.own = &other;
            if (!s.table || !s.table->key)
                return std::nullopt;
            for (const QString &column : columns) {
                const QString name = column.section(u'.', 1);
                if (column.section(u'.', 0, 0) != alias || !s.table->isSearched(name))
                    return std::nullopt;
                s.shortSearched = s.shortSearched && s.table->isShortSearched(name);
                s.shortSearchedEmbedded
                    = s.shortSearchedEmbedded && s.table->isShortSearchedEmbedded(name);
                s.names << name;
            }
            return s;
        }
        return std::nullopt;
    }

    // The text within any of the columns, as the plain search tests it, on the rows of `alias`.
    db::Sql textWithin(const Searched &s, const QString &alias, const QString &text)
    {
        return db::Sql::containsAny(aliased(alias, s.names), text);
    }

    // A text found on one of every this many of the sample's rows fills a first page of a few
    // hundred rows within a walk of a few sample lengths; one the index finds on fewer rows
    // than the sample's length over this many is gathered and sorted in less time than such a
    // walk takes (the service back end reads a row gathered by the index in about the time it
    // reads fifty walking the order).
    constexpr int CommonInSample = 200;
    constexpr int SampleOverGathered = 4;

    // Whether the sample of the list's first rows decides how the list reads a text's rows:
    // on the service back end, for a text an index of the columns serves.
    bool sampled(const Searched &s, const Input &input)
    {
        const qsizetype length = input.value.toUcs4().size();
        return s.indexed->orderSample > 0 && s.table->account && length > 0
            && (length >= 3 || s.shortSearched || s.indexed->sampleAlone);
    }

    db::Sql accountIs(const db::Table &table, const QString &alias, qint64 userid)
    {
        return db::Sql::identifier(alias + u'.' + QString::fromLatin1(table.account))
            + db::Sql("=?", { userid });
    }

    // The condition on the rows of the table `t` by which its index finds the text: the
    // characters and pairs of a short text, the trigrams of a longer one's end (the candidates).
    db::Sql foundByIndex(const Searched &s, const QString &text)
    {
        const QStringList columns = aliased(QStringLiteral("t"), s.names);
        if (s.shortSearched && isShortText(text))
            return shortTextLookedUp(columns, text);
        const QString probe = db::Sql::trigramProbe(text);
        return anyColumn(columns,
                         [&](const db::Sql &column) { return db::Sql::contains(column, probe); });
    }

    // Whether the sample of a table the list joins is of the rows from the first of the time
    // range asked on: the list reads the range's rows alone, and a text held all over a range of
    // older rows (a card part of the members of a month) is rare among the account's first ones.
    // Not where the sample alone decides: the few rows of such a table (the timed goods) are
    // joined all over the list.
    bool sampledWithinRange(const Searched &s, const Input &input)
    {
        return input.byTime && s.timeRange && s.own && !s.indexed->via.isEmpty()
            && !s.indexed->sampleAlone;
    }

    // The sample's rows of the columns: the account's first rows in the list's order; for a
    // table the list joins by its key, the rows that the list's own first rows join, which
    // the list reads first, where the table's own first rows may lie at the list's other end;
    // with a time range (sampledWithinRange()), the rows from the range's first on.
    db::Sql sampleRows(const Searched &s, const Input &input)
    {
        const IndexedTable *own = s.own;
        const bool newestFirst = own && own->newestFirst;
        const db::Sql key = db::Sql::identifier(QString::fromLatin1(s.table->key));
        const db::Sql direction = newestFirst ? db::Sql(" desc") : db::Sql();
        db::Sql read;
        for (const QString &name : aliased(QStringLiteral("t"), s.names))
            read += read.isEmpty() ? db::Sql::identifier(name)
                                   : db::Sql(",") + db::Sql::identifier(name);
        const db::Sql select = db::Sql("select ") + read + db::Sql(" from ");
        const db::Sql table = db::Sql::identifier(s.indexed->table) + db::Sql(" t");
        const db::Sql account = accountIs(*s.table, QStringLiteral("t"), input.userid);
        const int sample = s.indexed->orderSample;
        const db::Table *ownTable = own ? db::findTable(own->table, db::Database::Yqb) : nullptr;
        if (s.indexed->via.isEmpty() || !ownTable || !ownTable->key || !ownTable->account)
            return select + table + db::Sql(" where ") + account + db::Sql(" order by t.") + key
                + direction + db::Sql(" limit ?", { sample });
        // Read by the list's own alias, which the time range names.
        const QString alias = own->alias;
        const db::Sql ownTableAs = db::Sql::identifier(own->table) + db::Sql(" ")
            + db::Sql::identifier(alias) + db::Sql(" where ")
            + accountIs(*ownTable, alias, input.userid);
        const db::Sql ownKey
            = db::Sql::identifier(alias + u'.' + QString::fromLatin1(ownTable->key));
        // Within the range, the rows from its first in the list's order on: with the range's
        // times beside its keys the planner took a month for a fortieth of its rows, fewer than
        // the sample, and gathered and sorted all of them for it.
        db::Sql from;
        if (sampledWithinRange(s, input))
            from = db::Sql(" and ") + ownKey + (newestFirst ? db::Sql("<=") : db::Sql(">="))
                + db::Sql("(select ") + (newestFirst ? db::Sql("max(") : db::Sql("min(")) + ownKey
                + db::Sql(") from ") + ownTableAs + s.timeRange(input.userid, input.from, input.to)
                + db::Sql(")");
        const db::Sql via
            = db::Sql::identifier(QStringLiteral("o.") + s.indexed->via.section(u'.', 1));
        return select + db::Sql("(select ")
            + db::Sql::identifier(alias + u'.' + s.indexed->via.section(u'.', 1))
            + db::Sql(" from ") + ownTableAs + from + db::Sql(" order by ") + ownKey + direction
            + db::Sql(" limit ?) o join ", { sample }) + table + db::Sql(" on t.") + key
            + db::Sql("=") + via + db::Sql(" and ") + account;
    }

    // A row of the sample within the time range, if it has any.
    db::Sql rangeSampled(const Searched &s, const Input &input)
    {
        return db::Sql("select 1 from (") + sampleRows(s, input) + db::Sql(") s limit 1");
    }

    // The list's own table read in the order of its key, whose searched columns have indexes
    // in their own order besides their trigram index (a card number's unique one).
    bool listOwnTable(const Searched &s)
    {
        return s.indexed->via.isEmpty() && !s.indexed->ownOrderOnService;
    }

    // The rows a select finds, counted up to the bound, planned as if all of them were read:
    // the index that finds the text hands them over. Planned for the bound, a text the
    // statistics take for common was counted by walking an index of the column in its own
    // order and testing every entry (a card number's part that a tenth of a million members
    // hold further on: a hundred thousand entries, 75 ms, where the trigram index took 16).
    db::Sql countedByItsIndex(const db::Sql &select, int bound)
    {
        return db::Sql("with k as materialized (") + select
            + db::Sql(") select count(*) as n from (select 1 from k limit ?) c", { bound });
    }

    OrderSample orderSample(const Searched &s, const Input &input)
    {
        const int sample = s.indexed->orderSample;
        const int enough = s.indexed->oftenInSample > 0 ? s.indexed->oftenInSample
                                                        : std::max(1, sample / CommonInSample);
        const int gathered = s.indexed->manyByIndex > 0 ? s.indexed->manyByIndex
                                                        : std::max(1, sample / SampleOverGathered);
        const db::Sql table = db::Sql::identifier(s.indexed->table);
        const db::Sql inSample = textWithin(s, QStringLiteral("s"), input.value);
        const db::Sql found = db::Sql("select 1 from ") + table + db::Sql(" t where ")
            + accountIs(*s.table, QStringLiteral("t"), input.userid) + db::Sql(" and ")
            + foundByIndex(s, input.value);
        return {
            .inOrder = db::Sql::countUpTo(db::Sql("select 1 from (") + sampleRows(s, input)
                                              + db::Sql(") s where ") + inSample,
                                          enough),
            .enoughInOrder = enough,
            .byIndex = listOwnTable(s) ? countedByItsIndex(found, gathered)
                                       : db::Sql::countUpTo(found, gathered),
            .enoughByIndex = gathered,
        };
    }

    // The text within the joined row of each row the list reads, looked up by its key there: a
    // condition the planner cannot make a join of, which would start from the joined table's
    // rows and gather every list row they join before the first page. The planner takes it for
    // true on half of the rows; `heldByMost` has it take it for true on nearly all (a
    // comparison of a number it knows nothing of), where the rows beside it are weighed
    // for fewer than they are.
    db::Sql testedOnEachRow(const Searched &s, const Input &input, bool heldByMost = false)
    {
        const db::Sql key
            = db::Sql::identifier(QStringLiteral("t.") + QString::fromLatin1(s.table->key));
        const db::Sql within = textWithin(s, QStringLiteral("t"), input.value);
        const db::Sql tested
            = heldByMost ? db::Sql("cast(") + within + db::Sql(" as integer)") : within;
        return db::Sql(" and (select ") + tested + db::Sql(" from ")
            + db::Sql::identifier(s.indexed->table) + db::Sql(" t where ") + key + db::Sql("=")
            + db::Sql::identifier(s.indexed->via) + db::Sql(" and ")
            + accountIs(*s.table, QStringLiteral("t"), input.userid)
            + (heldByMost ? db::Sql(")<>0") : db::Sql(")"));
    }

    // A text that many rows of a joined table hold, none or few of those the list reads first,
    // on the service back end: the list's order is walked and each row's key looked up in the
    // keys of the joined rows that hold it, found by their index once and hashed. Joined to
    // each row, the walk looked up the joined row of every list row it passed (the timings of a
    // tenth of a million members lay behind four hundred thousand others: seconds). The keys
    // are handed over as the elements of an array, whose number the planner does not reckon:
    // from the texts' statistics it may reckon more keys than its hash memory holds, and then
    // scans them all for each row.
    constexpr QLatin1StringView JoinedKeyAlone("joined key alone");

    db::Sql amongKeys(const Searched &s, const db::Sql &keys)
    {
        // Tested as a value rather than named as a condition: the planner makes a join of the
        // latter, which starts from the joined rows and sorts the list rows they join.
        return db::Sql(" and (") + db::Sql::identifier(s.indexed->via)
            + db::Sql(" in (select unnest(array(") + keys + db::Sql(")))) is true")
            + db::Sql::mark(JoinedKeyAlone);
    }

    // The keys of the account's rows of the joined table where `condition` holds.
    db::Sql joinedKeys(const Searched &s, const Input &input, const db::Sql &condition)
    {
        return db::Sql("select t.") + db::Sql::identifier(QString::fromLatin1(s.table->key))
            + db::Sql(" from ") + db::Sql::identifier(s.indexed->table) + db::Sql(" t where ")
            + accountIs(*s.table, QStringLiteral("t"), input.userid) + db::Sql(" and ") + condition;
    }

    // The keys are gathered column by column, each by its own trigram index, and the rows one
    // column's index finds are tested on that column alone: tested on all of the columns at
    // once, every row found by the card number was tested against the name first, a case-blind
    // comparison of Chinese text (a card part of a tenth of a million members: a third of the
    // statement's time went on names that could not hold it). A member found by two columns is
    // listed twice, which the hashed set takes once.
    std::optional<db::Sql> heldAmongFound(const Searched &s, const Input &input)
    {
        if (s.indexed->via.isEmpty() || isShortText(input.value))
            return std::nullopt;
        db::Sql keys;
        for (const QString &name : s.names) {
            if (!keys.isEmpty())
                keys += db::Sql(" union all ");
            keys += joinedKeys(s, input,
                               db::Sql::contains(db::Sql::identifier(QStringLiteral("t.") + name),
                                                 input.value));
        }
        return amongKeys(s, keys);
    }

    // Members found for one character of a name up to which the list's walk looks each row's
    // member up among them, read once from the set of the names' characters by its index alone
    // and hashed, where it read each row's member and tested its texts (a character of 6 % of a
    // million members: twenty thousand timings for the settled timings' first page, their
    // members spread over the whole table, 0.4 s). From there on, building the set costs more
    // than the walk.
    constexpr int NameSetHeldBelow = 100000;

    // One character beyond ASCII that the joined rows' names hold often, on the service back
    // end: each row the list walks is looked up among the members that the set of the names'
    // characters finds, and those whose other columns hold it by their index of characters and
    // pairs.
    std::optional<db::Sql> heldAmongNameChars(const Searched &s, const Input &input)
    {
        if (s.indexed->via.isEmpty() || !s.shortSearched)
            return std::nullopt;
        std::optional<db::Sql> named;
        Searched others = s;
        others.names.clear();
        for (const QString &name : s.names) {
            std::optional<db::Sql> holders
                = named ? std::nullopt : nameCharHolders(*s.table, name, input.value, input.userid);
            if (holders)
                named = holders;
            else
                others.names << name;
        }
        if (!named)
            return std::nullopt;
        db::Sql keys = *named;
        if (!others.names.isEmpty())
            keys
                += db::Sql(" union all ") + joinedKeys(s, input, foundByIndex(others, input.value));
        if (input.conn->GetRecordset(db::Sql::countUpTo(keys, NameSetHeldBelow)).integer(u"n")
            >= NameSetHeldBelow)
            return std::nullopt;
        return amongKeys(s, keys);
    }

    // With the list's connection to the service back end: a text held often in the first rows
    // of the list's order, or by many rows, by the fragment alone, which the planner, knowing
    // from the column's statistics that many rows hold it, serves by walking the list's order
    // (the candidates would gather them all first); a short text held seldom gathered by the
    // index of characters and pairs. Nothing for a longer text held seldom: its candidates
    // serve it.
    std::optional<db::Sql> byOrderSample(const Searched &s, const Input &input,
                                         const db::Sql &fragment)
    {
        if (!input.conn || input.conn->backend() != db::Backend::Postgres || !sampled(s, input))
            return std::nullopt;
        const OrderSample o = orderSample(s, input);
        db::Connection &conn = *input.conn;
        const bool often = conn.GetRecordset(o.inOrder).integer(u"n") >= o.enoughInOrder;
        // The list's own rows are found by the fragment from three characters on, which the
        // planner weighs by the text's share of the rows. That share lies further on than the
        // planner, taking it for spread evenly over the order, reckons where the sample lacks
        // the text: it walked half a million timings for a month's number part that 4 % of
        // them hold. There the text is tested once more, on the columns as expressions that no
        // index serves, so that the share counts twice: the planner gathers the rows by the
        // trigram index unless a large share of the rows hold the text.
        if (s.indexed->ownOrderOnService && !isShortText(input.value)) {
            if (often)
                return std::nullopt;
            return fragment + db::Sql(" and ")
                + anyColumn(aliased(s.indexed->alias, s.names), [&](const db::Sql &column) {
                       return db::Sql::contains(db::Sql("(") + column + db::Sql("||'')"),
                                                input.value);
                   });
        }
        if (s.indexed->sampleAlone && !s.indexed->via.isEmpty()) {
            if (often)
                return testedOnEachRow(s, input);
        } else if (sampledWithinRange(s, input)
                   && (often || conn.GetRecordset(rangeSampled(s, input)).atEnd())) {
            // Held often by the range's first rows: each row of the range is tested as the list
            // reads it, weighed as held by most of them. Through the join the planner weighed
            // the text by the joined table's statistics, and the range by its times as well as
            // its keys, took the text for rare among the range's rows and gathered and sorted
            // all of them (a month's forty thousand timings for a card part all of them hold).
            // A range without rows finds none at once, however the text is read: it is not
            // counted by the index either.
            return often ? testedOnEachRow(s, input, true) : fragment;
        } else if (often) {
            return heldAmongNameChars(s, input).value_or(fragment);
        } else if (conn.GetRecordset(o.byIndex).integer(u"n") >= o.enoughByIndex) {
            return heldAmongFound(s, input).value_or(fragment);
        }
        if (!isShortText(input.value))
            return std::nullopt;
        const QString key = QString::fromLatin1(s.table->key);
        return db::Sql(" and ")
            + db::Sql::keyIn(db::Sql::identifier(s.indexed->alias + u'.' + key),
                             db::Sql("select t.") + db::Sql::identifier(key) + db::Sql(" from ")
                                 + db::Sql::identifier(s.indexed->table) + db::Sql(" t where ")
                                 + accountIs(*s.table, QStringLiteral("t"), input.userid)
                                 + db::Sql(" and ") + foundByIndex(s, input.value));
    }

    // On the embedded back end, the statement that reads `what` of the rows of the index of
    // characters and pairs (see db::shortGramsTableName()) that hold the short text within the
    // columns, or within the one at `place` among the table's short searched columns.
    db::Sql byShortGrams(const Searched &s, const Input &input, const db::Sql &what,
                         std::optional<qsizetype> place = std::nullopt)
    {
        const std::vector<const char *> &columns = s.table->shortSearched;
        db::Sql places;
        for (qsizetype n = 0; n < qsizetype(columns.size()); ++n) {
            if (s.names.contains(QLatin1StringView(columns[n])) && (!place || *place == n))
                places += places.isEmpty() ? db::Sql("?", { n }) : db::Sql(",?", { n });
        }
        return db::Sql("select ") + what + db::Sql(" from ")
            + db::Sql::identifier(db::shortGramsTableName(*s.table))
            + db::Sql(" where userid=? and col in (", { input.userid }) + places
            + db::Sql(") and gram=lower(?)", { input.value });
    }

    // One or two characters within columns the embedded back end indexes by their characters
    // and pairs. The index hands a text's keys in their order, and the list reads only its
    // first page's rows by their keys, once the keys are gathered (about a third of a
    // millisecond for each thousand). With the list's connection, a text the index finds on
    // at least as many rows as the list's sample is held by a share of the rows from which the
    // list's walk in its order soon fills a page, where gathering would take longer: it is
    // checked on each row from the first that holds it. Any other is gathered, and a text
    // nobody holds reads nothing. The fragment decides in either case.
    db::Sql byShortGramsOnEmbedded(const Searched &s, const Input &input, const db::Sql &fragment)
    {
        const db::Sql listKey
            = db::Sql::identifier(s.indexed->alias + u'.' + QString::fromLatin1(s.table->key));
        const db::Sql key = db::Sql::identifier(QString::fromLatin1(s.table->key));
        const int enough = s.indexed->orderSample;
        const db::Sql holders = byShortGrams(s, input, key);
        if (!input.conn || input.conn->backend() != db::Backend::Sqlite || enough <= 0
            || input.conn->GetRecordset(db::Sql::countUpTo(holders, enough)).integer(u"n")
                < enough)
            return db::Sql(" and ") + listKey + db::Sql(" in (") + holders + db::Sql(")")
                + fragment;
        // Each column's first holder by a seek of its own.
        db::Sql firsts;
        for (qsizetype n = 0; n < qsizetype(s.table->shortSearched.size()); ++n) {
            if (!s.names.contains(QLatin1StringView(s.table->shortSearched[n])))
                continue;
            if (!firsts.isEmpty())
                firsts += db::Sql(" union all ");
            firsts += byShortGrams(s, input, db::Sql("min(") + key + db::Sql(") as f"), n);
        }
        return db::Sql(" and ") + listKey + db::Sql(">=(select min(f) from (") + firsts
            + db::Sql("))") + fragment;
    }

    // Where the kind's index of the columns' table serves a containing() search of the text:
    // the fragment narrowed by the candidates the index finds, or as it was when it has none
    // (the columns are not all of one indexed table, or the text has no trigram).
    db::Sql indexed(const Kind &kind, const QStringList &columns, const Input &input,
                    const db::Sql &fragment)
    {
        const std::optional<Searched> s = searchedIn(kind, columns);
        if (!s)
            return fragment;
        if (const auto walkedOrGathered = byOrderSample(*s, input, fragment))
            return *walkedOrGathered;
        if (s->shortSearched && isShortText(input.value) && s->table->account)
            return db::Sql::perBackend(
                s->shortSearchedEmbedded ? byShortGramsOnEmbedded(*s, input, fragment) : fragment,
                db::Sql(" and ") + shortTextLookedUp(columns, input.value));
        const IndexedTable &indexed = *s->indexed;
        const QString key = QString::fromLatin1(s->table->key);
        const db::Sql::TrigramIndex index { .table = indexed.table,
                                            .key = key,
                                            .searchTable = db::searchTableName(*s->table),
                                            .account = s->table->account
                                                ? QString::fromLatin1(s->table->account)
                                                : QString(),
                                            .accountId = input.userid };
        db::Sql found = db::Sql::trigramCandidates(db::Sql::identifier(indexed.alias + u'.' + key),
                                                   index, s->names, input.value);
        // The joined table found by its key too, so that a planner that starts from it does not
        // read it whole for the condition on its texts. Not on the service back end: there the
        // candidates are an array that each row tested walks element by element, and the list's
        // rows are found through the joined table's, whose key is looked up by the array once.
        if (!indexed.via.isEmpty())
            found
                += db::Sql::perBackend(db::Sql::trigramCandidates(db::Sql::identifier(indexed.via),
                                                                  index, s->names, input.value),
                                       db::Sql());
        if (indexed.ownOrderOnService)
            return db::Sql::perBackend(found + fragment, fragment);
        return found + fragment;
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
        if (input.byTime && c.withinTime)
            if (std::optional<db::Sql> both = c.withinTime(input))
                return both;
        if (!input.byTime && c.alone)
            if (std::optional<db::Sql> whole = c.alone(input))
                return whole;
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
        return db::Sql(" and ") + db::Sql::containsAny(columns, in.value);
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

std::optional<OrderSample> orderSample(const QString &title, const QString &condition,
                                       const Input &input)
{
    const auto kind = findKind(title);
    const auto c = findCondition(title, condition);
    if (!kind || !c)
        return std::nullopt;
    const std::optional<Searched> s = searchedIn(*kind, c->columns);
    if (!s || !sampled(*s, input))
        return std::nullopt;
    return orderSample(*s, input);
}

std::optional<db::Sql> shortTextWithin(const db::Table &table, const QString &column,
                                       const QString &text)
{
    if (!isShortText(text) || !table.isShortSearched(column))
        return std::nullopt;
    return shortTextFragment({ column }, text);
}

std::optional<db::Sql> shortTextHoldersOnEmbedded(const db::Table &table, const QString &column,
                                                  const QString &text, qint64 userid)
{
    if (!isShortText(text) || !table.key || !table.isShortSearchedEmbedded(column))
        return std::nullopt;
    return byShortGrams({ .table = &table, .names = { column } },
                        { .value = text, .userid = userid },
                        db::Sql::identifier(QString::fromLatin1(table.key)));
}

bool inNameChars(const db::Table &table, const QString &column, const QString &text)
{
    const auto beyondAscii = [](const QString &t) {
        const QList<uint> chars = t.toUcs4();
        return chars.size() == 1 && chars.first() > 127;
    };
    return qstrcmp(table.name, db::NameCharsTable) == 0
        && column == QLatin1StringView(db::NameCharsColumn) && beyondAscii(text)
        && beyondAscii(text.toLower());
}

std::optional<db::Sql> nameCharHolders(const db::Table &table, const QString &column,
                                       const QString &text, qint64 userid)
{
    if (!inNameChars(table, column, text))
        return std::nullopt;
    return db::Sql("select hyid from ") + db::Sql::identifier(QString::fromLatin1(db::NameChars))
        + db::Sql(" where userid=? and gram=lower(?)", { userid, text });
}

bool testsJoinedKeyAlone(const db::Sql &condition)
{
    return condition.isMarked(JoinedKeyAlone);
}

db::Sql::TrigramIndex trigramIndex(const db::Table &table, qint64 userid)
{
    return { .table = QString::fromLatin1(table.name),
             .key = QString::fromLatin1(table.key),
             .searchTable = db::searchTableName(table),
             .account = table.account ? QString::fromLatin1(table.account) : QString(),
             .accountId = userid };
}

} // namespace tavelro::search
