#pragma once
// The search conditions of the timed consumption (计时消费查询), over its aliases a = hy_jishi,
// b = hy_hy, c = hy_shangpin, d = hy_yuangong.

namespace tavelro::cashdesk {

void registerListSearch();

} // namespace tavelro::cashdesk
