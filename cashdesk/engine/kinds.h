#pragma once
// The documents the cash desk posts, registered at start-up (registration.cpp).

#include "documents/kinds.h"

namespace tavelro::cashdesk::kinds {

inline const documents::DocumentKind Recharge { QStringLiteral("充值"), QStringLiteral("CZ") };
inline const documents::DocumentKind Sale { QStringLiteral("消费"), QStringLiteral("XF") };
// A timing carries its number from its start, before the settlement writes the journal row: its
// numbers stand in hy_jishi, so an open timing's number is never issued again.
inline const documents::DocumentKind TimedSale { QStringLiteral("计时消费"), QStringLiteral("JSXF"),
                                                 true, "hy_jishi" };

} // namespace tavelro::cashdesk::kinds
