#pragma once
// The store picker (选择门店): one row of the account's stores.

namespace tavelro::accounts {

void registerPickerMode();

} // namespace tavelro::accounts
