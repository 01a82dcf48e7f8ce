// The receipt settings' font list: which faces it lists, how chosen faces climb to the top, and
// that the owner reads the chosen face back.

#include "foundation/ui/fontcombo.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTest>

using namespace Qt::StringLiterals;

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
    void listsEachUsableFaceOnce()
    {
        CFontCombo combo;
        combo.FillFonts(4);
        const QStringList listed = items(combo);
        QVERIFY2(!listed.isEmpty(), "no scalable font without a blank in its name is installed");
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
        QStringList sorted = listed;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(listed, sorted);
        for (const QString &face : listed)
            QVERIFY2(!face.contains(u' ') && QFontDatabase::isScalable(face), qPrintable(face));
        // A face that several foundries ship ("Face [foundry]") is listed once, by its name.
        for (QString family : QFontDatabase::families()) {
            if (!QFontDatabase::isSmoothlyScalable(family))
                continue;
            if (family.endsWith(u']'))
                family.truncate(family.indexOf(u" ["));
            if (!family.contains(u' '))
                QVERIFY2(listed.contains(family), qPrintable(family));
        }
        int widest = 0;
        for (const QString &face : listed)
            widest = qMax(widest, QFontMetrics(QFont(face)).horizontalAdvance(face));
        QVERIFY(combo.view()->minimumWidth() >= widest);
    }

    void chosenFacesClimbToTheTop()
    {
        // Few faces without a blank come with the test machine, so the top holds two here.
        CFontCombo combo;
        combo.FillFonts(2);
        const QStringList all = items(combo);
        if (all.size() < 3)
            QSKIP("needs three installed faces without a blank");
        for (int i = 0; i < 3; ++i)
            combo.OnFaceChosen(all.at(i));
        QCOMPARE(combo.recentFaces(), QStringList({ all[2], all[1] }));
        // The recent copies stand above the full list, which keeps every face in its place.
        QCOMPARE(items(combo), QStringList({ all[2], all[1] }) + all);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.currentText(), all[2]);

        combo.OnFaceChosen(all[1]);
        QCOMPARE(combo.recentFaces(), QStringList({ all[1], all[2] }));
        QCOMPARE(items(combo), QStringList({ all[1], all[2] }) + all);
        combo.OnFaceChosen(all[1]);
        QCOMPARE(combo.count(), all.size() + 2);

        combo.OnFaceChosen(u"No Such Face"_s);
        QCOMPARE(combo.recentFaces(), QStringList({ all[1], all[2] }));
    }

    void ownerSetsAndReadsTheFace()
    {
        CFontCombo combo;
        combo.FillFonts(4);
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
