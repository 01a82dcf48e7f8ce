#pragma once
// The search conditions of the list windows, as the search dialog offers them. The kinds and their
// conditions are registered by the subsystems that own the lists (foundation/db/searchcatalog.h);
// the fragment a condition gives starts with " and " and refers to the list's tables by the
// aliases its query gives them, or for 号码查询 is the address book's whole query.

#include "foundation/db/sql.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::ui {

struct ChaxunInput
{
    QString kind; // the dialog's title
    QString condition; // the condition's name
    QString value; // the text typed
    QString category; // the name chosen from a list
    bool byTime = false;
    QDate from; // the time range of a kind that offers one, when byTime
    QDate to;
    qint64 userid = 0; // the account
    QDate today; // for conditions that compare with the day
    // The list's connection, on which a search may look at its rows before choosing how the
    // list reads them.
    db::Connection *conn = nullptr;
};

// The prompt that stands first in every condition list.
inline const QString ChaxunPrompt = QStringLiteral("选择类别查找");

// The prompt followed by the conditions a kind offers, in the order the lists show them.
QStringList chaxunConditions(const QString &kind);

// The fragment for the input; an empty fragment when the condition narrows nothing (a store
// search without a store), nothing when the kind has no such condition.
std::optional<db::Sql> chaxunWhere(const ChaxunInput &input);

} // namespace tavelro::ui
