#include "pinyin.h"

#include "gbk.h"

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
constexpr int LevelOneEnd = 5590; // the first level-2 character

} // namespace

namespace tavelro {

void GetPinyinInitial(int code, QString &letter)
{
    if (code < Ranges[0].from || code >= LevelOneEnd)
        return;
    char16_t found = Ranges[0].letter;
    for (const Range &range : Ranges) {
        if (code < range.from)
            break;
        found = range.letter;
    }
    letter = QString(QChar(found));
}

void MakePinyinCode(const QString &text, QString &code)
{
    code.clear();
    const QByteArray bytes = gbk::encode(text);
    // A character with no letter of its own repeats the last letter found, as the stored codes
    // always have; searches typed by operators rely on the codes staying as they were.
    QString letter;
    const auto byteAt
        = [&bytes](qsizetype i) { return i < bytes.size() ? uchar(bytes.at(i)) : uchar(0); };
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b1 = byteAt(i);
        if (b1 < 128) {
            ++i;
            continue;
        }
        const uchar b2 = byteAt(i + 1);
        // Outside GB2312 (GBK's extensions): pass over one byte only, so the next byte may
        // start a character of its own.
        if (b1 < 161 || b2 < 161) {
            ++i;
            continue;
        }
        GetPinyinInitial((b1 - 160) * 100 + (b2 - 160), letter);
        code += letter;
        i += 2;
    }
}

QString MakePinyinCode(const QString &text)
{
    QString code;
    MakePinyinCode(text, code);
    return code;
}

} // namespace tavelro
