/*
 * Registers the employee list's search kind. It has four substring conditions over employee
 * columns and two pick-from-a-list conditions: one by level from a fixed pair of names, one by
 * store from the account's stores.
 */
#include "listsearch.h"

#include "foundation/db/searchcatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::accounts {

void registerListSearch()
{
    using namespace search;
    Condition level = equalTo(u"按照级别查找"_s, u"a.jibie"_s);
    level.chooseFirst = true;
    level.names = QStringList { u"系统管理员"_s, u"一般用户"_s };
    Condition store = equalTo(u"按照所属门店查找"_s, u"b.ming"_s);
    store.chooseFirst = true;
    store.namesQuery = [](qint64 userid) {
        // The store choices are the account's own store names, in did order.
        return Sql("select ming from hy_dian where userid=? order by did", { userid });
    };
    // No store chosen narrows nothing.
    store.where = [byName = store.where](const Input &in) {
        return in.category.isEmpty() ? Sql() : byName(in);
    };
    registerKind({ .title = u"员工查询"_s,
                   .conditions = {
                       containing(u"按照姓名查找"_s, { u"a.ming"_s, u"a.pinyin"_s }),
                       containing(u"按照工号查找"_s, { u"a.bianhao"_s }),
                       containing(u"按照电话查找"_s, { u"a.tel"_s }),
                       containing(u"按照地址查找"_s, { u"a.dizhi"_s }),
                       level,
                       store,
                   } });
}

} // namespace tavelro::accounts
