/*
 * Reads the newest version published in the accounts database. Per account, it keeps one hy_tishi
 * row of kind '升级', where caozuo 1 silences the start-up's upgrade notice.
 */
#include "upgradenotice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"

using tavelro::db::Sql;

namespace tavelro::accounts {

PublishedVersion readPublishedVersion(db::Connection &accounts)
{
    db::Recordset rs = accounts.GetRecordset(
        Sql("select banben,qiangzhi,beizhu from shengji where ming='青禾坊云签本' order by sjid"));
    if (rs.atEnd())
        throw db::DbError(QStringLiteral("没有找到版本信息"));
    // Only qiangzhi 1 marks the version as forced; any other value reads as optional.
    return {int(rs.integer(u"banben")), rs.integer(u"qiangzhi") == 1, rs.text(u"beizhu")};
}

bool upgradeNoticeAllowed(db::Connection &main, qint64 userid)
{
    db::Recordset rs = main.GetRecordset(Sql("select caozuo from hy_tishi where lei='升级' and userid=?", {userid}));
    if (rs.atEnd()) {
        main.Insert(QStringLiteral("hy_tishi"), {{"userid", userid}, {"lei", QStringLiteral("升级")}, {"caozuo", 0}});
        return true;
    }
    // Any value other than 1, including the 0 written on first use, lets the notice show.
    return rs.integer(u"caozuo") != 1;
}

bool upgradeNoticeSilenced(db::Connection &main, qint64 userid)
{
    return !main.GetRecordset(Sql("select tsid from hy_tishi where lei='升级' and caozuo=1 and userid=?", {userid})).atEnd();
}

void setUpgradeNoticeSilenced(db::Connection &main, qint64 userid, bool silenced)
{
    // When the update touches no row, one is inserted with the wanted value; if the account has
    // several rows, the update sets all of them.
    const int caozuo = silenced ? 1 : 0;
    // The notice can be opened from the menu before the start-up's check made the row.
    if (main.ExecuteSql(Sql("update hy_tishi set caozuo=? where lei='升级' and userid=?", {caozuo, userid})) == 0)
        main.Insert(QStringLiteral("hy_tishi"), {{"userid", userid}, {"lei", QStringLiteral("升级")}, {"caozuo", caozuo}});
}

} // namespace tavelro::accounts
