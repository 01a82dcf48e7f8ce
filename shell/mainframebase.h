#pragma once
// What the rest of the system needs of the main window without depending on the shell: the
// status bar panes. The shell's CMainFrame implements it.

#include <QMainWindow>

class CMainFrameBase : public QMainWindow
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    // Pane 0 holds the date, 1 the clock, 2 the logged-in operator.
    virtual void SetPaneText(int pane, const QString &text) = 0;
    virtual QString PaneText(int pane) const = 0;
};
