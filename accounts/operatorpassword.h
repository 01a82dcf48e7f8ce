#pragma once
// The logged-in operator changes his or her own password: the old one is proved first, then the
// new one, typed twice, replaces its digest.

#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

enum class PasswordChange { Changed, WrongOldPassword, Mismatch };

// Changes the password of the account's employee with this number (conn: the main database).
// The new password has no rule: empty, or the old one again, is accepted. WrongOldPassword also
// when the row no longer held the old password at the moment of the change, so "changed" is
// reported only for a row that was written.
PasswordChange changeOperatorPassword(db::Connection &conn, qint64 userid, const QString &number,
                                      const QString &oldPassword, const QString &newPassword,
                                      const QString &newAgain);

} // namespace tavelro::accounts
