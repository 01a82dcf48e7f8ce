/*
 * Asks for the member's phone code before a charge, but only when the notice gate reports Ready.
 * Any other outcome tells the operator why no code can be sent and returns true, so the posting
 * goes on.
 */
#include "verification.h"

#include "accounts/windows/yzmdlg.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"
#include "members/engine/notices.h"

namespace tavelro::cashdesk {

bool verifyMember(Session &session, const QString &dianhua, QWidget *parent)
{
    members::Notice::Outcome gate = members::Notice::NotWanted;
    if (!ui::guarded(parent,
                     [&] { gate = members::noticeGate(session.conn(), session.userid()); }))
        return false;
    if (gate == members::Notice::Ready) {
        CYzmDlg dlg(session, parent);
        dlg.m_strDianhua = dianhua;
        // Only an accepted code dialog counts as verified. Cancelling it returns false.
        return platform::runDialog(&dlg) == QDialog::Accepted;
    }
    platform::msg::info(gate == members::Notice::SmsOff ? members::kSmsSwitchedOff
                                                         : members::kNotEnoughStock,
                        parent);
    return true;
}

} // namespace tavelro::cashdesk
