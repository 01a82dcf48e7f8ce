#pragma once
// The refusals of the logged-in operator's rights, each with the text its kind of window shows.
// A check the database could not answer shows the database's error and refuses.

#include <QString>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::accounts {

// A dialog refused in its set-up, or a list's record command: "对不起您没有此权限!"; the caller
// then rejects or does nothing.
bool checkDialogRight(Session &session, const QString &right, QWidget *parent = nullptr);
// A menu command of the application, and the password dialog: "对不起,您没有此权限!".
bool checkCommandRight(Session &session, const QString &right, QWidget *parent = nullptr);

} // namespace tavelro::accounts
