/*
 * Checks a new password for GBK encodability and a byte limit. It changes an operator's password
 * only after proving the old one, and the update itself still requires the old digest.
 */
#include "operatorpassword.h"

#include "foundation/db/adoconn.h"
#include "foundation/util/gbk.h"
#include "foundation/util/md5.h"

namespace tavelro::accounts {

using db::Sql;

QString passwordRefusal(const QString &password)
{
    if (password.isEmpty())
        return QStringLiteral("密码不能为空!");
    if (!gbk::encodable(password))
        return QStringLiteral("密码中含有无法保存的字符,请只用汉字、字母、数字和常用符号!");
    // Thirty Chinese characters make 60 GBK bytes and pass; thirty-one make 62 and are refused.
    if (gbk::byteLength(password) > PasswordMaxBytes)
        return QStringLiteral("密码不能超过60个字节(一个汉字占两个字节)!");
    return {};
}

PasswordChange changeOperatorPassword(db::Connection &conn, qint64 userid, const QString &number,
                                      const QString &oldPassword, const QString &newPassword,
                                      const QString &newAgain)
{
    const QString oldDigest = CMd5::HexDigest(oldPassword);
    // A wrong old password is reported before any mismatch or refusal of the new one, whatever was
    // typed in the new fields.
    if (conn.GetRecordset(
                Sql("select ygid from hy_yuangong where bianhao=? and mima=? and userid=?",
                    { number, oldDigest, userid }))
            .isEmpty())
        return PasswordChange::WrongOldPassword;
    if (newPassword != newAgain)
        return PasswordChange::Mismatch;
    if (!passwordRefusal(newPassword).isEmpty())
        return PasswordChange::Refused;
    // Keeping the old digest in the where clause means a row whose password changed since the
    // check is left alone. Zero rows then come back and are reported as WrongOldPassword.
    const int changed = conn.ExecuteSql(
        Sql("update hy_yuangong set mima=? where bianhao=? and mima=? and userid=?",
            { CMd5::HexDigest(newPassword), number, oldDigest, userid }));
    return changed > 0 ? PasswordChange::Changed : PasswordChange::WrongOldPassword;
}

} // namespace tavelro::accounts
