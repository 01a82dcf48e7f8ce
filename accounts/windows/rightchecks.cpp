#include "rightchecks.h"

#include "accounts/engine/rights.h"

#include "foundation/desktop/messagebox.h"
#include "foundation/session/session.h"
#include "foundation/ui/guard.h"

namespace tavelro::accounts {

namespace {

    // A check the database could not answer has shown its error already; a second box claiming
    // the right is missing would mislead.
    bool checkAndTell(Session &session, const QString &right, const QString &refusal,
                      QWidget *parent)
    {
        bool granted = false;
        if (!ui::guarded(parent, [&] {
                granted = rightGranted(session.conn(), session.userid(), session.op(), right);
            }))
            return false;
        if (!granted)
            platform::msg::info(refusal, parent);
        return granted;
    }

} // namespace

bool checkDialogRight(Session &session, const QString &right, QWidget *parent)
{
    return checkAndTell(session, right, QStringLiteral("对不起您没有此权限!"), parent);
}

bool checkCommandRight(Session &session, const QString &right, QWidget *parent)
{
    return checkAndTell(session, right, QStringLiteral("对不起,您没有此权限!"), parent);
}

} // namespace tavelro::accounts
