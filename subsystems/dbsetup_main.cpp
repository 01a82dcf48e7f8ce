// Sets up the databases of a service (or the embedded files) and brings an older schema up to date.
// The program itself never creates a service database: that is an administrator's step.

#include "subsystems.h"

#include "foundation/db/dbconfig.h"
#include "foundation/db/dberror.h"
#include "foundation/db/setup/setup.h"
#include "foundation/platform/paths.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavelro-dbsetup"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.size() > 1) {
        out << "usage: tavelro-dbsetup [postgresql://user:password@host:port/database]\n"
               "Without an argument it uses TAVELRO_DB or the program's database setting.\n";
        return args.size() > 1 ? 2 : 0;
    }
    if (!args.isEmpty())
        tavelro::platform::setDatabaseOverride(args.first());
    tavelro::registerEngine();
    const tavelro::db::DbConfig config = tavelro::db::DbConfig::current();
    try {
        tavelro::db::ensureDatabase(config);
    } catch (const tavelro::db::DbError &e) {
        err << "tavelro-dbsetup: " << config.describe() << ": " << e.description() << '\n';
        return 1;
    }
    out << "ready: " << config.describe() << " (schema version "
        << tavelro::db::storedSchemaVersion(config) << ")\n";
    return 0;
}
