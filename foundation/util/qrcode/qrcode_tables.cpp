// Writes the table files the QR encoder reads at every call: where each bit of a codeword stream
// lands in the symbol, which modules are dark function patterns, and the Reed-Solomon products of
// each generator polynomial. Everything here follows ISO/IEC 18004 (model 2); the build runs this
// program so that the files beside the program always match the encoder that reads them.
//
// Usage: qrcode_tables <output folder>

#include "qrsymbology.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace tavelro;

namespace {

// Centres of the alignment patterns along each axis, by version (the standard's Annex E).
const std::array<std::vector<int>, qr::MaxVersion> AlignmentCentres = { {
    {},
    { 6, 18 },
    { 6, 22 },
    { 6, 26 },
    { 6, 30 },
    { 6, 34 },
    { 6, 22, 38 },
    { 6, 24, 42 },
    { 6, 26, 46 },
    { 6, 28, 50 },
    { 6, 30, 54 },
    { 6, 32, 58 },
    { 6, 34, 62 },
    { 6, 26, 46, 66 },
    { 6, 26, 48, 70 },
    { 6, 26, 50, 74 },
    { 6, 30, 54, 78 },
    { 6, 30, 56, 82 },
    { 6, 30, 58, 86 },
    { 6, 34, 62, 90 },
    { 6, 28, 50, 72, 94 },
    { 6, 26, 50, 74, 98 },
    { 6, 30, 54, 78, 102 },
    { 6, 28, 54, 80, 106 },
    { 6, 32, 58, 84, 110 },
    { 6, 30, 58, 86, 114 },
    { 6, 34, 62, 90, 118 },
    { 6, 26, 50, 74, 98, 122 },
    { 6, 30, 54, 78, 102, 126 },
    { 6, 26, 52, 78, 104, 130 },
    { 6, 30, 56, 82, 108, 134 },
    { 6, 34, 60, 86, 112, 138 },
    { 6, 30, 58, 86, 114, 142 },
    { 6, 34, 62, 90, 118, 146 },
    { 6, 30, 54, 78, 102, 126, 150 },
    { 6, 24, 50, 76, 102, 128, 154 },
    { 6, 28, 54, 80, 106, 132, 158 },
    { 6, 32, 58, 84, 110, 136, 162 },
    { 6, 26, 54, 82, 110, 138, 166 },
    { 6, 30, 58, 86, 114, 142, 170 },
} };

// GF(256) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1 and primitive element 2.
class GaloisField
{
public:
    GaloisField()
    {
        int value = 1;
        for (int i = 0; i < 255; ++i) {
            m_exp[i] = uchar(value);
            m_log[value] = i;
            value <<= 1;
            if (value & 0x100)
                value ^= 0x11d;
        }
    }

    uchar power(int exponent) const { return m_exp[exponent % 255]; }

    uchar multiply(uchar a, uchar b) const
    {
        if (a == 0 || b == 0)
            return 0;
        return m_exp[(m_log[a] + m_log[b]) % 255];
    }

private:
    std::array<uchar, 255> m_exp {};
    std::array<int, 256> m_log {};
};

// Coefficients of (x - a^0)(x - a^1)...(x - a^(degree-1)), highest power first; the first is 1.
std::vector<uchar> generatorPolynomial(const GaloisField &field, int degree)
{
    std::vector<uchar> poly { 1 };
    for (int i = 0; i < degree; ++i) {
        const uchar root = field.power(i);
        std::vector<uchar> next(poly.size() + 1, 0);
        for (size_t j = 0; j < poly.size(); ++j) {
            next[j] ^= poly[j];
            next[j + 1] ^= field.multiply(poly[j], root);
        }
        poly = std::move(next);
    }
    return poly;
}

// The standard's data mask patterns, with i the row and j the column.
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

// 18-bit version information: six version bits and the (18, 6) BCH remainder.
int versionInformation(int version)
{
    int remainder = version;
    for (int i = 0; i < 12; ++i)
        remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1f25);
    return version << 12 | (remainder & 0xfff);
}

struct Module
{
    int x;
    int y;
};

