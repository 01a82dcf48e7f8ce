#pragma once
// The member list's query and its delete rule, apart from the window that shows them.
//
// The list reads every member of the account, or only the 100 newest until the operator widens
// it; a condition then narrows within what was read. A member keeps its row when its card type or
// its salesperson is gone (the name shows empty), so no card drops out of sight.

#include "foundation/db/adoconn.h"
#include "foundation/db/sql.h"

#include <QString>

namespace tavelro::members {

// How many members the list reads before it is widened.
constexpr int NewestMembers = 100;

inline const QString kMemberInUse = QStringLiteral("无法完成删除,至少有一条信息与其关联!");

// The list's statement up to its account filter: hyid, lei, bianhao, ming, dianhua, dizhi,
// chusheng, jifen, yufu, xiaofei, szdaoqi, daoqi, zuofei, jingshou, beizhu over the aliases
// a (hy_hy), b (hy_hylei) and c (hy_yuangong) that the search conditions use.
db::Sql memberListSelect(qint64 userid, bool all);
// The key the list is ordered and read by (see db::Cursor).
QString memberListKey();
// How many members of the account the list shows under a condition over a and b, counted by the
// database.
int countMembers(db::Connection &conn, qint64 userid, const db::Sql &condition);
// The condition of a category picked in the tree.
db::Sql memberCategoryCondition(const QString &category);

// What a group message to a list statement (up to its conditions) would reach: its members, and
// how many of them have a phone that is no number of 11 characters.
struct ListPhones
{
    int members = 0;
    int badPhones = 0;
};
ListPhones listPhones(db::Connection &conn, const db::Sql &members);
// Narrows a list statement to the members whose phone has 11 characters.
db::Sql elevenCharacterPhones();

// Deletes the member unless the journal, a points redemption or an open timed session names it:
// then the refusal comes back and nothing is written.
QString deleteMember(db::Connection &conn, qint64 userid, qint64 hyid);

} // namespace tavelro::members
