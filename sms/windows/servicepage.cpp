#include "servicepage.h"
#include "dxpingtaidlg.h"
#include "mingandlg.h"

#include "foundation/desktop/dialogrunner.h"

namespace tavelro::sms {

namespace {
    // The session of the start-up; the windows that call these know only their parent.
    Session *&registeredSession()
    {
        static Session *session = nullptr;
        return session;
    }
} // namespace

void setServicePageSession(Session *session)
{
    registeredSession() = session;
}

void openServicePage(QWidget *parent, const QString &mode)
{
    if (!registeredSession())
        return;
    CDxpingtaiDlg dlg(*registeredSession(), parent);
    dlg.m_strMode = mode;
    platform::runDialog(&dlg);
}

void showSensitiveWords(QWidget *parent)
{
    if (!registeredSession())
        return;
    CMinganDlg dlg(*registeredSession(), parent);
    platform::runDialog(&dlg);
}

} // namespace tavelro::sms
