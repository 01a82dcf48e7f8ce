#pragma once
// The wait for the phone's scan and confirmation that the account login and the QR dialog share.

#include "accounts/engine/qrscan.h"

#include "foundation/ui/dialog.h"
#include "foundation/ui/waitdlg.h"

#include <QTimer>

namespace tavelro::accounts {

// A dialog that waits for the service's rows of a scan: it polls every 1,500 ms, shows the
// please-wait box once the code was scanned, ends with OK at the confirmation and gives up with
// "系统操作已超时!" at the 360th poll.
class ScanWaitDialog : public ui::Dialog
{
    Q_OBJECT
public:
    // One poll, as the timer makes it.
    void OnTimer();
    // Every end stops the poll and closes the please-wait box.
    void done(int result) override;

    QTimer m_timer;
    // Created hidden with the dialog. Without it the dialog could not show that it waits for the
    // phone: "is   error", and the process ends with exit code 1.
    ui::WaitBox m_waitBox;
    ScanPoll m_poll;

protected:
    explicit ScanWaitDialog(QWidget *parent);
    // From the dialog's opening on, the poll runs.
    void startWaiting();
    // Whether the ticks poll now.
    virtual bool polling() const { return true; }
    // The rows' answer; throws DbError.
    virtual CodeScan readScan() = 0;
    // The please-wait box's text once the code was scanned.
    virtual QString waitText() const = 0;
    // The confirmation, just before the dialog ends with OK.
    virtual void confirmed(const CodeScan &) { }

private:
    // False once the dialog has ended.
    bool pollOnce();

    bool m_ended = false;
};

} // namespace tavelro::accounts
