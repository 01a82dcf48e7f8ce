#pragma once
// The rights of the logged-in operator. Administrators pass every check; an ordinary operator
// passes only what the account grants in hy_quan. A check that cannot read the database refuses.

#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;

namespace tavelro::db {
class Connection;
}

// True when the logged-in operator (theApp.m_strJibie, theApp.m_strUserid) may use the right.
// Errors of the database are shown and count as a refusal.
bool CheckRight(tavelro::db::Connection &conn, const QString &right);

namespace tavelro::accounts {

// The refusals, each with the text its kind of window shows.
// A dialog that is refused in its set-up: "对不起您没有此权限!"; the caller then rejects.
bool checkDialogRight(tavelro::db::Connection &conn, const QString &right,
                      QWidget *parent = nullptr);
// A list view: same text as a dialog; the caller closes its frame on false.
bool checkViewRight(tavelro::db::Connection &conn, const QString &right, QWidget *parent = nullptr);
// A menu command of the application, and the password dialog: "对不起,您没有此权限!".
bool checkCommandRight(tavelro::db::Connection &conn, const QString &right);

// The administrative functions that refuse every ordinary operator without reading hy_quan.
bool isOrdinaryOperator();

// The 24 rights an account grants, in the order the rights dialog shows them.
const QStringList &allRights();

// The account's rights as stored: every one of the 24 names, true only where quan is 1.
// Throws DbError.
QMap<QString, bool> loadRights(tavelro::db::Connection &conn, qint64 userid);
// Writes all 24 rights of the account at once (a name missing from the map is refused), adding
// the rows the account lacks; all of it lands or none. Throws DbError.
void saveRights(tavelro::db::Connection &conn, qint64 userid, const QMap<QString, bool> &rights);

} // namespace tavelro::accounts
