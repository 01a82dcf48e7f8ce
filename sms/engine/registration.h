#pragma once
// What this subsystem's engine registers at start-up: its named rights. Checks and commands name
// a right by its constant here, never by a text of their own.

#include <QString>

namespace tavelro::sms {

inline const QString RightSmsCentre = QStringLiteral("短信服务中心");
inline const QString RightTemplates = QStringLiteral("短信模板");
inline const QString RightContacts = QStringLiteral("通讯录");
inline const QString RightSend = QStringLiteral("发送短信");

void registerEngine();

} // namespace tavelro::sms
