#pragma once
// What this subsystem's engine registers at start-up: its named rights. Checks and commands name
// a right by its constant here, never by a text of their own.

#include <QString>

namespace tavelro::accounts {

inline const QString RightEmployees = QStringLiteral("员工用户信息");
inline const QString RightStores = QStringLiteral("门店信息");
inline const QString RightChangeOperator = QStringLiteral("更换操作员");
inline const QString RightPassword = QStringLiteral("修改密码");

void registerEngine();

} // namespace tavelro::accounts
