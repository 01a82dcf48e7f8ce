// The table files the build generates beside the program: their names, sizes and layouts, that
// placement, format information and function patterns share out the whole symbol, and that the
// Reed-Solomon products are those of the standard's generator polynomials.

#include "qrtestsupport.h"

#include <QDir>
#include <QSet>
#include <QTest>

#include <vector>

using namespace qrtest;

namespace {

using Module = std::pair<int, int>; // (x, y)

// Module sets of one version, built from the standard's description of the function patterns.
class FunctionRegion
{
public:
    // Flags are kept row-major, one per module, at index y * side + x, all starting false.
    explicit FunctionRegion(int side) : m_side(side), m_inside(size_t(side * side), false) {}

    // Coordinates outside the symbol are ignored, so callers can mark a finder's separator square
    // at -1 or at side without clipping it themselves.
    void add(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < m_side && y < m_side)
            m_inside[size_t(y * m_side + x)] = true;
    }
    void addSquare(int left, int top, int size)
    {
        for (int dy = 0; dy < size; ++dy) {
            for (int dx = 0; dx < size; ++dx)
                add(left + dx, top + dy);
        }
    }
    // There is no bounds check here; callers pass coordinates in 0 to side - 1.
    bool contains(int x, int y) const { return m_inside[size_t(y * m_side + x)]; }
    // Counts the marked modules; symbolIsSharedOut compares this count plus data entries plus 30
    // format modules with side * side.
    int size() const { return int(std::count(m_inside.begin(), m_inside.end(), true)); }

private:
    int m_side;
    std::vector<bool> m_inside;
};

// The 18-bit version information is a BCH (18, 6) code word with generator 0x1f25.
bool isVersionInformation(int bits, int version)
{
    // Long division over GF(2): for each set bit from 17 down to 12, the generator (degree 12) is
    // shifted so its top bit lines up with that bit and XORed away, leaving a 12-bit remainder.
    int remainder = bits;
    for (int bit = 17; bit >= 12; --bit) {
        if (remainder & (1 << bit))
            remainder ^= 0x1f25 << (bit - 12);
    }
    // A valid word leaves no remainder and carries the version in its top 6 bits; for version 7,
    // bits >> 12 must be 7.
    return remainder == 0 && (bits >> 12) == version;
}

// i is the row and j the column; the caller passes (y, x). A mask outside 0 to 7 gives false.
bool maskCondition(int mask, int i, int j)
{
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
    return false;
}

} // namespace

class TestQrcodeTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileSizes_data();
    void fileSizes();
    void folderHoldsEveryFile();
    void blockLists_data();
    void blockLists();
    void symbolIsSharedOut_data();
    void symbolIsSharedOut();
    void reedSolomonProducts_data();
    void reedSolomonProducts();
    void generatorPolynomialsOfTheStandard();
};

void TestQrcodeTables::initTestCase()
{
    // Every later test reads from this folder, so a missing folder fails here with its path in the
    // message.
    QVERIFY2(QDir(tableFolder()).exists(), qPrintable(tableFolder()));
}

void TestQrcodeTables::fileSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");

    // 196 codewords, no remainder bits: 3 x 1568 + 159.
    QTest::addRow("qrv7_0.dat") << QStringLiteral("qrv7_0.dat") << qint64(4863);
    // 352 codeword entries and 7 remainder entries.
    QTest::addRow("qrv2_1.dat") << QStringLiteral("qrv2_1.dat") << qint64(3 * 359 + 159);
    // Each placement file is 3 bytes per entry plus 159 bytes (31 bytes, then a 128-slot block
    // list); version 1 has 26 codewords and no remainder bits, so 3 * 208 + 159 = 783.
    QTest::addRow("qrv1_3.dat") << QStringLiteral("qrv1_3.dat") << qint64(3 * 208 + 159);
    QTest::addRow("qrv14_2.dat") << QStringLiteral("qrv14_2.dat") << qint64(3 * (8 * 581 + 3) + 159);
    QTest::addRow("qrv40_1.dat") << QStringLiteral("qrv40_1.dat") << qint64(3 * 8 * 3706 + 159);
    // Function files hold one text row of side characters plus a newline per row; version 1 is 21
    // wide, so 21 * 22.
    QTest::addRow("qrvfr1.dat") << QStringLiteral("qrvfr1.dat") << qint64(21 * 22);
    QTest::addRow("qrvfr7.dat") << QStringLiteral("qrvfr7.dat") << qint64(2070);
    QTest::addRow("qrvfr40.dat") << QStringLiteral("qrvfr40.dat") << qint64(177 * 178);
    // A Reed-Solomon file holds 256 records of ecc bytes each.
    QTest::addRow("rsc7.dat") << QStringLiteral("rsc7.dat") << qint64(256 * 7);
    QTest::addRow("rsc30.dat") << QStringLiteral("rsc30.dat") << qint64(256 * 30);
}

