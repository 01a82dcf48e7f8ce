#pragma once
// Every message the operator sees passes through one replaceable function, so tests can read the
// text and script the answer without a window blocking the run.

#include <QString>
#include <functional>

class QWidget;

namespace tavelro::platform {

// The program's title: its main window's, and the caption of every box that has none of its own.
inline const QString ProgramTitle = QStringLiteral("青禾坊会员云签本2.0");

enum class Icon { None, Information, Exclamation, Question, Stop };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

// The answers carry the numbers the operators' old system used, so stored scripts stay readable.
enum Answer { IdOk = 1, IdCancel = 2, IdRetry = 4, IdYes = 6, IdNo = 7 };

struct MessageRequest
{
    QString caption;
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    QWidget *parent = nullptr;
};

using MessageHandler = std::function<int(const MessageRequest &)>;

// A request without a caption is shown under the program's title, as the framework's own box is:
// no box goes up with an empty title bar.
int messageBox(const MessageRequest &request);
// Returns the handler that was in place, so a test can restore it.
MessageHandler setMessageHandler(MessageHandler handler);

// Loads Qt's own Chinese texts into the running application, so the standard buttons of every box
// and dialog read 确定, 是, 否 and 取消. False when the translations are not installed; the buttons
// then stay in English.
bool installQtTranslations();

// The captions pair with their icons; callers pick the kind, never a raw caption.
namespace msg {
void info(const QString &text, QWidget *parent = nullptr);       // 提示信息, exclamation
void done(const QString &text, QWidget *parent = nullptr);       // 完成信息, information
bool ask(const QString &text, QWidget *parent = nullptr);        // 询问信息, yes/no: true on yes
void warn(const QString &text, QWidget *parent = nullptr);       // 警告信息, stop
void error(const QString &text, QWidget *parent = nullptr);      // 报错信息, stop
void missing(const QString &text, QWidget *parent = nullptr);    // 错误信息, exclamation
void loginFailed(const QString &text, QWidget *parent = nullptr);// 登录失败, exclamation
// The framework's own box (a database error, a start that cannot go on): the program's title as
// caption and a warning icon.
void framework(const QString &text, QWidget *parent = nullptr);
} // namespace msg

} // namespace tavelro::platform
