// The encoder's own behaviour: settings, version choice, the codewords it places, its mask choice and
// its refusals (the picture the login dialogs show has tst_qrpicture). The symbols are checked by
// reading them back through the table files, not by trusting the encoder's internals.

#include "qrtestsupport.h"

#include "foundation/util/qrcode/qrcode.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <vector>

using namespace qrtest;

namespace {

// Gives the digits 3, 0, 7, 4, 1, 8, 5, 2, 9, 6 over and over, since steps of 7 modulo 10 reach
// all ten. The text is deterministic and valid in numeric and byte mode alike.
QByteArray digits(qsizetype length)
{
    QByteArray text;
    for (qsizetype i = 0; i < length; ++i)
        text.append(char('0' + (i * 7 + 3) % 10));
    return text;
}

QByteArray alphanumerics(qsizetype length)
{
    // The 45 characters of alphanumeric mode. Because 11 and 45 share no factor, the index (i * 11
    // + 5) reaches every one of them, starting at '5'.
    static const QByteArray set = QByteArrayLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:");
    QByteArray text;
    for (qsizetype i = 0; i < length; ++i)
        text.append(set.at((i * 11 + 5) % set.size()));
    return text;
}

QrModules encode(char mode, char level, int version, const QByteArray &data,
                 const QString &folder = {})
{
    // A fresh encoder for each call, so no version chosen by an earlier encode carries over.
    // Version 0 lets it choose.
    CQrcode encoder;
    encoder.SetMode(mode);
    encoder.SetEccLevel(level);
    encoder.SetVersion(version);
    encoder.setTableFolder(folder);
    return encoder.Encode(data);
}

// The symbol's level and mask from its format information; fails the test if the two copies
// disagree or hold no valid word.
bool readFormat(const QrModules &modules, int *level, int *mask)
{
    const int word = firstFormatWord(modules);
    // Both copies must hold the same word before it is decoded; a mismatch fails without touching
    // level or mask.
    if (word != secondFormatWord(modules))
        return false;
    return decodeFormatWord(word, level, mask);
}

// The standard's penalty rules as this system applies them, written plainly, one mask at a time.
int penaltyOf(const std::vector<std::vector<bool>> &dark, int dataModules)
{
    // The dark share of the data modules in 5% steps, scored 10 per step away from the 45-55%
    // band. Index 20 is reached only when every data module is dark.
    static const std::array<int, 21> balance = { 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0,
                                                 10, 20, 30, 40, 50, 60, 70, 80, 90, 90 };
    // A 1:1:3:1:1 finder-like run of exactly seven modules; unlike the standard's rule, no light
    // modules are required around it.
    static const bool finder[7] = { true, false, true, true, true, false, true };
    const int k = int(dark.size());
    int total = 0;
    for (bool alongRow : { true, false }) {
        for (int line = 0; line < k; ++line) {
            // alongRow walks x along a row with y = line; otherwise it walks y down column line.
            const auto at = [&](int i) { return alongRow ? dark[i][line] : dark[line][i]; };
            int run = 1;
            // i runs up to k so the last run is closed at the edge. A run of 7 equal modules
            // scores 3 + 7 - 5 = 5.
            for (int i = 1; i <= k; ++i) {
                if (i < k && at(i) == at(i - 1)) {
                    ++run;
                    continue;
                }
                if (run >= 5)
                    total += 3 + run - 5;
                run = 1;
            }
            // The window slides one module at a time, so every position holding the pattern adds
            // 40.
            for (int i = 0; i + 7 <= k; ++i) {
                bool match = true;
                for (int j = 0; j < 7 && match; ++j)
                    match = at(i + j) == finder[j];
                if (match)
                    total += 40;
            }
        }
    }
    int darkCount = 0;
    for (int x = 0; x < k; ++x) {
        for (int y = 0; y < k; ++y) {
            darkCount += dark[x][y];
            // Each 2 x 2 square of one colour scores 3, and overlapping squares count separately:
            // a 3 x 3 dark patch gives four squares, so 12.
            if (x + 1 < k && y + 1 < k && dark[x][y] == dark[x + 1][y]
                && dark[x][y] == dark[x][y + 1] && dark[x][y] == dark[x + 1][y + 1])
                total += 3;
        }
    }
    // The dark count covers the whole matrix, but the caller leaves every non-data module light,
    // so only data and remainder modules are counted. Example: 500 dark of 1000 gives index 10 and
    // no score, while 300 of 1000 gives index 6 and 30.
    return total + balance[size_t(darkCount * 20 / dataModules)];
}

} // namespace

