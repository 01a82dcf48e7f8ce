/*
 * Registers the store picker's columns over hy_dian, three search fields that each match one
 * column, and the statements for the first listing and for after an add. Every statement is
 * limited to the input's account and ordered by did.
 */
#include "pickermode.h"

#include "foundation/db/pickercatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::accounts {

namespace {

    // Every store of the account, lowest did first. The same statement serves the first listing
    // and the one after a store is added.
    Sql allStores(const picker::Input &in)
    {
        return Sql("select * from hy_dian where userid=? order by did", { in.userid });
    }

    // The search's condition comes first, and the account filter is then joined to it with "and".
    // A condition on ming thus becomes "where <condition> and userid=? order by did".
    Sql storesWhere(const Sql &condition, const picker::Input &in)
    {
        return Sql("select * from hy_dian where ") + condition
            + Sql(" and userid=? order by did", { in.userid });
    }

} // namespace

void registerPickerMode()
{
    using namespace picker;
    registerMode({
        .title = u"选择门店"_s,
        .columns = { rowNumber(),
                     id(u"did"_s),
                     { u"店名"_s, 1800, Cell::Text, u"ming"_s },
                     { u"电话"_s, 1200, Cell::Text, u"dianhua"_s },
                     { u"地址"_s, 2000, Cell::Text, u"dizhi"_s } },
        .subModes = { { .fields = { containing(u"名称"_s, { u"ming"_s }, storesWhere),
                                    containing(u"地址"_s, { u"dizhi"_s }, storesWhere),
                                    containing(u"电话"_s, { u"dianhua"_s }, storesWhere) } } },
        .first = allStores,
        // A new store takes its place in the account's order, which the picker lists whole.
        .added = allStores,
    });
}

} // namespace tavelro::accounts
