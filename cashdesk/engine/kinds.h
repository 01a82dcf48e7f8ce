#pragma once
// The documents the cash desk posts, registered at start-up (registration.cpp).

#include "documents/kinds.h"

namespace tavelro::cashdesk::kinds {

inline const documents::DocumentKind Recharge { QStringLiteral("充值"), QStringLiteral("CZ") };
inline const documents::DocumentKind Sale { QStringLiteral("消费"), QStringLiteral("XF") };
inline const documents::DocumentKind TimedSale { QStringLiteral("计时消费"),
                                                 QStringLiteral("JSXF") };

} // namespace tavelro::cashdesk::kinds