class TestQrcode : public QObject
{
    Q_OBJECT

private slots:
    void settings();
    void emptyTextNeedsNoTables();
    void versionChoice_data();
    void versionChoice();
    void chosenVersionSticks();
    void formatInformation_data();
    void formatInformation();
    void knownCodewords_data();
    void knownCodewords();
    void terminatorAndPadding();
    void lowercaseInAlphanumericCountsAsZero();
    void blocksAreReedSolomonCodewords_data();
    void blocksAreReedSolomonCodewords();
    void maskHasLowestPenalty_data();
    void maskHasLowestPenalty();
    void refusesWhatDoesNotFit_data();
    void refusesWhatDoesNotFit();
    void damagedTables_data();
    void damagedTables();
    void worksFromAnyCurrentDirectory();
};

void TestQrcode::settings()
{
    CQrcode encoder;
    // The defaults are level M, byte mode and version 0, under which Encode chooses a version
    // itself.
    QCOMPARE(encoder.eccLevel(), 'M');
    QCOMPARE(encoder.mode(), 'B');
    QCOMPARE(encoder.version(), 0);

    encoder.SetVersion(7);
    // Out-of-range versions are ignored and leave the previous setting, so the 7 survives -1, 41
    // and 1000.
    for (int ignored : { -1, 41, 1000 }) {
        encoder.SetVersion(ignored);
        QCOMPARE(encoder.version(), 7);
    }
    encoder.SetVersion(40);
    QCOMPARE(encoder.version(), 40);
    encoder.SetVersion(0);
    QCOMPARE(encoder.version(), 0);

    // Stored as given; only encoding interprets them.
    encoder.SetEccLevel('x');
    encoder.SetMode('n');
    QCOMPARE(encoder.eccLevel(), 'x');
    QCOMPARE(encoder.mode(), 'n');
}

void TestQrcode::emptyTextNeedsNoTables()
{
    const QString nowhere = QDir::temp().filePath(QStringLiteral("no-such-qrcode-tables"));
    // Empty text gives a 1 x 1 matrix with its single module light, even with version 7 set.
    const QrModules empty = encode('B', 'M', 7, {}, nowhere);
    QCOMPARE(empty.size(), 1);
    QCOMPARE(empty[0], QByteArray(1, '\0'));

    // The same folder refuses any real text, so the 1 x 1 answer did not come from the tables.
    QVERIFY(encode('B', 'M', 7, "a", nowhere).isEmpty());
}

