#pragma once
// The set-up's own connection to a database, and how it tells what it does.

#include "foundation/db/dbconfig.h"
#include "foundation/db/lockwait.h"
#include "foundation/db/model.h"
#include "foundation/db/setup/setup.h"
#include "foundation/db/sql.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace tavelro::db::setup {

struct Beside;
struct Step;

QString cannotOpen(const QString &path);

// What the first bytes of an existing file say. An empty or foreign file is refused before SQLite
// touches it: SQLite would take an empty file for a new database and write into it.
enum class Header { Database, Empty, Foreign, Unreadable };

Header headerOf(const QString &path);

// A set-up connection: may create the embedded file, runs statements and fails loudly.
class Session
{
public:
    explicit Session(const DbConfig &config,
                     std::chrono::milliseconds busyWait = std::chrono::minutes(1));
    ~Session();
    Q_DISABLE_COPY(Session)

    Backend backend() const { return m_config.backend; }
    const DbConfig &config() const { return m_config; }

    // Told what the set-up is doing as it goes on (see UpgradeProgress); none unless given.
    UpgradeProgress progress;
    void tell(const QString &stage) const
    {
        if (progress)
            progress(stage);
    }

    // The step the upgrade runs now, under its lock (see landBeside()).
    const Step *step = nullptr;
    // The service back end's work beside the tills that this set-up did before its lock: the
    // steps that declare it only land what the tills changed meanwhile.
    QSet<const Beside *> doneBeside;

    // On the embedded back end the statements' database qualifiers drop: one file holds all.
    QString native(const QString &text) const;

    // Whether the embedded back end's statements wait (busyWait) for a lock another connection
    // holds, as they do unless told, or give way at once.
    void waitForLocks(bool wait);

    void plain(const QString &text);

    QSqlQuery exec(const Sql &sql)
    {
        const Sql::Rendered r = sql.render(m_config.backend);
        return exec(r.text, r.values);
    }

    // A statement of the model's, its values bound by position.
    QSqlQuery exec(const QString &text, const QVariantList &values);

    // The stored version, 0 when the version table does not exist yet.
    int version();

    // The usable indexes a schema of the service back end has, by name: their columns, joined
    // by commas ("" for an expression), with "unique " before them for a unique one. An index that
    // a build beside the tills left unfinished is there by name but unusable: it counts as
    // missing (see dropUnfinishedIndexes()).
    QHash<QString, QString> indexShapes(Database db);

    QSet<QString> presentIndexes(Database db);

    // The columns of the service back end's schemas, as "schema.table.column".
    QSet<QString> presentColumns();

    // The unusable indexes of a schema of the service back end, qualified.
    QStringList unfinishedIndexes(Database db);

    // The embedded file read through before anything is written (see db::quickCheck).
    void quickCheck();

private:
    [[noreturn]] void failed(const QSqlQuery &q, const QString &text);

    DbConfig m_config;
    QString m_name;
    QString m_file; // the embedded back end's, once it opened
    // How long a statement waits for a lock another connection holds on the embedded file, by
    // the clock: with SQLite's own time-out the held file's box came at two or three times the
    // wait on a loaded machine.
    LockWait m_lockWait { std::chrono::milliseconds(0) };
};

// A statement that ends work which failed: its own failure (the connection gone with the work)
// tells nothing more.
void quietly(Session &s, const QString &statement);

} // namespace tavelro::db::setup
