#pragma once
// The period a list of dated records shows, asked with the time-range dialog as the list opens:
// a range of whole days or one month, with the caption the list shows for it. Cancel means all
// times, and the list keeps its own caption for that.

#include "goods/engine/stockqueries.h"

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace tavelro::goods {

struct PeriodAnswer
{
    Period period;
    bool month = false; // one month asked, not a range of days
    QString caption; // "查询时间段:从2026-03-01 00:00:00至2026-03-10 24:00:00", "查询时间段:2026年03月"
};

// The caption of a range of whole days, the last day's end written as `lastDayEnd`.
QString daysCaption(const QDate &first, const QDate &last, const QString &lastDayEnd);

// Empty on Cancel. `lastDayEnd`: how the caption writes the end of the last day of a range (the
// stock movements read it as its 24th hour, as the shop has always seen it).
std::optional<PeriodAnswer> askPeriod(QWidget *parent,
                                      const QString &lastDayEnd = QStringLiteral("24:00:00"));

} // namespace tavelro::goods
