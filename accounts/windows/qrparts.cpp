/*
 * Holds the QR picture frame and the scan-wait dialog base. QrPictureFrame writes a code's picture
 * to a file through saveQrPicture, loads it back and paints it over its contents. ScanWaitDialog
 * runs a timer that calls pollOnce. Each tick stops the timer, asks the subclass's readScan, shows
 * the wait box once the code was scanned, and restarts the timer only while the dialog goes on.
 * done marks the end, so later ticks do nothing.
 */
#include "qrparts.h"

#include "foundation/ui/guard.h"
#include "foundation/db/dberror.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/messagebox.h"
#include "foundation/platform/paths.h"
#include "foundation/platform/process.h"
#include "foundation/util/qrcode/qrpicture.h"

#include <QPainter>

namespace tavelro::accounts {

QrPictureFrame::QrPictureFrame(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    // 140 dialog units each way, a quarter of the average character width and an eighth of the
    // line height each.
    const QFontMetrics fm(parent->font());
    // With an average width of 7 and a height of 16 pixels, the frame is 140*7/4 = 245 wide and
    // 140*16/8 = 280 tall; the integer division rounds down.
    setFixedSize(140 * fm.averageCharWidth() / 4, 140 * fm.height() / 8);
}

bool QrPictureFrame::showCode(const QString &text)
{
    // The old picture is dropped and a repaint requested before the new one is made, so a failure
    // leaves the frame empty.
    m_path.clear();
    m_picture = QImage();
    update();
    QString error;
    const QString path = saveQrPicture(text, &error);
    if (path.isEmpty()) {
        platform::msg::framework(error, this);
        return false;
    }
    m_path = path;
    if (!m_picture.load(m_path)) {
        platform::msg::framework(QStringLiteral("从流中装载图像失败！"), this);
        return false;
    }
    return true;
}

void QrPictureFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_picture.isNull())
        return;
    // Stretched without smoothing, so every module stays a sharp square for the phone's camera.
    QPainter painter(this);
    painter.drawImage(contentsRect(), m_picture);
}

ScanWaitDialog::ScanWaitDialog(QWidget *parent)
    : ui::Dialog(parent)
{
    m_timer.setInterval(ScanPoll::IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ScanWaitDialog::OnTimer);
}

void ScanWaitDialog::startWaiting()
{
    // A fresh ScanPoll restarts the timeout count for this showing.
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
    try {
        scan = readScan();
    } catch (const db::DbError &e) {
        ui::showDbError(e);
        // A database error is shown and the poll goes on; such ticks still count toward the
        // timeout.
        return true;
    }
    if (scan.state == ScanState::Waiting)
        return true;
    if (m_waitBox && !m_waitBox->isVisible()) {
        m_waitBox->setText(waitText());
        m_waitBox->showNow();
    }
    // Scanned but not yet confirmed: keep waiting, with the wait box now up.
    if (scan.state != ScanState::Confirmed)
        return true;
    confirmed(scan);
    // confirmed runs before done, while the dialog is still open.
    done(Accepted);
    return false;
}

void ScanWaitDialog::done(int result)
{
    m_ended = true;
    m_timer.stop();
    if (m_waitBox)
        m_waitBox->hide();
    ui::Dialog::done(result);
}

} // namespace tavelro::accounts
