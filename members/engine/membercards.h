#pragma once
// Member cards as the member card dialog issues and edits them: the holder's data, the card type,
// the salesperson, the birthday (solar or lunar), the figures, the expiry and the void flag.
//
// An issue is one transaction. Everything that could refuse it is checked first, including the
// rule row the card's first posting will need (counted goods for a renewal, a minimum row for a
// recharge, the points rule of a type that earns points), so a card never stays issued half-way.
// Card numbers and phones are unique per account: the database holds the account to it, and a
// twin saved by another workstation meanwhile is refused with the same text. A card number is
// stored, and compared with the account's, without blanks at either end.
//
// The figures (points, consumption, balance) are typed in only to back-enter an old member, and
// only while the card has no journal row; otherwise postings alone move them. The options of the
// group "faka" are read inside the transaction, so a refusal follows the options as stored.
//
// Database failures are thrown as DbError; nothing is written then.

#include "cardtypes.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::members {

inline const QString kCardNumberEmpty = QStringLiteral("卡号不能为空!");
inline const QString kHolderEmpty = QStringLiteral("姓名不能为空!");
inline const QString kNoCardType = QStringLiteral("请选择会员卡类别!");
inline const QString kPhoneEmpty = QStringLiteral("请填写联系电话!");
inline const QString kPhoneNot11 = QStringLiteral("手机号码不合规范,请确认11位号码且半角输入!");
inline const QString kCardOrPhoneExists = QStringLiteral("该卡号或电话已存在!");
inline const QString kCardOrPhoneOfAnother = QStringLiteral("该会员卡号或电话与另一个重复!");
inline const QString kCardTypeMoveRefused
    = QStringLiteral("不能完成操作,您所更换的会员卡类别包含有不同的充值或计次续卡信息!");
inline const QString kMemberMissing = QStringLiteral("数据不存在!");
inline const QString kFigureNotANumber = QStringLiteral("请输入正确的数字!");
// A type whose switch is on without the rule row its cards need (a type copied from an older
// edition and never saved since): the issue is refused before the card is written.
inline const QString kTypeLacksCounted
    = QStringLiteral("该会员卡类别没有设置计次商品,请先在会员类别中设置!");
inline const QString kTypeLacksRecharge
    = QStringLiteral("该会员卡类别没有设置充值规则,请先在会员类别中设置!");
inline const QString kTypeLacksPoints
    = QStringLiteral("该会员卡类别没有设置积分规则,请先在会员类别中设置!");

inline const QString kCardOptionGroup = QStringLiteral("faka");
inline const QString kBackEntryOption = QStringLiteral("补录老会员");
inline const QString kExpiryEditOption = QStringLiteral("允许修改会员卡期限");

// What the member card form holds.
struct MemberCardForm
{
    QString bianhao; // card number
    QString typeName; // the card type, by its name
    QString ming; // holder
    QString pinyin;
    QString dianhua; // phone: 11 GBK bytes
    QString dizhi;
    QDate chusheng; // birthday; with nong the lunar year, month and day as a date
    bool nong = false;
    QString qq;
    QString zheng;
    QString salesperson; // an employee's name; empty for none
    // The figures as typed; empty counts as 0. Written only when back-entering.
    QString jifen;
    QString xiaofei;
    QString yufu;
    QDate daoqi; // expiry
    bool zuofei = false; // void; an issue is never void
    QString beizhu;
};

// Where the operator goes to mend a refused form.
enum class MemberCardField { None, CardNumber, Type, Name, Phone, Figures };

// The first posting an issued card goes into, with what the dialog of that posting is given.
struct FirstPostingPlan
{
    FirstPosting kind = FirstPosting::None;
    qint64 hyid = 0;
    QString bianhao;
    QString ming;
    QString typeName;
    QString dianhua;
    bool typeExpires = false; // the type's validity switch
    QDate daoqi; // the expiry chosen in the form
    bool jici = false;
    bool chongzhi = false;
    QString uses; // a renewal: the first counted row's uses as a whole number
    QString price; // a renewal: its price
    QString minimum; // a recharge: the type's minimum, put into amount and new total
};

struct MemberCardResult
{
    qint64 hyid = 0;
    QString refusal; // nothing was written
    MemberCardField field = MemberCardField::None;
    FirstPostingPlan next; // an issue: what follows it
    bool ok() const { return refusal.isEmpty(); }
};

// A stored card as the form shows it.
struct StoredMemberCard
{
    qint64 hyid = 0;
    MemberCardForm form;
    bool hasJournal = false; // its figures came from postings and stay read-only
    bool typeExpires = false;
    bool typeCounts = false; // the balance holds uses
};

// The account's type names in the order of their keys, and its employees' names likewise.
QStringList cardTypeNames(db::Connection &conn, qint64 userid);
QStringList salespersonNames(db::Connection &conn, qint64 userid);
// The name of the account's employee, empty for none.
QString salespersonName(db::Connection &conn, qint64 userid, qint64 ygid);
// The account's type of that name with its rule rows; nothing when there is none.
std::optional<CardType> cardTypeNamed(db::Connection &conn, qint64 userid, const QString &name);
// Inside a transaction that writes members: the employee who sold them, held against its
// deletion until the commit; none (0) when the account has no such employee (any more).
qint64 salespersonForUse(db::Connection &conn, qint64 userid, qint64 ygid);

// The refusals that need no database, in the form's order; an empty result passes.
MemberCardResult checkMemberCardForm(const MemberCardForm &form);

// Issues a card. Without 补录老会员 the figures are 0 and `next` says which posting follows;
// with it the typed figures are stored and nothing follows.
MemberCardResult addMemberCard(db::Connection &conn, qint64 userid, const MemberCardForm &form);
// Writes the edited card. The type may change only to one that agrees in the counted-uses and
// stored-value switches; the expiry is written only for a type with validity while
// 允许修改会员卡期限 is on; the figures only under 补录老会员 for a card without journal rows.
MemberCardResult editMemberCard(db::Connection &conn, qint64 userid, qint64 hyid,
                                const MemberCardForm &form);
// Nothing when the account has no such card.
std::optional<StoredMemberCard> loadMemberCard(db::Connection &conn, qint64 userid, qint64 hyid);

} // namespace tavelro::members