void TestQrcode::versionChoice_data()
{
    QTest::addColumn<char>("mode");
    QTest::addColumn<char>("level");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("version"); // 0: fits no version

    // The standard's character capacities at the edges that matter.
    QTest::addRow("byte M 1") << 'B' << 'M' << 1 << 1;
    // At 1-M, 16 data codewords give 128 bits. Byte mode needs 4 + 8 + 8 * 14 = 124 bits for 14
    // bytes, which fits, while 15 bytes need 132 and go to version 2.
    QTest::addRow("byte M 14") << 'B' << 'M' << 14 << 1;
    QTest::addRow("byte M 15") << 'B' << 'M' << 15 << 2;
    QTest::addRow("byte M 119") << 'B' << 'M' << 119 << 7;
    QTest::addRow("byte M 122") << 'B' << 'M' << 122 << 7;
    QTest::addRow("byte M 123") << 'B' << 'M' << 123 << 8;
    QTest::addRow("byte M 180") << 'B' << 'M' << 180 << 9;
    QTest::addRow("byte M 181") << 'B' << 'M' << 181 << 10;
    // 214 bytes fit version 10 with an 8-bit count, but from version 10 on the count takes 16.
    QTest::addRow("byte M 213") << 'B' << 'M' << 213 << 10;
    QTest::addRow("byte M 214") << 'B' << 'M' << 214 << 11;
    QTest::addRow("byte M 2331") << 'B' << 'M' << 2331 << 40;
    QTest::addRow("byte M 2332") << 'B' << 'M' << 2332 << 0;
    QTest::addRow("byte L 17") << 'B' << 'L' << 17 << 1;
    QTest::addRow("byte L 2953") << 'B' << 'L' << 2953 << 40;
    QTest::addRow("byte L 2954") << 'B' << 'L' << 2954 << 0;
    QTest::addRow("byte Q 11") << 'B' << 'Q' << 11 << 1;
    QTest::addRow("byte Q 1663") << 'B' << 'Q' << 1663 << 40;
    QTest::addRow("byte H 7") << 'B' << 'H' << 7 << 1;
    QTest::addRow("byte H 8") << 'B' << 'H' << 8 << 2;
    QTest::addRow("byte H 1273") << 'B' << 'H' << 1273 << 40;
    QTest::addRow("byte H 1274") << 'B' << 'H' << 1274 << 0;
    QTest::addRow("numeric M 34") << 'N' << 'M' << 34 << 1;
    QTest::addRow("numeric M 35") << 'N' << 'M' << 35 << 2;
    QTest::addRow("numeric L 41") << 'N' << 'L' << 41 << 1;
    QTest::addRow("numeric H 17") << 'N' << 'H' << 17 << 1;
    QTest::addRow("numeric M 5596") << 'N' << 'M' << 5596 << 40;
    QTest::addRow("numeric M 5597") << 'N' << 'M' << 5597 << 0;
    QTest::addRow("numeric L 7089") << 'N' << 'L' << 7089 << 40;
    QTest::addRow("alphanumeric M 20") << 'A' << 'M' << 20 << 1;
    QTest::addRow("alphanumeric M 21") << 'A' << 'M' << 21 << 2;
    QTest::addRow("alphanumeric L 25") << 'A' << 'L' << 25 << 1;
    QTest::addRow("alphanumeric Q 16") << 'A' << 'Q' << 16 << 1;
    QTest::addRow("alphanumeric M 3391") << 'A' << 'M' << 3391 << 40;
    QTest::addRow("alphanumeric H 1852") << 'A' << 'H' << 1852 << 40;
    QTest::addRow("alphanumeric H 1853") << 'A' << 'H' << 1853 << 0;
    // Lowercase mode letters are not modes: byte mode, 34 bytes need version 3.
    QTest::addRow("mode n is bytes") << 'n' << 'M' << 34 << 3;
}

void TestQrcode::versionChoice()
{
    QFETCH(char, mode);
    QFETCH(char, level);
    QFETCH(int, length);
    QFETCH(int, version);

    // All modes other than A get digits, which are valid text in numeric and byte mode.
    const QByteArray text = mode == 'A' ? alphanumerics(length) : digits(length);
    CQrcode encoder;
    encoder.SetMode(mode);
    encoder.SetEccLevel(level);
    const QrModules modules = encoder.Encode(text);
    if (version == 0) {
        // A refusal is an empty matrix, and the encoder's version stays 0 rather than keeping a
        // version it tried.
        QVERIFY(modules.isEmpty());
        QCOMPARE(encoder.version(), 0);
        return;
    }
    // The side is 4 * version + 17, and every column has as many entries as there are columns.
    QCOMPARE(modules.size(), 4 * version + 17);
    QCOMPARE(encoder.version(), version);
    for (const QByteArray &column : modules)
        QCOMPARE(column.size(), modules.size());
}

void TestQrcode::chosenVersionSticks()
{
    CQrcode encoder;
    const QrModules first = encoder.Encode("A");
    QCOMPARE(first.size(), 21);
    QCOMPARE(encoder.version(), 1);

    // 15 bytes would choose version 2 afresh; the object stays at 1, where they do not fit.
    QVERIFY(encoder.Encode("ABCDEFGHIJKLMNO").isEmpty());
    // The refusal does not reset the stored version, and 14 bytes, which fit 1-M, still encode at
    // size 21.
    QCOMPARE(encoder.version(), 1);
    QCOMPARE(encoder.Encode("ABCDEFGHIJKLMN").size(), 21);
}

