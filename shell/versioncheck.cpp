#include "versioncheck.h"

#include "foundation/desktop/desktop.h"
#include "foundation/platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace tavelro::shell {

QString upgradeProgramPath()
{
    const QString name = platform::setting(QStringLiteral("UpgradeProgram"), QStringLiteral("down.exe")).toString();
    // Only a plain file name beside the program: never the current folder, never elsewhere.
    return QDir(platform::programFolder()).filePath(QFileInfo(name).fileName());
}

bool startUpgradeProgram()
{
    const QFileInfo program(upgradeProgramPath());
    if (!program.isFile() || !program.isExecutable())
        return false;
    return platform::startProgram(program.absoluteFilePath());
}

} // namespace tavelro::shell
