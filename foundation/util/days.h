#pragma once
// Where a day begins in the machine's zone.

#include <QDate>
#include <QDateTime>

namespace tavelro {

// The first instant of `day`, written as its midnight. Where the zone's summer time skipped that
// midnight (São Paulo's 2018-11-04 began at 01:00), QDateTime(day, QTime(0, 0)) is no moment at
// all and binds as no time; this is the day's first instant still, at the offset the clocks read
// until then, so that it binds, shows and compares as "yyyy-MM-dd 00:00:00". Stored times are
// clock texts, and a day's run of them starts there, whichever zone wrote them.
QDateTime dayStart(QDate day);

} // namespace tavelro
