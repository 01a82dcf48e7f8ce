#include "systemreset.h"
#include "tavelroapp.h"

#include "foundation/desktop/desktop.h"
#include "foundation/platform/process.h"

#include <QCoreApplication>
#include <QLockFile>

namespace tavelro::shell {

void restartProgram()
{
    theApp.m_instanceLock.reset();
    // Whether the new instance starts or not, this one ends.
    platform::startProgram(QCoreApplication::applicationFilePath());
    platform::exitProcess(0);
}

} // namespace tavelro::shell