void TestQrcode::formatInformation_data()
{
    QTest::addColumn<char>("levelCharacter");
    QTest::addColumn<int>("level");

    // The level index as the format word holds it. Any other character counts as M, including
    // lowercase l and NUL.
    QTest::addRow("M") << 'M' << 0;
    QTest::addRow("L") << 'L' << 1;
    QTest::addRow("H") << 'H' << 2;
    QTest::addRow("Q") << 'Q' << 3;
    QTest::addRow("x counts as M") << 'x' << 0;
    QTest::addRow("lowercase l counts as M") << 'l' << 0;
    QTest::addRow("NUL counts as M") << '\0' << 0;
}

void TestQrcode::formatInformation()
{
    QFETCH(char, levelCharacter);
    QFETCH(int, level);

    // The same text is encoded at the smallest, a middle and the largest version, so the format
    // copies are checked at each size.
    for (int version : { 1, 7, 40 }) {
        const QrModules modules = encode('B', levelCharacter, version, "qr-fmt");
        QVERIFY(!modules.isEmpty());
        // modules[0][8] is the most significant format bit, modules[8][0] the least; read the
        // other way round (rows first) the words would not be valid.
        int readLevel = -1;
        int mask = -1;
        QVERIFY2(readFormat(modules, &readLevel, &mask), qPrintable(QString::number(version)));
        QCOMPARE(readLevel, level);
        const int word = firstFormatWord(modules);
        // These checks pin the bit order: modules[0][8] is bit 14 of the word and modules[8][0] is
        // bit 0.
        QCOMPARE(int(modules[0][8]), (word >> 14) & 1);
        QCOMPARE(int(modules[8][0]), word & 1);
        // The module the standard keeps dark.
        QCOMPARE(int(modules[8][modules.size() - 8]), 1);
    }
}

void TestQrcode::knownCodewords_data()
{
    QTest::addColumn<char>("mode");
    QTest::addColumn<char>("level");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stream"); // hex: data, then error correction

    // The standard's worked example (numeric, 1-M) and the common alphanumeric one.
    QTest::addRow("numeric 01234567 1-M")
            << 'N' << 'M' << QByteArray("01234567")
            << QByteArray("10200c56618" "0ec11ec11ec11ec11ec11" "a524d4c1ed36c7872c55");
    QTest::addRow("alphanumeric HELLO WORLD 1-M")
            << 'A' << 'M' << QByteArray("HELLO WORLD")
            << QByteArray("205b0b78d172dc4d4340ec11ec11ec11" "c4232777ebd7e7e25d17");
}

void TestQrcode::knownCodewords()
{
    QFETCH(char, mode);
    QFETCH(char, level);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stream);

    // Version 0 lets both texts land at version 1. The placement table is chosen by the level that
    // the symbol's own format word declares, so a wrong level would read the wrong table and fail
    // the compare. The stream is compared as lowercase hex, as toHex gives it.
    const QrModules modules = encode(mode, level, 0, text);
    QCOMPARE(modules.size(), 21);
    int readLevel = -1;
    int mask = -1;
    QVERIFY(readFormat(modules, &readLevel, &mask));
    const auto placement = readPlacement(1, readLevel);
    QVERIFY(placement);
    QCOMPARE(readStream(modules, *placement, mask).toHex(), stream);
}

void TestQrcode::terminatorAndPadding()
{
    // 119 bytes at 7-M: 4 + 8 + 952 = 964 of 992 bits, so a 4-bit terminator, then 3 pads.
    const QByteArray text = randomBytes(119, 119);
    const QrModules modules = encode('B', 'M', 7, text);
    QCOMPARE(modules.size(), 45);
    int level = -1;
    int mask = -1;
    QVERIFY(readFormat(modules, &level, &mask));
    const auto placement = readPlacement(7, level);
    QVERIFY(placement);
    const QByteArray stream = readStream(modules, *placement, mask);

    QCOMPARE(placement->dataCodewords(), 124);
    // The byte-mode indicator 0100 comes first, then the upper four bits of the count 119 (0x77),
    // so 0x47.
    QCOMPARE(uchar(stream[0]), uchar(0x40 | (119 >> 4)));
    QCOMPARE(uchar(stream[1]), uchar((119 & 0x0f) << 4 | uchar(text[0]) >> 4));
    for (int i = 1; i < 119; ++i)
        QCOMPARE(uchar(uchar(stream[i + 1]) << 4 | uchar(stream[i + 2]) >> 4), uchar(text[i]));
    // The last text byte's low half, followed by the four zero bits of the terminator.
    QCOMPARE(uchar(stream[120]), uchar((uchar(text[118]) & 0x0f) << 4)); // the terminator
    // The remaining three data codewords alternate 236 and 17, starting with 236.
    QCOMPARE(uchar(stream[121]), uchar(236));
    QCOMPARE(uchar(stream[122]), uchar(17));
    QCOMPARE(uchar(stream[123]), uchar(236));
    QVERIFY(blocksAreCodewords(stream, *placement));
}

