#pragma once
// What this workstation remembers between starts: the identifier that ties it to its store, and
// the shop account it signed up or logged in with. Both live in the data folder, so a data folder
// moved to a new computer keeps its store, and each database keeps its own account.

#include <QString>

namespace tavelro::shell {

// A stable identifier of this computer, made once and kept.
QString workstationId();
void setWorkstationId(const QString &id);

// The account remembered for the current database, empty when there is none.
QString rememberedAccount();
void rememberAccount(const QString &userid);

} // namespace tavelro::shell
