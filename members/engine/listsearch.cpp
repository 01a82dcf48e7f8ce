#include "listsearch.h"

#include "foundation/db/searchcatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::members {

void registerListSearch()
{
    using namespace search;
    Condition cardType = equalTo(u"按照会员卡类别查找"_s, u"b.ming"_s);
    cardType.namesQuery = [](qint64 userid) {
        return Sql("select ming from hy_hylei where userid=? order by lid asc", { userid });
    };
    // Cards of a type with a validity period, expired before today.
    const Condition expired { .name = u"显示到期会员卡"_s,
                              .field = Field::None,
                              .where = [](const Input &in) {
                                  return Sql(" and ")
                                      + Sql::daysBetween(Sql("a.daoqi"), Sql("?", { in.today }))
                                      + Sql(">0 and b.daoqi=1");
                              } };
    const Condition voided { .name = u"显示作废会员卡"_s,
                             .field = Field::None,
                             .where = [](const Input &) { return Sql(" and a.zuofei=1"); } };
    registerKind({ .title = u"会员信息查询"_s,
                   .conditions = {
                       containing(u"按照卡号(编号)查找"_s, { u"a.bianhao"_s }),
                       cardType,
                       containing(u"按照持卡人查找"_s, { u"a.ming"_s, u"a.pinyin"_s }),
                       containing(u"按照联系电话查找"_s, { u"a.dianhua"_s }),
                       containing(u"按照地址查找"_s, { u"a.dizhi"_s }),
                       containing(u"按照证件号查找"_s, { u"a.zheng"_s }),
                       containing(u"按照QQ号查找"_s, { u"a.qq"_s }),
                       expired,
                       voided,
                   },
                   // The list reads its members in the order of their keys.
                   .indexed = { { .alias = u"a"_s,
                                  .table = u"hy_hy"_s,
                                  .orderSample = MembersSampled } } });
}

} // namespace tavelro::members
