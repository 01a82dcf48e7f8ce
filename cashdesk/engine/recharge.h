#pragma once
// Putting money (or uses, on a counted card) on a stored-value card, and taking a recharge back.
//
// A recharge is one transaction: its number, its journal row and the member's new balance and
// expiry land together or not at all. The balance moves by the change the recharge applies, added
// to what the database holds at that moment, so a workstation that changed the card meanwhile
// loses nothing. The journal row keeps that change and the expiry the card had before, and the
// void puts back exactly those. Its notice is queued in the same transaction, so neither lands
// without the other; a notice that cannot be built or queued leaves the recharge standing.
//
// Database failures are thrown as DbError; nothing is written then.

#include "foundation/util/decimal.h"
#include "members/engine/memberposting.h"
#include "members/engine/notices.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::documents {
class DocumentNumber;
}

namespace tavelro::cashdesk {

inline const QString kCardVoid = QStringLiteral("该会员卡已作废不能充值!");
inline const QString kRechargeZero = QStringLiteral("充值金额不能为0!");
inline const QString kRechargeNegative = QStringLiteral("充值金额不能为负数!");
inline const QString kNoSuchRecharge = QStringLiteral("该充值流水不存在!");
inline const QString kBalanceBelowRecharge
    = QStringLiteral("卡上余额已少于该次充值的金额,不能作废!");

struct RechargeRequest : members::MemberOperation
{
    // Both above 0 and money as a field takes it (two decimals, below the limit of
    // foundation/util/figures.h), or refused.
    Decimal cash;
    Decimal amount; // what goes on the card: the cash, or the hand-edited amount
    QDate expiry; // the picker's date, written only for a type with validity
};

struct RechargeResult
{
    std::optional<QString> refusal; // shown under "提示信息"; nothing was written
    QString bianhao;
    Decimal balance; // the balance after the recharge
    std::optional<QDate> expiry; // the expiry written, for a type with validity
    members::Notice notice; // built and, when Ready, queued with the posting
    QString noticeError; // why the notice could not be built or queued
};

// The checks of OK in their order, then the posting under the number claimed from `doc` (the
// caller advances it for the next document). The counted-uses question is the caller's, before.
RechargeResult postRecharge(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                            const RechargeRequest &request);

// Takes the recharge with the number back: its balance change and, when it wrote one, the
// expiry before it; then deletes its journal row. A row from before the journal kept them takes
// back its amount and leaves the expiry. Returns the refusal, or nothing when voided.
std::optional<QString> voidRecharge(db::Connection &conn, qint64 userid, const QString &bianhao);

} // namespace tavelro::cashdesk
