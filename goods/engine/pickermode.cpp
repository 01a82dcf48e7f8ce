/*
 * Registers the goods picker: its columns, its sub-modes and the statements that fill it. Every
 * field statement is built the same way. It selects from hy_shangpin, adds the field's own
 * condition, then the account filter, then the sub-mode's narrowing, and orders by spid. So the
 * name, code and category fields of a sub-mode all search the same set of goods. The stock
 * sub-mode and the other sub-modes get field lists that differ only in their labels.
 */
#include "pickermode.h"

#include "topics.h"

#include "foundation/db/pickercatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::goods {

namespace {

    const QString Stock = u"jintui"_s;
    const QString Timed = u"jishi"_s;

    // What the sub-mode adds to every statement of the goods table.
    Sql subModeCondition(const QString &subMode)
    {
        // Any sub-mode other than these two, including none, adds no narrowing. Each narrowing
        // begins with " and", so it can follow the account filter.
        if (subMode == Stock)
            return Sql(" and jiru=1");
        if (subMode == Timed)
            return Sql(" and (danwei=? or danwei=?)", { u"小时"_s, u"天"_s });
        return {};
    }

    Sql goodsWhere(const Sql &condition, const picker::Input &in)
    {
        // The field's condition comes first, so each field supplies only its own test; the account
        // and sub-mode filters are added here for all of them.
        return Sql("select * from hy_shangpin where ") + condition
            + Sql(" and userid=?", { in.userid }) + subModeCondition(in.subMode)
            + Sql(" order by spid");
    }

    // The stock sub-mode names its fields for goods alone, the others for goods and services.
    QList<picker::Field> fields(const QString &name, const QString &code)
    {
        return {
            picker::containing(name, { u"ming"_s, u"pinyin"_s }, goodsWhere),
            picker::containing(code, { u"bianma"_s }, goodsWhere),
            // A goods row is listed once however many category rows carry the name.
            { .name = u"类别"_s,
              .names =
                  [](qint64 userid) {
                      return Sql("select lei from hy_splei where userid=? order by leiid",
                                 { userid });
                  },
              .rows =
                  [](const picker::Input &in) {
                      // The category is matched by its name and must belong to the same account.
                      // The subquery ties it to the goods row through leiid.
                      return goodsWhere(Sql("exists (select * from hy_splei where lei=? and "
                                            "leiid=hy_shangpin.leiid and userid=?)",
                                            { in.category, in.userid }),
                                        in);
                  },
              .topics = { topics::Categories } },
        };
    }

} // namespace

void registerPickerMode()
{
    using namespace picker;
    // One field list serves both the ticking sub-modes and the last sub-mode entry; only the stock
    // sub-mode gets its own labels.
    const QList<Field> services = fields(u"商品服务名称"_s, u"商品服务编号"_s);
    registerMode({
        .title = u"选择商品"_s,
        .columns = { rowNumber(),
                     id(u"spid"_s),
                     { u"选中"_s, 500, Cell::Tick, {}, true },
                     { u"商品服务名称"_s, 1200, Cell::Text, u"ming"_s },
                     { u"商品服务编号"_s, 1200, Cell::Text, u"bianma"_s },
                     { u"计量单位"_s, 800, Cell::Text, u"danwei"_s },
                     { u"单价"_s, 800, Cell::Decimal, u"jia"_s, true } },
        .ids = IdList::Goods,
        .subModes = { { .names = { QString(), u"jici"_s, u"sp"_s },
                        .ticks = true,
                        .checkAllBox = true,
                        .doubleClickHint = false,
                        .fields = services },
                      { .names = { Stock },
                        .checkAllBox = true,
                        .doubleClickHint = false,
                        .fields = fields(u"商品名称"_s, u"商品编号"_s) },
                      { .fields = services } },
        // Whose name, code or initials hold the preset text.
        .first =
            [](const Input &in) {
                // jici lists only goods joined to hy_hyjici rows whose lid is the caller's key
                // read as an integer. The other sub-modes search the goods table with their own
                // narrowing.
                if (in.subMode == u"jici"_s)
                    return Sql("select a.spid,a.ming,a.bianma,a.danwei,a.jia from hy_shangpin a,"
                               "hy_hyjici b where a.spid=b.spid and b.lid=? and ",
                               { in.key.toLongLong() })
                        + Sql::containsAny({ u"a.ming"_s, u"a.bianma"_s, u"a.pinyin"_s }, in.text)
                        + Sql(" and a.userid=? order by a.spid", { in.userid });
                return Sql("select * from hy_shangpin where userid=? and ", { in.userid })
                    + Sql::containsAny({ u"ming"_s, u"bianma"_s, u"pinyin"_s }, in.text)
                    + subModeCondition(in.subMode) + Sql(" order by spid");
            },
        .added =
            [](const Input &in) {
                // The account's most recently added goods is taken to be the one with the highest
                // spid.
                return Sql("select * from hy_shangpin where userid=? order by spid desc limit 1",
                           { in.userid });
            },
    });
}

} // namespace tavelro::goods
