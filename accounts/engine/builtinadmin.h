#pragma once
// The built-in administrator every shop account starts with, so that an operator can log in at
// once. Its employee number is also its name. The number and the default password come from the
// settings, so a service can give its new accounts other ones.

#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

QString builtinAdminNumber();
QString builtinAdminPassword();

// Adds the built-in administrator to the account, in the store did (0: none yet), with the
// account's phone; returns its employee id. Works on any connection of the service.
qint64 addBuiltinAdmin(db::Connection &conn, qint64 userid, const QString &phone, qint64 did);

} // namespace tavelro::accounts
