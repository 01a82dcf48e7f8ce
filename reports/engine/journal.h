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
// The same for a list narrowed by nothing but journalListSpan() and journalKind(lei) (an empty
// kind: by no kind), as the window opens it and 显示全部 shows it: read through the index of the
// account's keys, or of its kind's keys, the one way to a page that reads no row of another
// account or kind and sorts none, whatever the statistics say of the accounts in the file.
db::Sql journalSelectByKeys(qint64 userid, const QString &lei);
// The key the list is ordered and read by (see db::Cursor): the order the rows were written in.
QString journalKey();

// The conditions, each beginning with " and " and naming the journal's columns only, so that
// the totals join nothing.
// The span [from, to); both invalid narrows nothing.
db::Sql journalPeriod(const QDateTime &from, const QDateTime &to);
// The kind exactly; an empty kind narrows nothing.
db::Sql journalKind(const QString &lei);
// The member's card number exactly; an empty number narrows nothing.
db::Sql journalCard(qint64 userid, const QString &kahao);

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
db::Sql journalWhere(qint64 userid, const JournalQuery &query);

struct JournalTotals
{
    Decimal jine; // the cash, consumptions counted negative
    Decimal mingxi; // the amounts and uses, consumptions counted negative
    qint64 first = 0; // the keys of the first and the last row counted; 0 without rows
    qint64 last = 0;
};
// The sums over every row journalSelect(userid) + condition lists. Throws DbError.
JournalTotals journalTotals(db::Connection &conn, qint64 userid, const db::Sql &condition);
// The statement journalTotals() runs: its columns jine, mingxi, first and last.
db::Sql journalTotalsSelect(qint64 userid, const db::Sql &condition);
// The same totals over every row of the account, or over its rows of one kind alone (an empty
// kind: every kind), that is over journalKind(lei), read from the sums the database keeps per
// account and kind (hy_caiwuhz): a few rows however long the journal, and the first and last
// key of each kind by a seek. The journal's window reads its totals so whenever the operator
// asks for no other condition. Throws DbError.
JournalTotals journalKindTotals(db::Connection &conn, qint64 userid, const QString &lei);
// The statement journalKindTotals() runs, with the columns of journalTotalsSelect().
db::Sql journalKindTotalsSelect(qint64 userid, const QString &lei);
// The keys from the first to the last row the totals counted (none without rows): added to the
// totals' condition it leaves the same rows, and it lets the list read them in the order of its
// key from the first on rather than sort all of them for its first page.
db::Sql journalSpan(db::Backend backend, const JournalTotals &totals);

// The conditions the list of an opening's period reads its rows by, given the totals of the
// period (and of any other condition): the span of keys the totals found and, only when a row of
// the account within that span lies outside the period, the period too. Operations are written
// in the order of their times, so a period's rows are as a rule exactly a span of keys, and read
// by the key alone the first page is the first rows of the span; by the times, the back ends
// would gather and sort the whole period for it, as neither can know that times and keys go
// together. An invalid period gives journalSpan(). Throws DbError.
db::Sql journalListSpan(db::Connection &conn, qint64 userid, const JournalTotals &totals,
                        const QDateTime &from, const QDateTime &to);
// The count journalListSpan() runs: the rows of the account within the totals' span of keys
// that lie outside the period, as the rows within the span less those of them within the
// period, each counted from an index alone.
db::Sql journalOutsideSelect(qint64 userid, const JournalTotals &totals, const QDateTime &from,
                             const QDateTime &to);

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
