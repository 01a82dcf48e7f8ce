/*
 * Registers the search conditions of the goods list and then of the stock list. One Kind value is
 * registered, retitled and registered again, so both lists carry the same three conditions over
 * the same aliases.
 */
#include "listsearch.h"

#include "foundation/db/searchcatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::goods {

void registerListSearch()
{
    using namespace search;
    Condition category = equalTo(u"按照商品类别查找"_s, u"b.lei"_s);
    category.chooseFirst = true;
    // The category choices are the account's category names in leiid order.
    category.namesQuery = [](qint64 userid) {
        return Sql("select lei from hy_splei where userid=? order by leiid", { userid });
    };
    Kind goods { .title = u"商品查询"_s,
                 .conditions = {
                     category,
                     containing(u"按照商品编号查找"_s, { u"a.bianma"_s }),
                     containing(u"按照商品名称查找"_s, { u"a.ming"_s, u"a.pinyin"_s }),
                 },
                 .indexed = { { u"a"_s, u"hy_shangpin"_s } } };
    registerKind(goods);
    // The stock list searches its goods as the goods list does.
    goods.title = u"库存查询"_s;
    registerKind(goods);
}

} // namespace tavelro::goods
