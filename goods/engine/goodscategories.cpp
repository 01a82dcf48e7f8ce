#include "goodscategories.h"
#include "topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/recordset.h"
#include "foundation/db/rowlock.h"
#include "foundation/db/transaction.h"

namespace tavelro::goods {

namespace {

    CategoryResult refused(const QString &text)
    {
        return { 0, text };
    }

    // The name as it is stored, or the refusal of it.
    std::optional<QString> checkName(const QString &lei, CategoryResult &result)
    {
        const QString name = lei.trimmed();
        if (name.isEmpty())
            result = refused(kCategoryNameEmpty);
        else if (name.size() > kCategoryNameMax)
            result = refused(kCategoryNameTooLong);
        else
            return name;
        return std::nullopt;
    }

    // Another category of the account (not `except`) already has the name.
    bool nameTaken(db::Connection &conn, qint64 userid, const QString &name, qint64 except)
    {
        return !conn.GetRecordset(db::Sql("select leiid from hy_splei where lei=? and leiid<>? "
                                          "and userid=?",
                                          { name, except, userid }))
                    .isEmpty();
    }

} // namespace

QList<GoodsCategory> listCategories(db::Connection &conn, qint64 userid)
{
    QList<GoodsCategory> categories;
    for (db::Recordset rs = conn.GetRecordset(
             db::Sql("select leiid,lei from hy_splei where userid=? order by leiid", { userid }));
         !rs.atEnd(); rs.next())
        categories.append({ rs.integer(u"leiid"), rs.text(u"lei") });
    return categories;
}

std::optional<GoodsCategory> loadCategory(db::Connection &conn, qint64 userid, qint64 leiid)
{
    db::Recordset rs = conn.GetRecordset(
        db::Sql("select leiid,lei from hy_splei where leiid=? and userid=?", { leiid, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    return GoodsCategory { rs.integer(u"leiid"), rs.text(u"lei") };
}

CategoryResult addCategory(db::Connection &conn, qint64 userid, const QString &lei)
{
    return db::runPosting(conn, [&]() -> CategoryResult {
        CategoryResult result;
        const std::optional<QString> name = checkName(lei, result);
        if (!name)
            return result;
        db::Transaction transaction(conn);
        if (nameTaken(conn, userid, *name, 0))
            return refused(kCategoryExists);
        const qint64 leiid
            = conn.Insert(QStringLiteral("hy_splei"), { { "userid", userid }, { "lei", *name } });
        conn.announce(topics::Categories);
        transaction.commit();
        return { leiid, {} };
    });
}

CategoryResult renameCategory(db::Connection &conn, qint64 userid, qint64 leiid, const QString &lei)
{
    return db::runPosting(conn, [&]() -> CategoryResult {
        CategoryResult result;
        const std::optional<QString> name = checkName(lei, result);
        if (!name)
            return result;
        db::Transaction transaction(conn);
        if (!loadCategory(conn, userid, leiid))
            return refused(kCategoryMissing);
        if (nameTaken(conn, userid, *name, leiid))
            return refused(kCategoryRenamedExists);
        conn.ExecuteSql(
            db::Sql("update hy_splei set lei=? where leiid=? and userid=?", { *name, leiid, userid }));
        conn.announce(topics::Categories);
        transaction.commit();
        return { leiid, {} };
    });
}

CategoryResult deleteCategory(db::Connection &conn, qint64 userid, qint64 leiid)
{
    return db::runPosting(conn, [&]() -> CategoryResult {
        db::Transaction transaction(conn);
        db::lockForChange(conn, "hy_splei", "leiid", leiid, userid);
        if (!conn.GetRecordset(db::Sql("select spid from hy_shangpin where leiid=? and userid=?",
                                       { leiid, userid }))
                 .isEmpty())
            return refused(kCategoryInUse);
        conn.ExecuteSql(db::Sql("delete from hy_splei where leiid=? and userid=?", { leiid, userid }));
        conn.announce(topics::Categories);
        transaction.commit();
        return { leiid, {} };
    });
}

} // namespace tavelro::goods
