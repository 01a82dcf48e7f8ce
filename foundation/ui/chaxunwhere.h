#pragma once
// The search conditions of the list windows. The operator picks a condition by its name and types
// or chooses a value; the result is a statement fragment that starts with " and " and refers to
// the list's tables by the aliases its query gives them:
//   会员信息查询        a = hy_hy, b = hy_hylei
//   计时消费查询        a = hy_jishi, b = hy_hy, c = hy_shangpin, d = hy_yuangong
//   商品查询, 库存查询  a = hy_shangpin, b = hy_splei
//   员工查询            a = hy_yuangong, b = hy_dian
// 号码查询 gives the address book's whole query instead. Values are always bound, so a quote or a
// percent sign in a search text is searched for, never read as part of the statement.

#include "foundation/db/sql.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavelro::ui {

struct ChaxunInput
{
    QString kind; // the dialog's title
    QString condition; // the condition's name
    QString value; // the text typed
    QString category; // the name chosen from a list
    bool byTime = false;
    QDate from; // the time range of 计时消费查询, when byTime
    QDate to;
    qint64 userid = 0; // the account, for 号码查询
    QDate today; // for 显示到期会员卡
};

// The prompt that stands first in every condition list.
inline const QString ChaxunPrompt = QStringLiteral("选择类别查找");

// The prompt followed by the conditions a kind offers, in the order the lists show them.
QStringList chaxunConditions(const QString &kind);

// The fragment for the input; an empty fragment when the condition narrows nothing (a store
// search without a store), nothing when the kind has no such condition.
std::optional<db::Sql> chaxunWhere(const ChaxunInput &input);

} // namespace tavelro::ui
