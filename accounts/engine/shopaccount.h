#pragma once
// The shop account's own row in the accounts database, as the start-up and the store dialog read
// it. Each function takes the accounts database's connection; failures are thrown as DbError.

#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

bool accountExists(db::Connection &accounts, qint64 userid);
// The account's name, or empty when there is no such account.
QString accountName(db::Connection &accounts, qint64 userid);
// The account's phone, or empty when there is no such account or it has none.
QString accountPhone(db::Connection &accounts, qint64 userid);

} // namespace tavelro::accounts
