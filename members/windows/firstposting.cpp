/*
 * Keeps the registered recharge opener in a function-local static. A later setRechargeOpener
 * replaces it, and openFirstRecharge returns false while none is set.
 */
#include "firstposting.h"

namespace tavelro::members {

namespace {
RechargeOpener &rechargeOpener()
{
    static RechargeOpener opener;
    return opener;
}
} // namespace

void setRechargeOpener(RechargeOpener opener)
{
    rechargeOpener() = std::move(opener);
}

bool openFirstRecharge(Session &session, QWidget *parent, const NewCard &card,
                       const QString &minimum)
{
    if (!rechargeOpener())
        return false;
    rechargeOpener()(session, parent, card, minimum);
    return true;
}

} // namespace tavelro::members
