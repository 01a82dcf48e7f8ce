/*
 * Reads the newest row of wx_yzm or wx_smbianhao for the account, taking the highest id as the
 * latest, and deletes the scanned numbers of one kind. After a clear, latestScannedNumber can only
 * return a number written since then.
 */
#include "phonereplies.h"

#include "foundation/db/adoconn.h"

namespace tavelro::accounts {

std::optional<QString> latestVerificationCode(db::Connection &main, qint64 userid,
                                              const QString &phone)
{
    // The highest yzid counts as the most recent code, and limit 1 returns at most that row.
    const db::Recordset rs = main.GetRecordset(
        db::Sql("select yzm from wx_yzm where userid=? and dianhua=? order by yzid desc limit 1",
                { userid, phone }));
    // A phone with no recorded code gives nullopt, not an empty string.
    if (rs.isEmpty())
        return std::nullopt;
    return rs.text(u"yzm");
}

void clearScannedNumbers(db::Connection &main, qint64 userid, const QString &kind)
{
    main.ExecuteSql(
        db::Sql("delete from wx_smbianhao where userid=? and lei=?", { userid, kind }));
}

std::optional<QString> latestScannedNumber(db::Connection &main, qint64 userid,
                                           const QString &kind)
{
    const db::Recordset rs = main.GetRecordset(
        db::Sql("select bianhao from wx_smbianhao where userid=? and lei=? "
                "order by bhid desc limit 1",
                { userid, kind }));
    if (rs.isEmpty())
        return std::nullopt;
    return rs.text(u"bianhao");
}

} // namespace tavelro::accounts
