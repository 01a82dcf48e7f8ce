#pragma once
// The operation journal hy_caiwumx: one row per money or uses operation of a member (recharge,
// renewal, consumption, timed consumption, the top-up at checkout), found again by its number.
// Its insertion time (shijian) is always the database's own.

#include "foundation/util/decimal.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::documents {

struct JournalEntry
{
    qint64 hyid = 0; // the member
    qint64 did = 0; // the workstation's store
    qint64 ygid = 0; // the operator, or the employee chosen as 经手 for sales
    QString bianhao = {}; // the document number
    QString lei = {}; // its kind's stored text (DocumentKind::lei)
    Decimal jine = {}; // what each kind stores, as the dialog shows it
    Decimal mingxi = {};
    QString beizhu = {};
    // What the operation changed on the card, for its void: the expiry before it (set only when
    // it wrote a new one over a readable date), the change it made to the balance, and the points
    // a sale earned. Left empty where a kind does not change them.
    std::optional<QDate> previousExpiry = {};
    std::optional<Decimal> balanceChange = {};
    std::optional<Decimal> pointsChange = {};
};

// The remark of the top-up a checkout makes for a short balance.
QString topUpRemark();

// Inside the posting's transaction (throws DbError outside one), before its row is written: holds
// the operator and the store the row will name against their deletion until the commit (0 names
// none). The refusal when either is gone, as the employee's or the store's own text.
std::optional<QString> holdJournalNames(db::Connection &conn, qint64 userid, qint64 ygid,
                                        qint64 did);
// Adds the row inside the posting's transaction (throws DbError outside one); returns its key.
qint64 writeJournal(db::Connection &conn, qint64 userid, const JournalEntry &entry);
// A void: deletes every row of the account that carries the number, inside the void's
// transaction; returns how many went.
int deleteJournal(db::Connection &conn, qint64 userid, const QString &bianhao);

} // namespace tavelro::documents
