#include "tavelroapp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("BCGP AppWizard-Generated Applications"));
    QApplication::setApplicationName(QStringLiteral("tavelro"));
    if (!theApp.InitInstance())
        return theApp.ExitInstance(1);
    return theApp.ExitInstance(QApplication::exec());
}
