#pragma once
// A phone bound to the shop account through WeChat lets an operator log in by scanning a QR code.
// While none is bound the start-up offers the binding, unless the account switched the offer off
// (its hy_tishi row of kind 用户绑定 with caozuo 1).

#include "operatorlogin.h"

#include <optional>

namespace tavelro {
class Session;
}

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

// Whether the service has recorded a bound phone for the account (accounts: the accounts
// database).
bool accountPhoneBound(db::Connection &accounts, qint64 userid);

// Whether the binding offer is still wanted: the account has no switch row, or it reads 0.
bool bindingPromptWanted(db::Connection &main, qint64 userid);
// Makes sure the account has its switch row, wanted (0) when it is new.
void ensureBindingPromptSwitch(db::Connection &main, qint64 userid);
void setBindingPromptOff(db::Connection &main, qint64 userid, bool off);

// The employee of the account whose phone confirmed the showing of that code; none when no
// employee carries that phone.
std::optional<OperatorRow> operatorOfConfirmedScan(db::Connection &main, qint64 userid,
                                                   const QString &code);
// The employee whose phone is the account's own phone, the one a binding ties to the account.
std::optional<OperatorRow> operatorWithAccountPhone(db::Connection &accounts, db::Connection &main,
                                                    qint64 userid);

// Records the operator in the session.
void becomeOperator(Session &session, const OperatorRow &op);

} // namespace tavelro::accounts
