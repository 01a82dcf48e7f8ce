#pragma once
// Opening a file, page or program with the desktop goes through one function, so tests record it.

#include <QStringList>
#include <QUrl>
#include <functional>

namespace tavelro::platform {

struct DesktopRequest
{
    QUrl url;              // a page or a file to open with the desktop's default program
    QString program;       // or a program to start, detached
    QStringList arguments;
};

using DesktopHandler = std::function<bool(const DesktopRequest &)>;

bool openUrl(const QUrl &url);
// Opens a help topic of the maker's site (its help board and topic numbers).
bool openHelpPage(int board, int topic);
bool startProgram(const QString &program, const QStringList &arguments = {});
DesktopHandler setDesktopHandler(DesktopHandler handler);

} // namespace tavelro::platform
