#pragma once
// The SMS service's own page for the account, shown full-screen inside the program after every
// message the program queues and from its command; and the list of sensitive words, shown from
// the message dialogs and when their check refuses a text.

class QWidget;

namespace tavelro::sms {

void openServicePage(QWidget *parent);
void showSensitiveWords(QWidget *parent);

} // namespace tavelro::sms
