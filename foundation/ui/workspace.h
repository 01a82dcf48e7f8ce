#pragma once
// What a menu command is given to work in: the session, and the main window, in which it opens
// its list windows and over which it shows its dialogs. The shell's main window is the one
// workspace of the program; tests give their own.

#include <QStringList>

class QWidget;

namespace tavelro {
class Session;
}

namespace tavelro::ui {

class Workspace
{
public:
    virtual ~Workspace() = default;
    virtual Session &session() = 0;
    // The parent of the command's dialogs.
    virtual QWidget *window() = 0;
    // Shows a view in a new maximised child window; each call opens one more.
    virtual void openView(QWidget *view) = 0;
};

// The rights an ordinary operator needs to keep a view open: the right of the command that opened
// it, and each right its opener or the view itself checked on the way in. A right is asked when a
// window opens; these are asked again when another operator logs in, and a view that operator
// could not open closes.
void requireRight(QWidget *view, const QString &right);
QStringList requiredRights(const QWidget *view);

} // namespace tavelro::ui
