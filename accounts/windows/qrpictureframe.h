#pragma once
// The frame a QR picture is painted into, as the account login and the QR dialog show it.

#include <QFrame>
#include <QImage>

namespace tavelro::accounts {

class QrPictureFrame : public QFrame
{
    Q_OBJECT
public:
    explicit QrPictureFrame(QWidget *parent);

    // Draws the text's picture into the picture file and paints it from there. False, with the
    // reason shown, when it cannot: the frame then stays empty rather than show an older code.
    bool showCode(const QString &text);
    QString picturePath() const { return m_path; }
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QImage m_picture;
};

} // namespace tavelro::accounts
