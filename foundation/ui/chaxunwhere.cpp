/*
 * Hands the search dialog's requests to the search catalog: the condition list is the prompt plus
 * the registered kind's conditions, and the fragment comes from search::where with the dialog's
 * input copied field by field.
 */
#include "chaxunwhere.h"

#include "foundation/db/searchcatalog.h"

namespace tavelro::ui {

QStringList chaxunConditions(const QString &kind)
{
    QStringList names { ChaxunPrompt };
    // An unregistered kind leaves the prompt alone in the list.
    if (const auto k = search::findKind(kind))
        for (const search::Condition &condition : k->conditions)
            names << condition.name;
    return names;
}

std::optional<db::Sql> chaxunWhere(const ChaxunInput &input)
{
    const search::Input in { .value = input.value,
                             .category = input.category,
                             .byTime = input.byTime,
                             .from = input.from,
                             .to = input.to,
                             .userid = input.userid,
                             .today = input.today,
                             .conn = input.conn };
    return search::where(input.kind, input.condition, in);
}

} // namespace tavelro::ui
