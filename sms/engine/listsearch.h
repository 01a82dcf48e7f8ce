#pragma once
// The search of the address book (号码查询), which gives its whole statement rather than a fragment.

namespace tavelro::sms {

void registerListSearch();

} // namespace tavelro::sms
