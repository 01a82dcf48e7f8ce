#pragma once
// The points redemptions of one member card, and their delete, which gives the points back.
//
// A redemption shows whatever became of its gift or of the employee who made it (their names
// show empty). The list's query is the select part, ordered and read by its key.

#include "foundation/db/sql.h"
#include "goods/engine/stockqueries.h"

#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::reports {

// The redemptions of the card, oldest first, within the period (goods::Period: all times or a
// span). Columns hyclid, bianhao, ming, wupin, jingshou, jifen1 (points before), jifen2 (points
// redeemed), jifen3 (points left), shijian, beizhu.
db::Sql redemptionsSelect(qint64 userid, const QString &bianhao, const goods::Period &period);
// The key the list is ordered and read by (see db::Cursor).
QString redemptionsKey();

// Deletes the redemption and gives its member exactly the points it stored as redeemed, in one
// transaction. False when it is gone already (another workstation deleted it first): nothing
// changes then. A redemption whose member is gone is deleted with nobody to give back to. The
// caller checks the operator's right first. Throws DbError.
bool deleteRedemption(db::Connection &conn, qint64 userid, qint64 hyclid);

} // namespace tavelro::reports
