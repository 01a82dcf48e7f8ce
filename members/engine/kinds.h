#pragma once
// The documents the member card operations post, registered at start-up (registration.cpp).

#include "documents/kinds.h"

namespace tavelro::members::kinds {

inline const documents::DocumentKind Renewal { QStringLiteral("续卡"), QStringLiteral("XK") };

} // namespace tavelro::members::kinds
