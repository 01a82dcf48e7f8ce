// The stand-in service: serves the pages the program's QR codes and verification codes point at
// on the port of the program's service address, and delivers the send queue every few seconds.

#include "standinservice.h"

#include "subsystems/subsystems.h"

#include "foundation/db/dbconfig.h"
#include "foundation/db/dberror.h"
#include "foundation/db/setup/setup.h"
#include "foundation/platform/paths.h"

#include <QCoreApplication>

namespace {

constexpr int DeliveryIntervalMs = 5000;
constexpr int DefaultPort = 52221;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavelro-service"));
    tavelro::registerEngine();
    const tavelro::db::DbConfig config = tavelro::db::DbConfig::current();
    if (config.backend == tavelro::db::Backend::Sqlite) {
        // A fresh data folder works at once, as it does for the program.
        try {
            tavelro::db::ensureDatabase(config);
        } catch (const tavelro::db::DbError &e) {
            qCritical().noquote() << "tavelro-service:" << config.describe() << e.description();
            return 1;
        }
    }

    const int port = tavelro::platform::serviceBaseUrl().port(DefaultPort);
    tavelro::service::StandInService service;
    if (!service.listen(QHostAddress::LocalHost, quint16(port))) {
        qCritical().noquote() << "tavelro-service: cannot listen on 127.0.0.1 port" << port;
        return 1;
    }
    qInfo().noquote() << "tavelro-service: listening on 127.0.0.1 port" << service.port() << "for"
                      << config.describe();
    service.setDeliveryInterval(DeliveryIntervalMs);
    service.deliverQueue();
    return app.exec();
}
