/*
 * Registers two picker modes: the address book, whose rows are ticked and which has a tick-all
 * box, and the account's own templates. Each mode gives a first-load statement, a statement for
 * after an addition, and containment searches per field, all limited to the caller's account.
 */
#include "pickermode.h"

#include "foundation/db/pickercatalog.h"

using namespace Qt::StringLiterals;
using tavelro::db::Sql;

namespace tavelro::sms {

namespace {

    Sql contactsWhere(const Sql &condition, const picker::Input &in)
    {
        // The search condition comes first and the account filter is appended, so each
        // address-book search stays inside the account, in hmid order.
        return Sql("select * from hy_dxhaoma where ") + condition
            + Sql(" and userid=? order by hmid", { in.userid });
    }

} // namespace

void registerPickerModes()
{
    using namespace picker;
    registerMode({
        .title = u"选择通讯录"_s,
        .columns = { rowNumber(),
                     id(u"hmid"_s),
                     { u"选中"_s, 500, Cell::Tick, {}, true },
                     { u"姓名"_s, 1000, Cell::Text, u"ming"_s, true },
                     { u"号码"_s, 1200, Cell::Text, u"hao"_s, true } },
        .ids = IdList::Contacts,
        .subModes = { { .ticks = true,
                        .checkAllBox = true,
                        .fields = { containing(u"姓名"_s, { u"ming"_s }, contactsWhere),
                                    containing(u"号码"_s, { u"hao"_s }, contactsWhere) } } },
        .first =
            [](const Input &in) {
                // All of the account's contacts, oldest first by hmid.
                return Sql("select * from hy_dxhaoma where userid=? order by hmid", { in.userid });
            },
        .added =
            [](const Input &in) {
                // The same rows with the highest hmid first, so the contact added last comes
                // first.
                return Sql("select * from hy_dxhaoma where userid=? order by hmid desc",
                           { in.userid });
            },
    });
    // The system's own templates (xt=1) are not the account's to choose.
    registerMode({
        .title = u"选择模板"_s,
        .columns = { rowNumber(),
                     id(u"mbid"_s),
                     { u"模板名"_s, 1200, Cell::Text, u"ming"_s, true },
                     { u"内容"_s, 4000, Cell::Text, u"neirong"_s } },
        .subModes = { { .fields = { containing(u"模板名"_s, { u"ming"_s },
                                               [](const Sql &condition, const Input &in) {
                                                   // The template search repeats xt=0, so a name search
                                                   // cannot reach the system's own templates either.
                                                   return Sql("select * from hy_dxmoban where ")
                                                       + condition
                                                       + Sql(" and xt=0 and userid=? order by mbid",
                                                             { in.userid });
                                               }) } } },
        .first =
            [](const Input &in) {
                return Sql("select * from hy_dxmoban where xt=0 and userid=? order by mbid",
                           { in.userid });
            },
        .added =
            [](const Input &in) {
                return Sql("select * from hy_dxmoban where xt=0 and userid=? order by mbid desc",
                           { in.userid });
            },
    });
}

} // namespace tavelro::sms
