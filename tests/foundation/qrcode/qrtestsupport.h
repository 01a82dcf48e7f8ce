#pragma once
// What the QR tests need to look inside a symbol without trusting the encoder: the table files as
// written, GF(256) arithmetic, the format information read back from the modules, the codeword
// stream read back through the placement table, and a real reader (zbarimg) for round trips.

#include "foundation/util/qrcode/qrcode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qrtest {

// The tables the build generated beside the test program.
QString tableFolder();
QByteArray readTableFile(const QString &name);

// One placement file, split into its parts.
struct Placement
{
    int version = 0;
    int level = 0;
    int side = 0;
    int entries = 0;
    QList<int> x, y, mask;             // per entry
    QList<int> formatX, formatY;       // the second copy of the format information
    int ecc = 0;
    QList<int> blockSizes;             // data plus error correction, per block

    int totalCodewords() const;
    int dataCodewords() const;
};
std::optional<Placement> readPlacement(int version, int level, const QString &folder = tableFolder());

// GF(256) with x^8 + x^4 + x^3 + x^2 + 1, as the standard defines it.
uchar gfExp(int power);
uchar gfMultiply(uchar a, uchar b);
// (x - a^0)(x - a^1)...(x - a^(degree-1)), highest power first.
QList<uchar> generatorPolynomial(int degree);

// The 15 format bits of the first copy (result[0][8] is the most significant) and of the second.
int firstFormatWord(const QrModules &modules);
int secondFormatWord(const QrModules &modules);
// Whether a word is one of the standard's 32 format words; on success gives its level index and mask.
bool decodeFormatWord(int word, int *level, int *mask);

// The codeword stream as the encoder handed it over (all data, then each block's error
// correction), read back from the modules through the placement table and the symbol's mask.
QByteArray readStream(const QrModules &modules, const Placement &placement, int mask);
// Whether every block of the stream is a Reed-Solomon codeword (all syndromes zero).
bool blocksAreCodewords(const QByteArray &stream, const Placement &placement, QString *why = nullptr);

// Reproducible random bytes for a seed.
QByteArray randomBytes(qsizetype length, quint32 seed);

// zbarimg, or an empty string when it is not installed.
QString zbarimgPath();
// Decodes each picture on its own (several readers run at once); a picture without a symbol gives
// nothing. The bytes come back raw, as the symbol holds them.
QList<std::optional<QByteArray>> decodeWithZbar(const QStringList &pictures);

} // namespace qrtest
