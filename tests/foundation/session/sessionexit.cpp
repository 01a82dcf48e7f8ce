// A program that ends by exit() with its session's connection open, as the program does when an
// operator refuses the login: its exit code tells whether the end went cleanly.

#include "foundation/db/sql.h"
#include "foundation/platform/paths.h"
#include "foundation/session/session.h"

#include <QCoreApplication>
#include <cstdlib>

namespace {
// Made before main(), like the application's own session.
tavelro::Session session;
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    tavelro::platform::setDataRootOverride(QString::fromLocal8Bit(argv[1]));
    session.conn().GetRecordset(tavelro::db::Sql("select 1 as n"));
    std::exit(0);
}
