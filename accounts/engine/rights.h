#pragma once
// The rights an account grants its ordinary operators, as stored in hy_quan. Administrators pass
// every check; an ordinary operator passes only what the account grants. The names are those of
// the rights catalog; each subsystem registers its own.

#include <QMap>
#include <QString>

namespace tavelro {
struct Operator;
}

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

// Whether the operator may use the right in the account. Throws DbError, and UnknownRight for a
// name the catalog does not hold, whoever the operator.
bool rightGranted(db::Connection &conn, qint64 userid, const Operator &op, const QString &right);

// The account's rights as stored: every registered name, true only where quan is 1.
// Throws DbError.
QMap<QString, bool> loadRights(db::Connection &conn, qint64 userid);
// Writes every registered right of the account at once (a name missing from the map is refused),
// adding the rows the account lacks; all of it lands or none. Throws DbError.
void saveRights(db::Connection &conn, qint64 userid, const QMap<QString, bool> &rights);

} // namespace tavelro::accounts
