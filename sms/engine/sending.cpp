/*
 * Turns a send request into queued outgoing rows. recipients() picks the source by mode: one
 * member card, a member list's current rows kept only where they match the ids captured when the
 * dialog opened, the address-book contacts that were picked, or the typed number alone.
 * sendMessage() fills each recipient's name into the text and checks in a fixed order: the form
 * (no reads), the account's switch, that someone is left, the stock against the summed message
 * count, then sensitive words under content control. Only after all of these pass does it call
 * queueMessages. listedSelect is shared by the send and by listedMembers, so the ids captured at
 * opening and the rows read at sending come from the same statement.
 */
#include "sending.h"
#include "contacts.h"
#include "rules.h"
#include "templates.h"

#include "foundation/db/adoconn.h"
#include "foundation/util/messagecount.h"
#include "members/engine/notices.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tavelro::sms {

namespace {

    using db::Sql;

    // A name for the "{客户}" placeholder and the phone the row is queued to.
    struct Recipient
    {
        QString name;
        QString phone;
    };

    // Keeps the order of hmids, not of the book. An hmid gone from the book is skipped, and a
    // repeated hmid yields its contact twice: hmids {7,3,9} with 9 deleted gives [7,3].
    QList<Recipient> contacts(db::Connection &conn, qint64 userid, const QList<qint64> &hmids)
    {
        // The whole book in one read: a few thousand rows at most, and no statement per pick.
        db::Recordset rs = conn.GetRecordset(
            Sql("select hmid,ming,hao from hy_dxhaoma where userid=?", { userid }));
        QHash<qint64, Recipient> book;
        for (; !rs.atEnd(); rs.next())
            book.insert(rs.integer(u"hmid"), { rs.text(u"ming"), rs.text(u"hao") });
        QList<Recipient> found;
        for (const qint64 hmid : hmids) {
            const auto it = book.constFind(hmid);
            if (it != book.cend())
                found << *it;
        }
        return found;
    }

    // At most one recipient, sent to the stored dianhua whatever the number field says. The list
    // is empty when the card is gone or belongs to another account, and sendMessage turns that
    // into kNobodyToSend.
    QList<Recipient> member(db::Connection &conn, qint64 userid, qint64 hyid)
    {
        const db::Recordset rs = conn.GetRecordset(
            Sql("select ming,dianhua from hy_hy where hyid=? and userid=?", { hyid, userid }));
        if (rs.isEmpty())
            return {};
        return { { rs.text(u"ming"), rs.text(u"dianhua") } };
    }

    // The account's members that a member list's statement lists, in key order.
    Sql listedSelect(const Sql &columns, qint64 userid, const Sql &members)
    {
        // The list statement becomes the derived table s, so it only has to yield a hyid column.
        // The outer m.userid=? keeps every row to this account whatever that statement selects.
        return Sql("select ") + columns
            + Sql(" from hy_hy m where m.userid=? and m.hyid in (select s.hyid from (", { userid })
            + members + Sql(") s) order by m.hyid");
    }

    // Intersects the list's rows as they are now with the ids taken at opening. A member that
    // joined the list later is not sent to, and one that left it or was deleted is dropped; the
    // rows stay in hyid order.
    QList<Recipient> members(db::Connection &conn, qint64 userid, const SendRequest &request)
    {
        const QSet<qint64> listed(request.ids.cbegin(), request.ids.cend());
        db::Recordset rs
            = conn.GetRecordset(listedSelect(Sql("m.hyid,m.ming,m.dianhua"), userid, request.members));
        QList<Recipient> found;
        for (; !rs.atEnd(); rs.next()) {
            if (listed.contains(rs.integer(u"hyid")))
                found << Recipient { rs.text(u"ming"), rs.text(u"dianhua") };
        }
        return found;
    }

