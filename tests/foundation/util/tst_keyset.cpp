// The compact set the imports check their twins against: exact answers for texts that share
// beginnings, lengths or hashes' slots, and for as many texts as a big shop has.

#include "foundation/util/keyset.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavelro;

class TestKeySet : public QObject
{
    Q_OBJECT

private slots:
    void exact_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");

        const QStringList cards { u"C0000001"_s, u"会员卡 07"_s, QString(), u"1"_s };
        QTest::addRow("the same text") << cards << u"C0000001"_s << true;
        QTest::addRow("a text of other letters") << cards << u"会员卡 07"_s << true;
        QTest::addRow("the empty text once added") << cards << u""_s << true;
        QTest::addRow("a longer text of the same start") << cards << u"C00000011"_s << false;
        QTest::addRow("a shorter text of the same start") << cards << u"C000000"_s << false;
        QTest::addRow("case counts") << cards << u"c0000001"_s << false;
        QTest::addRow("a blank counts") << cards << u"会员卡07"_s << false;
        QTest::addRow("nothing added") << QStringList() << u""_s << false;
        // A length that takes two bytes of its own before the text.
        const QString longText(200, u'x');
        QTest::addRow("a long text") << QStringList { longText } << longText << true;
        QTest::addRow("one letter short of a long text")
            << QStringList { longText } << QString(199, u'x') << false;
    }
    void exact()
    {
        QFETCH(QStringList, added);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        KeySet set;
        for (const QString &key : added)
            set.insert(key);
        QCOMPARE(set.contains(asked), found);
    }

    // Grown many times over: every text added is there once, no other is.
    void many()
    {
        KeySet set;
        constexpr int Count = 200000;
        for (int i = 0; i < Count; ++i) {
            set.insert(u"139%1"_s.arg(i, 8, 10, QChar(u'0')));
            set.insert(u"139%1"_s.arg(i, 8, 10, QChar(u'0'))); // a twin adds nothing
        }
        QCOMPARE(set.size(), Count);
        for (int i = 0; i < Count; ++i)
            QVERIFY(set.contains(u"139%1"_s.arg(i, 8, 10, QChar(u'0'))));
        for (int i = Count; i < 2 * Count; ++i)
            QVERIFY(!set.contains(u"139%1"_s.arg(i, 8, 10, QChar(u'0'))));
    }
};

QTEST_APPLESS_MAIN(TestKeySet)
#include "tst_keyset.moc"
