#pragma once
// The logged-in operator changes his or her own password: the old one is proved first, then the
// new one, typed twice, replaces its digest.

#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

// The longest password: 60 GBK bytes, as the other short fields of the dialogs.
constexpr int PasswordMaxBytes = 60;

// Why a new password cannot be stored as typed, or an empty text. Passwords are stored as the
// digest of their GBK bytes, so a character GBK lacks would turn into "?" and "pass😀" would
// open what "pass?" opens; a longer password than the limit is refused rather than cut, since
// its owner types it whole at the login.
// "密码不能为空!", "密码中含有无法保存的字符,请只用汉字、字母、数字和常用符号!",
// "密码不能超过60个字节(一个汉字占两个字节)!".
QString passwordRefusal(const QString &password);

enum class PasswordChange { Changed, WrongOldPassword, Mismatch, Refused };

// Changes the password of the account's employee with this number (conn: the main database).
// A new password that passwordRefusal() refuses gives Refused; the old one again is accepted.
// WrongOldPassword also when the row no longer held the old password at the moment of the
// change, so "changed" is reported only for a row that was written.
PasswordChange changeOperatorPassword(db::Connection &conn, qint64 userid, const QString &number,
                                      const QString &oldPassword, const QString &newPassword,
                                      const QString &newAgain);

} // namespace tavelro::accounts
