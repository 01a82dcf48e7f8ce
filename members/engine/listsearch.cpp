#include "listsearch.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/model.h"
#include "foundation/db/searchcatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::members {

namespace {

    const QString Title = u"会员信息查询"_s;

    // A card or phone number's column, and its index that leads with the account, over which
    // `indexed` holds (the phone's leaves out the empty ones).
    struct NumberIndex
    {
        const char *column;
        QString index;
        Sql indexed;
    };

    // One or two characters of a card or phone number on the embedded back end, which indexes
    // them by their characters and pairs on the service back end alone: the plain search
    // walked every member for a text nobody holds (a million members: 0.3-0.6 s). A text the
    // list's first members hold often still fills the first page within a short walk. Any
    // other is gathered from the number's own index, read alone: a few of its pages hold what
    // the walk reads from hundreds of the members' rows.
    search::Condition numberWithin(const QString &name, const NumberIndex &number)
    {
        search::Condition c
            = search::containing(name, { u"a."_s + QLatin1StringView(number.column) });
        c.alone = [name, number, plain = c.where](const search::Input &in) -> std::optional<Sql> {
            const qsizetype length = in.value.toUcs4().size();
            if (!in.conn || in.conn->backend() != db::Backend::Sqlite || length < 1 || length > 2)
                return std::nullopt;
            const std::optional<search::OrderSample> sample = search::orderSample(Title, name, in);
            if (!sample
                || in.conn->GetRecordset(sample->inOrder).integer(u"n") >= sample->enoughInOrder)
                return std::nullopt;
            const Sql column = Sql::identifier(QLatin1StringView(number.column));
            return Sql(" and a.hyid in (select hyid from hy_hy") + Sql::indexedBy(number.index)
                + Sql(" where userid=?", { in.userid }) + number.indexed + Sql(" and ")
                + Sql::contains(column, in.value) + Sql(")") + plain(in);
        };
        return c;
    }

} // namespace

void registerListSearch()
{
    using namespace search;
    const db::Table &members = *db::findTable(db::Database::Yqb, u"hy_hy");
    const NumberIndex card { "bianhao", db::indexOver(members, { "userid", "bianhao" }), Sql() };
    const NumberIndex phone { "dianhua", db::indexOver(members, { "userid", "dianhua" }),
                              Sql(" and dianhua<>''") };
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
    registerKind({ .title = Title,
                   .conditions = {
                       numberWithin(u"按照卡号(编号)查找"_s, card),
                       cardType,
                       containing(u"按照持卡人查找"_s, { u"a.ming"_s, u"a.pinyin"_s }),
                       numberWithin(u"按照联系电话查找"_s, phone),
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
