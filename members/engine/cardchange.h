#pragma once
// What a money or uses operation does to a member's card, journalled so that its void can put
// back exactly that: the change to the balance (or uses) and, when it wrote one, the expiry the
// card had before. The postings and voids of the member operations run these inside their own
// transaction (each throws DbError outside one).

#include "cardtypes.h"

#include "documents/journal.h"
#include "documents/kinds.h"

#include "foundation/db/recordset.h"

#include <QDate>
#include <optional>

namespace tavelro::members {

// The member's row (bianhao, ming, dianhua, lid, zuofei, yufu, xiaofei, jifen, daoqi), held until the transaction
// ends so that what is read here is what the update changes. Empty for another account's member.
db::Recordset lockMember(db::Connection &conn, qint64 userid, qint64 hyid);

// 到期不累计: what of the card's balance (or uses) an operation adds to. With the group's option
// on, an expired card keeps none of it; the operation's amount then stands in its place.
Decimal carriedBalance(Decimal balance, bool expired, bool noCarry);

// What putting `amount` on the locked member's card changes: the amount added, or, when the
// group's option 到期不累计 is on and the card is expired today, the amount in place of what the
// card held.
Decimal cardChangeFor(db::Connection &conn, qint64 userid, const QString &group,
                      const CardType &type, const db::Recordset &member, Decimal amount);

// Writes the journal row, whose balanceChange is added to the member's balance. A type with
// validity gets `expiry`, the row keeping the one before; any other type keeps whatever date its
// cards hold.
void postCardChange(db::Connection &conn, qint64 userid, documents::JournalEntry entry,
                    const CardType &type, const db::Recordset &member, const QDate &expiry);

// What a journalled operation of the kind changed; nothing when the account has no such row.
// Inside the void's transaction, which holds the row until it ends.
// A row from before the journal kept the change reads as its mingxi added, expiry untouched.
struct CardChange
{
    qint64 hyid = 0;
    Decimal change;
    std::optional<QDate> previousExpiry;
};
std::optional<CardChange> storedCardChange(db::Connection &conn, qint64 userid,
                                           const QString &bianhao,
                                           const documents::DocumentKind &kind);

// Takes the change back from the member's card (and puts back the expiry), only while the card
// holds at least the change: false, with nothing changed, when it holds less or is gone.
bool takeBackCardChange(db::Connection &conn, qint64 userid, const CardChange &change);

} // namespace tavelro::members
