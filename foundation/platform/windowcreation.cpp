/*
 * Creating a widget's native window goes through one function kept in a static, the real one
 * unless setWindowCreator replaced it. An empty creator restores the real one, and the previous
 * creator is returned.
 */
#include "windowcreation.h"

#include <QWidget>

namespace tavelro::platform {

namespace {
bool createNative(QWidget *widget)
{
    // winId() makes the native window if the widget has none yet; an id of 0 means none was made.
    return widget->winId() != 0;
}
WindowCreator &creator()
{
    static WindowCreator c = createNative;
    return c;
}
} // namespace

bool createWindow(QWidget *widget)
{
    return creator()(widget);
}

WindowCreator setWindowCreator(WindowCreator c)
{
    WindowCreator previous = creator();
    creator() = c ? std::move(c) : WindowCreator(createNative);
    return previous;
}

} // namespace tavelro::platform
