// The period dialog on a fixed clock: what it opens on, what each mode returns, and the limits
// of the year.

#include "foundation/ui/shijianduandlg.h"

#include "tests/support/seams.h"
#include "tests/support/timezone.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace tavelro;
using namespace Qt::StringLiterals;

// Each test fixes the clock through its own Seams at m_now, 2026-12-11 15:42:07, before building
// the dialog, so what it opens on is known; initialise must succeed before any control is read.
class TestShijianduanDlg : public QObject
{
    Q_OBJECT

    const QDateTime m_now { QDate(2026, 12, 11), QTime(15, 42, 7) };

private slots:
    // Range mode is the default: accepting at once yields the first of the clock's month at
    // midnight through the clock's exact moment, here 2026-12-01 00:00 to 2026-12-11 15:42:07.
    void opensOnThisMonthAndReturnsTheRange()
    {
        test::Seams seams;
        seams.fixClock(m_now);
        CShijianduanDlg dlg;
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.windowTitle(), u"选择时间段"_s);
        QCOMPARE(dlg.m_nMode, 0);
        QVERIFY(dlg.m_radRange->isChecked());
        QVERIFY(!dlg.m_spnYear->isEnabled() && !dlg.m_cboMonth->isEnabled());
        QCOMPARE(dlg.m_cboMonth->count(), 12);
        QCOMPARE(dlg.m_cboMonth->itemText(2), u"03"_s);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_dtFrom, QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        QCOMPARE(dlg.m_dtTo, m_now);
    }

    // A month whose first midnight the zone's summer time skipped (Asunción's October 2017
    // began at 01:00) opens from that day's first instant, a moment that binds as its 00:00:00.
    void opensOnAMonthWhoseFirstMidnightWasSkipped()
    {
        const test::TimeZoneScope zone("America/Asuncion");
        test::Seams seams;
        seams.fixClock(QDateTime(QDate(2017, 10, 15), QTime(15, 42, 7)));
        CShijianduanDlg dlg;
        QVERIFY(dlg.initialise());
        dlg.accept();
        QVERIFY(dlg.m_dtFrom.isValid());
        // Compared with Qt's start of that day rather than a midnight built by hand, since the
        // test names that midnight as skipped in this zone.
        QCOMPARE(dlg.m_dtFrom, QDate(2017, 10, 1).startOfDay());
        QCOMPARE(dlg.m_dtFrom.toString(u"yyyy-MM-dd HH:mm:ss"_s), u"2017-10-01 00:00:00"_s);
    }

    void byYearAndMonth()
    {
        test::Seams seams;
        seams.fixClock(m_now);
        CShijianduanDlg dlg;
        QVERIFY(dlg.initialise());
        // Checking the month button alone sets m_nMode to 1 and swaps which controls are enabled;
        // no accept is needed for that.
        dlg.m_radMonth->setChecked(true);
        QCOMPARE(dlg.m_nMode, 1);
        QVERIFY(!dlg.m_dtpFrom->isEnabled() && !dlg.m_dtpTo->isEnabled());
        QVERIFY(dlg.m_spnYear->isEnabled() && dlg.m_cboMonth->isEnabled());
        dlg.accept();
        QCOMPARE(dlg.m_strYear, u"2026"_s);
        QCOMPARE(dlg.m_strMonth, u"12"_s);

        // Index 2 is March, shown as 03; stepping 100 years from 2026 stops at 2050 and stepping
        // back 100 from there stops at 1995, so these are the year's limits.
        dlg.m_cboMonth->setCurrentIndex(2);
        dlg.m_spnYear->stepBy(100);
        dlg.accept();
        QCOMPARE(dlg.m_strMonth, u"03"_s);
        QCOMPARE(dlg.m_strYear, u"2050"_s);
        dlg.m_spnYear->stepBy(-100);
        dlg.accept();
        QCOMPARE(dlg.m_strYear, u"1995"_s);

        dlg.m_radRange->setChecked(true);
        QCOMPARE(dlg.m_nMode, 0);
        QVERIFY(dlg.m_dtpFrom->isEnabled() && !dlg.m_spnYear->isEnabled());
    }

    void endBeforeStartIsReturnedAsChosen()
    {
        test::Seams seams;
        seams.fixClock(m_now);
        CShijianduanDlg dlg;
        QVERIFY(dlg.initialise());
        dlg.m_dtpFrom->setDate(QDate(2026, 12, 20));
        // An end earlier than the start is kept as chosen: neither date is swapped and no message
        // is shown.
        dlg.m_dtpTo->setDate(QDate(2026, 12, 2));
        dlg.accept();
        QCOMPARE(dlg.m_nMode, 0);
        QCOMPARE(dlg.m_dtFrom.date(), QDate(2026, 12, 20));
        QCOMPARE(dlg.m_dtTo.date(), QDate(2026, 12, 2));
        QVERIFY(seams.messages.isEmpty());
    }

    void cancelAppliesNoPeriod()
    {
        test::Seams seams;
        seams.fixClock(m_now);
        CShijianduanDlg dlg;
        QVERIFY(dlg.initialise());
        // Rejecting leaves the year and month strings empty, so no period is applied.
        dlg.reject();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.m_strYear.isEmpty() && dlg.m_strMonth.isEmpty());
    }
};

QTEST_MAIN(TestShijianduanDlg)
#include "tst_shijianduandlg.moc"
