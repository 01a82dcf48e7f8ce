#include "goodslist.h"

namespace tavelro::goods {

db::Sql goodsListSelect(qint64 userid)
{
    // The goods before their categories, as the cross join names them, so the embedded back end
    // reads the list in key order: left to choose, it begins with a shop's few categories and
    // sorts all their goods for the first page.
    return db::Sql("select a.spid,b.lei,a.bianma,a.ming,a.danwei,a.jia,a.jiru"
                   " from hy_shangpin a cross join hy_splei b"
                   " where b.leiid=a.leiid and b.userid=a.userid and a.userid=?",
                   { userid });
}

QString goodsListKey()
{
    return QStringLiteral("a.spid");
}

db::Sql goodsCategoryCondition(qint64 leiid)
{
    return db::Sql(" and a.leiid=?", { leiid });
}

} // namespace tavelro::goods
