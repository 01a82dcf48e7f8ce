#pragma once
// The kinds of records the member postings announce after their commit (see
// db::Connection::announce), so the lists that show them refresh.

#include <QString>

namespace tavelro::members::topics {

inline const QString Members = QStringLiteral("members");
inline const QString CardTypes = QStringLiteral("cardtypes");
// The text messages waiting to be sent.
inline const QString QueuedMessages = QStringLiteral("queuedmessages");

} // namespace tavelro::members::topics
