#pragma once
// What this subsystem's engine registers at start-up: its named rights and its document kinds.
// Checks and commands name a right by its constant here, never by a text of their own.

#include <QString>

namespace tavelro::goods {

inline const QString RightGoods = QStringLiteral("商品服务信息");
inline const QString RightOrders = QStringLiteral("商品进退货");
inline const QString RightStock = QStringLiteral("库存状况");

void registerEngine();

} // namespace tavelro::goods
