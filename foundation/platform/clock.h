#pragma once
// The current date and time: one function, so tests can fix the clock.

#include <QDateTime>
#include <functional>

namespace tavelro::platform {

using ClockHandler = std::function<QDateTime()>;

QDateTime now();   // local time
QDate today();
ClockHandler setClock(ClockHandler clock);

} // namespace tavelro::platform
