#include "rights.h"

#include "foundation/ui/guard.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/initialdata.h"
#include "foundation/db/transaction.h"
#include "foundation/desktop/messagebox.h"
#include "shell/tavelroapp.h"

using namespace tavelro;

namespace {

enum class Outcome { Granted, Refused, Unreadable };

// An operator whose level is anything but the administrator's (an empty one included, as after a
// login that never completed) is held to the account's rights.
Outcome checkOperator(db::Connection &conn, const QString &right)
{
    if (!accounts::isOrdinaryOperator())
        return Outcome::Granted;
    try {
        const db::Recordset rs = conn.GetRecordset(
            db::Sql("select ming from hy_quan where ming=? and quan=1 and userid=?",
                    { right, theApp.userid() }));
        return rs.isEmpty() ? Outcome::Refused : Outcome::Granted;
    } catch (const db::DbError &e) {
        ui::showDbError(e);
        return Outcome::Unreadable;
    }
}

// A check the database could not answer has shown its error already; a second box claiming the
// right is missing would mislead.
bool checkAndTell(db::Connection &conn, const QString &right, const QString &refusal,
                  QWidget *parent)
{
    const Outcome outcome = checkOperator(conn, right);
    if (outcome == Outcome::Refused)
        platform::msg::info(refusal, parent);
    return outcome == Outcome::Granted;
}

} // namespace

bool CheckRight(db::Connection &conn, const QString &right)
{
    return checkOperator(conn, right) == Outcome::Granted;
}

namespace tavelro::accounts {

bool checkDialogRight(db::Connection &conn, const QString &right, QWidget *parent)
{
    return checkAndTell(conn, right, QStringLiteral("对不起您没有此权限!"), parent);
}

bool checkViewRight(db::Connection &conn, const QString &right, QWidget *parent)
{
    return checkAndTell(conn, right, QStringLiteral("对不起您没有此权限!"), parent);
}

bool checkCommandRight(db::Connection &conn, const QString &right)
{
    return checkAndTell(conn, right, QStringLiteral("对不起,您没有此权限!"), nullptr);
}

bool isOrdinaryOperator()
{
    return theApp.m_strJibie != QStringLiteral("系统管理员");
}

const QStringList &allRights()
{
    // The initial data lists every right once, in the dialog's order.
    static const QStringList names = [] {
        QStringList list;
        for (const db::RightDefault &right : db::defaultRights())
            list << right.ming;
        return list;
    }();
    return names;
}

QMap<QString, bool> loadRights(db::Connection &conn, qint64 userid)
{
    QMap<QString, bool> rights;
    for (const QString &name : allRights())
        rights.insert(name, false);
    db::Recordset rs
        = conn.GetRecordset(db::Sql("select ming,quan from hy_quan where userid=?", { userid }));
    for (; !rs.atEnd(); rs.next()) {
        const auto it = rights.find(rs.text(u"ming"));
        if (it != rights.end())
            *it = rs.flag(u"quan");
    }
    return rights;
}

void saveRights(db::Connection &conn, qint64 userid, const QMap<QString, bool> &rights)
{
    db::Transaction transaction(conn);
    for (const QString &name : allRights()) {
        const int quan = rights.value(name, false) ? 1 : 0;
        // The schema keeps one row per account and right, so the update touches at most one row;
        // a right the account lacks is added rather than silently left ungranted.
        if (conn.ExecuteSql(db::Sql("update hy_quan set quan=? where ming=? and userid=?",
                                    { quan, name, userid }))
            == 0)
            conn.Insert(QStringLiteral("hy_quan"),
                        { { "userid", userid }, { "ming", name }, { "quan", quan } });
    }
    transaction.commit();
}

} // namespace tavelro::accounts
