#include "qrcode.h"

#include "qrsymbology.h"

#include "foundation/platform/paths.h"

#include <QDir>
#include <QFile>

#include <array>
#include <optional>
#include <vector>

using namespace tavelro;

namespace {

enum class Mode { Numeric, Alphanumeric, Byte };

Mode modeOf(char mode)
{
    switch (mode) {
    case 'N': return Mode::Numeric;
    case 'A': return Mode::Alphanumeric;
    default: return Mode::Byte;
    }
}

int levelIndexOf(char level)
{
    switch (level) {
    case 'L': return qr::LevelL;
    case 'H': return qr::LevelH;
    case 'Q': return qr::LevelQ;
    default: return qr::LevelM;
    }
}

constexpr int modeIndicator(Mode mode)
{
    switch (mode) {
    case Mode::Numeric: return 1;
    case Mode::Alphanumeric: return 2;
    case Mode::Byte: return 4;
    }
    return 4;
}

// Width of the character count for versions 1 to 9.
constexpr int baseCountBits(Mode mode)
{
    switch (mode) {
    case Mode::Numeric: return 10;
    case Mode::Alphanumeric: return 9;
    case Mode::Byte: return 8;
    }
    return 8;
}

// How much wider the character count is at larger versions.
constexpr int countGrowth(Mode mode, int version)
{
    if (mode == Mode::Byte)
        return version >= 10 ? 8 : 0;
    return version >= 27 ? 4 : version >= 10 ? 2 : 0;
}

// Characters outside the alphanumeric set, lowercase letters among them, count as 0 rather than
// being refused: the callers only ever pass addresses in byte mode, and this keeps the mode total.
int alphanumericValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return 0;
    }
}

// The 15-bit format information for a level index and mask: five data bits, their (15, 5) BCH
// remainder, and the fixed mask 101010000010010 so that no symbol carries all-light format bits.
constexpr std::array<quint16, qr::LevelCount * qr::MaskCount> FormatInformation = [] {
    std::array<quint16, qr::LevelCount * qr::MaskCount> table {};
    for (int i = 0; i < int(table.size()); ++i) {
        int remainder = i;
        for (int b = 0; b < 10; ++b)
            remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
        table[size_t(i)] = quint16(((i << 10) | (remainder & 0x3ff)) ^ 0x5412);
    }
    return table;
}();
static_assert(FormatInformation[0] == 0b101010000010010);
static_assert(FormatInformation[31] == 0b010101111101101);

// The built-in first copy of the format information, most significant bit first, as (x, y).
constexpr std::array<std::array<int, 2>, qr::FormatBits> FirstFormatCopy = { {
    { 0, 8 }, { 1, 8 }, { 2, 8 }, { 3, 8 }, { 4, 8 }, { 5, 8 }, { 7, 8 }, { 8, 8 },
    { 8, 7 }, { 8, 5 }, { 8, 4 }, { 8, 3 }, { 8, 2 }, { 8, 1 }, { 8, 0 },
} };

// Penalty for the share of dark modules, by (dark x 20 / modules).
constexpr std::array<int, 21> BalancePenalty = { 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0,
                                                 10, 20, 30, 40, 50, 60, 70, 80, 90, 90 };

class BitWriter
{
public:
    explicit BitWriter(int capacityBits) : m_bytes(size_t(capacityBits / 8), 0) {}

    void append(quint32 value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if ((value >> i) & 1)
                m_bytes[size_t(m_bits / 8)] |= uchar(0x80 >> (m_bits % 8));
            ++m_bits;
        }
    }

    int bitCount() const { return m_bits; }

    // The codewords: what was written, the last byte filled with zero bits, then the pad
    // codewords 236 and 17 in turn up to the capacity.
    std::vector<uchar> codewords() &&
    {
        bool first = true;
        for (size_t i = size_t((m_bits + 7) / 8); i < m_bytes.size(); ++i) {
            m_bytes[i] = first ? 236 : 17;
            first = !first;
        }
        return std::move(m_bytes);
    }

private:
    std::vector<uchar> m_bytes;
    int m_bits = 0;
};

