/*
 * Creating a native window goes through a Seam whose real function asks the widget for its window
 * id. setWindowCreator swaps in another creator, and an empty one restores the real function.
 */
#include "windowcreation.h"
#include "foundation/platform/seam.h"

#include <QWidget>

namespace tavelro::platform {

namespace {
bool createNative(QWidget *widget)
{
    return widget->winId() != 0;
}
Seam<WindowCreator> &creator()
{
    static Seam<WindowCreator> c(createNative);
    return c;
}
} // namespace

bool createWindow(QWidget *widget)
{
    return creator()(widget);
}

WindowCreator setWindowCreator(WindowCreator c)
{
    return creator().replace(std::move(c));
}

} // namespace tavelro::platform