void TestQrcode::lowercaseInAlphanumericCountsAsZero()
{
    // Lowercase letters lie outside the alphanumeric set and encode like '0', so ab:c matches 00:0
    // and differs from AB:C.
    const QrModules lower = encode('A', 'M', 0, "ab:c");
    QVERIFY(!lower.isEmpty());
    QCOMPARE(lower, encode('A', 'M', 0, "00:0"));
    QVERIFY(lower != encode('A', 'M', 0, "AB:C"));
}

void TestQrcode::blocksAreReedSolomonCodewords_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<char>("level");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("zeroCodeword"); // a codeword the case relies on being 0, or -1

    // Zero bytes make codeword 31, the first of the second block at 7-M, zero.
    QTest::addRow("7-M zero bytes") << 7 << 'M' << QByteArray(119, '\0') << 31;
    QTest::addRow("7-M zero bytes, short") << 7 << 'M' << QByteArray(40, '\0') << 31;
    // Ordered by level index, so readPlacement(version, level) reads the file that matches the
    // level letter.
    const char levels[] = { 'M', 'L', 'H', 'Q' };
    for (int version = 1; version <= 40; ++version) {
        for (int level = 0; level < 4; ++level) {
            const auto placement = readPlacement(version, level);
            QVERIFY(placement);
            // Full to the last byte, so every block carries data rather than padding.
            const int countBits = version < 10 ? 8 : 16;
            const int length = (8 * placement->dataCodewords() - 4 - countBits) / 8;
            // The seed version * 4 + level gives every case its own reproducible data.
            QTest::addRow("%d-%c", version, levels[level])
                    << version << levels[level] << randomBytes(length, quint32(version * 4 + level))
                    << -1;
        }
    }
}

void TestQrcode::blocksAreReedSolomonCodewords()
{
    QFETCH(int, version);
    QFETCH(char, level);
    QFETCH(QByteArray, text);
    QFETCH(int, zeroCodeword);

    const QrModules modules = encode('B', level, version, text);
    QCOMPARE(modules.size(), 4 * version + 17);
    int readLevel = -1;
    int mask = -1;
    QVERIFY(readFormat(modules, &readLevel, &mask));
    const auto placement = readPlacement(version, readLevel);
    QVERIFY(placement);
    const QByteArray stream = readStream(modules, *placement, mask);
    // Confirms that the case really produced a zero codeword, so that situation stays covered.
    if (zeroCodeword >= 0)
        QCOMPARE(stream[zeroCodeword], '\0');
    QString why;
    QVERIFY2(blocksAreCodewords(stream, *placement, &why), qPrintable(why));
}

void TestQrcode::maskHasLowestPenalty_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("text");

    // Small symbols often come close to a tie between masks; random data of random length.
    for (int version : { 1, 2, 3, 4, 5, 7, 10, 14, 21, 40 }) {
        // Small versions get 40 random cases each and larger ones 4.
        const int seeds = version <= 7 ? 40 : 4;
        for (int seed = 0; seed < seeds; ++seed) {
            const quint32 id = quint32(version * 1000 + seed);
            // The length is drawn from 1 to 12 * version, always within the byte capacity of that
            // version at M.
            const int length = 1 + QRandomGenerator(id).bounded(12 * version);
            QTest::addRow("version %d #%d", version, seed) << version << randomBytes(length, id);
        }
    }
    QTest::addRow("7-M address") << 7
                                 << QByteArray("http://127.0.0.1:52221/yz_duanxin/action_log.asp"
                                               "?action=log&lid=1&userid=100234");
    QTest::addRow("7-M zero bytes") << 7 << QByteArray(119, '\0');
}

