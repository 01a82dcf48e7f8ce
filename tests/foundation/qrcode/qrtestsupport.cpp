/*
 * Reads back what the QR encoder produced without relying on it. It finds the generated table
 * files beside the test program and splits a placement file into module positions, mask bits,
 * format positions, error-correction length and block sizes. GF(256) arithmetic comes from exp/log
 * tables that are built once. Format words are read from both copies in the matrix and checked
 * against their BCH code. readStream then uses a Placement and the decoded mask to turn modules
 * back into codewords, and blocksAreCodewords checks each block's syndromes; decodeWithZbar runs
 * the external zbarimg reader over rendered pictures in small batches.
 */
#include "qrtestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <array>
#include <memory>

namespace qrtest {

namespace {

// exp[i] holds the generator raised to i for i in 0..254, and log is its inverse; log[0] is never
// set and stays 0, so callers must keep zero away from it.
struct Field
{
    std::array<uchar, 255> exp {};
    std::array<int, 256> log {};

    Field()
    {
        int value = 1;
        for (int i = 0; i < 255; ++i) {
            exp[size_t(i)] = uchar(value);
            log[size_t(value)] = i;
            // Doubling multiplies by the generator; once bit 8 is set the value is reduced by
            // 0x11d, the field polynomial. Example: exp[7] = 0x80 doubles to 0x100, and 0x100 ^
            // 0x11d gives exp[8] = 0x1d.
            value <<= 1;
            if (value & 0x100)
                value ^= 0x11d;
        }
    }
};

const Field &field()
{
    // A function-local static is built on first use and only once, with thread-safe initialisation
    // from C++11 on.
    static const Field f;
    return f;
}

// Positions of the first copy, most significant bit first, as (x, y).
constexpr int FirstCopy[15][2] = { { 0, 8 }, { 1, 8 }, { 2, 8 }, { 3, 8 }, { 4, 8 },
                                   { 5, 8 }, { 7, 8 }, { 8, 8 }, { 8, 7 }, { 8, 5 },
                                   { 8, 4 }, { 8, 3 }, { 8, 2 }, { 8, 1 }, { 8, 0 } };

} // namespace

QString tableFolder()
{
    // Resolved from the executable's folder, not the current directory, so the tables are found
    // wherever the tests are started from.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qrcode_data"));
}

QByteArray readTableFile(const QString &name)
{
    QFile file(QDir(tableFolder()).filePath(name));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int Placement::totalCodewords() const
{
    int total = 0;
    for (int size : blockSizes)
        total += size;
    return total;
}

int Placement::dataCodewords() const
{
    // Every block ends in ecc error-correction codewords. For 7-M, with four blocks of 49 and ecc
    // 18, this is 196 - 4 * 18 = 124.
    return totalCodewords() - ecc * int(blockSizes.size());
}

std::optional<Placement> readPlacement(int version, int level, const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("qrv%1_%2.dat").arg(version).arg(level)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The fixed tail is 15 format x bytes, 15 format y bytes, one ecc byte and 128 block-size
    // bytes, which is 159 bytes. Before it come three equal runs of x, y and mask bytes, so a
    // valid size is 159 plus a multiple of 3, e.g. 3 * 1568 + 159 = 4863 for 7-M.
    const QByteArray bytes = file.readAll();
    // 3 g + 159 bytes.
    if (bytes.size() < 159 || (bytes.size() - 159) % 3 != 0)
        return std::nullopt;

    Placement p;
    p.version = version;
    p.level = level;
    p.side = 4 * version + 17;
    p.entries = int(bytes.size() - 159) / 3;
    // Bytes are read as unsigned, so positions and sizes from 128 to 255 do not turn negative.
    const auto at = [&](qsizetype i) { return int(uchar(bytes.at(i))); };
    for (int e = 0; e < p.entries; ++e) {
        p.x.append(at(e));
        p.y.append(at(p.entries + e));
        // Each mask byte holds one bit per mask pattern 0..7, and readStream picks the bit
        // numbered by the symbol's mask.
        p.mask.append(at(2 * p.entries + e));
    }
    const int format = 3 * p.entries;
    for (int f = 0; f < 15; ++f) {
        p.formatX.append(at(format + f));
        p.formatY.append(at(format + 15 + f));
    }
    p.ecc = at(format + 30);
    // The first block size is always taken, even when it is zero. After it, sizes are read until
    // the first zero byte or until all 128 are in.
    for (int b = 0; b < 128 && (b == 0 || at(format + 31 + b) != 0); ++b)
        p.blockSizes.append(at(format + 31 + b));
    return p;
}

uchar gfExp(int power)
{
    // The power is reduced into 0..254, negatives included: gfExp(-1) reads exp[254] and
    // gfExp(255) reads exp[0] = 1.
    return field().exp[size_t(((power % 255) + 255) % 255)];
}

uchar gfMultiply(uchar a, uchar b)
{
    if (a == 0 || b == 0)
        return 0;
    // Multiplies by adding logarithms modulo 255. Zero has no logarithm, which is why it is
    // answered before the tables are touched.
    return field().exp[size_t((field().log[a] + field().log[b]) % 255)];
}

QList<uchar> generatorPolynomial(int degree)
{
    QList<uchar> poly { 1 };
    for (int i = 0; i < degree; ++i) {
        // Each round multiplies by (x + a^i), since subtraction is XOR in this field. The
        // coefficient shifts one place down and the product with a^i is added to the next one.
        // Degree 1 gives {1, 1} and degree 2 gives {1, 3, 2}.
        QList<uchar> next(poly.size() + 1, 0);
        for (qsizetype j = 0; j < poly.size(); ++j) {
            next[j] ^= poly[j];
            next[j + 1] ^= gfMultiply(poly[j], gfExp(i));
        }
        poly = next;
    }
    return poly;
}

int firstFormatWord(const QrModules &modules)
{
    int word = 0;
    for (const auto &[x, y] : FirstCopy)
        word = word << 1 | (modules[x][y] ? 1 : 0);
    return word;
}

int secondFormatWord(const QrModules &modules)
{
    const int k = int(modules.size());
    int word = 0;
    for (int f = 0; f < 15; ++f) {
        // The first seven bits come from column 8, from the bottom row upwards (y = k-1 down to
        // k-7). The last eight come along row 8, from x = k-8 to x = k-1.
        const bool dark = f < 7 ? modules[8][k - 1 - f] : modules[k - 15 + f][8];
        word = word << 1 | (dark ? 1 : 0);
    }
    return word;
}

bool decodeFormatWord(int word, int *level, int *mask)
{
    // The standard's mask 0x5412 is removed first. Then the word is divided over GF(2) by the BCH
    // generator 0x537 by clearing bits 14 down to 10 in turn; a valid word leaves remainder 0.
    const int unmasked = word ^ 0x5412;
    int remainder = unmasked;
    for (int bit = 14; bit >= 10; --bit) {
        if (remainder & (1 << bit))
            remainder ^= 0x537 << (bit - 10);
    }
    // A negative word, or one wider than 15 bits, is refused together with a non-zero remainder.
    // On failure *level and *mask are left untouched.
    if (remainder != 0 || word < 0 || word > 0x7fff)
        return false;
    *level = unmasked >> 13;
    *mask = (unmasked >> 10) & 7;
    return true;
}

QByteArray readStream(const QrModules &modules, const Placement &placement, int mask)
{
    // Only the first 8 * totalCodewords placement entries are read, so remainder modules beyond
    // them are ignored.
    QByteArray stream(placement.totalCodewords(), '\0');
    for (int e = 0; e < 8 * stream.size(); ++e) {
        const bool dark = modules[placement.x[e]][placement.y[e]];
        const bool masked = (placement.mask[e] >> mask) & 1;
        // The data bit is the module's colour XOR the mask bit. Bit e goes into byte e / 8, most
        // significant first: e = 9 sets 0x40 in byte 1.
        if (dark != masked)
            stream[e / 8] = char(uchar(stream[e / 8]) | (0x80 >> (e % 8)));
    }
    return stream;
}

bool blocksAreCodewords(const QByteArray &stream, const Placement &placement, QString *why)
{
    const int data = placement.dataCodewords();
    int offset = 0;
    for (int b = 0; b < placement.blockSizes.size(); ++b) {
        const int blockData = placement.blockSizes[b] - placement.ecc;
        // The stream holds all data codewords block after block, then each block's error
        // correction in turn. So block b takes its data slice from offset and its ecc bytes from
        // data + b * ecc.
        QByteArray block = stream.mid(offset, blockData);
        block += stream.mid(data + b * placement.ecc, placement.ecc);
        offset += blockData;
        // Each block is evaluated by Horner's rule at a^0 .. a^(ecc-1). A Reed-Solomon codeword
        // has every one of these generator roots as a zero, and the first non-zero syndrome is
        // reported through why when it is given.
        for (int root = 0; root < placement.ecc; ++root) {
            uchar value = 0;
            for (char c : std::as_const(block))
                value = gfMultiply(value, gfExp(root)) ^ uchar(c);
            if (value != 0) {
                if (why)
                    *why = QStringLiteral("block %1 has syndrome %2 = %3").arg(b).arg(root).arg(value);
                return false;
            }
        }
    }
    return true;
}

QString zbarimgPath()
{
    // Searches PATH and gives an empty string when zbarimg is absent.
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

QList<std::optional<QByteArray>> decodeWithZbar(const QStringList &pictures)
{
    // One reader per picture keeps the raw bytes of each apart: in binary mode zbarimg writes
    // the symbols' data with no separator. A reader starts in about 10 ms, so running a few at a
    // time is fast enough.
    const QString program = zbarimgPath();
    // At least two readers run together even when the thread count is reported as 1.
    const int parallel = qMax(2, QThread::idealThreadCount());
    QList<std::optional<QByteArray>> results(pictures.size());
    for (qsizetype first = 0; first < pictures.size(); first += parallel) {
        // Each QProcess is held through unique_ptr, since QProcess can be neither copied nor
        // moved. All of them are waited for before the batch's vector destroys them.
        std::vector<std::unique_ptr<QProcess>> running;
        const qsizetype last = qMin<qsizetype>(first + parallel, pictures.size());
        for (qsizetype i = first; i < last; ++i) {
            auto process = std::make_unique<QProcess>();
            // --raw and -Sbinary ask for the symbol's bytes with no prefix or character
            // conversion. --quiet and --nodbus keep other output and D-Bus out of the way.
            process->start(program, { QStringLiteral("--raw"), QStringLiteral("--quiet"),
                                      QStringLiteral("--nodbus"), QStringLiteral("-Sbinary"),
                                      pictures[i] });
            running.push_back(std::move(process));
        }
        for (qsizetype i = first; i < last; ++i) {
            QProcess &process = *running[size_t(i - first)];
            // A reader that fails to start, including when zbarimgPath() was empty, gives no
            // result. So does one that runs past 30 s, crashes or exits non-zero, which leaves
            // that picture's entry at nullopt.
            if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0)
                results[i] = process.readAllStandardOutput();
        }
    }
    return results;
}

QByteArray randomBytes(qsizetype length, quint32 seed)
{
    // Seeding gives the same bytes for the same seed and length on every run, so failures can be
    // repeated.
    QRandomGenerator random(seed);
    QByteArray bytes(length, '\0');
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace qrtest