    QList<Recipient> recipients(db::Connection &conn, qint64 userid, const SendRequest &request)
    {
        // Member and Members return at once; Free falls through to the contacts or the typed
        // number below.
        switch (request.mode) {
        case SendMode::Member:
            return member(conn, userid, request.hyid);
        case SendMode::Members:
            return members(conn, userid, request);
        case SendMode::Free:
            break;
        }
        // A typed number goes as typed, even when the book holds it under a name.
        if (request.ids.isEmpty())
            return { { kTypedName, request.number } };
        return contacts(conn, userid, request.ids);
    }

    SendResult refuse(const QString &text, SendField focus = SendField::None)
    {
        // Fields in order: refusal, focus, showWords, queued; a refusal never queues anything.
        return { text, focus, false, 0 };
    }

} // namespace

// Feeds the number field when exactly one contact was picked. The send still goes through
// contacts() by hmid, not through this text.
QString contactNumber(db::Connection &conn, qint64 userid, qint64 hmid)
{
    const std::optional<Contact> contact = findContact(conn, userid, hmid);
    return contact ? contact->fields.hao : QString();
}

QString templateText(db::Connection &conn, qint64 userid, qint64 mbid)
{
    const std::optional<MessageTemplate> found = findTemplate(conn, userid, mbid);
    return found ? found->fields.neirong : QString();
}

// Uses the same statement as members(), so every id captured here can match a row at send time.
QList<qint64> listedMembers(db::Connection &conn, qint64 userid, const db::Sql &members)
{
    db::Recordset rs = conn.GetRecordset(listedSelect(Sql("m.hyid"), userid, members));
    QList<qint64> ids;
    ids.reserve(rs.size());
    for (; !rs.atEnd(); rs.next())
        ids << rs.integer(u"hyid");
    return ids;
}

// The order is number, content, number format, length. The function reads nothing, so the dialog
// can run it before any progress box; the default result has an empty refusal and so counts as ok.
SendResult checkForm(const SendRequest &request)
{
    if (request.number.isEmpty())
        return refuse(kNoNumber, SendField::Number);
    if (request.content.isEmpty())
        return refuse(kNoContent, SendField::Content);
    // kNumberList skips the format check because the recipients come from ids. In Member mode the
    // caller's text must still pass it even though the stored phone is used.
    if (request.number != kNumberList && !members::isMessageNumber(request.number))
        return refuse(kBadNumber, SendField::Number);
    // Measured on the text as it stands now, however it got into the field.
    if (countedLength(request.content) > kMaxLength)
        return refuse(kTooLong);
    return {};
}

SendResult sendMessage(db::Connection &conn, qint64 userid, const SendRequest &request,
                       const QueueProgress &progress)
{
    if (SendResult form = checkForm(request); !form.ok())
        return form;

    const AccountSms account = accountSms(conn, userid);
    if (!account.switchedOn)
        return refuse(members::kSmsSwitchedOff);

    QList<Outgoing> rows;
    qint64 needed = 0;
    // Reading the recipients comes before the stock check, which needs every filled text.
    for (const Recipient &r : recipients(conn, userid, request)) {
        Outgoing row { r.phone, request.content };
        // Every occurrence is replaced, so the length and message count depend on each recipient's
        // name.
        row.text.replace(u"{客户}"_s, r.name);
        // Each recipient's text is charged as it is queued: a long name can make it two.
        needed += messageCount(row.text);
        rows << row;
    }
    if (rows.isEmpty())
        return refuse(kNobodyToSend);
    // Example: three recipients whose texts take two messages each need 6, so a stock of 5 refuses
    // and nothing is queued.
    if (needed > account.stock)
        return refuse(members::kNotEnoughStock);

    // Checks the text as typed, not the texts with the names filled in.
    if (account.contentControlled && !firstSensitiveWord(conn, request.content).isEmpty()) {
        SendResult result = refuse(kSendHasSensitiveWord, SendField::Content);
        result.showWords = true;
        return result;
    }

    queueMessages(conn, userid, rows, account.review, progress);
    // An empty refusal marks success; queued is the number of rows handed to queueMessages.
    return { {}, SendField::None, false, int(rows.size()) };
}

} // namespace tavelro::sms
