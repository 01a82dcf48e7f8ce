#pragma once
// The picture the account login and the QR dialog show: the symbol at version 7, level M, byte mode,
// each module a 3 x 3 pixel square from (2, 2) on a 140 x 140 white image. The dialogs paint it from
// the file qrcode.bmp in the data folder.

#include "qrcapacity.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tavelro {

constexpr int QrPictureSide = 140;
constexpr int QrPictureModule = 3;
constexpr int QrPictureOffset = 2;

// The picture of the bytes. A null image, with *error set, when the encoder cannot work (its table
// files are missing or damaged).
QImage drawQrPicture(const QByteArray &bytes, QString *error = nullptr);

// Where saveQrPicture() writes: qrcode.bmp in the data folder.
QString qrPicturePath();

// Draws the picture of the text's GBK bytes and writes it to qrPicturePath() as a BMP file,
// replacing the previous one. Returns the file's path, or an empty string with *error set.
QString saveQrPicture(const QString &text, QString *error = nullptr);

} // namespace tavelro
