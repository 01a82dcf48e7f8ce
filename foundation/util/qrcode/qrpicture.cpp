#include "qrpicture.h"

#include "qrcode.h"

#include "foundation/platform/paths.h"
#include "foundation/util/gbk.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

namespace tavelro {

QImage drawQrPicture(const QByteArray &bytes, QString *error)
{
    QImage image(QrPictureSide, QrPictureSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (bytes.isEmpty() || bytes.size() > QrPictureMaxBytes)
        return image;

    CQrcode encoder;
    encoder.SetEccLevel('M');
    encoder.SetMode('B');
    encoder.SetVersion(7);
    const QrModules modules = encoder.Encode(bytes);
    if (modules.isEmpty()) {
        // The text always fits version 7, so only the tables can be at fault.
        if (error)
            *error = QStringLiteral("The QR code tables in %1 are missing or damaged.")
                             .arg(QDir::toNativeSeparators(encoder.tableFolder()));
        return {};
    }

    const QRgb black = qRgb(0, 0, 0);
    const int side = int(modules.size());
    for (int x = 0; x < side; ++x) {
        for (int y = 0; y < side; ++y) {
            if (!modules[x][y])
                continue;
            const int left = QrPictureOffset + QrPictureModule * x;
            const int top = QrPictureOffset + QrPictureModule * y;
            for (int py = top; py < top + QrPictureModule; ++py) {
                QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(py));
                std::fill(line + left, line + left + QrPictureModule, black);
            }
        }
    }
    return image;
}

QString qrPicturePath()
{
    return platform::dataPath(QStringLiteral("QHF_YQB_Data/qrcode.bmp"));
}

QString saveQrPicture(const QString &text, QString *error)
{
    const QImage image = drawQrPicture(gbk::encode(text), error);
    if (image.isNull())
        return {};

    const QString path = qrPicturePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path, "bmp");
    if (!writer.write(image)) {
        if (error)
            *error = QStringLiteral("Cannot write the QR picture %1: %2")
                             .arg(QDir::toNativeSeparators(path), writer.errorString());
        return {};
    }
    return path;
}

} // namespace tavelro
