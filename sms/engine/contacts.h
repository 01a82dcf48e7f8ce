#pragma once
// The account's address book: a name and an 11-character number per contact, each number once
// per account, and the contact 测试号码 that keeps the number the template tests go to. Refusals
// the operator must read come back as text; database failures are thrown as DbError.

#include "foundation/db/sql.h"

#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::sms {

// Announced after every commit that changed the account's contacts.
inline const QString ContactsTopic = QStringLiteral("smscontacts");

// The contact whose number the template tests are sent to.
inline const QString kTestContact = QStringLiteral("测试号码");

struct ContactFields
{
    QString ming; // name, may be empty
    QString hao; // number
};

struct Contact
{
    qint64 hmid = 0;
    ContactFields fields;
};

// What a change of a contact came to: its id, or the text that tells why nothing changed.
struct ContactResult
{
    qint64 hmid = 0;
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// The list's statement up to its account filter (hmid, ming, hao) and its key. The number search
// gives a whole statement of its own, which stands in for it: with a search, nothing.
db::Sql contactListSelect(qint64 userid, const db::Sql &search = {});
QString contactListKey();

std::optional<Contact> findContact(db::Connection &conn, qint64 userid, qint64 hmid);

// Why a number cannot be a contact's, by its form alone: empty, or not 11 characters long (only
// the length counts). Empty when it can.
QString numberRefusal(const QString &hao);

// Refused: the number's form, "该号码已存在!".
ContactResult addContact(db::Connection &conn, qint64 userid, const ContactFields &fields);
// Refused: the number's form, "该号码与另一个重复!", "号码不存在!".
ContactResult updateContact(db::Connection &conn, qint64 userid, qint64 hmid,
                            const ContactFields &fields);
void deleteContact(db::Connection &conn, qint64 userid, qint64 hmid);

// The newest contact 测试号码, if the account has one.
std::optional<Contact> testContact(db::Connection &conn, qint64 userid);
// Accepts the number for a test: refused when another contact holds it ("该号码已存在,请换一个!").
// The account's first test number is kept as the contact 测试号码; a later one leaves that contact
// as it is, and the caller sends to the number as typed.
ContactResult keepTestNumber(db::Connection &conn, qint64 userid, const QString &hao);

} // namespace tavelro::sms
