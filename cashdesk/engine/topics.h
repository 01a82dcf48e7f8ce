#pragma once
// What the cash desk's postings announce after their commit (see db::Connection::announce), so
// the lists that show them refresh.

#include <QString>

namespace tavelro::cashdesk::topics {

// The timings of hy_jishi: started, settled or voided.
inline const QString Timings = QStringLiteral("timings");
// The gift list of hy_hyduihuan: a new gift named at a redemption, or the list emptied.
inline const QString Gifts = QStringLiteral("gifts");

} // namespace tavelro::cashdesk::topics
