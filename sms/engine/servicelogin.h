#pragma once
// How the program signs the account in to the service's SMS page: the account's login name and
// its password as stored (an MD5 digest), posted in the body of the request. They never go into
// the page's address, where a history, a proxy or a server's access log would keep them.

#include <QByteArray>
#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::sms {

// The page, below the service's base address.
inline const QString kServicePagePath = QStringLiteral("/dx/index.asp");

struct ServiceLogin
{
    QString yonghu;
    QString mima;
};

// The account's row of the accounts database; a missing row is thrown as DbError. The connection
// is the main one; it reaches the accounts database by name.
ServiceLogin serviceLogin(db::Connection &conn, qint64 userid);

// The form body (application/x-www-form-urlencoded) with the fields yonghu and mima.
QByteArray serviceLoginForm(const ServiceLogin &login);

} // namespace tavelro::sms