std::optional<QByteArray> readTable(const QDir &folder, const QString &name, qint64 size)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.read(size);
    if (content.size() != size)
        return std::nullopt;
    return content;
}

// One version and level's tables, checked so that nothing read from a file can take an index
// outside the symbol or the codeword stream.
struct Tables
{
    int side = 0;
    int entries = 0;
    int ecc = 0;
    std::vector<int> blockSizes;
    QByteArray placement;
    QByteArray products;
    QByteArray functions;

    const uchar *column() const { return reinterpret_cast<const uchar *>(placement.constData()); }
    const uchar *row() const { return column() + entries; }
    const uchar *maskByte() const { return column() + 2 * entries; }
    const uchar *formatColumn() const { return column() + 3 * entries; }
    const uchar *formatRow() const { return formatColumn() + qr::FormatBits; }
    const uchar *product(int r) const
    {
        return reinterpret_cast<const uchar *>(products.constData()) + r * ecc;
    }
    bool functionDark(int x, int y) const { return functions.at(y * (side + 1) + x) == '1'; }
};

std::optional<Tables> loadTables(const QDir &folder, int version, int level)
{
    Tables t;
    t.side = qr::sideOf(version);
    t.entries = qr::placementEntries(version);

    auto placement = readTable(folder, qr::placementFileName(version, level),
                               qr::placementFileSize(version));
    if (!placement)
        return std::nullopt;
    t.placement = std::move(*placement);

    for (int i = 0; i < 2 * t.entries; ++i) {
        if (t.column()[i] >= t.side) // columns, then rows
            return std::nullopt;
    }
    for (int i = 0; i < 2 * qr::FormatBits; ++i) {
        if (t.formatColumn()[i] >= t.side)
            return std::nullopt;
    }

    const uchar *trailer = t.formatRow() + qr::FormatBits;
    t.ecc = trailer[0];
    const uchar *blocks = trailer + 1;
    int total = 0;
    int data = 0;
    for (int b = 0; b < qr::BlockListLength && (b == 0 || blocks[b] != 0); ++b) {
        if (blocks[b] <= t.ecc)
            return std::nullopt;
        t.blockSizes.push_back(blocks[b]);
        total += blocks[b];
        data += blocks[b] - t.ecc;
    }
    if (t.ecc == 0 || total != qr::totalCodewords(version) || data != qr::dataCodewords(version, level))
        return std::nullopt;

    auto products = readTable(folder, qr::productFileName(t.ecc), qr::productFileSize(t.ecc));
    auto functions = readTable(folder, qr::functionFileName(version), qr::functionFileSize(version));
    if (!products || !functions)
        return std::nullopt;
    t.products = std::move(*products);
    t.functions = std::move(*functions);
    return t;
}

// Each block's Reed-Solomon remainder, by long division with the products of the generator
// polynomial: the leading byte r selects the multiple r * g(x) that cancels it.
std::vector<uchar> addErrorCorrection(std::vector<uchar> data, const Tables &t)
{
    const int dataCount = int(data.size());
    const int ecc = t.ecc;
    data.resize(size_t(dataCount + int(t.blockSizes.size()) * ecc));
    std::vector<uchar> work;
    int offset = 0;
    for (size_t b = 0; b < t.blockSizes.size(); ++b) {
        const int blockData = t.blockSizes[b] - ecc;
        work.assign(size_t(blockData + ecc), 0);
        std::copy_n(data.begin() + offset, blockData, work.begin());
        for (int i = 0; i < blockData; ++i) {
            const uchar r = work[size_t(i)];
            if (r == 0)
                continue;
            const uchar *product = t.product(r);
            for (int j = 0; j < ecc; ++j)
                work[size_t(i + 1 + j)] ^= product[j];
        }
        std::copy_n(work.begin() + blockData, ecc, data.begin() + dataCount + int(b) * ecc);
        offset += blockData;
    }
    return data;
}