// The modules of one version: what the function patterns reserve and colour, and the order in
// which the standard fills the rest.
class SymbolLayout
{
public:
    explicit SymbolLayout(int version)
        : m_version(version)
        , m_side(qr::sideOf(version))
        , m_reserved(size_t(m_side * m_side), false)
        , m_dark(size_t(m_side * m_side), false)
    {
        placeFinder(0, 0);
        placeFinder(m_side - 7, 0);
        placeFinder(0, m_side - 7);
        for (int i = 8; i < m_side - 8; ++i) {
            setFunction(i, 6, i % 2 == 0);
            setFunction(6, i, i % 2 == 0);
        }
        placeAlignmentPatterns();
        reserveFormatAreas();
        setFunction(8, m_side - 8, true);
        if (version >= 7)
            placeVersionInformation();
        collectDataModules();
    }

    int side() const { return m_side; }
    bool isDarkFunction(int x, int y) const { return m_dark[index(x, y)]; }
    // Data modules in the standard's placement order: two-module columns from the bottom right,
    // alternately upwards and downwards, skipping the vertical timing pattern.
    const std::vector<Module> &dataModules() const { return m_dataModules; }

    // The second copy of the format information, most significant bit first.
    std::array<Module, qr::FormatBits> secondFormatCopy() const
    {
        std::array<Module, qr::FormatBits> copy {};
        for (int f = 0; f < qr::FormatBits; ++f)
            copy[f] = f < 7 ? Module { 8, m_side - 1 - f } : Module { m_side - 15 + f, 8 };
        return copy;
    }

private:
    size_t index(int x, int y) const { return size_t(y * m_side + x); }

    void setFunction(int x, int y, bool dark)
    {
        m_reserved[index(x, y)] = true;
        m_dark[index(x, y)] = dark;
    }

    // The 7 x 7 finder with its light separator, clipped at the symbol's edge.
    void placeFinder(int left, int top)
    {
        for (int dy = -1; dy <= 7; ++dy) {
            for (int dx = -1; dx <= 7; ++dx) {
                const int x = left + dx;
                const int y = top + dy;
                if (x < 0 || y < 0 || x >= m_side || y >= m_side)
                    continue;
                const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
                setFunction(x, y, ring != 2 && ring <= 3);
            }
        }
    }

    void placeAlignmentPatterns()
    {
        const std::vector<int> &centres = AlignmentCentres[m_version - 1];
        const int last = int(centres.size()) - 1;
        for (int a = 0; a <= last; ++a) {
            for (int b = 0; b <= last; ++b) {
                // The three corners that would sit on a finder pattern carry none.
                if ((a == 0 && b == 0) || (a == 0 && b == last) || (a == last && b == 0))
                    continue;
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx)
                        setFunction(centres[a] + dx, centres[b] + dy,
                                    std::max(std::abs(dx), std::abs(dy)) != 1);
                }
            }
        }
    }

    // Format modules belong to neither the data region nor the function patterns; the encoder
    // writes them itself.
    void reserveFormatAreas()
    {
        for (int i = 0; i <= 8; ++i) {
            if (i == 6)
                continue;
            m_reserved[index(i, 8)] = true;
            m_reserved[index(8, i)] = true;
        }
        for (const Module &m : secondFormatCopy())
            m_reserved[index(m.x, m.y)] = true;
    }

    void placeVersionInformation()
    {
        const int bits = versionInformation(m_version);
        for (int i = 0; i < 18; ++i) {
            const bool dark = (bits >> i) & 1;
            const int a = m_side - 11 + i % 3;
            const int b = i / 3;
            setFunction(a, b, dark);
            setFunction(b, a, dark);
        }
    }

    void collectDataModules()
    {
        for (int right = m_side - 1; right >= 1; right -= 2) {
            if (right == 6)
                right = 5;
            const bool upwards = ((right + 1) & 2) == 0;
            for (int step = 0; step < m_side; ++step) {
                const int y = upwards ? m_side - 1 - step : step;
                for (int x : { right, right - 1 }) {
                    if (!m_reserved[index(x, y)])
                        m_dataModules.push_back({ x, y });
                }
            }
        }
    }

    int m_version;
    int m_side;
    std::vector<bool> m_reserved;
    std::vector<bool> m_dark;
    std::vector<Module> m_dataModules;
};

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "qrcode_tables: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

QByteArray functionPatternFile(const SymbolLayout &layout)
{
    QByteArray content;
    content.reserve(qr::functionFileSize((layout.side() - 17) / 4));
    for (int y = 0; y < layout.side(); ++y) {
        for (int x = 0; x < layout.side(); ++x)
            content.append(layout.isDarkFunction(x, y) ? '1' : '0');
        content.append('\n');
    }
    return content;
}

