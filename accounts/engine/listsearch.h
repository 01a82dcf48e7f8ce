#pragma once
// The search conditions of the employee list (员工查询), over its aliases a = hy_yuangong, b = hy_dian.

namespace tavelro::accounts {

void registerListSearch();

} // namespace tavelro::accounts
