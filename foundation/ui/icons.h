#pragma once
// The program's own pictures, drawn for it as scalable images (res/icons). Windows ask for them
// by the resource numbers the dialogs have always used, the tool bar and menus by command name.
// An id or name that has no picture gives a null icon.

#include <QIcon>
#include <QSize>

namespace tavelro::ui {

// The icon of a resource number: 128 the program, 163 attention, 166 OK, 167 settings,
// 170 goods into the list, 174 add line, 175 sum, 176 delete line, 185 operator login, 238 help.
QIcon iconById(int id);

// The size an icon of that number is drawn at, as the old resource had it; empty when unknown.
QSize iconSizeById(int id);

// The icon of a menu or tool-bar command, by its text as the menu or the tool bar shows it
// ("会员消费", "操作流水", "新建(&N)\tCtrl+N"; accelerator marks and shortcuts are ignored).
QIcon commandIcon(const QString &name);

// The program's icon, for its windows.
QIcon appIcon();

} // namespace tavelro::ui
