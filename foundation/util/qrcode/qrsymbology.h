#pragma once
// The facts of the QR code symbology (ISO/IEC 18004, model 2) that both the encoder and the table
// generator rely on, and the names and layouts of the table files that connect them. Keeping them
// in one place means the files the build writes and the capacities the encoder assumes can never
// disagree about a version's block structure.

#include <QString>
#include <array>

namespace tavelro::qr {

constexpr int MinVersion = 1;
constexpr int MaxVersion = 40;
constexpr int LevelCount = 4;
constexpr int MaskCount = 8;

// Width of a symbol in modules.
constexpr int sideOf(int version)
{
    return 4 * version + 17;
}

// Levels are numbered as the format information's two level bits count them, which is also how the
// table files are named: M 0, L 1, H 2, Q 3.
enum Level { LevelM = 0, LevelL = 1, LevelH = 2, LevelQ = 3 };

// All codewords of a symbol, data and error correction, by version.
constexpr std::array<int, MaxVersion> TotalCodewords = {
    26,   44,   70,   100,  134,  172,  196,  242,  292,  346,  404,  466,  532,  581,
    655,  733,  815,  901,  991,  1085, 1156, 1258, 1364, 1474, 1588, 1706, 1828, 1921,
    2051, 2185, 2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706,
};

// Modules of the data region left over once every codeword is placed, by version.
constexpr std::array<int, MaxVersion> RemainderBits = {
    0, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3,
    4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0,
};

// Error-correction codewords in each block, by level index and version.
constexpr std::array<std::array<int, MaxVersion>, LevelCount> EccCodewordsPerBlock = { {
    // M
    { 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
      26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28 },
    // L
    { 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
      28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30 },
    // H
    { 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
      30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30 },
    // Q
    { 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
      28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30 },
} };

// Number of error-correction blocks, by level index and version.
constexpr std::array<std::array<int, MaxVersion>, LevelCount> BlockCount = { {
    // M
    { 1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
      17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49 },
    // L
    { 1,  1,  1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,
      8,  9,  9,  10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25 },
    // H
    { 1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
      25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81 },
    // Q
    { 1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
      23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68 },
} };

constexpr int totalCodewords(int version)
{
    return TotalCodewords[version - 1];
}

constexpr int remainderBits(int version)
{
    return RemainderBits[version - 1];
}

constexpr int eccCodewordsPerBlock(int version, int level)
{
    return EccCodewordsPerBlock[level][version - 1];
}

constexpr int blockCount(int version, int level)
{
    return BlockCount[level][version - 1];
}

constexpr int dataCodewords(int version, int level)
{
    return totalCodewords(version) - blockCount(version, level) * eccCodewordsPerBlock(version, level);
}

// Modules of the data region: one entry of a placement file each.
constexpr int placementEntries(int version)
{
    return 8 * totalCodewords(version) + remainderBits(version);
}

static_assert(dataCodewords(1, LevelM) == 16 && dataCodewords(7, LevelM) == 124
              && dataCodewords(40, LevelL) == 2956 && dataCodewords(40, LevelH) == 1276);

// The table files, in the folder TableFolder beside the program.
inline constexpr char TableFolder[] = "qrcode_data";

// Placement file layout after the three columns of g entries (column, row, mask byte).
constexpr int FormatBits = 15;
constexpr int BlockListLength = 128;
constexpr int placementTrailer()
{
    return 2 * FormatBits + 1 + BlockListLength;
}

constexpr int placementFileSize(int version)
{
    return 3 * placementEntries(version) + placementTrailer();
}

constexpr int functionFileSize(int version)
{
    return sideOf(version) * (sideOf(version) + 1);
}

constexpr int productFileSize(int eccCodewords)
{
    return 256 * eccCodewords;
}

static_assert(placementFileSize(7) == 4863 && functionFileSize(7) == 2070);

inline QString placementFileName(int version, int level)
{
    return QStringLiteral("qrv%1_%2.dat").arg(version).arg(level);
}

inline QString functionFileName(int version)
{
    return QStringLiteral("qrvfr%1.dat").arg(version);
}

inline QString productFileName(int eccCodewords)
{
    return QStringLiteral("rsc%1.dat").arg(eccCodewords);
}

} // namespace tavelro::qr
