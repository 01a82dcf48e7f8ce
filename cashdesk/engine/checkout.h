#pragma once
// What the checkout and the timed settlement do alike to a card: the top-up of a short balance
// before the card is charged, and the void that gives back exactly what the charge stored on its
// journal row. Inside the posting's or the void's transaction (throws DbError outside one).

#include "members/engine/memberposting.h"

#include "documents/kinds.h"
#include "foundation/util/decimal.h"

#include <functional>
#include <optional>

namespace tavelro::members {
struct CardType;
}

namespace tavelro::cashdesk {

// A top-up asked of a card that does not pay in money: a counted card's balance is uses, which
// money never tops up (a card without stored value gets the recharge's own refusal).
inline const QString kTopUpNotMoney
    = QStringLiteral("该会员卡属计次类,卡上为次数而不是金额,不能补充充值!");
inline const QString kTopUpNegative = QStringLiteral("补充充值金额不能为负数!");

// Why the top-up the operator agreed to in the confirmation (0 for none) may not be made before
// the charge: only a card that pays in money is topped up, and never by less than nothing.
// Nothing when it may.
std::optional<QString> topUpRefusal(const members::CardType &type, Decimal agreed);

// Writes the top-up's own journal row, a recharge numbered by the recharge counter, with the
// balance it adds; the caller adds it to the card with the charge. Returns its number.
QString postTopUp(db::Connection &conn, qint64 userid, const members::MemberOperation &operation,
                  Decimal topUp);

// What a charge does to the card, as its journal row keeps it for the void.
struct Charge
{
    const documents::DocumentKind &kind;
    QString bianhao;
    qint64 jingshou = 0; // the employee chosen as 经手
    Decimal jine; // the amount
    Decimal mingxi; // the consumption it adds: the amount, or the uses on a counted card
    Decimal change; // what it takes from the balance (negative), 0 when the balance pays nothing
    Decimal earned; // points
};

// Writes the charge's journal row and moves the member's balance (with the top-up made before
// it), consumption and points by relative updates on the row the posting locked.
void chargeCard(db::Connection &conn, qint64 userid, const members::MemberOperation &operation,
                const Charge &charge, Decimal topUp);

// Takes a charge of `kind` numbered `bianhao` back from the card: its journal row, locked so that
// two voids at once give it back once, and the member's balance, consumption and points by
// relative updates of what the row stored. A row from before the journal kept the effect is
// taken back by the card type's rules now: `debitsNow` tells whether its balance was charged.
// Deletes the journal rows of the number. False when there is no such row (nothing done).
bool giveBackCharge(db::Connection &conn, qint64 userid, const documents::DocumentKind &kind,
                    const QString &bianhao,
                    const std::function<bool(const members::CardType &)> &debitsNow);

} // namespace tavelro::cashdesk
