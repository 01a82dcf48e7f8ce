#pragma once
// What an account needs before its windows work, copied from the service's defaults at every
// start, and the rows a newer program adds to the defaults themselves.

#include <QtGlobal>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

// Copies the defaults the account lacks (units, templates, rights, options, receipt settings),
// adds the built-in administrator when the account has no employee at all, the default member
// category, and the stock flag of goods that have none. One transaction: a failure leaves the
// account as it was and throws DbError. An account that lacks none of it is only read.
void provisionAccount(db::Connection &main, db::Connection &accounts, qint64 userid);

// Adds the redemption option and template to the defaults and to the account when the defaults
// lack them. Throws DbError.
void upgradeData(db::Connection &initialData, db::Connection &main, qint64 userid);

} // namespace tavelro::accounts
