#pragma once
// Creating a window of the window system goes through one function, so a test can have the window
// system refuse one and watch what the program does then.

#include <functional>

class QWidget;

namespace tavelro::platform {

// True when the widget got its window; false when the window system refused it.
using WindowCreator = std::function<bool(QWidget *)>;

bool createWindow(QWidget *widget);
// Returns the creator that was in place, so a test can restore it.
WindowCreator setWindowCreator(WindowCreator creator);

} // namespace tavelro::platform
