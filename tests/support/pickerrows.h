#pragma once
// What a registered picker mode lists, read through its own statements without the dialog.

#include "foundation/db/adoconn.h"
#include "foundation/db/pickercatalog.h"

#include <QStringList>
#include <optional>

namespace tavelro::test {

// The statement the picker runs as it opens (no field) or after a search by the sub-mode's field;
// nothing when the sub-mode has no such field.
inline std::optional<db::Sql> pickerStatement(const QString &title, const picker::Input &in,
                                              const QString &field = {})
{
    const picker::Mode mode = picker::mode(title);
    if (field.isEmpty())
        return mode.first(in);
    if (const picker::Field *found = picker::field(picker::subMode(mode, in.subMode), field))
        return found->rows(in);
    return std::nullopt;
}

// The texts of one column of the statement's rows, in their order; the first column by default.
inline QStringList columnOf(db::Connection &conn, const db::Sql &sql, const QString &column = {})
{
    QStringList texts;
    for (db::Recordset rs = conn.GetRecordset(sql); !rs.atEnd(); rs.next())
        texts << rs.text(column.isEmpty() ? rs.columnNames().constFirst() : column);
    return texts;
}

// The names a list field of the sub-mode offers, or nothing when it has no such list field.
inline std::optional<QStringList> pickerNames(db::Connection &conn, qint64 userid,
                                              const QString &title, const QString &subMode,
                                              const QString &field)
{
    const picker::Field *found
        = picker::field(picker::subMode(picker::mode(title), subMode), field);
    if (!found || !found->names)
        return std::nullopt;
    return columnOf(conn, found->names(userid));
}

} // namespace tavelro::test
