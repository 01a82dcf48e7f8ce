#pragma once
// The account's stock of text messages (cangku), as the workstation spends it on a message it
// sends itself. Each function takes the messages database's connection; failures are thrown as
// DbError.

#include <QtGlobal>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

// Takes one message from the stock; false, and nothing taken, when none is left. One statement
// decides and takes, so two workstations cannot both spend the last message and the stock never
// goes below zero.
bool takeOneMessage(db::Connection &sms, qint64 userid);
// Whether at least one message is left.
bool messageLeft(db::Connection &sms, qint64 userid);

} // namespace tavelro::accounts
