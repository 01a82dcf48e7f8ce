#include "pinyin.h"

#include "gbk.h"
#include "pinyin_readings.h"

#include <QList>
#include <QStringView>
#include <algorithm>

namespace {

struct Range
{
    int from; // inclusive; a range ends where the next one begins
    char16_t letter;
};

// I, U and V begin no Mandarin syllable, so they have no range.
constexpr Range Ranges[] = {
    { 1601, u'A' }, { 1637, u'B' }, { 1833, u'C' }, { 2078, u'D' }, { 2274, u'E' }, { 2302, u'F' },
    { 2433, u'G' }, { 2594, u'H' }, { 2787, u'J' }, { 3106, u'K' }, { 3212, u'L' }, { 3472, u'M' },
    { 3635, u'N' }, { 3722, u'O' }, { 3730, u'P' }, { 3858, u'Q' }, { 4027, u'R' }, { 4086, u'S' },
    { 4390, u'T' }, { 4558, u'W' }, { 4684, u'X' }, { 4925, u'Y' }, { 5249, u'Z' },
};
constexpr int FirstLevelStart = 1601; // 啊
constexpr int LevelOneEnd = 5590; // the first level-2 character

} // namespace

namespace tavelro {

void GetPinyinInitial(int code, QString &letter)
{
    if (code < FirstLevelStart || code >= LevelOneEnd)
        return;
    char16_t found = Ranges[0].letter;
    for (const Range &range : Ranges) {
        if (code < range.from)
            break;
        found = range.letter;
    }
    letter = QString(QChar(found));
}

std::optional<QChar> ReadingInitial(char32_t character)
{
    using pinyin::ReadingRun;
    const ReadingRun *const end = pinyin::ReadingRuns + pinyin::ReadingRunCount;
    const ReadingRun *run
        = std::upper_bound(pinyin::ReadingRuns, end, character,
                           [](char32_t c, const ReadingRun &r) { return c < r.first; });
    if (run == pinyin::ReadingRuns)
        return std::nullopt;
    --run;
    const char32_t offset = character - run->first;
    if (offset >= char32_t(run->length) || run->letters[offset] == '.')
        return std::nullopt;
    return QChar::fromLatin1(run->letters[offset]);
}

void MakePinyinCode(const QString &text, QString &code)
{
    code.clear();
    // A character with no letter of its own (a symbol, a full-width digit) repeats the last
    // letter found, as the stored codes always have; searches typed by operators rely on it.
    QString letter;
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (c < 128)
            continue;
        const QByteArray bytes = gbk::encode(QString::fromUcs4(&c, 1));
        const bool gb2312 = bytes.size() == 2 && uchar(bytes[0]) >= 161 && uchar(bytes[1]) >= 161;
        const int value = gb2312 ? (uchar(bytes[0]) - 160) * 100 + (uchar(bytes[1]) - 160) : 0;
        // The first level keeps the letters of its pinyin-ordered ranges, so that codes stored
        // before stay found; every other Chinese character takes its reading's initial.
        if (value >= FirstLevelStart && value < LevelOneEnd) {
            GetPinyinInitial(value, letter);
            code += letter;
        } else if (const auto initial = ReadingInitial(c)) {
            letter = *initial;
            code += letter;
        } else if (gb2312) {
            code += letter;
        }
    }
}

QString MakePinyinCode(const QString &text)
{
    QString code;
    MakePinyinCode(text, code);
    return code;
}

} // namespace tavelro
