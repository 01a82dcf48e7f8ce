/*
 * Changes a logged-in operator's password in hy_yuangong after proving the old password through
 * its MD5 digest on the account's employee with that number.
 */
#include "operatorpassword.h"

#include "foundation/db/adoconn.h"
#include "foundation/util/md5.h"

namespace tavelro::accounts {

using db::Sql;

PasswordChange changeOperatorPassword(db::Connection &conn, qint64 userid, const QString &number,
                                      const QString &oldPassword, const QString &newPassword,
                                      const QString &newAgain)
{
    const QString oldDigest = CMd5::HexDigest(oldPassword);
    if (conn.GetRecordset(
                Sql("select ygid from hy_yuangong where bianhao=? and mima=? and userid=?",
                    { number, oldDigest, userid }))
            .isEmpty())
        return PasswordChange::WrongOldPassword;
    // The old password is tested before the two new entries are compared, so a wrong old password
    // is reported even when the new entries differ too.
    if (newPassword != newAgain)
        return PasswordChange::Mismatch;
    const int changed = conn.ExecuteSql(
        Sql("update hy_yuangong set mima=? where bianhao=? and mima=? and userid=?",
            { CMd5::HexDigest(newPassword), number, oldDigest, userid }));
    return changed > 0 ? PasswordChange::Changed : PasswordChange::WrongOldPassword;
}

} // namespace tavelro::accounts
