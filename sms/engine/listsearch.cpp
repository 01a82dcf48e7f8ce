/*
 * Registers the address-book search with two conditions, by name and by number, each giving a full
 * select limited to the searcher's account.
 */
#include "listsearch.h"

#include "foundation/db/searchcatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::sms {

void registerListSearch()
{
    using namespace search;
    // The column goes in as an identifier and the typed value as a containment match.
    const auto byColumn = [](const QString &name, const QString &column) {
        return Condition { .name = name, .where = [column](const Input &in) {
                              return Sql("select hmid,ming,hao from hy_dxhaoma where ")
                                  + Sql::contains(Sql::identifier(column), in.value)
                                  + Sql(" and userid=?", { in.userid });
                          } };
    };
    registerKind({ .title = u"号码查询"_s,
                   .conditions = { byColumn(u"按照姓名查找"_s, u"ming"_s),
                                   byColumn(u"按照号码查找"_s, u"hao"_s) } });
}

} // namespace tavelro::sms
