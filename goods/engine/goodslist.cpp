#include "goodslist.h"

namespace tavelro::goods {

db::Sql goodsListSelect(qint64 userid)
{
    return db::Sql("select a.spid,b.lei,a.bianma,a.ming,a.danwei,a.jia,a.jiru"
                   " from hy_shangpin a join hy_splei b on b.leiid=a.leiid and b.userid=a.userid"
                   " where a.userid=?",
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
