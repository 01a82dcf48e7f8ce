#pragma once
// What a money or uses operation does to a member's card, journalled so that its void can put
// back exactly that: the change to the balance (or uses) and, when it wrote one, the expiry the
// card had before. The postings and voids of the member operations run these inside their own
// transaction (each throws DbError outside one).

#include "docnumbers.h"
#include "journal.h"

#include "foundation/db/recordset.h"

#include <QDate>
#include <optional>

namespace tavelro::members {

// The member's row (bianhao, ming, dianhua, lid, zuofei, yufu, daoqi), held until the transaction
// ends so that what is read here is what the update changes. Empty for another account's member.
db::Recordset lockMember(db::Connection &conn, qint64 userid, qint64 hyid);

// Writes the journal row, whose balanceChange is added to the member's balance; `expiry`, when
// given, becomes the card's expiry (the row's previousExpiry keeps the one before).
void postCardChange(db::Connection &conn, qint64 userid, const JournalEntry &entry,
                    const std::optional<QDate> &expiry);

// What a journalled operation of the kind changed; nothing when the account has no such row.
// A row from before the journal kept the change reads as its mingxi added, expiry untouched.
struct CardChange
{
    qint64 hyid = 0;
    Decimal change;
    std::optional<QDate> previousExpiry;
};
std::optional<CardChange> storedCardChange(db::Connection &conn, qint64 userid,
                                           const QString &bianhao, DocKind kind);

// Takes the change back and deletes the operation's journal rows.
void reverseCardChange(db::Connection &conn, qint64 userid, const QString &bianhao,
                       const CardChange &change);

} // namespace tavelro::members
