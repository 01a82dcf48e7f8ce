#pragma once
// How the member card dialog and the member list hand members to the send dialog. The send
// dialog belongs to the messaging, which registers how it is opened; until it does, the buttons
// that send do nothing.

#include "foundation/db/sql.h"

#include <QString>
#include <functional>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::members {

struct MessageTo
{
    // One member (hyid, with the phone its dialog shows), or the members of a list.
    qint64 hyid = 0;
    QString phone;
    // The list's statement: rows of hy_hy a carrying a.hyid, its conditions as bound values.
    db::Sql members;
};

using MessageOpener = std::function<void(Session &session, QWidget *parent, const MessageTo &to)>;

void setMessageOpener(MessageOpener opener);
bool hasMessageOpener();
// Runs the registered send dialog; false when none is registered.
bool openMessage(Session &session, QWidget *parent, const MessageTo &to);

} // namespace tavelro::members
