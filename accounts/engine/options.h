#pragma once
// The account's on/off options (hy_shezhi), grouped by the window that reads them: chongzhi,
// xuka, xiaofei, jsxiaofei, duihuan, faka. The defaults come with provisioning; the options
// dialog only switches rows the account already has.

#include <QList>
#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

struct Option
{
    QString name;
    bool on = false;
};

// True only when the account's row of the option holds 1; a missing row is off. Throws DbError.
bool optionOn(db::Connection &conn, qint64 userid, const QString &group, const QString &name);

// The group's options as the account stores them, in the order they were added. Throws DbError.
QList<Option> loadOptions(db::Connection &conn, qint64 userid, const QString &group);

// Saves one option at once; a name the group lacks changes nothing. Throws DbError.
void setOption(db::Connection &conn, qint64 userid, const QString &group, const QString &name,
               bool on);

} // namespace tavelro::accounts
