#include "qrpictureframe.h"

#include "foundation/desktop/messagebox.h"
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
    setFixedSize(140 * fm.averageCharWidth() / 4, 140 * fm.height() / 8);
}

bool QrPictureFrame::showCode(const QString &text)
{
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

} // namespace tavelro::accounts
