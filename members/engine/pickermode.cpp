/*
 * Registers the member picker with the picker catalog. Every query starts from memberRows, which
 * joins each member to its card type, and is narrowed to the account's userid. The four text
 * fields each search one column through containing, and the card-type field offers the account's
 * type names and matches the chosen one exactly. Both sub-modes share these fields, the first with
 * tick boxes and a check-all box. `first` fills the list from the preset text, and `added` fetches
 * the member with the highest hyid.
 */
#include "pickermode.h"

#include "topics.h"

#include "foundation/db/pickercatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::members {

namespace {

    // An inner join on lid, so a member whose lid has no hy_hylei row never appears in the picker.
    Sql memberRows()
    {
        // This ends in a where clause, so every later condition is appended with " and ".
        return Sql("select a.hyid,b.ming as lei,a.bianhao,a.ming,a.dianhua,a.dizhi "
                   "from hy_hy a,hy_hylei b where a.lid=b.lid");
    }

    // The condition's placeholders come before the userid one, in the order the pieces are joined,
    // and every field's rows end up sorted by hyid.
    Sql membersWhere(const Sql &condition, const picker::Input &in)
    {
        return memberRows() + Sql(" and ") + condition
            + Sql(" and a.userid=? order by a.hyid", { in.userid });
    }

} // namespace

void registerPickerMode()
{
    using namespace picker;
    const Field cardType {
        .name = u"会员类别"_s,
        .names =
            [](qint64 userid) {
                // Only the account's type names, ordered by lid; since rows matches on b.ming, two
                // types sharing one name both match.
                return Sql("select ming from hy_hylei where userid=? order by lid", { userid });
            },
        .rows = [](const Input &in) { return membersWhere(Sql("b.ming=?", { in.category }), in); },
        .topics = { topics::CardTypes },
    };
    // The four text fields all go through membersWhere, so each result is limited to the account;
    // a.pinyin is searched only by `first`, not by any field.
    const QList<Field> fields { containing(u"会员卡号"_s, { u"a.bianhao"_s }, membersWhere),
                                containing(u"持卡人姓名"_s, { u"a.ming"_s }, membersWhere),
                                containing(u"联系电话"_s, { u"a.dianhua"_s }, membersWhere),
                                containing(u"联系地址"_s, { u"a.dizhi"_s }, membersWhere),
                                cardType };
    registerMode({
        .title = u"选择会员"_s,
        .columns = { rowNumber(),
                     id(u"hyid"_s),
                     { u"选中"_s, 500, Cell::Tick },
                     { u"会员卡号"_s, 1200, Cell::Text, u"bianhao"_s },
                     { u"持卡人"_s, 1200, Cell::Text, u"ming"_s },
                     { u"类别"_s, 1200, Cell::Text, u"lei"_s, true },
                     { u"电话"_s, 1200, Cell::Text, u"dianhua"_s },
                     { u"地址"_s, 1400, Cell::Text, u"dizhi"_s } },
        .ids = IdList::Members,
        .subModes
        = { { .names = { QString() }, .ticks = true, .checkAllBox = true, .fields = fields },
            { .fields = fields } },
        // The first hundred whose number, name, initials or phone hold the preset text.
        .first =
            [](const Input &in) {
                // The userid placeholder is bound before containsAny's placeholders, matching
                // their position in the text.
                return memberRows() + Sql(" and a.userid=? and ", { in.userid })
                    + Sql::containsAny(
                           { u"a.bianhao"_s, u"a.ming"_s, u"a.pinyin"_s, u"a.dianhua"_s }, in.text)
                    + Sql(" order by a.hyid limit 100");
            },
        .added =
            [](const Input &in) {
                // Descending hyid with limit 1 gives the single row with the highest hyid in the
                // account.
                return memberRows()
                    + Sql(" and a.userid=? order by a.hyid desc limit 1", { in.userid });
            },
    });
}

} // namespace tavelro::members
