#pragma once
// Selling a counted card a new package of uses: the uses of its type's first counted row for the
// renewal amount, a new expiry for a type with validity, journalled under a renewal number; and
// taking a renewal back.
//
// A renewal is one transaction: its number, its journal row and the member's new uses and expiry
// land together or not at all. The uses move by the change the renewal applies, added to what the
// database holds at that moment. The journal row keeps that change and the expiry the card had,
// and the void puts back exactly those. Its notice is queued in the same transaction, so neither
// lands without the other; a notice that cannot be built or queued leaves the renewal standing.
//
// Database failures are thrown as DbError; nothing is written then.

#include "memberposting.h"
#include "notices.h"

#include "foundation/util/decimal.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::documents {
class DocumentNumber;
}

namespace tavelro::members {

inline const QString kRenewalCardVoid = QStringLiteral("该会员卡已作废不能续卡!");
inline const QString kRenewalZero = QStringLiteral("续卡金额不能为0!");
inline const QString kRenewalNoCountedRow
    = QStringLiteral("该会员卡类型没有设置计次规则,请先在会员类别中设置!");
inline const QString kNoSuchRenewal = QStringLiteral("该续卡流水不存在!");
// Voiding a renewal whose uses were spent since: the card would go below none.
inline const QString kUsesBelowRenewal
    = QStringLiteral("卡上剩余次数已少于该次续卡的次数,不能作废!");

struct RenewalRequest : MemberOperation
{
    Decimal amount; // 续卡金额: not 0, and money as a field takes it (foundation/util/figures.h)
    QDate expiry; // the picker's date, written only for a type with validity
};

// Where the operator mends a refused renewal.
enum class RenewalField { None, Card, Expiry, Amount };

struct RenewalResult
{
    std::optional<QString> refusal; // shown under "提示信息"; nothing was written
    RenewalField field = RenewalField::None;
    QString bianhao;
    Decimal uses; // the uses the renewal added (the type's first counted row)
    Decimal remaining; // the card's uses after it
    std::optional<QDate> expiry; // the expiry written, for a type with validity
    Notice notice; // built and, when Ready, queued with the posting
    QString noticeError; // why the notice could not be built or queued
};

// The checks of OK in their order, then the posting under the number claimed from `doc` (the
// caller advances it for the next document). With the account's 到期不累计 on, a card expired at
// the moment of posting gets the package's uses instead of adding them.
RenewalResult postRenewal(db::Connection &conn, qint64 userid, documents::DocumentNumber &doc,
                          const RenewalRequest &request);

// Takes the renewal with the number back: its change of uses and, when it wrote one, the expiry
// before it; then deletes its journal row. A row from before the journal kept them takes back
// its uses and leaves the expiry. Refused with kUsesBelowRenewal while the card holds fewer uses
// than the renewal added. Returns the refusal, or nothing when voided.
std::optional<QString> voidRenewal(db::Connection &conn, qint64 userid, const QString &bianhao);

} // namespace tavelro::members
