#pragma once
// The option 验证会员 of the checkout and the timed settlement: before the card is charged, a code
// goes to the member's phone and the operator types it back. Without messages to send (the
// service switched off, no stock) the member cannot be verified: the operator is told and the
// posting goes on unverified.

#include <QString>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::cashdesk {

// False when the operator cancelled the code or the gate could not be read (shown): post nothing.
bool verifyMember(Session &session, const QString &dianhua, QWidget *parent);

} // namespace tavelro::cashdesk
