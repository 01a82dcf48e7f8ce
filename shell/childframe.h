#pragma once
// A window inside the main frame. Every child is shown maximised, so the tabs of the main frame
// are the way to switch between them, and has no system menu. The home page's window, known by
// its title "系统导航", refuses to close: it stays for the whole run.

#include <QMdiSubWindow>

class CChildFrame : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit CChildFrame(QWidget *parent = nullptr);

    // The title of every home page window; such a window cannot be closed.
    static QString homePageTitle();
    // What a child window carries once it is in the main frame: caption and buttons, no system
    // menu.
    static Qt::WindowFlags frameFlags();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};
