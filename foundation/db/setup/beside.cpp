/*
 * Before the upgrade's lock, besideTheTills runs each pending step's records for this back end
 * once, in turn order. Under the lock, landBeside reports whether the current step's records were
 * done, finishing embedded fills. keepFigures then makes the triggers and runs fillAll only if
 * nothing landed.
 */
#include "foundation/db/setup/beside.h"
#include "foundation/db/setup/steps.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace tavelro::db::setup {

void besideTheTills(Session &s, int stored)
{
    const bool embedded = s.backend() == Backend::Sqlite;
    if (embedded)
        buildIndexesBesideEmbedded(s);
    else
        buildIndexesBeside(s);
    // Each record once, where two steps land it, with the version of the first.
    QList<std::pair<const Beside *, int>> pending;
    QSet<const Beside *> seen;
    for (const Step &step : steps()) {
        // Steps the database already holds have nothing left to do beside the tills.
        if (step.version <= stored)
            continue;
        for (const Beside *b : step.beside) {
            if (b->backend == s.backend() && !seen.contains(b)) {
                seen.insert(b);
                pending.append({ b, step.version });
            }
        }
    }
    // Stable, so records of equal turn keep the order of their steps.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto &a, const auto &b) { return a.first->turn < b.first->turn; });
    for (const auto &[b, version] : std::as_const(pending)) {
        if (embedded)
            fillBeside(s, *b, version);
        else if (b->work(s))
            s.doneBeside.insert(b);
    }
}

bool landBeside(Session &s, QLatin1StringView table)
{
    Q_ASSERT(s.step);
    bool landed = false;
    for (const Beside *b : s.step->beside) {
        if (b->backend != s.backend()
            || (!table.isEmpty() && (!b->table || table != QLatin1StringView(b->table))))
            continue;
        if (s.backend() == Backend::Sqlite)
            landed = finishFillBeside(s, *b) || landed;
        else
            landed = s.doneBeside.contains(b) || landed;
    }
    return landed;
}

void keepFigures(Session &s, const QStringList &triggers, const std::function<void()> &fillAll,
                 QLatin1StringView table)
{
    const bool filledBeside = landBeside(s, table);
    for (const QString &statement : triggers)
        s.plain(statement);
    if (!filledBeside)
        fillAll();
}

} // namespace tavelro::db::setup
