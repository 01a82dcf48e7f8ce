#include "childframe.h"

#include "foundation/desktop/messagebox.h"

#include <QCloseEvent>

CChildFrame::CChildFrame(QWidget *parent)
    : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

QString CChildFrame::homePageTitle()
{
    return QStringLiteral("系统导航");
}

Qt::WindowFlags CChildFrame::frameFlags()
{
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
}

void CChildFrame::closeEvent(QCloseEvent *event)
{
    // Any window with the home page's title stays, a second home page too.
    if (windowTitle() == homePageTitle()) {
        tavelro::platform::msg::info(QStringLiteral("对不起,您不能关闭导航窗口!"), this);
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

void CChildFrame::showEvent(QShowEvent *event)
{
    QMdiSubWindow::showEvent(event);
    if (!isMaximized())
        showMaximized();
}

void CChildFrame::changeEvent(QEvent *event)
{
    QMdiSubWindow::changeEvent(event);
    // Whatever the opener asks for, a child stays maximised: once the change in hand is complete,
    // since a window maximised in the middle of its own change keeps the normal size.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMaximized()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && !isMaximized())
                    showMaximized();
            },
            Qt::QueuedConnection);
    }
}
