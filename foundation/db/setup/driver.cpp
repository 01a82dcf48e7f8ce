// The driver of the schema's set-up: it opens the database, runs what the steps build beside the
// tills, then, under the upgrade's lock, the steps a database lacks, in the order of their
// versions. The rooms beside it: session.* (the set-up's connection), oldlayout.* (the embedded
// back end's older files), making.* (today's model made in a database), steps.* (the steps'
// table), beside.* with besideembedded.cpp and besideservice.cpp (the work beside the tills on
// each back end).

#include "foundation/db/setup/setup.h"
#include "foundation/db/dberror.h"
#include "foundation/db/keptfigures.h"
#include "foundation/db/model.h"
#include "foundation/db/setup/beside.h"
#include "foundation/db/setup/making.h"
#include "foundation/db/setup/oldlayout.h"
#include "foundation/db/setup/session.h"
#include "foundation/db/setup/steps.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tavelro::db {

namespace setup {

namespace {

void createOrUpgradeLocked(Session &s)
{
    const bool pg = s.backend() == Backend::Postgres;
    s.tell(QStringLiteral("完成升级"));
    s.plain(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (pg) {
            for (Database d : allDatabases())
                s.plain(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + databaseName(d));
        }
        const int stored = s.version();
        if (!pg) {
            dropLandedFills(s, stored);
            dropUnfinishedCopies(s);
        }
        if (stored == 0) {
            for (Database d : allDatabases())
                createModelTables(s, d);
            createSearchIndexes(s);
            createShortGramsTables(s);
            if (pg)
                createNameChars(s);
            createRunningTotals(s, false);
            for (const QString &statement : timingDaysStatements(s.backend()))
                s.plain(statement);
            for (const QString &statement : memberTotalsStatements(s.backend()))
                s.plain(statement);
            insertInitialData(s);
            s.exec(Sql("insert into yqb.schema_version (version) values (?)", {schemaVersion()}));
        } else if (stored > schemaVersion()) {
            throw DbError(QStringLiteral("数据库版本 %1 高于本程序支持的版本 %2")
                              .arg(stored)
                              .arg(schemaVersion()));
        } else {
            if (pg && stored < schemaVersion())
                lockTheMembers(s);
            for (const Step &step : steps()) {
                if (step.version <= stored)
                    continue;
                s.step = &step;
                step.apply(s);
            }
            s.step = nullptr;
            if (stored < schemaVersion())
                s.exec(Sql("update yqb.schema_version set version=?", {schemaVersion()}));
        }
        s.plain(QStringLiteral("COMMIT"));
    } catch (...) {
        s.step = nullptr;
        quietly(s, QStringLiteral("ROLLBACK"));
        throw;
    }
}

void createOrUpgrade(Session &s)
{
    s.doneBeside.clear();
    if (s.backend() != Backend::Postgres) {
        // Readers never wait for a writer, and a writer waits (busy time-out) for another.
        s.plain(QStringLiteral("PRAGMA journal_mode=WAL"));
        // An index the upgrade makes holds every till for as long as its sort takes: the sorter's
        // own threads took about a quarter off an index of 1,000,000 journal rows.
        s.plain(QStringLiteral("PRAGMA threads=4"));
        const int stored = s.version();
        if (stored > 0 && stored < schemaVersion())
            besideTheTills(s, stored);
        createOrUpgradeLocked(s);
        return;
    }
    // Two set-ups of one service at once take turns, with what they do beside the tills.
    s.plain(QStringLiteral("select pg_advisory_lock(20070001)"));
    try {
        const int stored = s.version();
        if (stored > 0 && stored < schemaVersion())
            besideTheTills(s, stored);
        createOrUpgradeLocked(s);
    } catch (...) {
        quietly(s, QStringLiteral("select pg_advisory_unlock(20070001)"));
        throw;
    }
    s.plain(QStringLiteral("select pg_advisory_unlock(20070001)"));
}

} // namespace

} // namespace setup

bool ensureDatabase(const DbConfig &config, FileCheck check, std::chrono::milliseconds busyWait,
                    const UpgradeProgress &progress)
{
    if (config.backend == Backend::Sqlite) {
        if (!QDir().mkpath(config.folder))
            throw DbError(QStringLiteral("无法创建数据文件夹 %1").arg(config.folder));
        if (setup::hasOldLayout(config))
            setup::mergeOldLayout(config);
    }
    setup::Session s(config, busyWait);
    s.progress = progress;
    // An upgrade writes into the file before the check beside the start could answer: a new
    // version's first start reads the file through before it, so that a damaged file gets no byte.
    if (check == FileCheck::None && config.backend == Backend::Sqlite) {
        const int stored = s.version();
        if (stored > 0 && stored < schemaVersion())
            check = FileCheck::Quick;
    }
    if (check == FileCheck::Quick) {
        s.tell(QStringLiteral("检查数据文件"));
        s.quickCheck();
    }
    // An upgrade beside open tills that the server ends to break a deadlock runs again whole.
    for (int attempt = 1;; ++attempt) {
        try {
            setup::createOrUpgrade(s);
            setup::dropRetiredIndexes(s);
            return check == FileCheck::Quick;
        } catch (const DbError &e) {
            if (!runAgainAfter(e, attempt))
                throw;
        }
    }
}

bool embeddedUpgradeDue(const DbConfig &config, std::chrono::milliseconds busyWait)
{
    // The older layout is merged first, and a file not made yet is made, as ensureDatabase() does.
    if (config.backend != Backend::Sqlite || !QFileInfo::exists(config.embeddedFile())
        || setup::hasOldLayout(config))
        return false;
    setup::Session s(config, busyWait);
    const int stored = s.version();
    return stored > 0 && stored < schemaVersion();
}

void setRowsFilledAtOnce(int rows)
{
    setup::RangeRows = std::max(1, rows);
}

void setAfterRangeFilled(std::function<void(const QString &mark, qint64 to)> call)
{
    setup::AfterRangeFilled = std::move(call);
}

qint64 setLogAllowedBeside(qint64 bytes)
{
    return std::exchange(setup::LogAllowedBeside, std::max<qint64>(0, bytes));
}

void dropRetiredIndexes(const DbConfig &config)
{
    if (config.backend != Backend::Postgres)
        return;
    setup::Session s(config);
    dropRetiredIndexes(s);
}

int storedSchemaVersion(const DbConfig &config)
{
    setup::Session s(config);
    return s.version();
}


} // namespace tavelro::db
