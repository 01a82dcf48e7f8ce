#pragma once
// The accounts the load driver works on: each a shop signed up and provisioned as a first start
// does, with a store, a clerk, goods kept in stock (brought in by a first delivery), a service, a
// timed service, a stored-value card type that earns points, a counted card type and members of
// both, all made through the engines the windows call. Their user names share a prefix, by which a later run finds them.

#include <QList>
#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::proof {

inline const QString kLoadAccountPrefix = QStringLiteral("load-");

struct LoadMember
{
    qint64 hyid = 0;
    QString bianhao;
};

struct LoadAccount
{
    qint64 userid = 0;
    qint64 did = 0;
    qint64 ygid = 0; // the administrator, who logs in at every till
    qint64 clerk = 0; // the employee chosen as 经手
    qint64 kept = 0; // goods kept in stock
    qint64 service = 0; // goods not kept in stock, counted by the counted type
    qint64 timed = 0; // sold by the hour
    // The options 结账发送短信, which the checkout and timing windows read when they open.
    bool notifySale = false;
    bool notifyTiming = false;
    QList<LoadMember> storedValue;
    QList<LoadMember> counted;
};

// Signs up `count` accounts named after `tag`, each with `members` members of both card types,
// every notice switched on: each posting queues its notice, and each void must take it back.
// Returns their ids. Throws DbError; a refusal of an engine is thrown as one too.
QList<qint64> setUpLoadAccounts(db::Connection &main, db::Connection &accounts, const QString &tag,
                                int count, int members);

// The load accounts of the database, in the order they were made.
QList<qint64> loadAccountIds(db::Connection &accounts);

// What a till needs of the account, as the database holds it now (members issued by the load
// itself included).
LoadAccount readLoadAccount(db::Connection &main, qint64 userid);

} // namespace tavelro::proof