void TestQrcode::maskHasLowestPenalty()
{
    QFETCH(int, version);
    QFETCH(QByteArray, text);

    const QrModules modules = encode('B', 'M', version, text);
    QVERIFY(!modules.isEmpty());
    int level = -1;
    int chosen = -1;
    QVERIFY(readFormat(modules, &level, &chosen));
    const auto placement = readPlacement(version, level);
    QVERIFY(placement);
    const QByteArray stream = readStream(modules, *placement, chosen);

    // Rebuild the matrix the encoder judged under each mask: data and remainder modules only.
    const int k = placement->side;
    int best = -1;
    int bestPenalty = 0;
    QStringList penalties;
    for (int mask = 0; mask < 8; ++mask) {
        std::vector<std::vector<bool>> dark(size_t(k), std::vector<bool>(size_t(k), false));
        for (int e = 0; e < placement->entries; ++e) {
            // Entries past the stream's bits are remainder modules and carry a 0 bit before
            // masking.
            const bool bit = e < 8 * stream.size() && ((uchar(stream[e / 8]) >> (7 - e % 8)) & 1);
            dark[size_t(placement->x[e])][size_t(placement->y[e])] =
                    bit != bool((placement->mask[e] >> mask) & 1);
        }
        const int penalty = penaltyOf(dark, placement->entries);
        penalties.append(QString::number(penalty));
        // The strict < keeps the lower-numbered mask on a tie, so the encoder is expected to
        // choose the lowest-numbered of equally good masks.
        if (best < 0 || penalty < bestPenalty) {
            best = mask;
            bestPenalty = penalty;
        }
    }
    // On failure, all eight penalties are printed next to the chosen mask.
    QVERIFY2(chosen == best,
             qPrintable(QStringLiteral("chose mask %1, penalties %2")
                                .arg(chosen)
                                .arg(penalties.join(QLatin1Char(' ')))));
}

void TestQrcode::refusesWhatDoesNotFit_data()
{
    QTest::addColumn<char>("mode");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("text");

    QTest::addRow("123 bytes at 7-M") << 'B' << 7 << randomBytes(123, 1);
    QTest::addRow("15 bytes at 1-M") << 'B' << 1 << QByteArray(15, 'a');
    QTest::addRow("2332 bytes at any version") << 'B' << 0 << QByteArray(2332, 'a');
    QTest::addRow("a megabyte") << 'B' << 0 << QByteArray(1 << 20, 'a');
    QTest::addRow("35 digits at 1-M") << 'N' << 1 << digits(35);
    // Numeric mode refuses any character other than 0-9, whether a version is fixed or is to be
    // chosen.
    QTest::addRow("numeric with a letter") << 'N' << 0 << QByteArray("12a45");
    QTest::addRow("numeric with a blank") << 'N' << 7 << QByteArray("12 45");
    QTest::addRow("numeric with a sign") << 'N' << 0 << QByteArray("-1");
    QTest::addRow("numeric with a byte above 127") << 'N' << 0 << QByteArray("1\xb9");
}

void TestQrcode::refusesWhatDoesNotFit()
{
    QFETCH(char, mode);
    QFETCH(int, version);
    QFETCH(QByteArray, text);

    CQrcode encoder;
    encoder.SetMode(mode);
    encoder.SetVersion(version);
    QVERIFY(encoder.Encode(text).isEmpty());
    // A refusal leaves the configured version as it was, including 0.
    QCOMPARE(encoder.version(), version);
}

