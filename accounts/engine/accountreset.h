#pragma once
// Putting a shop account back to a fresh state. Both resets delete only; the defaults come back
// from the provisioning of the next start.

#include <QStringList>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

// What system initialisation empties for the account: journal, counters, stock movements and
// configuration, in the order they are deleted. Members, card types, goods, stock levels,
// employees, stores, templates and the address book keep their rows.
const QStringList &initialisedTables();
// What the restore of defaults empties: the options and the prompt switches.
const QStringList &defaultTables();

// Empties the tables for the account only. One transaction: all of it lands or none, and a
// failure throws DbError.
void deleteAccountRows(db::Connection &conn, qint64 userid, const QStringList &tables);

} // namespace tavelro::accounts
