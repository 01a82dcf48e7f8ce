// The receipt settings' font list: which faces it lists, how chosen faces climb to the top, and
// that the owner reads the chosen face back.

#include "foundation/ui/fontcombo.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTest>

using namespace Qt::StringLiterals;

// Tests CFontCombo through listedFace, FillFonts, OnFaceChosen and recentFaces; items reads every
// entry in order, recent copies included.
class TestFontCombo : public QObject
{
    Q_OBJECT

    QStringList items(const CFontCombo &combo)
    {
        QStringList list;
        for (int i = 0; i < combo.count(); ++i)
            list << combo.itemText(i);
        return list;
    }

private slots:
    void listedFaceName_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("listed");
        QTest::newRow("one word") << u"Serif"_s << u"Serif"_s;
        QTest::newRow("with blanks") << u"WenQuanYi Micro Hei"_s << u"WenQuanYi Micro Hei"_s;
        QTest::newRow("Chinese name") << u"文泉驿微米黑"_s << u"文泉驿微米黑"_s;
        // A bracketed foundry after the family is dropped from the listed name, and names starting
        // with @ are not listed at all, shown as an empty name.
        QTest::newRow("one foundry's") << u"Nimbus Sans [UKWN]"_s << u"Nimbus Sans"_s;
        QTest::newRow("vertical") << u"@宋体"_s << QString();
        QTest::newRow("vertical with blanks") << u"@Arial Unicode MS"_s << QString();
    }
    void listedFaceName()
    {
        QFETCH(QString, family);
        QFETCH(QString, listed);
        QCOMPARE(CFontCombo::listedFace(family), listed);
    }

    // Every installed scalable family, Chinese ones among them, once and sorted.
    void listsEachInstalledFaceOnce()
    {
        CFontCombo combo;
        combo.FillFonts(4);
        const QStringList listed = items(combo);
        QStringList sorted = listed;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(listed, sorted);
        QSet<QString> expected;
        for (const QString &family : QFontDatabase::families())
            if (QFontDatabase::isSmoothlyScalable(family))
                expected.insert(CFontCombo::listedFace(family));
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()), expected);
        // Together with the set comparison, equal sizes prove each installed scalable face is
        // listed exactly once.
        QCOMPARE(expected.size(), listed.size());
        // These two faces must be installed where the test runs.
        QVERIFY(listed.contains(u"DejaVu Sans"_s));
        QVERIFY(listed.contains(u"WenQuanYi Micro Hei"_s));
        int widest = 0;
        for (const QString &face : listed)
            widest = qMax(widest, QFontMetrics(QFont(face)).horizontalAdvance(face));
        // The popup is at least as wide as the widest face name measured in that face's own font.
        QVERIFY(combo.view()->minimumWidth() >= widest);
    }

    void chosenFacesClimbToTheTop()
    {
        CFontCombo combo;
        combo.FillFonts(2);
        const QStringList all = items(combo);
        QVERIFY(all.size() >= 3);
        for (int i = 0; i < 3; ++i)
            combo.OnFaceChosen(all.at(i));
        // After choosing all[0], all[1] and all[2], only the two newest are kept, newest first, so
        // all[0] has dropped out.
        QCOMPARE(combo.recentFaces(), QStringList({ all[2], all[1] }));
        // The recent copies stand above the full list, which keeps every face in its place.
        QCOMPARE(items(combo), QStringList({ all[2], all[1] }) + all);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.currentText(), all[2]);

        // Choosing a face already in the recent list moves it to the front, and choosing it again
        // adds no duplicate, leaving exactly two extra entries.
        combo.OnFaceChosen(all[1]);
        QCOMPARE(combo.recentFaces(), QStringList({ all[1], all[2] }));
        QCOMPARE(items(combo), QStringList({ all[1], all[2] }) + all);
        combo.OnFaceChosen(all[1]);
        QCOMPARE(combo.count(), all.size() + 2);

        // A face missing from the list leaves the recent list unchanged.
        combo.OnFaceChosen(u"No Such Face"_s);
        QCOMPARE(combo.recentFaces(), QStringList({ all[1], all[2] }));
    }

    void ownerSetsAndReadsTheFace()
    {
        CFontCombo combo;
        combo.FillFonts(4);
        // Skips rather than fails where fewer than two faces are installed.
        if (combo.count() < 2)
            QSKIP("needs two installed faces");
        const QString face = combo.itemText(1);
        combo.setCurrentText(face);
        QCOMPARE(combo.currentText(), face);
        // Choosing with the mouse goes through the same climb.
        emit combo.activated(1);
        QCOMPARE(combo.recentFaces(), QStringList { face });
        QCOMPARE(combo.currentText(), face);
    }
};

QTEST_MAIN(TestFontCombo)
#include "tst_fontcombo.moc"
