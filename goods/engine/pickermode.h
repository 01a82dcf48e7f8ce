#pragma once
// The goods picker (选择商品) and its sub-modes: "jici" the counted goods of one card type (the
// caller's key), "jintui" goods kept in stock, "jishi" goods sold by the hour or day. No sub-mode,
// "jici" and "sp" tick rows; the others pick one.

namespace tavelro::goods {

void registerPickerMode();

} // namespace tavelro::goods
