/*
 * Holds two fixed lists of per-account tables and deletes one account's rows from a given list,
 * all inside one transaction run through runPosting.
 */
#include "accountreset.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"

using tavelro::db::Sql;

namespace tavelro::accounts {

const QStringList &initialisedTables()
{
    // This function-local static is built once, on the first call, so the returned reference stays
    // valid for the rest of the program.
    static const QStringList tables {
        QStringLiteral("hy_bianhao"),  QStringLiteral("hy_hyjici"), QStringLiteral("hy_caiwumx"),
        QStringLiteral("hy_jldanwei"), QStringLiteral("hy_quan"),   QStringLiteral("hy_shezhi"),
        QStringLiteral("hy_spxfmx"),   QStringLiteral("hy_jishi"),  QStringLiteral("hy_jintui"),
        QStringLiteral("hy_kucunmx"),  QStringLiteral("hy_tishi"),  QStringLiteral("hy_xiaopiao"),
    };
    return tables;
}

const QStringList &defaultTables()
{
    static const QStringList tables { QStringLiteral("hy_shezhi"), QStringLiteral("hy_tishi") };
    return tables;
}

void deleteAccountRows(db::Connection &conn, qint64 userid, const QStringList &tables)
{
    db::runPosting(conn, [&] {
        db::Transaction transaction(conn);
        // Every delete carries the userid filter, so other accounts keep their rows. A table with
        // no rows for the account simply deletes nothing.
        for (const QString &table : tables)
            conn.ExecuteSql(Sql("delete from ") + Sql::identifier(table)
                            + Sql(" where userid=?", { userid }));
        // This line is reached only after every delete has run. If one throws, the commit never
        // happens, and none of the deletes land.
        transaction.commit();
    });
}

} // namespace tavelro::accounts
