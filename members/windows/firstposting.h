#pragma once
// A new card's first posting. The member card dialog hands a card of a counted type to the
// renewal and one of a stored-value type to the recharge, each opened for that one posting. The
// recharge dialog belongs to the cash desk, which registers how it is opened; the member card
// dialog cannot reach the cash desk's windows itself.

#include <QDate>
#include <QString>
#include <functional>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::members {

struct NewCard
{
    qint64 hyid = 0;
    QString kahao;
    QString ming;
    QString hylei;
    QString dianhua;
    int leiDaoqi = 0; // the type's validity switch
    QDate daoqi; // the expiry chosen in the member card dialog
    int jici = 0; // the type's counted-uses switch
    int chongzhi = 0; // the type's stored-value switch
};

// minimum: the type's minimum recharge as text, put into both the amount and the new total.
using RechargeOpener
    = std::function<void(Session &session, QWidget *parent, const NewCard &card,
                         const QString &minimum)>;

void setRechargeOpener(RechargeOpener opener);
// Runs the registered recharge dialog for the card; false when no cash desk registered one.
bool openFirstRecharge(Session &session, QWidget *parent, const NewCard &card,
                       const QString &minimum);

} // namespace tavelro::members
