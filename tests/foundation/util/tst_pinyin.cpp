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
    QTest::addRow("level 2 alone") << u"亍"_s << QString();
    QTest::addRow("ASCII adds nothing") << u"A1张三"_s << u"ZS"_s;
    QTest::addRow("ASCII only") << u"Zhang San 123"_s << QString();
    QTest::addRow("symbols only") << u"、。！"_s << QString();
    QTest::addRow("full-width digits only") << u"１２３"_s << QString();
    // A character without a letter repeats the last letter found, or adds nothing before any.
    QTest::addRow("level 2 after a letter") << u"张亍"_s << u"ZZ"_s;
    QTest::addRow("full-width digit after a letter") << u"张１"_s << u"ZZ"_s;
    QTest::addRow("level 2 before a letter") << u"亍张"_s << u"Z"_s;
    QTest::addRow("full-width digits before a letter") << u"１２３张"_s << u"Z"_s;
    QTest::addRow("letter carried past a symbol") << u"李、小"_s << u"LLX"_s;
    // GBK-only characters are passed over one byte at a time. 狜 (AA 40) vanishes; 伆 (81 B0)
    // leaves B0, which pairs with the first byte of 张 (D5) as code 1653, and 张's second byte
    // is then passed over at the end of the text.
    QTest::addRow("GBK-only, low second byte") << u"狜张"_s << u"Z"_s;
    QTest::addRow("GBK-only, stray byte pairs on") << u"伆张"_s << u"B"_s;
    QTest::addRow("no GBK code at all") << u"张😀三"_s << u"ZS"_s;
}

void TestPinyin::makeCode()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MakePinyinCode(text), expected);
}

// The dialogs pass the field that already holds the previous name's code.
void TestPinyin::outputIsReplaced()
{
    QString code = u"OLD"_s;
    MakePinyinCode(u"张三"_s, code);
    QCOMPARE(code, u"ZS"_s);
    MakePinyinCode(u"亍"_s, code);
    QCOMPARE(code, QString());
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
