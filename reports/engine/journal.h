#pragma once
// What the operation journal's window reads: the account's journal rows (recharges, renewals,
// consumptions, timed consumptions) with the names of their member, card type, operator and
// store, narrowed by the period, member and kind the operator asks for, and their totals. Only
// reads.
//
// The list is one query in parts (select, conditions), read by its key as the list windows read
// theirs. A row whose member, card type, operator or store is gone stays listed with that name
// empty: the journal is the shop's record of what happened, and a deletion does not rewrite it.
// Consumptions take money and uses off the card, so their figures come signed (`xjine`,
// `xmingxi`), and the totals are the database's exact sums of the signed figures over every row
// the conditions select, not only the rows read so far. The amount column holds a recharge's or
// a sale's money and a renewal's uses alike, and its total adds them in one figure, as the shop
// has always read it.

#include "foundation/db/sql.h"
#include "foundation/util/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::reports {

inline const QString kNoSuchJournalRow = QStringLiteral("该操作流水不存在!");

// The journal of the account: cwmxid, bianhao, lei, kahao, ming, hylei, jingshou, dian, jine,
// mingxi, shijian, beizhu, and the signed xjine and xmingxi, over the alias a of the journal.
db::Sql journalSelect(qint64 userid);
// The same for a list that reads its rows by a span of keys (journalSpan()) and, with a kind
// (not empty), by journalKind(lei), each row's other conditions checked as it is read: read
// through the index of the account's keys, or of its kind's keys, the one way to a page that
// reads no row of another account or kind and sorts none, whatever the statistics say of the
// accounts in the file. With a store and an operator (did and ygid not 0, and their conditions
// among the list's), through the index of their keys: their rows alone.
db::Sql journalSelectByKeys(qint64 userid, const QString &lei, qint64 did = 0, qint64 ygid = 0);
// The key the list is ordered and read by (see db::Cursor): the order the rows were written in.
QString journalKey();

// The conditions, each beginning with " and " and naming the journal's columns only, so that
// the totals join nothing.
// The span [from, to); both invalid narrows nothing.
db::Sql journalPeriod(const QDateTime &from, const QDateTime &to);
// The kind exactly; an empty kind narrows nothing.
db::Sql journalKind(const QString &lei);

// What the query dialog asks. Texts match as the operator typed them (quotes and all): card
// number, holder and operation number anywhere within the stored text; kind, store and operator
// exactly. Empty texts and 0 keys narrow nothing.
struct JournalQuery
{
    QDate from; // the first day
    QDate to; // the last day, to its end; before `from`, nothing is listed
    QString kahao;
    QString ming;
    qint64 did = 0;
    QString lei;
    QString bianhao;
    qint64 ygid = 0;
};

// What narrows the journal's list: the opening's period, card and kind, or a query's fields.
// Empty texts, 0 keys and an invalid period narrow nothing.
struct JournalFilter
{
    QDateTime from = {}; // the period [from, to)
    QDateTime to = {};
    QString card = {}; // a member's card number exactly
    QString kahao = {}; // texts found anywhere within the card number, the holder's name and the
    QString ming = {}; // operation number
    QString bianhao = {};
    QString lei = {}; // exactly
    qint64 did = 0;
    qint64 ygid = 0;
};
// The query's filter: from the first day's start to the end of the last.
JournalFilter journalFilter(const JournalQuery &query);

struct JournalTotals
{
    Decimal jine; // the cash, consumptions counted negative
    Decimal mingxi; // the amounts and uses, consumptions counted negative
    qint64 first = 0; // keys the rows counted lie between (at most from the first to the last
    qint64 last = 0; // of them); 0 without rows
    qint64 rows = 0; // how many rows were counted
};
// The sums over every row journalSelect(userid) + condition lists, their first and last key
// exactly. Throws DbError.
JournalTotals journalTotals(db::Connection &conn, qint64 userid, const db::Sql &condition);
// The statement journalTotals() runs: its columns jine, mingxi, first, last and n; readBy, if
// given, names the index the journal is read by (db::Sql::indexedBy()).
db::Sql journalTotalsSelect(qint64 userid, const db::Sql &condition, const db::Sql &readBy = {});
// The same totals over every row of the account, or over its rows of one kind alone (an empty
// kind: every kind), that is over journalKind(lei), read from the sums the database keeps per
// account and kind (hy_caiwuhz): a few rows however long the journal, and the first and last
// key of each kind by a seek. Throws DbError.
JournalTotals journalKindTotals(db::Connection &conn, qint64 userid, const QString &lei);
// The statement journalKindTotals() runs, with the columns of journalTotalsSelect().
db::Sql journalKindTotalsSelect(qint64 userid, const QString &lei);
// The keys from the first to the last row the totals counted (none without rows): added to the
// totals' condition it leaves the same rows, and it lets the list read them in the order of its
// key from the first on rather than sort all of them for its first page.
db::Sql journalSpan(db::Backend backend, const JournalTotals &totals);