void TestQrcode::damagedTables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("offset"); // byte to overwrite, or -1 to cut the file to size
    QTest::addColumn<int>("value");     // new byte, or the new size; -1 removes the file

    // A 7-M symbol has 196 codewords, so its placement file has 1568 entries and 3 * 1568 + 159 =
    // 4863 bytes; 4862 is one byte short.
    const int g = 8 * 196; // entries of a 7-M placement file
    const QString placement = QStringLiteral("qrv7_0.dat");
    QTest::addRow("placement missing") << placement << qint64(-1) << -1;
    QTest::addRow("placement empty") << placement << qint64(-1) << 0;
    QTest::addRow("placement one byte short") << placement << qint64(-1) << 4862;
    // Offset 0 is the first x position. 45 is one past the last column of a 45-module side, and
    // the row case writes into the y run.
    QTest::addRow("placement column outside") << placement << qint64(0) << 45;
    QTest::addRow("placement row outside") << placement << qint64(g + 100) << 255;
    QTest::addRow("format column outside") << placement << qint64(3 * g + 3) << 200;
    QTest::addRow("format row outside") << placement << qint64(3 * g + 15 + 14) << 45;
    // The ecc byte sits at 3g + 30 and the first block size at 3g + 31. 20 is an error-correction
    // length for which no product file was copied.
    QTest::addRow("no error correction") << placement << qint64(3 * g + 30) << 0;
    QTest::addRow("error correction without table") << placement << qint64(3 * g + 30) << 20;
    QTest::addRow("error correction too large") << placement << qint64(3 * g + 30) << 255;
    QTest::addRow("no blocks") << placement << qint64(3 * g + 31) << 0;
    QTest::addRow("block too large") << placement << qint64(3 * g + 31) << 200;
    // Four blocks fill the sizes up to 3g + 34, so a 49 written at 3g + 35 adds a fifth block.
    QTest::addRow("extra block") << placement << qint64(3 * g + 31 + 4) << 49;
    QTest::addRow("block no larger than its error correction")
            << placement << qint64(3 * g + 31) << 18;
    const QString functions = QStringLiteral("qrvfr7.dat");
    QTest::addRow("functions missing") << functions << qint64(-1) << -1;
    QTest::addRow("functions one byte short") << functions << qint64(-1) << 2069;
    const QString products = QStringLiteral("rsc18.dat");
    QTest::addRow("products missing") << products << qint64(-1) << -1;
    QTest::addRow("products one byte short") << products << qint64(-1) << 4607;
}

void TestQrcode::damagedTables()
{
    QFETCH(QString, file);
    QFETCH(qint64, offset);
    QFETCH(int, value);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Copies of the three files a 7-M encode reads. The comparison that follows shows they give
    // the build's own symbol, so an empty result afterwards comes from the damage alone.
    for (const char *name : { "qrv7_0.dat", "qrvfr7.dat", "rsc18.dat" }) {
        const QString source = QDir(tableFolder()).filePath(QLatin1StringView(name));
        QVERIFY(QFile::copy(source, folder.filePath(QLatin1StringView(name))));
    }
    const QByteArray text = randomBytes(119, 7);
    QCOMPARE(encode('B', 'M', 7, text, folder.path()), encode('B', 'M', 7, text));

    QFile damaged(folder.filePath(file));
    // With offset and value both -1 the file is removed. With offset -1 alone the file is cut to
    // value bytes. Otherwise the single byte at offset is overwritten.
    if (offset < 0 && value < 0) {
        QVERIFY(damaged.remove());
    } else if (offset < 0) {
        QVERIFY(damaged.resize(value));
    } else {
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.seek(offset));
        QCOMPARE(damaged.write(QByteArray(1, char(value))), 1);
        damaged.close();
    }
    QVERIFY(encode('B', 'M', 7, text, folder.path()).isEmpty());
}

void TestQrcode::worksFromAnyCurrentDirectory()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString previous = QDir::currentPath();
    // The current directory is moved to an empty folder while encoding, so a relative table path
    // would find nothing.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    CQrcode encoder;
    const QrModules modules = encoder.Encode("http://127.0.0.1/");
    const QString folder = encoder.tableFolder();
    // The directory is restored before any compare can return early from the function, so later
    // tests never run from the temporary folder.
    QDir::setCurrent(previous);

    // 17 bytes exceed 1-M's 14 but fit 2-M, so the side is 25. Comparing canonical paths lets the
    // two spellings of the folder differ.
    QCOMPARE(modules.size(), 25);
    QCOMPARE(QDir(folder).canonicalPath(), QDir(tableFolder()).canonicalPath());
}

QTEST_GUILESS_MAIN(TestQrcode)
#include "tst_qrcode.moc"
