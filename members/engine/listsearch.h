#pragma once
// The search conditions of the member list (会员信息查询), over its aliases a = hy_hy, b = hy_hylei.

namespace tavelro::members {

void registerListSearch();

} // namespace tavelro::members
