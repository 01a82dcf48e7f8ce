/*
 * Turns each kind of failure that guarded() catches into what the operator sees. Database errors
 * and failed connects go to the framework's box, but only when damageToldBefore returns false for
 * their text. Decimal overflows show their own description in an error box. Any other fault is
 * logged under the tavelro.ui category and shown with a fixed text, plus the exception's cause
 * when there is one.
 */
#include "guard.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/damage.h"
#include "foundation/desktop/messagebox.h"

#include <QLoggingCategory>
#include <new>

Q_LOGGING_CATEGORY(lcGuard, "tavelro.ui")

namespace tavelro::ui {

void showDbError(const db::DbError &error, QWidget *parent)
{
    // A text for which damageToldBefore returns true is not shown again.
    if (!db::damageToldBefore(error.description()))
        platform::msg::framework(error.description(), parent);
}

void showOverflow(const DecimalOverflow &error, QWidget *parent)
{
    platform::msg::error(error.description(), parent);
}

void showFault(const std::exception *error, QWidget *parent)
{
    // Out of memory, telling it may fail too: the action has ended all the same.
    try {
        if (dynamic_cast<const std::bad_alloc *>(error)) {
            qCCritical(lcGuard) << "action failed: out of memory";
            platform::msg::error(QStringLiteral("内存不足,本次操作未完成。请关闭不用的窗口后重试。"), parent);
            return;
        }
        QString text = QStringLiteral("程序内部错误,本次操作未完成。");
        if (error) {
            // The cause from what() is read in the local 8-bit encoding and is both logged and
            // added below the fixed text.
            const QString cause = QString::fromLocal8Bit(error->what());
            qCCritical(lcGuard).noquote() << "action failed:" << cause;
            text += u'\n' + cause;
        } else {
            qCCritical(lcGuard) << "action failed: something that is no std::exception was thrown";
        }
        platform::msg::error(text, parent);
    } catch (...) {
    }
}

void showConnectFailures()
{
    db::setConnectFailureReporter([](const QString &text) {
        if (!db::damageToldBefore(text))
            platform::msg::framework(text);
    });
}

} // namespace tavelro::ui
