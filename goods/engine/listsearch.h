#pragma once
// The search conditions of the goods and stock lists (商品查询, 库存查询), over their aliases
// a = hy_shangpin, b = hy_splei.

namespace tavelro::goods {

void registerListSearch();

} // namespace tavelro::goods
