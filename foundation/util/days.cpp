#include "days.h"

#include <QTime>

namespace tavelro {

QDateTime dayStart(QDate day)
{
    const QDateTime first = day.startOfDay();
    if (!first.isValid() || first.time() == QTime(0, 0))
        return first;
    // The clock reading 00:00 at the instant the day began: the offset that makes them one.
    const QDateTime midnightAsUtc(day, QTime(0, 0), Qt::UTC);
    return QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, int(first.secsTo(midnightAsUtc)));
}

} // namespace tavelro
