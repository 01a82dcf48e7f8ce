#pragma once
// The pickers of the address book (选择通讯录: rows ticked) and of the account's own message
// templates (选择模板: one row).

namespace tavelro::sms {

void registerPickerModes();

} // namespace tavelro::sms
