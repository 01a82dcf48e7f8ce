#pragma once
// The documents of goods, registered at start-up (registration.cpp): purchase and return orders,
// numbered without the operator's id, their numbers standing on the stock movements.

#include "documents/kinds.h"

namespace tavelro::goods::kinds {

inline const documents::DocumentKind Purchase { QStringLiteral("进货"), QStringLiteral("JH"), false,
                                                "hy_kucunmx" };
inline const documents::DocumentKind Return { QStringLiteral("退货"), QStringLiteral("TH"), false,
                                              "hy_kucunmx" };

} // namespace tavelro::goods::kinds

namespace tavelro::goods {

enum class OrderKind { Jinhuo, Tuihuo };

inline const documents::DocumentKind &documentKind(OrderKind kind)
{
    return kind == OrderKind::Tuihuo ? kinds::Return : kinds::Purchase;
}

} // namespace tavelro::goods
