#pragma once
// A hand-written message sent from the send dialog: to one typed number, to contacts of the
// address book, to one member or to the members of a member list. Each recipient gets the text
// with "{客户}" filled with its name; the checks come in the order the operator meets them, and
// then every recipient's row is queued in one transaction, or none. Failures are thrown as
// DbError; a check that cannot read refuses.

#include "foundation/db/sql.h"
#include "members/engine/notices.h"
#include "sms/engine/rules.h"

#include <QList>
#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::sms {

// The number field names no number when it holds recipients that were picked or handed over.
inline const QString kNumberList = QStringLiteral("号码列表");
// The name a typed number is sent with.
inline const QString kTypedName = QStringLiteral("客户");

inline const QString kNoNumber = QStringLiteral("请填写发送号码或列表!");
inline const QString kNoContent = QStringLiteral("请填写短信内容!");
inline const QString &kBadNumber = members::kBadMessageNumber;
// The send dialog's own words for a sensitive word (the template dialog says 发送).
inline const QString kSendHasSensitiveWord
    = QStringLiteral("对不起,您的短信包含有敏感字,因此不能保存!");
// Everybody picked or handed over is gone from the book or the member cards.
inline const QString &kNobodyToSend = members::kNobodyToMessage;

enum class SendMode {
    Free, // a typed number, or contacts of the address book
    Member, // one member
    Members, // the members of a member list
};

struct SendRequest
{
    SendMode mode = SendMode::Free;
    QString number; // the number field: a number, kNumberList, or (mode Member) what the caller put
    QString content;
    // Free: the contacts picked (hmid), none for the typed number. Members: the members the list
    // held as the dialog opened (hyid), each sent to only while it still matches `members`.
    QList<qint64> ids;
    qint64 hyid = 0; // Member: sent to the member's stored phone, whatever the number field says
    db::Sql members; // Members: the list's statement, rows of hy_hy a with a.hyid
};

enum class SendField { None, Number, Content };

struct SendResult
{
    QString refusal; // empty: queued
    SendField focus = SendField::None;
    bool showWords = false; // the sensitive words follow the refusal
    int queued = 0;
    bool ok() const { return refusal.isEmpty(); }
};

// The number of a contact picked alone, shown in the number field; empty when it is gone.
QString contactNumber(db::Connection &conn, qint64 userid, qint64 hmid);
// The text of one of the account's templates, loaded as the message; empty when it is gone.
QString templateText(db::Connection &conn, qint64 userid, qint64 mbid);

// The members a list statement holds, in the list's order (by hyid).
QList<qint64> listedMembers(db::Connection &conn, qint64 userid, const db::Sql &members);

// The checks of what the operator typed, which read nothing: the dialog makes them before it
// shows a progress box. sendMessage() makes them first too.
SendResult checkForm(const SendRequest &request);

// Checks and queues, telling `progress` how far the queuing has come. Contacts and members that
// are gone by now are passed over; when nobody is left the send is refused. Announces the
// queue's topic.
SendResult sendMessage(db::Connection &conn, qint64 userid, const SendRequest &request,
                       const QueueProgress &progress = {});

} // namespace tavelro::sms
