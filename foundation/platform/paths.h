#pragma once
// Where the program keeps its files and which services it talks to. Each answer comes from the
// environment first, then the settings file, then a default, and a test can override it.

#include <QString>
#include <QUrl>
#include <QVariant>

namespace tavelro::platform {

// The settings file: organisation, application and group the program has always used.
QVariant setting(const QString &key, const QVariant &defaultValue = {});
void setSetting(const QString &key, const QVariant &value);

// The data root (what older installations call drive d:). TAVELRO_HOME, else the setting
// "DataRoot", else a folder in the user's data directory.
QString dataRoot();
// A path below the data root, written with the old separators or new ones ("QHF_YQB_Data\\Data").
QString dataPath(const QString &relative);
void setDataRootOverride(const QString &root);   // empty clears it

// The database the program works on: TAVELRO_DB, else the setting "Database". Empty means the
// embedded files in the data folder; a postgresql:// URL means the shared service database.
QString databaseSetting();
void setDatabaseOverride(const QString &url);    // empty clears it ("" then means embedded)
void clearDatabaseOverride();

// The base address of the service's web pages (scheme, host and port).
QUrl serviceBaseUrl();
void setServiceBaseUrlOverride(const QUrl &url);

// The maker's web site (help pages, the about box's link, the receipts' brand line): the setting
// "MakerUrl", else the maker's published address.
QUrl makerSiteUrl();

// The folder of the running program, where its companion files are installed.
QString programFolder();

} // namespace tavelro::platform
