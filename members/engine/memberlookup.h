#pragma once
// Finding the member whose card is presented to a member operation (renewal, recharge, and the
// consumptions of the cash desk), the card's status, and the stored operation a dialog shows in
// view mode. Every read is of the account's own rows; a card number or id that matches nothing
// gives nothing, and the window then keeps whatever member it had.
//
// Database failures are thrown as DbError.

#include "foundation/util/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::members {

// A member with the switches of its card type, as a lookup hands it to the dialog.
struct MemberCard
{
    qint64 hyid = 0;
    QString kahao; // the card number as stored
    QString ming; // the holder
    qint64 lid = 0;
    QString lei; // the card type's name
    QString dianhua;
    QString dizhi;
    bool jici = false; // the type counts uses
    bool chongzhi = false; // the type holds stored value
    bool zhekou = false; // the type's discount switch
    bool jifenSwitch = false; // the type's points switch
    bool szdaoqi = false; // the type's cards expire
    QDate daoqi; // the member's expiry
    bool zuofei = false; // the card is void
    Decimal jifen; // points
    Decimal xiaofei; // cumulative consumption
    Decimal yufu; // balance, or remaining uses on a counted card
};

// A blank typed or scanned at either end of the number is no part of it: card numbers are stored
// without.
std::optional<MemberCard> findMemberByCard(db::Connection &conn, qint64 userid,
                                           const QString &kahao);
std::optional<MemberCard> findMemberById(db::Connection &conn, qint64 userid, qint64 hyid);

enum class CardStatus { Normal, Expired, Void };

// "正常", "到期", "作废".
QString statusText(CardStatus status);

// What the status rule does to the dialog's expiry picker.
enum class ExpiryPicker {
    Keep, // a void card: the picker keeps its state and date
    Enable, // a type with validity: enabled and set to the member's expiry
    Disable, // a type without validity: disabled, keeping its date
};

struct CardState
{
    CardStatus status = CardStatus::Normal;
    ExpiryPicker picker = ExpiryPicker::Keep;
};

// The card's status on `today`: an expiry of today is still valid, the day before is expired; a
// type without validity is always valid, whatever date the card holds.
CardState cardState(const MemberCard &member, const QDate &today);

// A stored operation with its member's present figures, for view mode.
struct StoredOperation
{
    qint64 cwmxid = 0;
    QString bianhao;
    QString lei; // the kind: "续卡", "充值", ...
    MemberCard member;
    Decimal jine;
    Decimal mingxi;
    QDateTime shijian;
    QString beizhu;
};

// The journal row of the account with the number (its first, when several share it), joined to
// its member and card type; nothing when there is none or its member is gone.
std::optional<StoredOperation> loadStoredOperation(db::Connection &conn, qint64 userid,
                                                   const QString &bianhao);

} // namespace tavelro::members
