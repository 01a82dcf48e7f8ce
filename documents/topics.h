#pragma once
// What the document postings announce after their commit (see db::Connection::announce), so the
// lists that show them refresh.

#include <QString>

namespace tavelro::documents::topics {

// The operation journal: the operations' and the financial lists.
inline const QString Journal = QStringLiteral("journal");

} // namespace tavelro::documents::topics
