#pragma once
// What this subsystem's engine registers at start-up: its named rights. Checks and commands name
// a right by its constant here, never by a text of their own.

#include <QString>

namespace tavelro::reports {

inline const QString RightJournal = QStringLiteral("会员操作流水");
inline const QString RightFinances = QStringLiteral("会员财务状况");
inline const QString RightConsumption = QStringLiteral("会员消费状况");
inline const QString RightPoints = QStringLiteral("会员积分状况");

void registerEngine();

} // namespace tavelro::reports
