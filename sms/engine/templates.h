#pragma once
// The account's message templates as the template dialog and list change them: the system's own
// templates (the notices fill them) beside the account's, each name once per account. Refusals
// the operator must read come back as text; database failures are thrown as DbError.

#include "rules.h"

#include "foundation/db/sql.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::sms {

// Announced after every commit that changed the account's templates.
inline const QString TemplatesTopic = QStringLiteral("smstemplates");

inline const QString kGreeting = QStringLiteral("尊敬的{客户}:");

struct TemplateFields
{
    QString ming; // name
    QString neirong; // text
};

struct MessageTemplate
{
    qint64 mbid = 0;
    TemplateFields fields;
    bool system = false; // xt: the notices' own; its name stays and it is never deleted
};

// Why a save was refused, and where the operator goes to mend it.
struct TemplateRefusal
{
    enum class Field { None, Name, Content };
    QString text;
    Field field = Field::None;
    bool isError = false; // shown as an error rather than a hint
    bool sensitive = false; // the list of sensitive words follows the message
    bool refused() const { return !text.isEmpty(); }
};

// What a save came to: the template's id, or the refusal.
struct TemplateResult
{
    qint64 mbid = 0;
    TemplateRefusal refusal;
    bool ok() const { return !refusal.refused(); }
};

// The list's statement up to its account filter (mbid, ming, neirong, luokuan, xt) and its key.
db::Sql templateListSelect(qint64 userid);
QString templateListKey();

std::optional<MessageTemplate> findTemplate(db::Connection &conn, qint64 userid, qint64 mbid);

// The checks of a template's fields before it is written, in the order the operator meets them:
// name, text, length, then (under content control) the sensitive words. A word list that cannot
// be read refuses by throwing.
TemplateRefusal checkTemplateFields(db::Connection &conn, const TemplateFields &fields,
                                    bool contentControlled);

// Adds an own template after checkTemplateFields() passed. Refused: "该模板已存在!".
TemplateResult addTemplate(db::Connection &conn, qint64 userid, const TemplateFields &fields);
// Writes name and text of a template; a system template keeps its name whatever was typed.
// Refused: "该模板与另一个重复!", "该模板不存在!".
TemplateResult updateTemplate(db::Connection &conn, qint64 userid, qint64 mbid,
                              const TemplateFields &fields);
// What refuses the template's delete before the operator is asked ("系统模板无法删除!"), or an
// empty text.
QString templateDeleteRefusal(db::Connection &conn, qint64 userid, qint64 mbid);
// Deletes an own template; the refusal, or an empty text when it is gone.
QString deleteTemplate(db::Connection &conn, qint64 userid, qint64 mbid);

// Makes the account's message signature once, from the name of the workstation's store cut to
// six GBK bytes of whole characters. True when it was made now.
bool ensureSignature(db::Connection &conn, qint64 userid, qint64 did);

// The text with the greeting header put in front, or with every greeting header taken out.
QString withGreeting(const QString &text, bool on);

// The text a test send of the template queues: the customer is "客户"; a system template shows
// its amounts as "100" and its time as `now`, an own template keeps them as written.
QString testText(const QString &text, bool system, const QDateTime &now);

// Why the account cannot send a test of the template's text now, or an empty text: the switch,
// then the stock against the messages the queued test text takes, then the template's length.
QString testSendRefusal(const AccountSms &account, const QString &text, const QString &queued);

} // namespace tavelro::sms
