/*
 * Computes, posts and takes back what a member operation does to a card's balance and expiry, all
 * inside the caller's transaction. A posting locks the member row with lockMember, works out the
 * change with cardChangeFor and writes it with postCardChange, which journals the change and the
 * expiry it replaced. A void reads that journal row back with storedCardChange and undoes it with
 * takeBackCardChange. Both writing paths announce topics::Members once the member row has been
 * updated.
 */
#include "cardchange.h"
#include "topics.h"

#include "accounts/engine/options.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/clock.h"

namespace tavelro::members {

Decimal carriedBalance(Decimal balance, bool expired, bool noCarry)
{
    return expired && noCarry ? Decimal() : balance;
}

db::Recordset lockMember(db::Connection &conn, qint64 userid, qint64 hyid)
{
    // Throws outside a transaction, so the row lock below can last until the caller's commit.
    db::requireTransaction(conn);
    return conn.GetRecordset(
        db::Sql("select bianhao,ming,dianhua,lid,zuofei,yufu,xiaofei,jifen,daoqi from hy_hy"
                " where hyid=? and userid=?",
                { hyid, userid })
        + db::Sql::forUpdate());
}

Decimal cardChangeFor(db::Connection &conn, qint64 userid, const QString &group,
                      const CardType &type, const db::Recordset &member, Decimal amount)
{
    const Decimal balance = member.decimal(u"yufu");
    // For a type without validity, or with no expiry date stored, the card is never expired, and
    // the option is not read.
    const bool expired = expiryPassed(type, member.date(u"daoqi"), platform::today());
    // The option is read only for a card it can concern.
    const bool noCarry
        = expired && accounts::optionOn(conn, userid, group, QStringLiteral("到期不累计"));
    // Built so that the new balance is carried + amount. For example, with a balance of 50 and an
    // amount of 100, the change is 100; on an expired card with the option on, it is 0 + 100 - 50
    // = 50, which leaves the card holding 100.
    return carriedBalance(balance, expired, noCarry) + amount - balance;
}

void postCardChange(db::Connection &conn, qint64 userid, documents::JournalEntry entry,
                    const CardType &type, const db::Recordset &member, const QDate &expiry)
{
    // Only a type with validity has its old expiry kept, which is the only case in which the
    // update below also writes daoqi.
    if (type.daoqi)
        entry.previousExpiry = member.date(u"daoqi");
    documents::writeJournal(conn, userid, entry);
    db::Sql update("update hy_hy set yufu=yufu+?",
                   { QVariant::fromValue(entry.balanceChange.value_or(Decimal())) });
    if (type.daoqi)
        update = update + db::Sql(",daoqi=?", { expiry });
    conn.ExecuteSql(update + db::Sql(" where hyid=? and userid=?", { entry.hyid, userid }));
    conn.announce(topics::Members);
}

std::optional<CardChange> storedCardChange(db::Connection &conn, qint64 userid,
                                           const QString &bianhao,
                                           const documents::DocumentKind &kind)
{
    // Held until the void's transaction ends, so that a second void of the same operation at
    // the same moment waits and then finds it gone, instead of taking the change back again.
    const db::Recordset row = conn.GetRecordset(
        db::Sql("select hyid,mingxi,jiudaoqi,yufuzeng from hy_caiwumx where bianhao=? and lei=? "
                "and userid=? order by cwmxid",
                { bianhao, kind.lei, userid })
        + db::Sql::forUpdate());
    // The first journal row by cwmxid is used, even when there are more.
    if (row.isEmpty())
        return std::nullopt;
    CardChange c;
    c.hyid = row.integer(u"hyid");
    // A null yufuzeng marks a row from before the journal kept the change, so its mingxi is taken
    // as the change.
    c.change = row.isNull(u"yufuzeng") ? row.decimal(u"mingxi") : row.decimal(u"yufuzeng");
    if (!row.isNull(u"jiudaoqi"))
        c.previousExpiry = row.date(u"jiudaoqi");
    return c;
}

bool takeBackCardChange(db::Connection &conn, qint64 userid, const CardChange &change)
{
    db::Sql update("update hy_hy set yufu=yufu-?", { QVariant::fromValue(change.change) });
    if (change.previousExpiry)
        update = update + db::Sql(",daoqi=?", { *change.previousExpiry });
    // The yufu>=? guard makes the update touch no row when the card holds less than the change, so
    // the balance never goes below what remains after the take-back; any count other than 1 is
    // reported as false.
    if (conn.ExecuteSql(update
                        + db::Sql(" where hyid=? and userid=? and yufu>=?",
                                  { change.hyid, userid, QVariant::fromValue(change.change) }))
        != 1)
        return false;
    conn.announce(topics::Members);
    return true;
}

} // namespace tavelro::members
