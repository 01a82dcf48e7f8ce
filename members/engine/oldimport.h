#pragma once
// Members brought over from a shop's older edition: every member of its database "qhfhy" is added
// to the account, with its category found by name or created. A member whose category the older
// edition no longer has (it kept members of a deleted category) goes under the Excel import's card
// type "导入类别", made when the account has none, and is counted apart, so the shop can give it a
// type of its own.
//
// The import is one transaction: a database error or a value that is not what its column holds
// stops it, and nothing of it stays. A member whose card number or phone the account already has
// (or that an earlier row of the same run brought) is skipped and counted, so running it twice
// adds nobody. A category it creates has every switch off and no rule rows: the older edition's
// rules do not fit this system's rule tables, and the shop sets them in the card type dialog.
//
// Copying: texts lose blanks at either end (the older database pads fixed-width columns); a NULL
// becomes an empty text, 0, or no date; dates are kept as dates whatever text form the older
// server gave them in.

#include "foundation/db/sql.h"
#include "members/engine/registration.h"

#include <QString>

namespace tavelro {
struct Operator;
}

namespace tavelro::db {
class Connection;
class CAdoConnJiubanSql;
} // namespace tavelro::db

namespace tavelro::members {

inline const QString kOldDataMissing = QStringLiteral("无法获得青禾坊会员2.0数据");
inline const QString &kOldImportRight = RightMembers;
inline const QString kOldImportRefused = QStringLiteral("对不起,您没有此权限!");

// The file the older edition leaves in its data folder; without it there is nothing to import.
QString oldEditionMarkerPath();
bool oldEditionPresent();

// The older database's members with their categories (none for a member whose category is gone),
// in the order the database gives them.
db::Sql oldMembersQuery();

struct OldImportResult
{
    QString refusal; // the operator lacks the right; nothing was read or written
    int imported = 0;
    int skipped = 0; // card number or phone already there
    int uncategorised = 0; // of the imported, those whose category was gone
    bool ok() const { return refusal.isEmpty(); }
};

// Copies the source's members into the account, the operator as their salesperson. Throws
// DbError on a database error or a value that cannot be copied; nothing is written then.
OldImportResult importOldMembers(db::Connection &conn, db::CAdoConnJiubanSql &source,
                                 qint64 userid, const Operator &op);

// "数据导入成功!" with the counts, naming the members put under the import card type.
QString oldImportSummary(const OldImportResult &result);

} // namespace tavelro::members
