/*
 * Keeps the named rights in one mutex-guarded, process-wide list sorted by their order. names(),
 * isRegistered() and requireRegistered() all work from a copy that all() takes under the lock.
 */
#include "rightscatalog.h"

#include <QMutex>
#include <QStringList>
#include <algorithm>

namespace tavelro::rights {

namespace {

struct Catalog
{
    QMutex mutex;
    QList<NamedRight> rights;
};

Catalog &catalog()
{
    static Catalog c;
    return c;
}

} // namespace

void registerRight(NamedRight right)
{
    Catalog &c = catalog();
    QMutexLocker lock(&c.mutex);
    c.rights.removeIf([&](const NamedRight &r) { return r.name == right.name; });
    // upper_bound puts the right after every right of equal order: with orders 1, 2, 2, a new
    // right of order 2 goes fourth.
    const auto at = std::upper_bound(c.rights.begin(), c.rights.end(), right.order,
                                     [](int order, const NamedRight &r) { return order < r.order; });
    c.rights.insert(at, std::move(right));
}

QList<NamedRight> all()
{
    Catalog &c = catalog();
    QMutexLocker lock(&c.mutex);
    return c.rights;
}

QStringList names()
{
    QStringList list;
    for (const NamedRight &r : all())
        list << r.name;
    return list;
}

bool isRegistered(const QString &name)
{
    return names().contains(name);
}

void requireRegistered(const QString &name)
{
    if (!isRegistered(name))
        throw UnknownRight(name);
}

} // namespace tavelro::rights
