#pragma once
// What this subsystem's engine registers at start-up: its named rights and its document kinds.
// Checks and commands name a right by its constant here, never by a text of their own.

#include <QString>

namespace tavelro::members {

inline const QString RightCardTypes = QStringLiteral("会员类别");
inline const QString RightMembers = QStringLiteral("会员信息");
inline const QString RightRecharge = QStringLiteral("会员充值");
inline const QString RightRenewal = QStringLiteral("会员续卡");
inline const QString RightReceiptSettings = QStringLiteral("小票配置");

void registerEngine();

} // namespace tavelro::members
