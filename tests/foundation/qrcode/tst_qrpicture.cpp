// The picture the login dialogs show: its layout module by module, the white picture of a text
// that does not fit, and the file it is saved to.

#include "foundation/platform/paths.h"
#include "foundation/util/gbk.h"
#include "foundation/util/qrcode/qrcode.h"
#include "foundation/util/qrcode/qrpicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class TestQrPicture : public QObject
{
    Q_OBJECT

private slots:
    void pictureLayout();
    void pictureStaysWhite_data();
    void pictureStaysWhite();
    void savedPicture();
    void savedPictureReportsWriteFailure();
};

// Each pixel is checked against the module grid that an encoder set up by hand produces, so the
// picture must use byte mode, level M and version 7 for this text.
void TestQrPicture::pictureLayout()
{
    // The text is GBK-encoded before drawing, and the encoder below is given the same bytes.
    const QByteArray text = tavelro::gbk::encode(
            QStringLiteral(u"http://127.0.0.1:52221/yz_duanxin/action_log.asp?action=log&门店=青禾坊"));
    QString error;
    const QImage picture = tavelro::drawQrPicture(text, &error);
    QVERIFY2(!picture.isNull(), qPrintable(error));
    QCOMPARE(picture.size(), QSize(140, 140));

    CQrcode encoder;
    encoder.SetMode('B');
    encoder.SetEccLevel('M');
    encoder.SetVersion(7);
    // Version 7 is 4 × 7 + 17 = 45 modules a side.
    const QrModules modules = encoder.Encode(text);
    QCOMPARE(modules.size(), 45);
    for (int py = 0; py < 140; ++py) {
        for (int px = 0; px < 140; ++px) {
            // Each module is 3 pixels square after a 2-pixel margin, so modules cover pixels
            // 2..136 and 137..139 are white. Integer division truncates toward zero, so px 0 and 1
            // also give x 0, and only the px >= 2 test keeps them white. Example: px 5 gives x 1.
            const int x = (px - 2) / 3;
            const int y = (py - 2) / 3;
            const bool inside = px >= 2 && py >= 2 && x < 45 && y < 45;
            // The module grid is indexed column first, modules[x][y], and a set module is black.
            const QRgb expected = inside && modules[x][y] ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            if (picture.pixel(px, py) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2)").arg(px).arg(py)));
        }
    }
}

// These are texts for which the picture stays all white. Sixty Chinese characters at two GBK bytes
// each make the same 120 bytes as the row above.
void TestQrPicture::pictureStaysWhite_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::addRow("empty") << QByteArray();
    QTest::addRow("120 bytes") << QByteArray(120, 'a');
    QTest::addRow("60 Chinese characters") << tavelro::gbk::encode(QString(60, QChar(0x9752)));
}

void TestQrPicture::pictureStaysWhite()
{
    QFETCH(QByteArray, text);

    QString error;
    const QImage picture = tavelro::drawQrPicture(text, &error);
    // A text that gives a white picture is not reported as an error.
    QVERIFY(error.isEmpty());
    // QImage comparison includes the format, so the white reference takes the picture's own
    // format.
    QImage white(140, 140, picture.format());
    white.fill(Qt::white);
    QCOMPARE(picture, white);
}

void TestQrPicture::savedPicture()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The data root is pointed at the temporary folder. The scope guard clears the override even
    // when a check returns early, so later tests see the default root.
    tavelro::platform::setDataRootOverride(root.path());
    const auto restore = qScopeGuard([] { tavelro::platform::setDataRootOverride({}); });

    const QString expectedPath = root.filePath(QStringLiteral("QHF_YQB_Data/qrcode.bmp"));
    // Both texts are saved to the same file. The second overwrites the first, and the path must
    // not change.
    for (const QString &text : { QStringLiteral(u"扫描二维码登录"), QStringLiteral(u"http://a/?b=c") }) {
        QString error;
        const QString path = tavelro::saveQrPicture(text, &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        QCOMPARE(QFileInfo(path).absoluteFilePath(), QFileInfo(expectedPath).absoluteFilePath());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A BMP file begins with the bytes "BM".
        QCOMPARE(file.read(2), QByteArray("BM"));
        file.close();
        const QImage saved(path, "BMP");
        const QImage drawn = tavelro::drawQrPicture(tavelro::gbk::encode(text));
        // The file is decoded again and brought to RGB32 so that it equals the picture drawn from
        // the same text's GBK bytes.
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), drawn);
    }
}

void TestQrPicture::savedPictureReportsWriteFailure()
{
    // A data root that is a file: the picture's folder cannot be made.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString blocker = root.filePath(QStringLiteral("file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The data root is a regular file, so no folder can be created under it.
    tavelro::platform::setDataRootOverride(blocker);
    const auto restore = qScopeGuard([] { tavelro::platform::setDataRootOverride({}); });

    QString error;
    // On failure the path is empty and the error text is set.
    QVERIFY(tavelro::saveQrPicture(QStringLiteral("abc"), &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestQrPicture)
#include "tst_qrpicture.moc"
