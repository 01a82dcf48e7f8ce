#pragma once
// The named rights an account grants its ordinary operators. Each subsystem registers the rights
// of its windows once at start-up; the menu, the home page, the rights dialog and the initial data
// of a new account all read this one list.
//
//     rights::registerRight({ u"会员积分状况"_s, u"数据报表"_s, 190, true });

#include <QList>
#include <QString>
#include <stdexcept>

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

// A check or command that names a right nobody registered: a misspelt name would otherwise refuse
// every ordinary operator without a word, so it stops the action as a fault of the program.
class UnknownRight : public std::logic_error
{
public:
    explicit UnknownRight(const QString &name)
        : std::logic_error("unregistered right: " + name.toStdString())
    {
    }
};

// Throws UnknownRight unless the name is registered.
void requireRegistered(const QString &name);

} // namespace tavelro::rights
