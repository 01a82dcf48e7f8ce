/*
 * Implements ScanWaitDialog's polling. The timer ticks every ScanPoll::IntervalMs, and each tick
 * runs pollOnce with the timer stopped. The timer restarts only when pollOnce reports that the
 * dialog goes on. Subclasses supply readScan, waitText and confirmed.
 */
#include "qrwait.h"

#include "foundation/ui/guard.h"
#include "foundation/desktop/messagebox.h"

namespace tavelro::accounts {

ScanWaitDialog::ScanWaitDialog(QWidget *parent)
    : ui::Dialog(parent)
{
    m_timer.setInterval(ScanPoll::IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ScanWaitDialog::OnTimer);
}

void ScanWaitDialog::startWaiting()
{
    m_poll = {};
    m_timer.start();
    m_waitBox = ui::createWaitBox(this);
}

void ScanWaitDialog::OnTimer()
{
    if (m_ended || !polling())
        return;
    // No tick may come in while this one waits for the database or shows a box.
    m_timer.stop();
    if (pollOnce())
        m_timer.start();
}

bool ScanWaitDialog::pollOnce()
{
    if (m_poll.countAndTimedOut()) {
        platform::messageBox({ QStringLiteral("提示信息"), QStringLiteral("系统操作已超时!"),
                               platform::Buttons::Ok, platform::Icon::None, this });
        done(Rejected);
        return false;
    }
    CodeScan scan;
    // A failed read counts as one tick toward the timeout, and the poll goes on.
    if (!ui::guarded(this, [&] { scan = readScan(); }))
        return true;
    if (scan.state == ScanState::Waiting)
        return true;
    // The text is set and the box shown only the first time a scan is seen.
    if (m_waitBox && !m_waitBox->isVisible()) {
        m_waitBox->setText(waitText());
        m_waitBox->showNow();
    }
    if (scan.state != ScanState::Confirmed)
        return true;
    confirmed(scan);
    done(Accepted);
    return false;
}

void ScanWaitDialog::done(int result)
{
    // m_ended is set first, so a tick already queued returns at once in OnTimer.
    m_ended = true;
    m_timer.stop();
    if (m_waitBox)
        m_waitBox->hide();
    ui::Dialog::done(result);
}

} // namespace tavelro::accounts
