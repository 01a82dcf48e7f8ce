#pragma once
// The rules every hand-written message obeys before it is queued: the counted length, the
// account's SMS switch, content control and stock, and the sensitive words. The template dialog's
// test send and the send dialog both check through here, and a batch is queued whole or not at
// all. Failures are thrown as DbError; a check that cannot read refuses, it never lets a message
// through unchecked.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::sms {

// Longer texts are refused; longer than kOneMessage counts as two messages.
inline constexpr int kMaxLength = 70;
inline constexpr int kOneMessage = 56;

inline const QString kTooLong = QStringLiteral("对不起,发送字数超过限制!");
inline const QString kHasSensitiveWord = QStringLiteral("对不起,您的短信包含有敏感字,因此不能发送!");

// What the account allows, read from its accounts row and its stock.
struct AccountSms
{
    bool switchedOn = false; // dxzt
    bool contentControlled = false; // dxgl: texts are checked for sensitive words
    int review = 1; // shenhe, queued with each hand-written message
    qint64 stock = 0; // cangku.shu
};
// The connection is the main one; it reaches the accounts and SMS databases by name.
AccountSms accountSms(db::Connection &conn, qint64 userid);

// The sensitive words, in the order added (all accounts share them).
QStringList sensitiveWords(db::Connection &conn);
// The first sensitive word the text contains, or an empty string.
QString firstSensitiveWord(db::Connection &conn, const QString &text);

// One message to queue.
struct Outgoing
{
    QString phone;
    QString text;
};
// Told on the queuing thread how far a batch has come: `done` of `items` rows queued, once with 0
// before the first row and then as the rows go in, the last time with all of them.
using QueueProgress = std::function<void(qint64 done, qint64 items)>;
// Queues every row, in order, in one transaction (or inside the caller's), or none. A list of
// many thousand goes in a few thousand rows a statement, not a round trip to the server each.
// Announces the queue's topic.
void queueMessages(db::Connection &conn, qint64 userid, const QList<Outgoing> &rows, int review,
                   const QueueProgress &progress = {});

} // namespace tavelro::sms