// The way journalPage() goes (JournalList::route): how its totals are read, then how its first
// page finds its rows.
enum class JournalTotalsRoute {
    // Every date, no store or operator: the totals the database keeps per kind.
    KindTotals,
    // A period that takes in every operation: the same, read with the times that show it does.
    KindTotalsOverThePeriod,
    // A period of whole days, a store or an operator: the totals the database keeps per day.
    DayTotals,
    // A period that starts or ends within a day: the journal's rows of the period summed.
    PeriodRows,
    // Texts whose members or operations are found first: those rows summed before the page.
    TextRows,
    // A text no member holds: nothing, without reading the journal.
    NoHolder,
    // A text most members hold: the totals without it less the rows of the members that lack it.
    OthersTaken,
    // Texts without an index to find their rows (one or two characters) over a short walk, or
    // such an operation number: checked on each row read, the totals without them first and
    // their own after the page.
    RowsCheckedAfterPage,
    // A character of a name whose holders' rows are many: after the page, each holder's rows
    // looked up, sooner than the whole journal read for a hash of them.
    HoldersLookedUpAfterPage,
    // Other texts whose holders' rows are many by a sample of the members: after the page, the
    // holders as a set.
    HoldersAsSetAfterPage,
    // An operation number of a store and an operator: checked and summed in their index before
    // the page, whose span then holds its rows alone.
    NumberInStoreAndOperator,
};
enum class JournalPageRoute {
    // No texts: the span's rows, each checked for the period alone.
    WalkSpan,
    // Each row of the span checked for the texts: their rows are many among the keys they span,
    // or their totals come after the page.
    WalkSpanCheckingRows,
    // The texts' rows gathered by their members or operations first, and sorted.
    GatherTextRows,
    // The totals counted no row: nothing to look for.
    Nothing,
};
struct JournalRoute
{
    JournalTotalsRoute totals = JournalTotalsRoute::KindTotals;
    JournalPageRoute page = JournalPageRoute::WalkSpan;
};
// "KindTotals, WalkSpan": the enumerators' names, for a bench's or a test's output.
QString journalRouteName(const JournalRoute &route);

// What the journal's window lists for a filter: the statement its rows are read by, in the
// order of journalKey(), and their totals, read first where the statement's keys and plan
// depend on them and otherwise after the first page (see journalPage()).
//
// A filter of a period of whole days, the kind, the store and the operator alone (the opening's
// period, a query without texts) is summed from the totals the database keeps per day, kind,
// store and operator (hy_caiwurhz); without a store or operator, and with no period or one that
// takes in every operation, from those it keeps per kind: a few rows a day however many
// operations a day holds. A card number, a holder or an operation number finds its members or
// its operations first, by the unique card number or by the trigram index of the searched
// texts, and the journal's rows are read by them; the totals are those rows' sums (a store's and
// an operator's from the index of members, stores and operators alone), or, where most of the
// account's members hold a holder's or card number's text, the totals without the texts less
// the sums of the rows of the members that lack it; a text no member holds finds nothing at
// once. Either way the totals give the span of keys the rows lie in: operations are written in
// the order of their times, so the list reads the span by its key and the first page is the
// span's first rows, the period only checked on each row read (by the times, the back ends
// would gather and sort the whole period for it, as neither knows that times and keys go
// together). Where the
// members' rows are many among the keys they span, the page walks the span too, each row's
// member checked, rather than gather and sort all of them. A list that walks its span reads it
// through journalSelectByKeys(), by the index of the account's keys or of its kind's, or, as the
// query dialog always names a store and an operator, of their keys: their rows alone.
//
// A text of one or two characters has no trigram. Then the totals without the texts come first,
// and when the rows the walk reads are few (the keys of the span, or the store's and operator's
// rows there) the journal's rows there are read and each one's member or number checked; over a
// longer span an operation number is checked so too, while a holder or card number is looked
// for among all of the account's members first, unless a sample of the members shows its rows
// many and dense in the span: then the span is walked and checked for the page (on the service
// back end in one process), and the members' totals are read after it, the members taken as a
// set, which the service back end joins by a hash where their rows are many. So is a longer
// holder's or card number's text that fewer than half but many of the sampled members hold,
// whose rows by their share are many and dense in the span. An operation number of a store and
// an operator over at most StoreOperatorNumberRows of their rows is checked in their index
// whether or not it has trigrams, and summed there before the page, whose span then holds its
// rows alone. Throws DbError.
struct JournalList
{
    // journalSelect(), or journalSelectByKeys() where the rows are read by the span of keys
    db::Sql select;
    // after it: the conditions, each beginning with " and "
    db::Sql where;
    // The list's totals; while totalsLeft is not empty, those of the filter without its texts,
    // whose span of keys holds the list's rows.
    JournalTotals totals;
    // The statements that read the totals, in the order they ran (for their plans).
    QList<db::Sql> totalsRead;
    // The statement of the list's totals where they are still to be read, else empty.
    db::Sql totalsLeft;
    // The way journalPage() took to them and to the page.
    JournalRoute route;
};
// The list with its totals read.
JournalList journalList(db::Connection &conn, qint64 userid, const JournalFilter &filter);
// The list as its first page needs it: texts checked on each row read leave their totals to
// be read after the page (journalListTotals()), as the page walks the span without them
// whatever those totals hold, and they may read many rows where the page reads a few.
JournalList journalPage(db::Connection &conn, qint64 userid, const JournalFilter &filter);
// The list's totals, read now where journalPage() left them. Throws DbError.
const JournalTotals &journalListTotals(db::Connection &conn, JournalList &list);
// The most keys a span may hold for the rows there to be read and checked for a short text
// rather than the members found first.
constexpr qint64 ShortTextSpan = 20000;
// The most rows of a store and an operator a span may hold for an operation number to be
// checked on each of them in their index rather than found by its trigrams.
constexpr qint64 StoreOperatorNumberRows = 100000;

// Whether the account's journal still holds an operation of that number (a line read before
// its void was not). Throws DbError.
bool journalHasOperation(db::Connection &conn, qint64 userid, const QString &bianhao);

// A name the query dialog offers in a list, with the key its condition takes.
struct NamedKey
{
    qint64 id = 0;
    QString ming;
};
// The account's employees in the order they were added. Throws DbError.
QList<NamedKey> journalOperators(db::Connection &conn, qint64 userid);

} // namespace tavelro::reports
