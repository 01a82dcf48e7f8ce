/*
 * Reads and changes the account's contacts in hy_dxhaoma, with every statement limited by userid.
 * Each change first checks the number's form with numberRefusal, then goes through writeUnique,
 * which pairs a duplicate check with the write; a false result from it becomes the duplicate
 * refusal text.
 */
#include "contacts.h"
#include "uniquewrite.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "members/engine/notices.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::sms {

namespace {

    const QString kMissing = u"号码不存在!"_s;

    Contact contactOf(const db::Recordset &rs)
    {
        // Reads the current row only; when several rows match, that is the first one, so the
        // query's ordering decides which.
        return { rs.integer(u"hmid"), { rs.text(u"ming"), rs.text(u"hao") } };
    }

    bool found(db::Connection &conn, const Sql &query)
    {
        return !conn.GetRecordset(query).isEmpty();
    }

    // Another contact of the account with this number (exceptHmid 0: any contact).
    bool numberTaken(db::Connection &conn, qint64 userid, const QString &hao, qint64 exceptHmid)
    {
        return found(conn,
                     Sql("select hmid from hy_dxhaoma where hao=? and hmid<>? and userid=?",
                         { hao, exceptHmid, userid }));
    }

    qint64 insertContact(db::Connection &conn, qint64 userid, const ContactFields &fields)
    {
        // Insert returns the new row's id, and the announcement follows at once inside the write,
        // so addContact and keepTestNumber need none of their own.
        const qint64 hmid
            = conn.Insert(u"hy_dxhaoma"_s,
                          { { "userid", userid }, { "ming", fields.ming }, { "hao", fields.hao } });
        conn.announce(ContactsTopic);
        return hmid;
    }

} // namespace

Sql contactListSelect(qint64 userid, const Sql &search)
{
    // With a search, the search's own full statement replaces this one, and the empty statement
    // tells the caller to use it.
    if (!search.isEmpty())
        return {};
    return Sql("select hmid,ming,hao from hy_dxhaoma where userid=?", { userid });
}

QString contactListKey()
{
    return u"hmid"_s;
}

std::optional<Contact> findContact(db::Connection &conn, qint64 userid, qint64 hmid)
{
    const db::Recordset rs = conn.GetRecordset(
        Sql("select hmid,ming,hao from hy_dxhaoma where hmid=? and userid=?", { hmid, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    return contactOf(rs);
}

QString numberRefusal(const QString &hao)
{
    if (hao.isEmpty())
        return u"号码不能为空!"_s;
    // Characters, not UTF-16 units: a number typed with a character outside the basic plane is
    // as long as it looks.
    if (hao.toUcs4().size() != 11)
        return members::kBadMessageNumber;
    return {};
}

ContactResult addContact(db::Connection &conn, qint64 userid, const ContactFields &fields)
{
    if (const QString refusal = numberRefusal(fields.hao); !refusal.isEmpty())
        return { 0, refusal };
    qint64 hmid = 0;
    // exceptHmid 0 makes any existing contact with this number count as a duplicate.
    if (!writeUnique(
            conn, [&] { return numberTaken(conn, userid, fields.hao, 0); },
            [&] { hmid = insertContact(conn, userid, fields); }))
        return { 0, u"该号码已存在!"_s };
    return { hmid, {} };
}

ContactResult updateContact(db::Connection &conn, qint64 userid, qint64 hmid,
                            const ContactFields &fields)
{
    if (const QString refusal = numberRefusal(fields.hao); !refusal.isEmpty())
        return { 0, refusal };
    int changed = 0;
    // The contact being edited is left out of the check, so saving it with its own number is not a
    // duplicate.
    if (!writeUnique(
            conn, [&] { return numberTaken(conn, userid, fields.hao, hmid); },
            [&] {
                changed = conn.ExecuteSql(
                    Sql("update hy_dxhaoma set ming=?,hao=? where hmid=? and userid=?",
                        { fields.ming, fields.hao, hmid, userid }));
            }))
        return { 0, u"该号码与另一个重复!"_s };
    // No row matched this id for this account, so the missing-number text comes back and nothing
    // is announced.
    if (changed == 0)
        return { 0, kMissing };
    conn.announce(ContactsTopic);
    return { hmid, {} };
}

void deleteContact(db::Connection &conn, qint64 userid, qint64 hmid)
{
    conn.ExecuteSql(Sql("delete from hy_dxhaoma where hmid=? and userid=?", { hmid, userid }));
    conn.announce(ContactsTopic);
}

std::optional<Contact> testContact(db::Connection &conn, qint64 userid)
{
    // Newest first, so contactOf reads the 测试号码 contact with the highest hmid.
    const db::Recordset rs = conn.GetRecordset(
        Sql("select hmid,ming,hao from hy_dxhaoma where ming=? and userid=? order by hmid desc",
            { kTestContact, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    return contactOf(rs);
}

ContactResult keepTestNumber(db::Connection &conn, qint64 userid, const QString &hao)
{
    if (const QString refusal = numberRefusal(hao); !refusal.isEmpty())
        return { 0, refusal };
    // Contacts named 测试号码 are left out, so the test contact's own number does not block itself.
    const auto heldByOther = [&] {
        return found(conn,
                     Sql("select hmid from hy_dxhaoma where hao=? and ming<>? and userid=?",
                         { hao, kTestContact, userid }));
    };
    qint64 hmid = 0;
    if (!writeUnique(conn, heldByOther, [&] {
            const std::optional<Contact> kept = testContact(conn, userid);
            // An existing test contact comes back unchanged; only an account without one stores
            // the typed number as a new contact.
            hmid = kept ? kept->hmid : insertContact(conn, userid, { kTestContact, hao });
        }))
        return { 0, u"该号码已存在,请换一个!"_s };
    return { hmid, {} };
}

} // namespace tavelro::sms
