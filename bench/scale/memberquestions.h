#pragma once
// The member list's search (会员信息查询) as its dialog asks it, on the scale shop: each
// condition with values of each shape by how many members hold them, beside the same search
// as it was before it looked at the list's first members, in turns, with the plan of its first
// page.

#include "bench/scale/scaleshop.h"

namespace tavelro::bench {

// Registers the search as it was before beside it; once, after the member list's own.
void registerMemberQuestionsBefore();
// `<back end>: 会员信息 <question> <value shape>: <N> ms (before <M> ms; ...)`, the condition made
// as the dialog makes it and the first page read as the list reads it.
void measureMemberQuestions(ScaleShop &shop, int rounds);

} // namespace tavelro::bench
