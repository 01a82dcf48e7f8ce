/*
 * Reads and switches the account's options in hy_shezhi, where a row is keyed by account, group
 * (lei) and name (ming), and canshu 1 means on. The functions here only read or update existing
 * rows and never insert one.
 */
#include "options.h"

#include "foundation/db/adoconn.h"

using tavelro::db::Sql;

namespace tavelro::accounts {

bool optionOn(db::Connection &conn, qint64 userid, const QString &group, const QString &name)
{
    // Any matching row with canshu 1 makes the option on; canshu 0, any other value, or no row
    // leaves the recordset empty and gives false.
    return !conn.GetRecordset(Sql("select sid from hy_shezhi where lei=? and ming=? and canshu=1"
                                  " and userid=?",
                                  { group, name, userid }))
                .atEnd();
}

QList<Option> loadOptions(db::Connection &conn, qint64 userid, const QString &group)
{
    QList<Option> options;
    db::Recordset rs = conn.GetRecordset(
        Sql("select ming,canshu from hy_shezhi where lei=? and userid=? order by sid",
            { group, userid }));
    // Only canshu exactly 1 reads as on.
    for (; !rs.atEnd(); rs.next())
        options.append({ rs.text(u"ming"), rs.integer(u"canshu") == 1 });
    return options;
}

void setOption(db::Connection &conn, qint64 userid, const QString &group, const QString &name,
               bool on)
{
    // An update that matches no row changes nothing and raises no error.
    conn.ExecuteSql(Sql("update hy_shezhi set canshu=? where lei=? and ming=? and userid=?",
                        { on ? 1 : 0, group, name, userid }));
}

} // namespace tavelro::accounts
