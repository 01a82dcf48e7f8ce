/*
 * Every message box request goes to one shared handler, built on first use around a Qt box and
 * swappable with setMessageHandler. Before that, messageBox gives an empty caption the program's
 * title. showWithQt maps the request's icon and buttons onto a QMessageBox, widens it for its
 * caption, and turns the pressed button into an Id value. The msg helpers fix a caption and an
 * icon for each kind of message, and installQtTranslations loads Qt's own Chinese texts once.
 */
#include "messagebox.h"
#include "foundation/platform/seam.h"

#include <QApplication>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTranslator>

namespace tavelro::platform {

namespace {

// A box is as wide as its text, and the window system cuts a caption that does not fit the title
// bar ("提… 息"). The title bar's font may be larger and bolder than the box's, and its icon and
// buttons take room of their own, so the box is made wide enough for all of it.
void keepCaptionWhole(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    const QFontMetrics fm(box.font());
    // Twice the caption's advance covers a larger, bolder title font, and eight line heights leave
    // room for the title bar's icon and buttons. A caption 60 pixels wide in a font 16 high gives
    // 60*2 + 128 = 248.
    const int width = fm.horizontalAdvance(box.windowTitle()) * 2 + 8 * fm.height();
    // The spacer spans a new row under all columns, so it sets a minimum width without adding
    // height.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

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
    case Buttons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    keepCaptionWhole(box);
    switch (box.exec()) {
    case QMessageBox::Ok: return IdOk;
    case QMessageBox::Yes: return IdYes;
    case QMessageBox::No: return IdNo;
    case QMessageBox::Retry: return IdRetry;
    // Cancel and any other result give IdCancel.
    default: return IdCancel;
    }
}

Seam<MessageHandler> &handler()
{
    static Seam<MessageHandler> h(showWithQt);
    return h;
}

void show(const QString &caption, const QString &text, Icon icon, QWidget *parent)
{
    messageBox({caption, text, Buttons::Ok, icon, parent});
}

} // namespace

int messageBox(const MessageRequest &request)
{
    // An empty caption is replaced on a copy, so the caller's request stays as given.
    if (!request.caption.isEmpty())
        return handler()(request);
    MessageRequest titled = request;
    titled.caption = ProgramTitle;
    return handler()(titled);
}

MessageHandler setMessageHandler(MessageHandler h)
{
    return handler().replace(std::move(h));
}

bool installQtTranslations()
{
    // A loaded translator is remembered, so later calls add no second one. A failed load is not
    // remembered and is tried again on the next call.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

namespace msg {
void info(const QString &text, QWidget *parent)
{
    // Each helper pairs a fixed caption with an icon. info and missing share the exclamation icon
    // but differ in caption, as warn and error share the stop icon.
    show(QStringLiteral("提示信息"), text, Icon::Exclamation, parent);
}
void done(const QString &text, QWidget *parent)
{
    show(QStringLiteral("完成信息"), text, Icon::Information, parent);
}
bool ask(const QString &text, QWidget *parent)
{
    // Only Yes answers true; No or a closed box gives false.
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
    // The caption is the program's title, the same one messageBox gives an empty caption.
    show(ProgramTitle, text, Icon::Exclamation, parent);
}
} // namespace msg

} // namespace tavelro::platform
