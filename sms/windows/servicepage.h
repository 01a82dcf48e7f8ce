#pragma once
// The SMS service's own page for the account, shown full-screen inside the program after every
// message the program queues and from its command.

class QWidget;

namespace tavelro::sms {

void openServicePage(QWidget *parent);

} // namespace tavelro::sms
