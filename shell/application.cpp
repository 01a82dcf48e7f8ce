#include "application.h"

#include "foundation/ui/guard.h"

CTavelroApplication::CTavelroApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool CTavelroApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    // The box has no parent: the window whose handler failed may be the one going away.
    tavelro::ui::guarded(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
