/*
 * Keeps the picker's modes in one process-wide table keyed by title, behind a mutex, so modes may
 * be registered and looked up from any thread. mode() hands back a copy of the registered mode and
 * throws UnknownMode for a title never registered. subMode() and field() then pick, from that
 * copy, the entry serving a sub-mode and the search field of a name.
 */
#include "pickercatalog.h"

#include <QHash>
#include <QMutex>

namespace tavelro::picker {

namespace {

    struct Catalog
    {
        QMutex mutex;
        QHash<QString, Mode> modes;
    };

    Catalog &catalog()
    {
        static Catalog c;
        return c;
    }

} // namespace

Column rowNumber()
{
    return { QStringLiteral("序号"), 800, Cell::RowNumber, {}, true };
}

Column id(const QString &field)
{
    return { {}, 0, Cell::Id, field };
}

Column tick()
{
    return { QStringLiteral("选中"), 500, Cell::Tick, {}, true };
}

void registerMode(Mode mode)
{
    Catalog &c = catalog();
    QMutexLocker lock(&c.mutex);
    c.modes.insert(mode.title, std::move(mode));
}

bool isRegistered(const QString &title)
{
    Catalog &c = catalog();
    QMutexLocker lock(&c.mutex);
    return c.modes.contains(title);
}

Mode mode(const QString &title)
{
    Catalog &c = catalog();
    QMutexLocker lock(&c.mutex);
    const auto found = c.modes.constFind(title);
    if (found == c.modes.cend())
        throw UnknownMode(title);
    return *found;
}

SubMode subMode(const Mode &mode, const QString &name)
{
    // Entries are tried in their order: the first that names the sub-mode or names none wins, so
    // an entry with no names placed first serves every sub-mode.
    for (const SubMode &entry : mode.subModes)
        if (entry.names.isEmpty() || entry.names.contains(name))
            return entry;
    return {};
}

const Field *field(const SubMode &subMode, const QString &name)
{
    for (const Field &f : subMode.fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

Field containing(const QString &name, const QStringList &columns, Rows rows)
{
    // The lambda holds its own copies of the columns and of rows, so the field stays usable after
    // the caller's list is gone.
    return { .name = name, .rows = [columns, rows = std::move(rows)](const Input &in) {
                return rows(db::Sql::containsAny(columns, in.text), in);
            } };
}

} // namespace tavelro::picker
