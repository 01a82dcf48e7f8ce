#pragma once
// The start-up's last step before the counter opens: the store this workstation serves.

namespace tavelro {
class Session;
}

namespace tavelro::accounts {

// Finds the store bound to the session's workstation. Without one the store dialog asks for it:
// the choice among the account's stores, or the first store of an account that has none. The
// store found goes into the session. False, after telling the operator, when the workstation
// still has no store. Throws DbError.
bool settleWorkstationStore(Session &session);

} // namespace tavelro::accounts
