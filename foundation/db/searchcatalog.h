#pragma once
// The search conditions of the list windows, registered by the subsystem that owns each list. The
// search dialog offers a kind's conditions by name; the chosen one turns what the operator entered
// into a statement fragment that starts with " and " and refers to the list's tables by the aliases
// its own query gives them, so a kind is registered beside that query. Values are always bound, so
// a quote or a percent sign in a search text is searched for, never read as part of the statement.
//
//     search::registerKind({ .title = u"员工查询"_s,
//                            .conditions = { search::containing(u"按照姓名查找"_s, { u"a.ming"_s }) } });

#include "foundation/db/sql.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavelro::db {
class Connection;
struct Table;
}

namespace tavelro::search {

// What the operator entered.
struct Input
{
    QString value = {}; // the text typed
    QString category = {}; // the name chosen from a list
    bool byTime = false; // only for a kind with a time range
    QDate from = {};
    QDate to = {};
    qint64 userid = 0;
    QDate today = {};
    // Where given, a search of a table the list reads in the order of its key may first ask how
    // its rows hold the text (see IndexedTable::orderSample).
    db::Connection *conn = nullptr;
};

// What the dialog shows for a condition besides its name.
enum class Field {
    Value, // a text to type
    List, // a list of names
    None, // nothing: the condition alone narrows the list
};

struct Condition
{
    QString name = {};
    Field field = Field::Value;
    // A list of names opens with its first name chosen, rather than none.
    bool chooseFirst = false;
    // The list's names: fixed ones, or the first column of the account's rows of a statement.
    QStringList names = {};
    std::function<db::Sql(qint64 userid)> namesQuery = {};
    // The fragment; an empty one narrows nothing.
    std::function<db::Sql(const Input &)> where = {};
    // The columns ("a.ming") in which a containing() condition looks for the text: where a table
    // of the kind indexes them all, its index finds the candidates the fragment then decides on;
    // one or two characters within columns the service back end indexes by their characters and
    // pairs are found there by that index in place of the fragment.
    QStringList columns = {};
    // Where given, the whole condition with the kind's time range, when the range is asked for
    // and this answers: for a list that reads a search and its period together better than as
    // the fragment, the candidates and the range one after the other.
    std::function<std::optional<db::Sql>(const Input &)> withinTime = {};
    // The same when the range is not asked for: the whole condition, in place of the fragment
    // and the candidates of an index, where this answers.
    std::function<std::optional<db::Sql>(const Input &)> alone = {};
};

// A table of a kind's query by its alias ("a" for "hy_hy a"); the columns its model marks as
// searched are served by their trigram index, and those it marks as short searched by their index
// of characters and pairs on the service back end.
struct IndexedTable
{
    QString alias;
    QString table; // as statements name it: "hy_hy", or qualified "yqb.hy_hy"
    // For a table the query joins by its key: the query's own column that holds that key
    // ("a.hyid" for the timing's member), which the candidates narrow besides the table's key,
    // so that the list's rows are found by that column's index rather than through the join
    // (on the embedded back end: the service back end's array of candidates would be walked
    // for each row tested, a hundred thousand keys for each timing of a tenth of the members).
    QString via = {};
    // For the list's own table: the service back end finds the texts by the fragment alone,
    // whose trigram index its planner weighs against walking the list's order (a text most rows
    // hold fills a page at once from the order), where the candidates would gather every row
    // that holds it first; with an orderSample, a text the sample lacks is weighed as rarer.
    bool ownOrderOnService = false;
    // For the list's own table, read in the order of its key, on the service back end: how many
    // of the account's first rows in that order a text is first looked for in (through
    // Input::conn). A text found often there fills the first page within a walk of the order as
    // long, and each row the list reads is checked for it; a text found seldom is counted by
    // the index, up to a bound, and gathered by it and sorted when fewer rows hold it, or else
    // checked on each row in order too (its rows lie further on). So neither a common text's
    // rows are all gathered before the first page, nor the whole list walked for a rare one.
    // 0: the candidates the index finds, for every text.
    int orderSample = 0;
    // For the list's own table: the list reads its newest rows first, and the sample is of the
    // account's last rows by key (and a joined table's of the rows those join).
    bool newestFirst = false;
    // Where not 0, from how many rows of the sample, and rows the index finds, a text is walked
    // in the list's order, in place of the shares of the sample's length above: a list that
    // reads its rows through a joined table's walks to its first page over many more of its
    // own rows than it gathers, and asks for a text held more often.
    int oftenInSample = 0;
    int manyByIndex = 0;
    // For a table the query joins by its key (with an orderSample): the sample alone decides,
    // for a text of any length. One held often there is tested on each row the list reads, its
    // joined row looked up by key for it; one held seldom is gathered by the index. Where a few
    // of the table's rows hold most of the list's (the timed goods among all goods), the
    // table's statistics and its count by index tell nothing of the list's rows: the planner
    // took a text every timed goods holds for a rare one and gathered every timing to sort it.
    bool sampleAlone = false;
};

struct Kind
{
    QString title = {}; // the dialog's title, by which a list names its kind
    QList<Condition> conditions = {}; // in the order the dialog offers them
    // The kind offers 按时间范围 and narrows by this fragment of the account's rows when it is
    // ticked.
    std::function<db::Sql(qint64 userid, const QDate &from, const QDate &to)> timeRange = {};
    QList<IndexedTable> indexed = {};
};

// A title registered again replaces its earlier kind.
void registerKind(Kind kind);
std::optional<Kind> findKind(const QString &title);
// The kind's condition of this name, or nothing.
std::optional<Condition> findCondition(const QString &title, const QString &name);

// The fragment of the kind's condition for the input, with the time range when it is asked for;
// nothing when the kind has no such condition.
std::optional<db::Sql> where(const QString &title, const QString &condition, const Input &input);

// The common conditions: the typed text within any of the columns ("(c1 like ? or c2 like ?)"),
// and a column equal to the name chosen from a list.
Condition containing(const QString &name, const QStringList &columns);
Condition equalTo(const QString &name, const QString &column);

// The two counts by which a search of a text chooses how the list reads its rows on the service
// back end (see IndexedTable::orderSample): how many of the first rows in the list's order hold
// it, and how many rows the index finds, each as a statement of one row and column `n`, counted
// up to the figure from which the rows are walked in order. Nothing where no sample decides.
struct OrderSample
{
    db::Sql inOrder;
    int enoughInOrder = 0;
    db::Sql byIndex;
    int enoughByIndex = 0;
};
std::optional<OrderSample> orderSample(const QString &title, const QString &condition,
                                       const Input &input);

// The condition (" and ...") that finds a text of one or two characters within the table's
// column on the service back end by the index of the column's characters and pairs: exactly the
// rows ilike finds. Nothing for a longer text or a column without that index.
std::optional<db::Sql> shortTextWithin(const db::Table &table, const QString &column,
                                       const QString &text);

// On the embedded back end, the select of the keys of the account's rows whose column holds a
// text of one or two characters, read from the table of the column's characters and pairs
// alone: exactly the rows like finds, in the order of their keys. Nothing for a longer text or a
// column without that table.
std::optional<db::Sql> shortTextHoldersOnEmbedded(const db::Table &table, const QString &column,
                                                  const QString &text, qint64 userid);

// Whether the text is one character beyond ASCII, in either case, within the column whose
// characters the service back end's set of the names' characters holds (see db::NameChars).
bool inNameChars(const db::Table &table, const QString &column, const QString &text);

// On the service back end, the select of the keys of the account's members whose name holds
// the text, where inNameChars(), from that set alone: exactly the members ilike finds, in the
// order of their keys. Nothing for another table, column or text.
std::optional<db::Sql> nameCharHolders(const db::Table &table, const QString &column,
                                       const QString &text, qint64 userid);

// Whether a list's condition, made on the list's connection to the service back end, tests the
// list's rows by the key of a joined table alone (IndexedTable::via), among the keys it found
// once: an index of the list's order that holds that key tests it on its entries, and only a
// page's rows need be read.
bool testsJoinedKeyAlone(const db::Sql &condition);

// The table's trigram index (db::Sql::trigramCandidates()) over the account's rows.
db::Sql::TrigramIndex trigramIndex(const db::Table &table, qint64 userid);

} // namespace tavelro::search
