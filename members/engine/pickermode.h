#pragma once
// The member picker (选择会员), over its aliases a = hy_hy, b = hy_hylei: ticks with no sub-mode,
// one row with any other.

namespace tavelro::members {

void registerPickerMode();

} // namespace tavelro::members
