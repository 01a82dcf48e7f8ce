#pragma once
// What the service writes for the account once a member's phone has acted: the verification code
// it sent to a phone (wx_yzm), and the card number a WeChat scan sent (wx_smbianhao). The program
// only reads these rows, and clears the scanned numbers before it waits for a new one. Each
// function takes the main connection; failures are thrown as DbError.

#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

// The code most recently sent to the phone, exactly as the service recorded it.
std::optional<QString> latestVerificationCode(db::Connection &main, qint64 userid,
                                              const QString &phone);

// Deletes the numbers of that kind scanned so far: an old one must not pass for the member's card.
void clearScannedNumbers(db::Connection &main, qint64 userid, const QString &kind);
// The number of that kind scanned last, if any.
std::optional<QString> latestScannedNumber(db::Connection &main, qint64 userid,
                                           const QString &kind);

} // namespace tavelro::accounts
