#pragma once
// What no sequence of postings, voids, crashes and lost connections may break on an account,
// read back from the database alone. Each rule is one set-based reading of the account's rows:
//
// - balance / uses, consumption, points: a card's yufu (its uses on a counted card), xiaofei and
//   jifen equal its opening figures plus what its journal rows and redemptions stored:
//     yufu    = opening + sum(yufuzeng) over its journal rows (a recharge or renewal written before
//               the journal kept its effect counts its mingxi, as its void does)
//     xiaofei = opening + sum(mingxi) over its sales and timed sales
//     jifen   = opening + sum(jifenzeng) over its sales and timed sales - sum(jifen2) over its
//               redemptions
//   The opening figures are nowhere stored: a card is issued with zeros and its first recharge or
//   renewal is a journal row, but an old member entered by hand, an imported member and a card
//   edited before its first posting carry figures of their own on the member row alone. So the
//   opening is zero for a card with journal rows, and a card without any journal row is its own
//   opening (only its redemptions moved it, from figures nothing recorded). A baseline taken
//   before a run (takeBaseline) records each card's opening instead, as its figures less what
//   its rows add at that moment: against it every card is checked exactly.
// - stock: a goods' total (hy_kucun) equals the sum over its stores (hy_ckkucun).
// - movements: a goods' stock in a store equals its opening plus its movements there (purchases
//   in, returns and sales out). The goods dialog sets a store's stock as counted, without a
//   movement, so the opening is zero where the store has movements and the stock as it stands
//   where it has none, unless a baseline names it.
// - number: a number is posted once per account and kind: one journal row, one timing, one
//   member and store behind a sale's lines, one store, employee and remark behind an order.
// - counter: the counter of each kind in hy_bianhao stands past every number of the kind posted.
// - lines: a sale has its goods lines and a timed sale its one line and its settled timing; no
//   goods line, sale movement, settled timing or order line stands without its document, and an
//   order's lines and its movements carry the same quantities. A sale's lines (a timed sale's
//   one) are its journal row's member's and add up to its amount (jine), and a settled timing is
//   its journal row's member's.
// - queue: a queued notice tells of an operation that stands: the key it was queued under names
//   a journal row of the account or one of its redemptions. A message queued without a key
//   (before notices kept theirs, or written by hand) is tied by time instead: if it goes to a
//   member (by its phone, trimmed as a notice queues it) and names a time, one of that member's
//   operations has that time (the journal row's, the redemption's or the timing's start). Such
//   messages naming no time cannot be tied and are not checked; a time shared by a voided
//   operation and a standing one of the same member ties to the standing one. An operation's key
//   is queued once: twice would text its member twice.
// - orphan: no row names a member, goods, store, employee, card type or goods category that is
//   gone, where the delete of that record refuses while rows name it: a member in the journal,
//   redemptions, timings and goods lines; goods in goods lines, timings, movements, order lines,
//   stock rows and counted card rules; a store in the journal, movements, order lines, store
//   stock and employees; an employee as the journal's operator, a member's salesperson and a
//   timing's 经手; a card type by its members; a goods category by its goods. An order's
//   employee and a redemption's operator may go (their lists show the row without the name),
//   and so may a redemption's gift.
// - redemption: a redemption's points before it less those redeemed are the points it left.
// - totals: the journal's totals kept for each kind (hy_caiwuhz) are the sums of cash and amount
//   and the count of the kind's journal rows; a kind without rows keeps zeros or no row. So are
//   those kept for each day, kind, store and operator (hy_caiwurhz), whose first and last key
//   enclose the keys of their rows.
// - timing days: a timing with a start lies within the first and last key kept for its day
//   (hy_jishirq), which the timing list narrows a period by.
//
// The rules are read one statement after another, not in one snapshot: an account read while
// its tills post may show a posting half way between two readings. Check an account at rest.

#include "documents/kinds.h"
#include "foundation/util/decimal.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::proof {

// One broken rule: "balance", "member C200", "yufu 120.00, journal says 100.00".
struct Finding
{
    QString rule;
    QString subject;
    QString detail;

    friend bool operator==(const Finding &, const Finding &) = default;
};

// The opening figures of an account's cards and store stocks at one moment.
struct Baseline
{
    struct Card
    {
        Decimal yufu;
        Decimal xiaofei;
        Decimal jifen;
    };
    QHash<qint64, Card> cards; // by hyid
    QHash<QPair<qint64, qint64>, Decimal> stock; // by (spid, did)
};

// Reads the openings the account's cards and store stocks imply now. Throws DbError.
Baseline takeBaseline(db::Connection &conn, qint64 userid);

// Reads one account and reports every broken rule; empty when all hold. Throws DbError.
QList<Finding> checkAccount(db::Connection &conn, qint64 userid);
// The same, with the openings of the cards and store stocks the baseline names; the others as
// above.
QList<Finding> checkAccount(db::Connection &conn, qint64 userid, const Baseline &baseline);

// The counter a number of the kind was issued with ("XF1" "20261214" "007": 7), or -1 when the
// number does not read as one of the kind. Where the operator's id and the date could split
// the digits more than one way, the smallest counter.
int issuedCounter(const documents::DocumentKind &kind, const QString &number);

// "rule<TAB>subject<TAB>detail", as tavelro-check prints it.
QString findingLine(const Finding &finding);

} // namespace tavelro::proof