QByteArray placementFile(int version, int level, const SymbolLayout &layout)
{
    const int total = qr::totalCodewords(version);
    const int blocks = qr::blockCount(version, level);
    const int ecc = qr::eccCodewordsPerBlock(version, level);
    const int data = qr::dataCodewords(version, level);
    const int entries = qr::placementEntries(version);

    // The standard's blocks: those one codeword shorter come first.
    std::vector<int> blockSizes(size_t(blocks), total / blocks);
    for (int b = blocks - total % blocks; b < blocks; ++b)
        ++blockSizes[size_t(b)];

    // The standard interleaves the blocks before placing them; the encoder hands over its
    // codewords uninterleaved (all data, then each block's error correction), so the table maps
    // each position of that plain stream to the module the interleaved one would use.
    std::vector<int> dataOffset(size_t(blocks), 0);
    for (int b = 1; b < blocks; ++b)
        dataOffset[size_t(b)] = dataOffset[size_t(b - 1)] + blockSizes[size_t(b - 1)] - ecc;
    std::vector<int> streamAt; // interleaved position -> plain stream index
    streamAt.reserve(size_t(total));
    const int longestData = blockSizes.back() - ecc;
    for (int i = 0; i < longestData; ++i) {
        for (int b = 0; b < blocks; ++b) {
            if (i < blockSizes[size_t(b)] - ecc)
                streamAt.push_back(dataOffset[size_t(b)] + i);
        }
    }
    for (int i = 0; i < ecc; ++i) {
        for (int b = 0; b < blocks; ++b)
            streamAt.push_back(data + b * ecc + i);
    }

    std::vector<Module> entryModule(static_cast<size_t>(entries));
    const std::vector<Module> &modules = layout.dataModules();
    for (int p = 0; p < total; ++p) {
        for (int t = 0; t < 8; ++t)
            entryModule[size_t(8 * streamAt[size_t(p)] + t)] = modules[size_t(8 * p + t)];
    }
    for (int r = 8 * total; r < entries; ++r)
        entryModule[size_t(r)] = modules[size_t(r)];

    QByteArray content;
    content.reserve(qr::placementFileSize(version));
    for (const Module &m : entryModule)
        content.append(char(m.x));
    for (const Module &m : entryModule)
        content.append(char(m.y));
    for (const Module &m : entryModule) {
        uchar maskByte = 0;
        for (int mask = 0; mask < qr::MaskCount; ++mask) {
            if (maskCondition(mask, m.y, m.x))
                maskByte |= uchar(1 << mask);
        }
        content.append(char(maskByte));
    }
    const auto formatCopy = layout.secondFormatCopy();
    for (const Module &m : formatCopy)
        content.append(char(m.x));
    for (const Module &m : formatCopy)
        content.append(char(m.y));
    content.append(char(ecc));
    for (int size : blockSizes)
        content.append(char(size));
    content.append(qr::BlockListLength - blocks, '\0');
    return content;
}

QByteArray productFile(const GaloisField &field, int ecc)
{
    const std::vector<uchar> generator = generatorPolynomial(field, ecc);
    QByteArray content;
    content.reserve(qr::productFileSize(ecc));
    for (int r = 0; r < 256; ++r) {
        for (int j = 1; j <= ecc; ++j)
            content.append(char(field.multiply(uchar(r), generator[size_t(j)])));
    }
    return content;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrcode_tables <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "qrcode_tables: cannot create %s\n", argv[1]);
        return 1;
    }
    const QDir out(folder);

    GaloisField field;
    QSet<int> eccSizes;
    for (int version = qr::MinVersion; version <= qr::MaxVersion; ++version) {
        const SymbolLayout layout(version);
        // A slip in the facts above shows here rather than as a symbol no reader accepts.
        if (int(layout.dataModules().size()) != qr::placementEntries(version)) {
            std::fprintf(stderr, "qrcode_tables: version %d has %d data modules, expected %d\n",
                         version, int(layout.dataModules().size()), qr::placementEntries(version));
            return 1;
        }
        if (!writeFile(out.filePath(qr::functionFileName(version)), functionPatternFile(layout)))
            return 1;
        for (int level = 0; level < qr::LevelCount; ++level) {
            if (!writeFile(out.filePath(qr::placementFileName(version, level)),
                           placementFile(version, level, layout)))
                return 1;
            eccSizes.insert(qr::eccCodewordsPerBlock(version, level));
        }
    }
    for (int ecc : std::as_const(eccSizes)) {
        if (!writeFile(out.filePath(qr::productFileName(ecc)), productFile(field, ecc)))
            return 1;
    }
    return 0;
}
