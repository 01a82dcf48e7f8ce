#pragma once
// The kinds of records the goods postings announce after their commit (see
// db::Connection::announce), so the windows that show them refresh.

#include <QString>

namespace tavelro::goods::topics {

inline const QString Categories = QStringLiteral("goodscategories");
inline const QString Goods = QStringLiteral("goods");

} // namespace tavelro::goods::topics
