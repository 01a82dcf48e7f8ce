/*
 * Every message is shown through one handler held in a function-local static: showWithQt, unless
 * setMessageHandler put another there, and an empty handler restores showWithQt. showWithQt builds
 * a modal QMessageBox from the request, maps its icon and buttons to Qt's, and maps the clicked
 * button back to the operators' answer numbers. The msg helpers give each kind of message its
 * fixed caption and icon and send it through messageBox, so a test's handler sees them all.
 */
#include "messagebox.h"

#include <QMessageBox>

namespace tavelro::platform {

namespace {

int showWithQt(const MessageRequest &r)
{
    QMessageBox box(r.parent);
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
    }
    switch (r.buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Any result without its own case, Cancel included, comes back as IdCancel.
    switch (box.exec()) {
    case QMessageBox::Ok: return IdOk;
    case QMessageBox::Yes: return IdYes;
    case QMessageBox::No: return IdNo;
    default: return IdCancel;
    }
}

MessageHandler &handler()
{
    static MessageHandler h = showWithQt;
    return h;
}

// Every helper but ask shows an Ok-only box and drops the answer.
void show(const QString &caption, const QString &text, Icon icon, QWidget *parent)
{
    messageBox({caption, text, Buttons::Ok, icon, parent});
}

} // namespace

int messageBox(const MessageRequest &request)
{
    return handler()(request);
}

MessageHandler setMessageHandler(MessageHandler h)
{
    // The handler in place is copied before it is overwritten, so the caller gets back exactly
    // that handler.
    MessageHandler previous = handler();
    handler() = h ? std::move(h) : MessageHandler(showWithQt);
    return previous;
}

namespace msg {
void info(const QString &text, QWidget *parent)
{
    show(QStringLiteral("提示信息"), text, Icon::Exclamation, parent);
}
void done(const QString &text, QWidget *parent)
{
    show(QStringLiteral("完成信息"), text, Icon::Information, parent);
}
bool ask(const QString &text, QWidget *parent)
{
    // Only IdYes counts as yes; No, Cancel or any other number a test's handler returns gives
    // false.
    return messageBox({QStringLiteral("询问信息"), text, Buttons::YesNo, Icon::Question, parent})
        == IdYes;
}
void warn(const QString &text, QWidget *parent)
{
    show(QStringLiteral("警告信息"), text, Icon::Stop, parent);
}
void error(const QString &text, QWidget *parent)
{
    show(QStringLiteral("报错信息"), text, Icon::Stop, parent);
}
void missing(const QString &text, QWidget *parent)
{
    show(QStringLiteral("错误信息"), text, Icon::Exclamation, parent);
}
void loginFailed(const QString &text, QWidget *parent)
{
    show(QStringLiteral("登录失败"), text, Icon::Exclamation, parent);
}
void framework(const QString &text, QWidget *parent)
{
    show(QStringLiteral("tavelro"), text, Icon::Exclamation, parent);
}
} // namespace msg

} // namespace tavelro::platform
