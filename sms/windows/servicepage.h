#pragma once
// The SMS service's own page for the account, shown full-screen inside the program after every
// message the program queues and from its command; and the list of sensitive words, shown from
// the message dialogs and when their check refuses a text.

#include <QString>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::sms {

// `mode` is "send" after a queued notice; the page does not depend on it.
void openServicePage(Session &session, QWidget *parent, const QString &mode = {});
void showSensitiveWords(Session &session, QWidget *parent);

} // namespace tavelro::sms
