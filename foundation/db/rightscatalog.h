#pragma once
// The named rights an account grants its ordinary operators. Each subsystem registers the rights
// of its windows once at start-up; the menu, the home page, the rights dialog and the initial data
// of a new account all read this one list.
//
//     rights::registerRight({ u"会员积分状况"_s, u"数据报表"_s, 190, true });

#include <QList>
#include <QString>

namespace tavelro::rights {

struct NamedRight
{
    QString name; // as stored in hy_quan.ming
    QString group; // the rights dialog's box it sits in
    int order = 0; // place in the dialog and in the initial data
    bool granted = false; // what a new account grants
};

// A name registered again replaces its earlier entry.
void registerRight(NamedRight right);
// Every registered right, by order.
QList<NamedRight> all();
QStringList names();
bool isRegistered(const QString &name);

} // namespace tavelro::rights
