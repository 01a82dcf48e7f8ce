/*
 * Reads the built-in administrator's number and password from the settings, falling back to a
 * fixed default when a setting is missing or empty. It then inserts that administrator as an
 * employee row of the given account.
 */
#include "builtinadmin.h"
#include "qualifiedtable.h"

#include "foundation/platform/paths.h"
#include "foundation/util/md5.h"

namespace tavelro::accounts {

namespace {

    QString settingOr(const QString &key, const QString &fallback)
    {
        // An emptied setting would leave an administrator nobody can log in as.
        const QString value = platform::setting(key, fallback).toString();
        // Passing the fallback to setting covers a missing key. This extra test covers a stored
        // empty value: AdminNumber saved as "" still yields the default.
        return value.isEmpty() ? fallback : value;
    }

} // namespace

QString builtinAdminNumber()
{
    return settingOr(QStringLiteral("AdminNumber"), QStringLiteral("pelto"));
}

QString builtinAdminPassword()
{
    return settingOr(QStringLiteral("AdminPassword"), QStringLiteral("pelto"));
}

// The number fills both bianhao and ming. The password is stored as the MD5 hex digest, the same
// form findOperator and hasDefaultAdminPassword compare against.
qint64 addBuiltinAdmin(db::Connection &conn, qint64 userid, const QString &phone, qint64 did)
{
    const QString number = builtinAdminNumber();
    return conn.Insert(tableOn(conn, db::Database::Yqb, "hy_yuangong"),
                       { { "userid", userid },
                         { "bianhao", number },
                         { "mima", CMd5::HexDigest(builtinAdminPassword()) },
                         { "did", did },
                         { "ming", number },
                         { "pinyin", QString() },
                         { "tel", phone },
                         { "dizhi", QString() },
                         { "jibie", QStringLiteral("系统管理员") },
                         { "bangding", 0 } });
}

} // namespace tavelro::accounts
