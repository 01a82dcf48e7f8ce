// The label of a member's long texts: what it shows at the width it is given, again after a
// resize, what a hover shows, and that a long text set in a shown window never widens it.

#include "foundation/ui/elidedlabel.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;
using tavelro::ui::ElidedLabel;

namespace {

const QString Firm = u"杭州青禾坊文化创意发展有限公司西湖区文三路第一分公司营业一部"_s;
const QString Address
    = u"浙江省杭州市西湖区文三路四百七十八号华星时代广场"_s.repeated(11).left(255);

int charactersWide(const QWidget &w, int characters)
{
    return w.fontMetrics().horizontalAdvance(u'中') * characters;
}

// What a hover over the label shows; empty for nothing.
QString hovered(ElidedLabel &label)
{
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(&label, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TestElidedLabel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QToolTip::hideText(); }

    // Each text first in a label two characters wide, then at the width of the row: a text that
    // fits shows whole on one line; one that does not keeps as much as the width holds and ends
    // with "…". A hover shows the whole text wherever the label shows less.
    void showsWhatItsWidthHolds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters"); // the width, in Chinese characters
        QTest::addColumn<QString>("shown"); // empty: cut short
        QTest::addRow("a short name") << u"王小明"_s << 6 << u"王小明"_s;
        QTest::addRow("a firm of the whole width") << Firm << 30 << Firm;
        QTest::addRow("a firm one character wider") << Firm << 29 << QString();
        QTest::addRow("the longest address") << Address << 24 << QString();
        QTest::addRow("a phone with its extension") << u"0571-88886666 转 8001"_s << 3 << QString();
        QTest::addRow("an address of two lines")
            << u"浙江省杭州市\n西湖区文三路"_s << 20 << u"浙江省杭州市 西湖区文三路"_s;
        QTest::addRow("markup as typed") << u"<b>王</b>小明"_s << 20 << u"<b>王</b>小明"_s;
    }
    void showsWhatItsWidthHolds()
    {
        QFETCH(QString, text);
        QFETCH(int, characters);
        QFETCH(QString, shown);
        ElidedLabel label;
        label.setText(text);
        label.resize(charactersWide(label, 2), label.sizeHint().height());
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        label.resize(charactersWide(label, characters), label.height());

        QCOMPARE(label.text(), text);
        const QString seen = label.shownText();
        if (shown.isEmpty()) {
            const QFontMetrics metrics = label.fontMetrics();
            QVERIFY2(seen.endsWith(u'…') && text.startsWith(seen.chopped(1)), qPrintable(seen));
            QVERIFY(metrics.horizontalAdvance(seen) <= label.width());
            // One character more would reach the label's edge.
            QVERIFY(metrics.horizontalAdvance(text.left(seen.size()) + u'…') >= label.width());
        } else {
            QCOMPARE(seen, shown);
        }
        QCOMPARE(hovered(label), seen == text ? QString() : text);
        // Painted as a plain label of what it shows.
        QLabel plain(seen);
        plain.setTextFormat(Qt::PlainText);
        plain.resize(label.size());
        QCOMPARE(label.grab().toImage(), plain.grab().toImage());
    }

    // The member looked up after the window shows: its address leaves the window's size and its
    // smallest size as they were, and what the window asks for within the screen.
    void aLongTextNeverWidensItsWindow()
    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->addWidget(new QLabel(u"地  址:"_s));
        auto *label = new ElidedLabel;
        row->addWidget(label);
        label->setText(u"杭州"_s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize size = window.size();
        const QSize smallest = window.minimumSize();

        label->setText(Address);
        QCoreApplication::processEvents();
        QCOMPARE(window.size(), size);
        QCOMPARE(window.minimumSize(), smallest);
        QVERIFY(window.sizeHint().width() < window.screen()->availableGeometry().width());
        QVERIFY(label->shownText().endsWith(u'…'));
    }
};

QTEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
