/*
 * Sends keys to moveByKey from two places: the filter that watchKeys puts on each control, for
 * keys the focused control gets, and keyPressEvent, for keys reaching the dialog itself. Keys it
 * does not take go on as usual.
 */
#include "formdialog.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace tavelro::ui {

void FormDialog::watchKeys()
{
    // Only controls that exist at this call are watched; controls added later are not.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool FormDialog::moveByKey(QWidget *focused, int key)
{
    switch (key) {
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Up:
        focusPreviousChild();
        return true;
    case Qt::Key_Down:
        focusNextChild();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Tick boxes are also QAbstractButtons, so Enter presses them too.
        if (auto *button = qobject_cast<QAbstractButton *>(focused))
            button->click();
        else
            focusNextChild();
        return true;
    default:
        return false;
    }
}

bool FormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only the focused control's key presses are taken; events for other watched controls pass on.
    if (event->type() == QEvent::KeyPress && watched == focusWidget()
        && moveByKey(focusWidget(), static_cast<QKeyEvent *>(event)->key()))
        return true;
    return Dialog::eventFilter(watched, event);
}

void FormDialog::keyPressEvent(QKeyEvent *event)
{
    if (!moveByKey(focusWidget(), event->key()))
        Dialog::keyPressEvent(event);
}

} // namespace tavelro::ui
