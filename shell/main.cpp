#include "application.h"
#include "tavelroapp.h"

#include "foundation/desktop/messagebox.h"
#include "foundation/ui/guard.h"
#include "foundation/ui/icons.h"

int main(int argc, char *argv[])
{
    CTavelroApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("BCGP AppWizard-Generated Applications"));
    QApplication::setApplicationName(QStringLiteral("tavelro"));
    // Qt's own buttons and dialogs speak the operators' language.
    tavelro::platform::installQtTranslations();
    tavelro::ui::showConnectFailures();
    // A start refused before anything began (a second instance) ends quietly, as it always has;
    // the start-up ends the process itself with code 1 when it cannot reach its data.
    if (!theApp.InitInstance())
        return theApp.ExitInstance(0);
    QApplication::setWindowIcon(tavelro::ui::appIcon());
    return theApp.ExitInstance(QApplication::exec());
}
