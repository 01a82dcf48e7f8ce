#include "foundation/util/gbk.h"
#include "foundation/util/pinyin.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavelro;

class TestPinyin : public QObject
{
    Q_OBJECT

private slots:
    void rangeBounds_data();
    void rangeBounds();
    void makeCode_data();
    void makeCode();
    void firstLevelKeepsItsRanges();
    void secondLevelHasReadings();
    void outputIsReplaced();
};

// Every range's lower bound and the code just below it; a code outside all ranges must leave
// whatever letter the caller holds.
void TestPinyin::rangeBounds_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");

    const QString held = u"?"_s;
    const struct
    {
        int from;
        char16_t letter;
    } ranges[] = {
        { 1601, u'A' }, { 1637, u'B' }, { 1833, u'C' }, { 2078, u'D' }, { 2274, u'E' },
        { 2302, u'F' }, { 2433, u'G' }, { 2594, u'H' }, { 2787, u'J' }, { 3106, u'K' },
        { 3212, u'L' }, { 3472, u'M' }, { 3635, u'N' }, { 3722, u'O' }, { 3730, u'P' },
        { 3858, u'Q' }, { 4027, u'R' }, { 4086, u'S' }, { 4390, u'T' }, { 4558, u'W' },
        { 4684, u'X' }, { 4925, u'Y' }, { 5249, u'Z' },
    };
    QString below = held;
    for (const auto &r : ranges) {
        const QString letter(QChar(r.letter));
        QTest::addRow("%d", r.from - 1) << r.from - 1 << below;
        QTest::addRow("%d", r.from) << r.from << letter;
        below = letter;
    }
    QTest::addRow("5589, last of level 1") << 5589 << u"Z"_s;
    QTest::addRow("5590, first of level 2") << 5590 << held;
    QTest::addRow("8794, end of level 2") << 8794 << held;
    QTest::addRow("zero") << 0 << held;
    QTest::addRow("negative") << -1601 << held;
}

void TestPinyin::rangeBounds()
{
    QFETCH(int, code);
    QFETCH(QString, expected);

    QString letter = u"?"_s;
    GetPinyinInitial(code, letter);
    QCOMPARE(letter, expected);
}

void TestPinyin::makeCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("张三") << u"张三"_s << u"ZS"_s;
    QTest::addRow("李小龙") << u"李小龙"_s << u"LXL"_s;
    QTest::addRow("王小明") << u"王小明"_s << u"WXM"_s;
    QTest::addRow("刘德华") << u"刘德华"_s << u"LDH"_s;
    QTest::addRow("啊, 1601") << u"啊"_s << u"A"_s;
    QTest::addRow("澳, 1636") << u"澳"_s << u"A"_s;
    QTest::addRow("芭, 1637") << u"芭"_s << u"B"_s;
    QTest::addRow("座, 5589") << u"座"_s << u"Z"_s;
    // Beyond the first level each Chinese character takes the initial of its Unihan reading.
    QTest::addRow("level 2 alone, chù") << u"亍"_s << u"C"_s;
    QTest::addRow("张婷婷, 婷 in level 2") << u"张婷婷"_s << u"ZTT"_s;
    QTest::addRow("覃宇, 覃 read tán") << u"覃宇"_s << u"TY"_s;
    QTest::addRow("given names of level 2") << u"琪嫣昕钰馨瑾铎"_s << u"QYXYXJD"_s;
    QTest::addRow("GBK only, 丂 kǎo") << u"丂"_s << u"K"_s;
    QTest::addRow("traditional 張三") << u"張三"_s << u"ZS"_s;
    QTest::addRow("outside GBK, extension A") << u"㐀张"_s << u"QZ"_s;
    QTest::addRow("outside GBK, extension B") << u"张\U00020000"_s << u"ZH"_s;
    QTest::addRow("ASCII adds nothing") << u"A1张三"_s << u"ZS"_s;
    QTest::addRow("ASCII only") << u"Zhang San 123"_s << QString();
    QTest::addRow("symbols only") << u"、。！"_s << QString();
    QTest::addRow("full-width digits only") << u"１２３"_s << QString();
    // A GB2312 symbol repeats the last letter found, or adds nothing before any.
    QTest::addRow("level 2 after a letter") << u"张亍"_s << u"ZC"_s;
    QTest::addRow("full-width digit after a letter") << u"张１"_s << u"ZZ"_s;
    QTest::addRow("level 2 before a letter") << u"亍张"_s << u"CZ"_s;
    QTest::addRow("full-width digits before a letter") << u"１２３张"_s << u"Z"_s;
    QTest::addRow("letter carried past a symbol") << u"李、小"_s << u"LLX"_s;
    QTest::addRow("letter of level 2 carried past a symbol") << u"亍、"_s << u"CC"_s;
    // GBK-only characters are whole characters: 狜 (AA 40) and 伆 (81 B0) no longer vanish or
    // pair a stray byte with the next character.
    QTest::addRow("GBK-only, low second byte") << u"狜张"_s << u"KZ"_s;
    QTest::addRow("GBK-only, high second byte") << u"伆张"_s << u"WZ"_s;
    QTest::addRow("no GBK code at all") << u"张😀三"_s << u"ZS"_s;
}

void TestPinyin::makeCode()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MakePinyinCode(text), expected);
}

namespace {

QString gb2312Character(int zone, int position)
{
    const char bytes[] = { char(zone + 160), char(position + 160) };
    return gbk::decode(QByteArray(bytes, 2));
}

} // namespace

// Every character of the first level keeps the letter of its range, so codes stored before
// still find their names.
void TestPinyin::firstLevelKeepsItsRanges()
{
    int checked = 0;
    for (int zone = 16; zone <= 55; ++zone) {
        for (int position = 1; position <= 94; ++position) {
            const int code = zone * 100 + position;
            if (code >= 5590)
                break;
            const QString character = gb2312Character(zone, position);
            QString letter;
            GetPinyinInitial(code, letter);
            QVERIFY2(MakePinyinCode(character) == letter,
                     qPrintable(character + u' ' + QString::number(code)));
            ++checked;
        }
    }
    QCOMPARE(checked, 3755);
}

// All 3,008 characters of the second level have a reading, and so a letter of their own.
void TestPinyin::secondLevelHasReadings()
{
    int checked = 0;
    for (int zone = 56; zone <= 87; ++zone) {
        for (int position = 1; position <= 94; ++position) {
            const QString character = gb2312Character(zone, position);
            if (character.size() != 1 || character.at(0).unicode() < 0x4E00)
                continue; // the few empty positions at the end of zone 87
            const QString code = MakePinyinCode(character);
            QVERIFY2(code.size() == 1 && code.at(0) >= u'A' && code.at(0) <= u'Z'
                         && !QStringLiteral("IUV").contains(code),
                     qPrintable(character + u' ' + code));
            ++checked;
        }
    }
    QCOMPARE(checked, 3008);
}

// The dialogs pass the field that already holds the previous name's code.
void TestPinyin::outputIsReplaced()
{
    QString code = u"OLD"_s;
    MakePinyinCode(u"张三"_s, code);
    QCOMPARE(code, u"ZS"_s);
    MakePinyinCode(u"、。"_s, code);
    QCOMPARE(code, QString());
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
