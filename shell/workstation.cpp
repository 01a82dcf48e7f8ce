#include "workstation.h"

#include "foundation/platform/paths.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QSysInfo>
#include <QUuid>

namespace tavelro::shell {

namespace {

QString storePath()
{
    return platform::dataPath(QStringLiteral("QHF_YQB_Data/workstation.ini"));
}

// The database setting may carry a password: only its digest names the account's entry.
QString accountKey()
{
    const QByteArray digest = QCryptographicHash::hash(platform::databaseSetting().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("Accounts/") + QString::fromLatin1(digest.toHex().left(16));
}

} // namespace

QString workstationId()
{
    QSettings store(storePath(), QSettings::IniFormat);
    QString id = store.value(QStringLiteral("Workstation")).toString();
    if (id.isEmpty()) {
        // The machine id survives reinstalls of the program; a computer without one gets a
        // random identifier, which the file then keeps.
        const QByteArray machine = QSysInfo::machineUniqueId();
        id = machine.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                               : QString::fromLatin1(QCryptographicHash::hash(machine, QCryptographicHash::Sha256).toHex().left(32));
        store.setValue(QStringLiteral("Workstation"), id);
    }
    return id;
}

void setWorkstationId(const QString &id)
{
    QSettings(storePath(), QSettings::IniFormat).setValue(QStringLiteral("Workstation"), id);
}

QString rememberedAccount()
{
    return QSettings(storePath(), QSettings::IniFormat).value(accountKey()).toString();
}

void rememberAccount(const QString &userid)
{
    QSettings(storePath(), QSettings::IniFormat).setValue(accountKey(), userid);
}

} // namespace tavelro::shell
