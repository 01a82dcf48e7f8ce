#pragma once
// The search conditions of the member list (会员信息查询), over its aliases a = hy_hy, b = hy_hylei.

namespace tavelro::members {

// How many of an account's first members in the list's order a searched text is first looked
// for in: a walk of them costs the service back end a few milliseconds.
constexpr int MembersSampled = 20000;

void registerListSearch();

} // namespace tavelro::members