void TestQrcodeTables::fileSizes()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);

    // A missing file reports size 0, so it fails here too.
    QCOMPARE(QFileInfo(QDir(tableFolder()), name).size(), size);
}

// Builds the exact set of names the folder must hold: 40 function files, 160 placement files and
// one Reed-Solomon file per distinct ecc size, 213 in all when the ecc set matches.
void TestQrcodeTables::folderHoldsEveryFile()
{
    QSet<QString> expected;
    QSet<int> eccSizes;
    for (int version = 1; version <= 40; ++version) {
        const int side = 4 * version + 17;
        expected.insert(QStringLiteral("qrvfr%1.dat").arg(version));
        QCOMPARE(readTableFile(QStringLiteral("qrvfr%1.dat").arg(version)).size(), side * (side + 1));
        for (int level = 0; level < 4; ++level) {
            expected.insert(QStringLiteral("qrv%1_%2.dat").arg(version).arg(level));
            const auto placement = readPlacement(version, level);
            QVERIFY(placement);
            eccSizes.insert(placement->ecc);
        }
    }
    // The standard uses 13 different numbers of error-correction codewords per block.
    QCOMPARE(eccSizes, (QSet<int> { 7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30 }));
    for (int ecc : std::as_const(eccSizes))
        expected.insert(QStringLiteral("rsc%1.dat").arg(ecc));

    // The folder must match exactly, so an extra file fails the test as much as a missing one.
    const QStringList present = QDir(tableFolder()).entryList(QDir::Files);
    QCOMPARE(QSet<QString>(present.begin(), present.end()), expected);
}

void TestQrcodeTables::blockLists_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("level");

    for (int version = 1; version <= 40; ++version) {
        for (int level = 0; level < 4; ++level)
            QTest::addRow("%d_%d", version, level) << version << level;
    }
}

void TestQrcodeTables::blockLists()
{
    QFETCH(int, version);
    QFETCH(int, level);

    const auto placement = readPlacement(version, level);
    QVERIFY(placement);
    const QByteArray file = readTableFile(QStringLiteral("qrv%1_%2.dat").arg(version).arg(level));
    // The block list starts after 3 bytes per entry and 31 more bytes; for qrv1_3 that is 655, and
    // its 128 slots end at the file size of 783.
    const qsizetype listStart = 3 * placement->entries + 31;

    // Blocks one codeword shorter come first; sizes differ by at most one; zeros fill the list.
    const QList<int> &sizes = placement->blockSizes;
    QVERIFY(!sizes.isEmpty());
    QVERIFY(std::is_sorted(sizes.begin(), sizes.end()));
    QVERIFY(sizes.last() - sizes.first() <= 1);
    // Each block must be longer than its ecc count, so every block carries at least one data
    // codeword.
    QVERIFY(sizes.first() > placement->ecc);
    // Slots past the last block size, up to 128, must be zero.
    for (qsizetype i = sizes.size(); i < 128; ++i)
        QCOMPARE(file.at(listStart + i), '\0');

    // The entries are 8 per codeword plus the version's remainder bits.
    const int remainder = placement->entries - 8 * placement->totalCodewords();
    // For version 2, 359 entries minus 8 * 44 codewords leaves the 7 remainder bits counted in
    // fileSizes_data.
    const int expectedRemainder = version == 1 ? 0
            : version <= 6                      ? 7
            : version <= 13                     ? 0
            : version <= 20                     ? 3
            : version <= 27                     ? 4
            : version <= 34                     ? 3
                                                : 0;
    QCOMPARE(remainder, expectedRemainder);
}

void TestQrcodeTables::symbolIsSharedOut_data()
{
    QTest::addColumn<int>("version");
    for (int version = 1; version <= 40; ++version)
        QTest::addRow("version %d", version) << version;
}