// Run, finder-like and 2 x 2 penalties along one row or column, for all eight masks at once: bit m
// of every cell is its colour under mask m.
class LineScanner
{
public:
    void feed(uchar cell, std::array<int, qr::MaskCount> &penalty)
    {
        const uchar changed = m_length == 0 ? 0xff : uchar(cell ^ m_previous);
        for (int m = 0; m < qr::MaskCount; ++m) {
            if ((changed >> m) & 1) {
                if (m_run[size_t(m)] >= 5)
                    penalty[size_t(m)] += m_run[size_t(m)] - 2;
                m_run[size_t(m)] = 1;
            } else {
                ++m_run[size_t(m)];
            }
        }
        m_window = (m_window << 8 | cell) & 0x00ff'ffff'ffff'ffffULL;
        if (++m_length >= 7) {
            const auto at = [this](int age) { return uchar(m_window >> (8 * age)); };
            // Dark, light, dark, dark, dark, light, dark; the pattern reads the same both ways.
            uchar hits = at(6) & ~at(5) & at(4) & at(3) & at(2) & ~at(1) & at(0);
            for (int m = 0; hits; ++m, hits >>= 1) {
                if (hits & 1)
                    penalty[size_t(m)] += 40;
            }
        }
        m_previous = cell;
    }

    void finish(std::array<int, qr::MaskCount> &penalty)
    {
        for (int m = 0; m < qr::MaskCount; ++m) {
            if (m_run[size_t(m)] >= 5)
                penalty[size_t(m)] += m_run[size_t(m)] - 2;
        }
    }

private:
    std::array<int, qr::MaskCount> m_run {};
    quint64 m_window = 0;
    int m_length = 0;
    uchar m_previous = 0;
};

// The mask with the smallest penalty over the data modules (function patterns and format bits
// are not there yet and count as light); ties keep the lower mask. One pass over the matrix feeds
// every row and column scanner, the 2 x 2 squares and the dark counts.
int chooseMask(const std::vector<uchar> &cells, int side, int dataModules)
{
    std::array<int, qr::MaskCount> penalty {};
    std::array<int, qr::MaskCount> dark {};
    std::vector<LineScanner> rows(static_cast<size_t>(side));
    for (int x = 0; x < side; ++x) {
        const uchar *column = cells.data() + size_t(x) * size_t(side);
        const uchar *next = x + 1 < side ? column + side : nullptr;
        LineScanner columnScanner;
        for (int y = 0; y < side; ++y) {
            const uchar cell = column[y];
            columnScanner.feed(cell, penalty);
            rows[size_t(y)].feed(cell, penalty);
            for (int m = 0; m < qr::MaskCount; ++m)
                dark[size_t(m)] += (cell >> m) & 1;
            if (next && y + 1 < side) {
                const uchar a = cell;
                uchar same = uchar(~((a ^ column[y + 1]) | (a ^ next[y]) | (a ^ next[y + 1])));
                for (int m = 0; same; ++m, same >>= 1) {
                    if (same & 1)
                        penalty[size_t(m)] += 3;
                }
            }
        }
        columnScanner.finish(penalty);
    }
    for (LineScanner &row : rows)
        row.finish(penalty);

    int best = 0;
    for (int m = 0; m < qr::MaskCount; ++m) {
        penalty[size_t(m)] += BalancePenalty[size_t(dark[size_t(m)] * 20 / dataModules)];
        if (penalty[size_t(m)] < penalty[size_t(best)])
            best = m;
    }
    return best;
}

} // namespace

void CQrcode::SetVersion(int version)
{
    if (version >= 0 && version <= qr::MaxVersion)
        m_version = version;
}

QString CQrcode::tableFolder() const
{
    if (!m_tableFolder.isEmpty())
        return m_tableFolder;
    return QDir(platform::programFolder()).filePath(QLatin1StringView(qr::TableFolder));
}

