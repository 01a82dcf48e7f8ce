#pragma once
// The text message that tells a member about an operation just posted: the account's template of
// the operation's kind, filled with the operation's values, checked against the account's SMS
// switch and message stock, and queued for the service, which delivers it and keeps the stock.
// Database failures are thrown as DbError; the window shows them and queues nothing.

#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "foundation/util/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tavelro::db {
class Connection;
}

namespace tavelro::members {

// The refusals a window shows under "提示信息" with the exclamation icon.
inline const QString kSmsSwitchedOff = QStringLiteral("对不起,您的短信功能已关闭!");
inline const QString kNotEnoughStock = QStringLiteral("对不起,您仓库中已没有足够的短信可供发送!");

// A number a hand-written message may go to: checked by its length only, 11 characters.
inline const QString kBadMessageNumber = QStringLiteral("号码不合规范!");
// A group message finds no member to go to.
inline const QString kNobodyToMessage = QStringLiteral("没有发送的对象");
inline bool isMessageNumber(const QString &number)
{
    return number.size() == 11;
}

enum class NoticeKind { Xuka, Chongzhi, Xiaofei, JishiXiaofei, Duihuan };

// The template's name: "续卡", "充值", "消费", "计时消费", "兑换".
QString templateName(NoticeKind kind);

// The account's option that switches the kind's notice on.
struct NoticeOption
{
    QString group;
    QString name;
};
NoticeOption noticeOption(NoticeKind kind);

// Placeholders and their values, in the order the kind lists them.
using Placeholders = QList<std::pair<QString, QString>>;

// Replaces every occurrence of each placeholder in one pass over the template, so a value that
// happens to look like a placeholder (a holder named "{门店}") is sent as it stands. Placeholders
// the list lacks stay in the text.
QString fillTemplate(const QString &text, const Placeholders &values);

// A stored time as the notices show it: "yyyy-MM-dd HH:mm:ss", whatever the machine's language.
QString noticeTime(const QDateTime &time);
// An expiry date, or "无" for a card type without validity.
QString expiryText(const std::optional<QDate> &expiry);

// The values of each kind, as the posting dialog holds them. Amounts typed by the operator go
// as typed; what the notice reads back after the posting (the journal row's time, the member's
// remaining balance or uses, the sale's amount) is read by the builder.
struct XukaNotice
{
    QString phone;
    QString bianhao; // the renewal's number: its journal row gives {时间}
    qint64 hyid = 0; // the member's uses after the renewal give {现有次数}
    QString holder;
    QString cash;
    std::optional<QDate> expiry;
    QString store;
};

struct ChongzhiNotice
{
    QString phone;
    QString bianhao;
    QString holder;
    QString credited;
    QString cash;
    QString balance;
    QString store;
    std::optional<QDate> expiry;
};

struct XiaofeiNotice
{
    QString phone;
    QString bianhao; // its journal row of kind 消费 gives {时间} and {消费金额}
    qint64 hyid = 0;
    QString holder;
    QString earned; // points earned by the sale ("0" without a points switch)
    QString points; // the member's points after it
    QString store;
};

struct JishiNotice
{
    QString phone;
    QString bianhao; // the timing's number
    qint64 hyid = 0;
    QString holder;
    QDateTime start;
    QDateTime end;
    bool byHour = true; // 小时 shows the times to the second, 天 the dates only
    QString amount;
    QString earned;
    QString points;
    QString store;
};

struct DuihuanNotice
{
    QString phone;
    qint64 hyclid = 0; // the redemption row
    QDateTime time; // the redemption row's insertion time
    QString holder;
    QString redeemed;
    QString left;
    QString store;
};

Placeholders placeholders(db::Connection &conn, qint64 userid, const XukaNotice &n);
Placeholders placeholders(db::Connection &conn, qint64 userid, const ChongzhiNotice &n);
Placeholders placeholders(db::Connection &conn, qint64 userid, const XiaofeiNotice &n);
Placeholders placeholders(db::Connection &conn, qint64 userid, const JishiNotice &n);
Placeholders placeholders(db::Connection &conn, qint64 userid, const DuihuanNotice &n);

struct Notice
{
    enum Outcome {
        Ready, // text and count are set; queue it
        NotWanted, // the kind's option is off: nothing to say
        NoPhone, // the member has no phone to send to
        SmsOff, // kSmsSwitchedOff
        NoStock, // kNotEnoughStock
    };
    Outcome outcome = NotWanted;
    QString phone;
    QString key; // the operation it tells of: its number, or redemptionKey()
    QString text;
    int count = 1; // messageCount() of the text
};

// Builds a kind's notice after its posting: option, phone, the account's SMS switch (off reads
// neither stock nor template), the stock, the template filled, the count against the stock. The
// connection is the main one (CAdoConn): it reaches the accounts and SMS databases by name.
Notice buildNotice(db::Connection &conn, qint64 userid, const XukaNotice &n);
Notice buildNotice(db::Connection &conn, qint64 userid, const ChongzhiNotice &n);
Notice buildNotice(db::Connection &conn, qint64 userid, const XiaofeiNotice &n);
Notice buildNotice(db::Connection &conn, qint64 userid, const JishiNotice &n);
Notice buildNotice(db::Connection &conn, qint64 userid, const DuihuanNotice &n);

// The account's SMS switch (dxzt) and message stock (cangku.shu), which every notice and every
// hand-written message is held to; a missing row is thrown as DbError naming it.
bool smsSwitchedOn(db::Connection &conn, qint64 userid);
qint64 messageStock(db::Connection &conn, qint64 userid);

// Before a posting with the option 验证会员: Ready exactly when the SMS switch is on and the stock
// holds one message; SmsOff or NoStock otherwise. Nothing is built.
Notice::Outcome noticeGate(db::Connection &conn, qint64 userid);

// Adds a Ready notice to the send queue under its operation's key and returns the queue key the
// database gave it; any other notice queues nothing and gives 0. Queueing leaves the stock alone:
// the service takes it when it delivers. The row is one insert: on a connection inside a
// transaction it lands or goes with that transaction.
qint64 queueNotice(db::Connection &conn, qint64 userid, const Notice &notice);

// A redemption has no document number: its notice is queued under this key, which no number has.
QString redemptionKey(qint64 hyclid);
// The redemption row a redemptionKey() names; 0 for any other key.
qint64 redemptionOf(const QString &key);

// Inside a void's transaction: takes the voided operation's notice off the queue if the service
// has not delivered it yet, so that no member is told of an operation that no longer stands.
void withdrawNotice(db::Connection &conn, qint64 userid, const QString &key);

// Inside a posting's transaction, after its rows are written and before its commit: builds the
// notice and queues it when it is ready, so the posting and its notice land together or not at
// all. A database failure of either is returned as text and taken back alone (a savepoint): the
// posting stands without its notice, also on the service back end, which would otherwise refuse
// the posting's commit after the failed statement.
template<typename Values>
QString queueNoticeInPosting(db::Connection &conn, qint64 userid, const Values &values,
                             Notice &notice)
{
    db::Savepoint part(conn);
    try {
        Notice built = buildNotice(conn, userid, values);
        queueNotice(conn, userid, built);
        part.release();
        notice = built;
    } catch (const db::DbError &e) {
        return e.description();
    }
    return {};
}

} // namespace tavelro::members