// Rebuilds the function modules from the standard's layout, checks each dark module of the
// function file lies among them, then checks that each level's data entries and format positions
// claim every remaining module exactly once.
void TestQrcodeTables::symbolIsSharedOut()
{
    QFETCH(int, version);
    const int k = 4 * version + 17;

    const QByteArray functions = readTableFile(QStringLiteral("qrvfr%1.dat").arg(version));
    QCOMPARE(functions.size(), k * (k + 1));
    for (int y = 0; y < k; ++y) {
        QCOMPARE(functions.at(y * (k + 1) + k), '\n');
        for (int x = 0; x < k; ++x)
            QVERIFY(functions.at(y * (k + 1) + x) == '0' || functions.at(y * (k + 1) + x) == '1');
    }
    // Rows are k + 1 bytes wide, so the newline column is skipped by indexing y * (k + 1) + x.
    const auto dark = [&](int x, int y) { return functions.at(y * (k + 1) + x) == '1'; };

    FunctionRegion region(k);

    // Finder patterns with their separators.
    for (const auto &[left, top] : { Module { 0, 0 }, Module { k - 7, 0 }, Module { 0, k - 7 } }) {
        // The 9 x 9 square covers the 7 x 7 finder and its one-module separator; add clips the
        // parts that fall outside the symbol.
        region.addSquare(left - 1, top - 1, 9);
        for (int dy = -1; dy <= 7; ++dy) {
            for (int dx = -1; dx <= 7; ++dx) {
                const int x = left + dx;
                const int y = top + dy;
                if (x < 0 || y < 0 || x >= k || y >= k)
                    continue;
                // Chebyshev distance from the finder's centre at (3, 3): the 3 x 3 core and ring 3
                // are dark, ring 2 and the separator ring 4 light.
                const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
                QCOMPARE(dark(x, y), ring <= 1 || ring == 3);
            }
        }
    }

    // Timing patterns.
    for (int i = 8; i < k - 8; ++i) {
        region.add(i, 6);
        region.add(6, i);
        QCOMPARE(dark(i, 6), i % 2 == 0);
        QCOMPARE(dark(6, i), i % 2 == 0);
    }

    // Alignment patterns, found by their shape: a dark centre, a light ring, a dark ring. They
    // sit on a grid that starts at 6 and ends at k - 7, except where the finders are.
    QSet<int> centreXs;
    QSet<int> centreYs;
    int centres = 0;
    // A finder never matches because its 3 x 3 core is dark where an alignment pattern has a light
    // ring.
    for (int cy = 2; cy < k - 2; ++cy) {
        for (int cx = 2; cx < k - 2; ++cx) {
            bool match = true;
            for (int dy = -2; dy <= 2 && match; ++dy) {
                for (int dx = -2; dx <= 2 && match; ++dx)
                    match = dark(cx + dx, cy + dy) == (std::max(std::abs(dx), std::abs(dy)) != 1);
            }
            if (!match)
                continue;
            region.addSquare(cx - 2, cy - 2, 5);
            centreXs.insert(cx);
            centreYs.insert(cy);
            ++centres;
        }
    }
    // Coordinates per axis; version 7 gives 3, so 9 grid points minus the 3 that would sit on
    // finders leaves 6 patterns, and version 2 leaves 1.
    const int perAxis = version == 1 ? 0 : version / 7 + 2;
    QCOMPARE(centres, perAxis == 0 ? 0 : perAxis * perAxis - 3);
    if (perAxis > 0) {
        // Up to version 6 the only pattern is at (k - 7, k - 7); its row and column 6 partners
        // would sit on finders.
        centreXs.insert(6);
        centreYs.insert(6);
        QCOMPARE(centreXs.size(), perAxis);
        QCOMPARE(centreYs, centreXs);
        QVERIFY(centreXs.contains(k - 7));
    }

    // Version information in both corners.
    if (version >= 7) {
        int topRight = 0;
        int bottomLeft = 0;
        // Bit i sits at column i % 3, row i / 3 of a 3 x 6 block in the top right, transposed in
        // the bottom left; reading from bit 17 down shifts each module into place, so bit i of the
        // result is module i.
        for (int i = 17; i >= 0; --i) {
            region.add(k - 11 + i % 3, i / 3);
            region.add(i / 3, k - 11 + i % 3);
            topRight = topRight << 1 | dark(k - 11 + i % 3, i / 3);
            bottomLeft = bottomLeft << 1 | dark(i / 3, k - 11 + i % 3);
        }
        QCOMPARE(bottomLeft, topRight);
        QVERIFY2(isVersionInformation(topRight, version), qPrintable(QString::number(topRight, 2)));
    }

    // The module the standard keeps dark.
    region.add(8, k - 8);
    QVERIFY(dark(8, k - 8));

    // Only dark modules are checked; light modules inside the region are expected, such as the
    // separators.
    for (int y = 0; y < k; ++y) {
        for (int x = 0; x < k; ++x) {
            if (dark(x, y))
                QVERIFY2(region.contains(x, y), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
    }

    QSet<Module> firstLevelModules;
    for (int level = 0; level < 4; ++level) {
        const auto placement = readPlacement(version, level);
        QVERIFY(placement);

        // The ownership grid is rebuilt for each level from the same function region.
        std::vector<int> owner(size_t(k * k), 0); // 0 nothing, 1 function, 2 data, 3 format
        for (int y = 0; y < k; ++y) {
            for (int x = 0; x < k; ++x)
                owner[size_t(y * k + x)] = region.contains(x, y) ? 1 : 0;
        }
        // Refuses a module outside the symbol or already owned, so any overlap between data,
        // format and function modules fails the QVERIFY that calls it.
        const auto claim = [&](int x, int y, int who) {
            if (x < 0 || y < 0 || x >= k || y >= k || owner[size_t(y * k + x)] != 0)
                return false;
            owner[size_t(y * k + x)] = who;
            return true;
        };

        QSet<Module> modules;
        for (int e = 0; e < placement->entries; ++e) {
            const int x = placement->x[e];
            const int y = placement->y[e];
            QVERIFY2(claim(x, y, 2), qPrintable(QStringLiteral("entry %1 at (%2, %3)").arg(e).arg(x).arg(y)));
            modules.insert({ x, y });
            // Bit m of an entry's mask byte must match mask m's condition at row y, column x.
            for (int mask = 0; mask < 8; ++mask)
                QCOMPARE(bool((placement->mask[e] >> mask) & 1), maskCondition(mask, y, x));
        }
        // The first format copy runs around the top-left finder and skips (6, 8) and (8, 6) on the
        // timing patterns.
        const Module firstCopy[15] = { { 0, 8 }, { 1, 8 }, { 2, 8 }, { 3, 8 }, { 4, 8 },
                                       { 5, 8 }, { 7, 8 }, { 8, 8 }, { 8, 7 }, { 8, 5 },
                                       { 8, 4 }, { 8, 3 }, { 8, 2 }, { 8, 1 }, { 8, 0 } };
        for (int f = 0; f < 15; ++f) {
            QVERIFY(claim(firstCopy[f].first, firstCopy[f].second, 3));
            // Format bits 0 to 6 of the second copy run up column 8 from y = k - 1 to k - 7, and
            // bits 7 to 14 along row 8 from x = k - 8 to k - 1.
            const Module second = f < 7 ? Module { 8, k - 1 - f } : Module { k - 15 + f, 8 };
            QCOMPARE(Module(placement->formatX[f], placement->formatY[f]), second);
            QVERIFY(claim(second.first, second.second, 3));
        }
        QVERIFY(std::find(owner.begin(), owner.end(), 0) == owner.end());
        // For version 1: 192 finder modules, 10 timing and 1 dark make 203, and 203 + 208 + 30 =
        // 441 = 21 * 21.
        QCOMPARE(region.size() + placement->entries + 30, k * k);

        // The levels order the same modules differently.
        if (level == 0)
            firstLevelModules = modules;
        else
            QCOMPARE(modules, firstLevelModules);
    }
}

void TestQrcodeTables::reedSolomonProducts_data()
{
    QTest::addColumn<int>("ecc");
    for (int ecc : { 7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30 })
        QTest::addRow("rsc%d", ecc) << ecc;
}

void TestQrcodeTables::reedSolomonProducts()
{
    QFETCH(int, ecc);

    // Record r holds r times each non-leading generator coefficient in GF(256).
    const QByteArray table = readTableFile(QStringLiteral("rsc%1.dat").arg(ecc));
    QCOMPARE(table.size(), 256 * ecc);
    const auto record = [&](int r) { return table.mid(r * ecc, ecc); };

    // Multiplying by zero gives a zero record, and record 1 is the coefficients themselves.
    QCOMPARE(record(0), QByteArray(ecc, '\0'));
    const QList<uchar> generator = generatorPolynomial(ecc);
    QCOMPARE(generator.size(), ecc + 1);
    // The generator is monic, so only its ecc lower coefficients appear in a record.
    QCOMPARE(generator.first(), uchar(1));
    for (int j = 0; j < ecc; ++j)
        QCOMPARE(uchar(record(1).at(j)), generator[j + 1]);
    for (int r = 2; r < 256; ++r) {
        for (int j = 0; j < ecc; ++j)
            QCOMPARE(uchar(record(r).at(j)), gfMultiply(uchar(r), generator[j + 1]));
    }
}

// Checks the files against listed exponents of alpha rather than against generatorPolynomial, so
// an error shared by the tables and the helper is caught.
void TestQrcodeTables::generatorPolynomialsOfTheStandard()
{
    // The standard lists its generator polynomials as powers of alpha; two of them, as record 1.
    const QList<QList<int>> powers = {
        { 87, 229, 146, 149, 238, 102, 21 },
        { 251, 67, 46, 61, 118, 70, 64, 94, 32, 45 },
    };
    for (const QList<int> &polynomial : powers) {
        // The number of listed powers is the ecc count, selecting rsc7.dat and rsc10.dat.
        const int ecc = int(polynomial.size());
        const QByteArray table = readTableFile(QStringLiteral("rsc%1.dat").arg(ecc));
        QCOMPARE(table.size(), 256 * ecc);
        // Record 1 starts at byte ecc; each byte must equal alpha raised to the listed power.
        for (int j = 0; j < ecc; ++j)
            QCOMPARE(uchar(table.at(ecc + j)), gfExp(polynomial[j]));
    }
}

QTEST_GUILESS_MAIN(TestQrcodeTables)
#include "tst_qrcodetables.moc"
