/*
 * Answers where the program's data, database and services are. Each answer comes from a test
 * override held in one static struct, then the environment, then the settings group "Settings",
 * then a built-in default. setting and setSetting open the settings store afresh on each call, so
 * the next read sees a value just written.
 */
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <optional>

namespace tavelro::platform {

namespace {

// An empty dataRoot or an invalid serviceUrl counts as unset. database is optional, so an empty
// string can still be set as the override.
struct Overrides
{
    QString dataRoot;
    std::optional<QString> database;
    QUrl serviceUrl;
};

Overrides &overrides()
{
    static Overrides o;
    return o;
}

QString envValue(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

QVariant setting(const QString &key, const QVariant &defaultValue)
{
    QSettings s(QStringLiteral("BCGP AppWizard-Generated Applications"), QStringLiteral("tavelro"));
    s.beginGroup(QStringLiteral("Settings"));
    return s.value(key, defaultValue);
}

void setSetting(const QString &key, const QVariant &value)
{
    QSettings s(QStringLiteral("BCGP AppWizard-Generated Applications"), QStringLiteral("tavelro"));
    s.beginGroup(QStringLiteral("Settings"));
    s.setValue(key, value);
}

QString dataRoot()
{
    if (!overrides().dataRoot.isEmpty())
        return overrides().dataRoot;
    // An empty TAVELRO_HOME falls through to the setting, just like an unset one.
    const QString env = envValue("TAVELRO_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    const QString configured = setting(QStringLiteral("DataRoot")).toString();
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    // When there is no writable data location, the folder goes below the home directory instead.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir::cleanPath(base + QStringLiteral("/tavelro"));
}

QString dataPath(const QString &relative)
{
    // Backslashes become slashes before cleaning. With root /srv/t, "Data\\Sub" gives
    // /srv/t/Data/Sub, and "a\\..\\b" gives /srv/t/b.
    QString r = relative;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(dataRoot() + QLatin1Char('/') + r);
}

void setDataRootOverride(const QString &root)
{
    overrides().dataRoot = root;
}

QString databaseSetting()
{
    if (overrides().database)
        return *overrides().database;
    // Unlike the data root, a TAVELRO_DB that is set but empty still wins and yields the empty,
    // embedded choice.
    if (qEnvironmentVariableIsSet("TAVELRO_DB"))
        return envValue("TAVELRO_DB");
    return setting(QStringLiteral("Database")).toString();
}

void setDatabaseOverride(const QString &url)
{
    overrides().database = url;
}

void clearDatabaseOverride()
{
    overrides().database.reset();
}

QUrl serviceBaseUrl()
{
    // A default-constructed QUrl is invalid, so passing one to setServiceBaseUrlOverride clears
    // the override.
    if (overrides().serviceUrl.isValid())
        return overrides().serviceUrl;
    const QString env = envValue("TAVELRO_SERVICE_URL");
    // A non-empty variable is used as given; it is not checked to see whether the URL parses.
    if (!env.isEmpty())
        return QUrl(env);
    return QUrl(setting(QStringLiteral("ServiceUrl"), QStringLiteral("http://127.0.0.1:52221"))
                    .toString());
}

void setServiceBaseUrlOverride(const QUrl &url)
{
    overrides().serviceUrl = url;
}

QUrl makerSiteUrl()
{
    // The maker's own site, not the shop service: receipts print it for the shops' customers,
    // and the service's address is often a machine on the shop's own network.
    const QString configured = setting(QStringLiteral("MakerUrl")).toString();
    return QUrl(configured.isEmpty() ? QStringLiteral("http://www.qinghefang.com") : configured);
}

QString programFolder()
{
    // applicationDirPath needs an application object; before one exists, the current directory is
    // returned instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

} // namespace tavelro::platform
