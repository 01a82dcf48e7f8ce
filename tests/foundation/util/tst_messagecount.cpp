/*
 * Checks messageCount, the number of messages a text takes. Each row pairs a text with its
 * expected count, and countsByGbkWidth compares the two. Every row gives 1 up to 56 counted
 * characters and 2 above that, even far past 112.
 */
#include "foundation/util/messagecount.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavelro;

class TestMessageCount : public QObject
{
    Q_OBJECT

private slots:
    void countsByGbkWidth_data();
    void countsByGbkWidth();
};

// The rule turns on 56 counted characters: a narrow character counts one, a wide one (two GBK
// bytes) also one, a lone non-ASCII byte nothing.
void TestMessageCount::countsByGbkWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    const QString han = u"会"_s;
    const QString euro = u"€"_s; // one GBK byte above 0x7f
    const QString emoji = u"😀"_s; // no GBK code: sent as '?'

    // An empty text still counts as one message, not zero.
    QTest::addRow("empty") << QString() << 1;
    QTest::addRow("56 ASCII") << QString(56, u'a') << 1;
    QTest::addRow("57 ASCII") << QString(57, u'a') << 2;
    QTest::addRow("56 Chinese") << han.repeated(56) << 1;
    QTest::addRow("57 Chinese") << han.repeated(57) << 2;
    QTest::addRow("56 full-width letters") << QString(56, QChar(0xFF21)) << 1;
    // Traced: 28 wide characters count 28 and the two letters 2, so 30 in all, under 56 and one
    // message.
    QTest::addRow("28 Chinese and 2 letters count 30") << han.repeated(28) + u"ab"_s << 1;
    QTest::addRow("28 Chinese and 28 letters") << han.repeated(28) + QString(28, u'a') << 1;
    QTest::addRow("28 Chinese and 29 letters") << han.repeated(28) + QString(29, u'a') << 2;
    QTest::addRow("55 letters and a Chinese") << QString(55, u'a') + han << 1;
    QTest::addRow("56 letters and a Chinese") << QString(56, u'a') + han << 2;
    QTest::addRow("a lone high byte does not count") << QString(56, u'a') + euro << 1;
    // The two euro signs pair into one counted character, so 55 + 1 = 56 and one message.
    QTest::addRow("two high bytes count one") << QString(55, u'a') + euro.repeated(2) << 1;
    QTest::addRow("two high bytes past 56") << QString(56, u'a') + euro.repeated(2) << 2;
    // The emoji becomes a single ASCII '?' that counts one, so 56 + 1 = 57 and two messages.
    QTest::addRow("a character GBK lacks counts as '?'") << QString(56, u'a') + emoji << 2;
    QTest::addRow("far past 112 still 2") << QString(500, u'a') << 2;
}

void TestMessageCount::countsByGbkWidth()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(messageCount(text), count);
}

QTEST_GUILESS_MAIN(TestMessageCount)
#include "tst_messagecount.moc"
