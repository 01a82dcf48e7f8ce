#pragma once
// What this subsystem's engine registers at start-up: its named rights and its document kinds.
// Checks and commands name a right by its constant here, never by a text of their own.

#include <QString>

namespace tavelro::cashdesk {

inline const QString RightConsumption = QStringLiteral("会员消费");
inline const QString RightRedemption = QStringLiteral("积分兑换");
inline const QString RightTimedConsumption = QStringLiteral("计时消费");

void registerEngine();

} // namespace tavelro::cashdesk
