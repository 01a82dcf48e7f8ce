#include "listsearch.h"
#include "timing.h"

#include "foundation/db/searchcatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::cashdesk {

namespace {

    // On the list's connection to the service back end a text is first looked for in an
    // account's first timings, or members, and counted by its index: one held by a fiftieth of
    // the sample, or by as many rows as the index counts to, is tested with a like on each
    // timing as the list reads its order (a walk of a few thousand timings to the first page);
    // one held more seldom finds its rows first, one or two characters by the index of their
    // characters and pairs, a member's longer text by its candidates, and their timings are
    // sorted. Tested on each timing read, the characters and pairs of a number or of a
    // member's texts were worked out afresh for every timing; gathered, a text that a tenth of
    // the members hold had all of their timings read and sorted.
    constexpr int Sampled = 2000;
    constexpr int OftenInSample = Sampled / 50;
    constexpr int ManyByIndex = 5000;

} // namespace

void registerListSearch()
{
    using namespace search;
    Condition staff = equalTo(u"按照经手人查找"_s, u"d.ming"_s);
    staff.namesQuery = [](qint64 userid) {
        return Sql("select ming from hy_yuangong where userid=? order by ygid asc", { userid });
    };
    Condition unit = equalTo(u"按照计时方式查找"_s, u"a.fangshi"_s);
    unit.names = QStringList { u"小时"_s, u"天"_s };
    const auto settled = [](const QString &name, bool done) {
        return Condition { .name = name,
                           .field = Field::None,
                           .where = [done](const Input &) {
                               return done ? Sql(" and a.jiesuan=1") : Sql(" and a.jiesuan=0");
                           } };
    };
    Condition number = containing(u"按照单据编号查找"_s, { u"a.bianhao"_s });
    number.where = [plain = number.where](const Input &in) {
        if (in.value.toUcs4().size() >= 3)
            return plain(in);
        // One or two characters hold no trigram: the service back end's trigram index of the
        // numbers would hand every timing to the test, which its planner takes for a few. The
        // number as an expression keeps the planner to the list's order, or to the period's
        // keys, where the text is common enough to be tested on each timing read.
        return Sql(" and ")
            + Sql::perBackend(Sql::contains(Sql("a.bianhao"), in.value),
                              Sql::contains(Sql("(a.bianhao||'')"), in.value));
    };
    registerKind(
        { .title = u"计时消费查询"_s,
          .conditions = {
              number,
              staff,
              containing(u"按照会员查找"_s,
                         { u"b.ming"_s, u"b.bianhao"_s, u"b.dianhua"_s, u"b.pinyin"_s }),
              containing(u"按照商品查找"_s, { u"c.bianma"_s, u"c.ming"_s, u"c.pinyin"_s }),
              unit,
              settled(u"显示正在计时消费"_s, false),
              settled(u"显示已结算消费"_s, true),
          },
          // A timing lies in the range when it started on or after the first day and ended by
          // the end of the last.
          .timeRange = timingsWithin,
          // A member's or goods' few timings are found by their key among the timings.
          .indexed = { { .alias = u"a"_s,
                         .table = u"hy_jishi"_s,
                         .ownOrderOnService = true,
                         .orderSample = Sampled,
                         .oftenInSample = OftenInSample,
                         .manyByIndex = ManyByIndex },
                       { .alias = u"b"_s,
                         .table = u"hy_hy"_s,
                         .via = u"a.hyid"_s,
                         .orderSample = Sampled,
                         .oftenInSample = OftenInSample,
                         .manyByIndex = ManyByIndex },
                       { u"c"_s, u"hy_shangpin"_s, u"a.spid"_s } } });
}

} // namespace tavelro::cashdesk
