/*
 * Writes and deletes journal rows inside a posting's transaction. Each change announces the
 * Journal topic; inside a transaction the announcement waits for the commit. holdJournalNames()
 * runs before writeJournal(), so the names the row carries are locked before it exists.
 */
#include "journal.h"
#include "topics.h"

#include "accounts/engine/employees.h"
#include "accounts/engine/stores.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/rowlock.h"
#include "foundation/db/transaction.h"

namespace tavelro::documents {

QString topUpRemark()
{
    return QStringLiteral("余额不足,补充充值");
}

// Returns the first refusal only: a missing employee ends the check before the store is locked.
std::optional<QString> holdJournalNames(db::Connection &conn, qint64 userid, qint64 ygid,
                                        qint64 did)
{
    // Employees before stores: every posting locks them in that order.
    if (ygid != 0 && !db::lockForUse(conn, "hy_yuangong", "ygid", ygid, userid))
        return accounts::kEmployeeMissing;
    if (did != 0 && !db::lockForUse(conn, "hy_dian", "did", did, userid))
        return accounts::kStoreMissing;
    return std::nullopt;
}

qint64 writeJournal(db::Connection &conn, qint64 userid, const JournalEntry &entry)
{
    // Throws before announcing, so nothing is queued for a change that never runs.
    db::requireTransaction(conn);
    conn.announce(topics::Journal);
    db::Connection::Values values { { "userid", userid },
                                    { "hyid", entry.hyid },
                                    { "did", entry.did },
                                    { "ygid", entry.ygid },
                                    { "bianhao", entry.bianhao },
                                    { "lei", entry.lei },
                                    { "jine", QVariant::fromValue(entry.jine) },
                                    { "mingxi", QVariant::fromValue(entry.mingxi) },
                                    { "beizhu", entry.beizhu } };
    // An invalid date is left out like an absent one, so the row carries no jiudaoqi.
    if (entry.previousExpiry && entry.previousExpiry->isValid())
        values.push_back({ "jiudaoqi", *entry.previousExpiry });
    if (entry.balanceChange)
        values.push_back({ "yufuzeng", QVariant::fromValue(*entry.balanceChange) });
    if (entry.pointsChange)
        values.push_back({ "jifenzeng", QVariant::fromValue(*entry.pointsChange) });
    // Returns the key the insert reads back.
    return conn.Insert(QStringLiteral("hy_caiwumx"), values);
}

// Returns 0 when no row of the account carries the number.
int deleteJournal(db::Connection &conn, qint64 userid, const QString &bianhao)
{
    db::requireTransaction(conn);
    conn.announce(topics::Journal);
    return conn.ExecuteSql(
        db::Sql("delete from hy_caiwumx where bianhao=? and userid=?", { bianhao, userid }));
}

} // namespace tavelro::documents