QrModules CQrcode::Encode(QByteArrayView data)
{
    if (data.isEmpty())
        return { QByteArray(1, '\0') };

    const Mode mode = modeOf(m_mode);
    const int level = levelIndexOf(m_eccLevel);
    const qint64 count = data.size();

    qint64 dataBits = 0;
    switch (mode) {
    case Mode::Numeric:
        for (char c : data) {
            if (c < '0' || c > '9')
                return {};
        }
        dataBits = 10 * (count / 3) + (count % 3 == 2 ? 7 : count % 3 == 1 ? 4 : 0);
        break;
    case Mode::Alphanumeric:
        dataBits = 11 * (count / 2) + 6 * (count % 2);
        break;
    case Mode::Byte:
        dataBits = 8 * count;
        break;
    }
    const qint64 baseBits = 4 + baseCountBits(mode) + dataBits;
    const auto fits = [&](int version) {
        return baseBits + countGrowth(mode, version) <= 8 * qr::dataCodewords(version, level);
    };

    if (m_version == 0) {
        for (int version = qr::MinVersion; version <= qr::MaxVersion && m_version == 0; ++version) {
            if (fits(version))
                m_version = version;
        }
        if (m_version == 0)
            return {};
    } else if (!fits(m_version)) {
        return {};
    }
    const int version = m_version;
    const int countBits = baseCountBits(mode) + countGrowth(mode, version);
    if (count >= (qint64(1) << countBits))
        return {};

    const std::optional<Tables> tables = loadTables(QDir(tableFolder()), version, level);
    if (!tables)
        return {};
    const Tables &t = *tables;
    const int side = t.side;

    const int capacity = 8 * qr::dataCodewords(version, level);
    BitWriter bits(capacity);
    bits.append(quint32(modeIndicator(mode)), 4);
    bits.append(quint32(count), countBits);
    switch (mode) {
    case Mode::Numeric:
        for (qsizetype i = 0; i < count; i += 3) {
            const qsizetype digits = std::min<qsizetype>(3, count - i);
            quint32 value = 0;
            for (qsizetype j = 0; j < digits; ++j)
                value = value * 10 + quint32(data[i + j] - '0');
            bits.append(value, digits == 3 ? 10 : digits == 2 ? 7 : 4);
        }
        break;
    case Mode::Alphanumeric:
        for (qsizetype i = 0; i + 1 < count; i += 2)
            bits.append(quint32(alphanumericValue(data[i]) * 45 + alphanumericValue(data[i + 1])), 11);
        if (count % 2)
            bits.append(quint32(alphanumericValue(data[count - 1])), 6);
        break;
    case Mode::Byte:
        for (char c : data)
            bits.append(uchar(c), 8);
        break;
    }
    bits.append(0, std::min(4, capacity - bits.bitCount()));

    const std::vector<uchar> stream = addErrorCorrection(std::move(bits).codewords(), t);

    // Bit m of each data cell is the module's colour under mask m; everything else stays 0.
    std::vector<uchar> cells(size_t(side) * size_t(side), 0);
    const auto cell = [&](int x, int y) -> uchar & { return cells[size_t(x) * size_t(side) + size_t(y)]; };
    for (int e = 0; e < t.entries; ++e) {
        const size_t s = size_t(e / 8);
        const bool one = s < stream.size() && ((stream[s] >> (7 - e % 8)) & 1);
        const uchar mask = t.maskByte()[e];
        cell(t.column()[e], t.row()[e]) = one ? uchar(~mask) : mask;
    }

    const int mask = chooseMask(cells, side, t.entries);

    const quint16 format = FormatInformation[size_t(level * qr::MaskCount + mask)];
    for (int i = 0; i < qr::FormatBits; ++i) {
        const uchar value = ((format >> (qr::FormatBits - 1 - i)) & 1) ? 0xff : 0x00;
        cell(FirstFormatCopy[size_t(i)][0], FirstFormatCopy[size_t(i)][1]) = value;
        cell(t.formatColumn()[i], t.formatRow()[i]) = value;
    }

    QrModules modules;
    modules.reserve(side);
    for (int x = 0; x < side; ++x) {
        QByteArray column(side, '\0');
        for (int y = 0; y < side; ++y)
            column[y] = char(((cell(x, y) >> mask) & 1) || t.functionDark(x, y));
        modules.append(std::move(column));
    }
    return modules;
}
