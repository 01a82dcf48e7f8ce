#pragma once
// The kinds of records this subsystem's logic announces after it changed them; the lists that
// show them refresh on these (see Connection::announce and Session::changed).

#include <QString>

namespace tavelro::accounts::topics {

inline const QString Stores = QStringLiteral("stores");
inline const QString Employees = QStringLiteral("employees");

} // namespace tavelro::accounts::topics
