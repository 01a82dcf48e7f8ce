/*
 * Two thin openers, each building its dialog on the stack and running it. The service-page opener
 * also passes the caller's mode to the dialog.
 */
#include "servicepage.h"
#include "dxpingtaidlg.h"
#include "mingandlg.h"

#include "foundation/desktop/dialogrunner.h"

namespace tavelro::sms {

void openServicePage(Session &session, QWidget *parent, const QString &mode)
{
    CDxpingtaiDlg dlg(session, parent);
    dlg.m_strMode = mode;
    platform::runDialog(&dlg);
}

void showSensitiveWords(Session &session, QWidget *parent)
{
    CMinganDlg dlg(session, parent);
    platform::runDialog(&dlg);
}

} // namespace tavelro::sms
