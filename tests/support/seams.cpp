/*
 * Installs, for one Seams object's life, a handler on each platform seam that records the request
 * in a public list and answers from the queued scripts, or with fixed answers when none is queued.
 * Every handler captures this, so the object must outlive the code that raises them. The
 * destructor resets each seam, the clock included, to empty.
 */
#include "seams.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/damage.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/desktop/windowcreation.h"
#include "foundation/platform/clock.h"

#include <QDialog>
#include <QWidget>

namespace tavelro::test {

Seams::Seams()
{
    // A failed connect speaks through the message seam, as in the program.
    db::setConnectFailureReporter([](const QString &text) {
        if (!db::damageToldBefore(text))
            platform::msg::framework(text);
    });
    platform::setMessageHandler([this](const platform::MessageRequest &r) {
        messages.append(r);
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        // Without a queued answer, a Yes/No box answers Yes and any other box answers OK.
        return r.buttons == platform::Buttons::YesNo || r.buttons == platform::Buttons::YesNoCancel
            ? int(platform::IdYes)
            : int(platform::IdOk);
    });
    platform::setDialogRunner([this](QDialog *dialog) {
        dialogsRun.append(dialog);
        if (m_dialogs.isEmpty())
            return int(QDialog::Rejected);
        return m_dialogs.takeFirst()(dialog);
    });
    platform::setExitHandler([this](int code) {
        exits.append(code);
        // The code is recorded before the throw, so a test that catches ProcessExit still finds it
        // in exits.
        throw platform::ProcessExit {code};
    });
    platform::setDesktopHandler([this](const platform::DesktopRequest &r) {
        opened.append(r);
        return desktopOpens;
    });
    platform::setWindowCreator([this](QWidget *widget) {
        if (m_refusedWindows > 0) {
            --m_refusedWindows;
            return false;
        }
        // Once the refusals are used up, asking for winId() makes the native window, and a zero id
        // counts as refused.
        return widget->winId() != 0;
    });
}

Seams::~Seams()
{
    db::setConnectFailureReporter({});
    platform::setMessageHandler({});
    platform::setDialogRunner({});
    platform::setExitHandler({});
    platform::setDesktopHandler({});
    platform::setClock({});
    platform::setWindowCreator({});
}

QStringList Seams::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

void Seams::fixClock(const QDateTime &now)
{
    platform::setClock([now] { return now; });
}

} // namespace tavelro::test
