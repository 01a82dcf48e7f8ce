#pragma once
// The three member reports: every member of the account with one figure of the card, its balance
// (or uses left), its cumulative consumption or its points, and the total of that figure.
//
// A member shows whatever became of its card type (the category shows empty), so no card drops
// out of a report. The list's query is the select part, then the category or search condition
// over the aliases a (hy_hy) and b (hy_hylei); its total is one aggregate over the same rows,
// summed exactly by the database, whatever part of the list the grid has read.

#include "foundation/db/sql.h"
#include "foundation/util/decimal.h"

#include <QString>

#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::reports {

enum class MemberFigure { Balance, Consumption, Points };

// The column of hy_hy that the report shows: yufu, xiaofei or jifen.
QString figureColumn(MemberFigure figure);

// Columns hyid, lei, bianhao, ming, dianhua, dizhi, chusheng, the figure's column, beizhu.
db::Sql memberReportSelect(qint64 userid, MemberFigure figure);
// The key the report is ordered and read by: the members in the order they were made.
QString memberReportKey();
// The statement of that sum, its one column `total`.
db::Sql memberReportTotalSelect(qint64 userid, MemberFigure figure, const db::Sql &condition);
// The sum of the figure over the rows that memberReportSelect(userid, figure) + condition
// lists; 0 for none. Throws DbError.
Decimal memberReportTotal(db::Connection &conn, qint64 userid, MemberFigure figure,
                          const db::Sql &condition);
// The same sum over every member of the account, or over the members of the card type of that
// name (memberCategoryCondition()), without reading the members: on the service back end from
// the figures it keeps per card type, on the embedded back end from its index of the figures.
// Throws DbError.
Decimal memberReportTotal(db::Connection &conn, qint64 userid, MemberFigure figure,
                          const std::optional<QString> &category);
// The service back end's statement of that sum from its kept figures: columns n (the kept rows
// read) and total.
db::Sql memberKeptTotalSelect(qint64 userid, MemberFigure figure,
                              const std::optional<QString> &category);
// On the service back end, the account's kept figures folded into one row per card type. A
// connection that finds another folding them leaves them to it and waits for nothing. Throws
// DbError.
void foldMemberTotals(db::Connection &conn, qint64 userid);

} // namespace tavelro::reports
