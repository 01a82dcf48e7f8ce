#pragma once
// Writing the account's receipt settings (read with members::readReceiptSettings). The account
// has one settings row; a save adds it when it is missing, so an account that lost it gets its
// fonts back instead of a save that silently changes nothing.
//
// Database failures are thrown as DbError; nothing is written then.

#include "members/engine/receipt.h"

namespace tavelro::cashdesk {

// What the restore writes.
members::ReceiptSettings defaultReceiptSettings();

// The account's settings; the defaults when its row is missing.
members::ReceiptSettings readOrDefaultReceiptSettings(db::Connection &conn, qint64 userid);

// Saves the faces, sizes and footer in one transaction. An empty face or a size of 0 (none
// chosen in its list) keeps the stored one, or the default for a new row.
void saveReceiptSettings(db::Connection &conn, qint64 userid,
                         const members::ReceiptSettings &settings);

} // namespace tavelro::cashdesk
