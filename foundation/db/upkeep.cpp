/*
 * Keeps a process-wide list of named upkeep tasks behind a mutex and runs them, in registration
 * order, for one account.
 */
#include "upkeep.h"

#include "dberror.h"

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <utility>

Q_LOGGING_CATEGORY(lcUpkeep, "tavelro.db.upkeep")

namespace tavelro::db {

namespace {

    struct Tasks
    {
        QMutex mutex;
        QList<std::pair<QString, UpkeepTask>> tasks;
    };

    Tasks &tasks()
    {
        static Tasks t;
        return t;
    }

} // namespace

void registerUpkeep(const QString &name, UpkeepTask task)
{
    Tasks &t = tasks();
    QMutexLocker lock(&t.mutex);
    // The earlier task of that name is dropped and the new one appended, so a replaced task moves
    // to the end of the order.
    t.tasks.removeIf([&](const auto &registered) { return registered.first == name; });
    t.tasks.append({ name, std::move(task) });
}

void runUpkeep(Connection &conn, qint64 userid)
{
    if (userid == 0)
        return;
    QList<std::pair<QString, UpkeepTask>> registered;
    {
        Tasks &t = tasks();
        QMutexLocker lock(&t.mutex);
        // Tasks run on this copy, outside the lock, so a task that registers another does not
        // block on the mutex.
        registered = t.tasks;
    }
    for (const auto &[name, task] : std::as_const(registered)) {
        try {
            task(conn, userid);
        } catch (const DbError &e) {
            qCWarning(lcUpkeep).noquote() << name << "left for the next hour:" << e.description();
        }
    }
}

} // namespace tavelro::db
