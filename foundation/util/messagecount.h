#pragma once
// How many text messages a notice takes, as the program charges the account's message stock and
// as the stand-in service delivers it. Both count by this rule, so that a queued notice never
// needs more messages than the check before queueing allowed for.

#include <QString>

namespace tavelro {

// The counted characters of a text are its GBK bytes, the two bytes of a wide character counting
// as one (an odd byte left over does not count). Up to 56 counted characters take one message;
// more take two, however long the text is.
int messageCount(const QString &text);
// The counted characters alone, as the message dialogs' counter shows them.
int countedLength(const QString &text);

} // namespace tavelro
