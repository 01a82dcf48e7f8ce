// The reminders on screen: the opening run with its prompt switches and 下次不再提示, the menu
// command with its settings dialog first and its empty result, and the two settings dialogs'
// refusals and storing.

#include "tests/accounts/operatorfixture.h"

#include "foundation/db/cursor.h"
#include "members/engine/memberlist.h"
#include "members/engine/reminders.h"
#include "members/windows/hyshengridlg.h"
#include "members/windows/hytixingdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

// Window titles the reminder dialogs carry, compared against what each scripted dialog recorded as
// its caption.
const QString kShengri = u"会员生日提醒"_s;
const QString kDaoqi = u"会员到期提醒"_s;

// The shop these tests share: one card type with expiry on, one member with a birthday and one
// with an expiring card, both dated relative to the fixed clock.
struct Shop : test::OperatorFixture
{
    Shop()
    {
        logIn(Administrator);
        // With the clock at 2026-12-28, the 1990-01-02 birthday and the 2027-01-02 expiry both lie
        // five days ahead (12-29 through 01-02). That puts them inside a seven-day 前 window and
        // outside 当天.
        seams.fixClock(QDateTime(QDate(2026, 12, 28), QTime(9, 0)));
        const qint64 lid = conn.Insert(
            u"hy_hylei"_s, { { "userid", service.userid }, { "ming", u"年卡"_s }, { "daoqi", 1 } });
        // One birthday five days ahead, one card expiring five days ahead.
        const QDate birthday(1990, 1, 2);
        // Order matters: members[0] is the birthday member and members[1] the expiring one, read
        // into born and expiring below.
        members.append(addMember(lid, u"chusheng"_s,
                                 { { "nong", 0 },
                                   { "chusheng", birthday },
                                   { "srmd", birthdayKey(birthday) } }));
        members.append(addMember(lid, u"daoqi"_s, { { "nong", 0 }, { "daoqi", QDate(2027, 1, 2) } }));
        born = members[0];
        expiring = members[1];
    }

    // Stores the reminder setting for one kind directly, as the settings dialogs would, so a test
    // can start from a known timing and day count.
    void settle(ReminderKind kind, const QString &tixing, int tian)
    {
        saveReminderSetting(conn, service.userid, kind, { tixing, tian });
    }

    // The reminder dialog as the operator sees it, then what the script does with it.
    struct Seen
    {
        QString caption;
        QString text;
        bool noMore = false;
    };
    // Each call queues one scripted answer for the next dialog run. The dialog is recorded before
    // act runs, so noMore is the box's state on opening, not after the script clicks it. A dialog
    // of another type, or one whose initialise fails, is rejected without a record.
    void expectReminder(std::function<int(CHytixingDlg *)> act)
    {
        seams.scriptDialog([this, act](QDialog *d) {
            auto *dlg = qobject_cast<CHytixingDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            seen.append(
                { dlg->windowTitle(), dlg->m_lblText->text(), dlg->m_chkNoMore->isChecked() });
            return act(dlg);
        });
    }

    // Runs the member list query with the reminder's condition in list order and returns the hyid
    // values, so each show call can be compared as a list of ids.
    QList<qint64> listed(const db::Sql &condition)
    {
        QList<qint64> ids;
        db::Recordset rs = conn.GetRecordset(memberListSelect(service.userid, true) + condition
                                             + db::Cursor::orderBy(memberListKey()));
        for (; !rs.atEnd(); rs.next())
            ids.append(rs.integer(u"hyid"));
        return ids;
    }

    QList<qint64> members;
    qint64 born = 0;
    qint64 expiring = 0;
    QList<Seen> seen;
    QList<QList<qint64>> shown;
    // The callback the reminder code calls to list members; each call appends one id list to
    // shown, so an empty shown means nothing was listed.
    ShowMembers show = [this](const db::Sql &condition) { shown.append(listed(condition)); };
};

// The reminder dialog's 查看 answer; cancel below is its closing without listing.
int view(CHytixingDlg *)
{
    return QDialog::Accepted;
}
int cancel(CHytixingDlg *)
{
    return QDialog::Rejected;
}

} // namespace

class TestHytixingDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    // Birthday first, then expiry, each with its count; 查看 lists its members. 下次不再提示
    // ticked in the birthday dialog keeps that reminder from the next opening, not the expiry
    // one, and not from the menu, where the box shows ticked.
    void openingRun()
    {
        Shop f;
        f.settle(ReminderKind::Shengri, kTixingQian, 7);
        f.settle(ReminderKind::Daoqi, kTixingQian, 7);
        // Answers the birthday dialog, which comes first: it ticks 下次不再提示, then cancels, so no
        // birthday list is shown.
        f.expectReminder([](CHytixingDlg *dlg) {
            dlg->m_chkNoMore->click();
            return cancel(dlg);
        });
        f.expectReminder(view);
        runOpeningReminders(f.session(), nullptr, f.show);
        QCOMPARE(f.seen.size(), 2);
        QCOMPARE(f.seen[0].caption, kShengri);
        QCOMPARE(f.seen[0].text, u"7天以内有1名会员即将过生日!"_s);
        QVERIFY(!f.seen[0].noMore);
        QCOMPARE(f.seen[1].caption, kDaoqi);
        QCOMPARE(f.seen[1].text, u"7天以内有1名会员即将到期!"_s);
        QCOMPARE(f.shown, (QList<QList<qint64>> { { f.expiring } }));

        // The second opening run must skip the birthday reminder suppressed above, leaving only
        // the expiry dialog, which is cancelled here.
        f.seen.clear();
        f.shown.clear();
        f.expectReminder(cancel);
        runOpeningReminders(f.session(), nullptr, f.show);
        QCOMPARE(f.seen.size(), 1);
        QCOMPARE(f.seen[0].caption, kDaoqi);
        QVERIFY(f.shown.isEmpty());

        f.seen.clear();
        f.expectReminder(view);
        // From the menu the suppressed birthday reminder still opens, showing the box ticked, and
        // 查看 lists the birthday member.
        runReminderCommand(f.session(), nullptr, ReminderKind::Shengri, f.show);
        QCOMPARE(f.seen.size(), 1);
        QVERIFY(f.seen[0].noMore);
        QCOMPARE(f.shown, (QList<QList<qint64>> { { f.born } }));
    }

    // Without settings the opening shows nothing and makes both switches; the menu opens the
    // settings first, and says so when nobody matches. 设置 in the reminder closes it as 取消.
    void menuCommand()
    {
        Shop f;
        // No settings are stored yet, so no dialog runs. The check below expects two hy_tishi rows
        // with caozuo=0, one per reminder kind.
        runOpeningReminders(f.session(), nullptr, f.show);
        QVERIFY(f.seams.dialogsRun.isEmpty());
        QCOMPARE(f.conn
                     .GetRecordset(db::Sql("select tsid from hy_tishi where caozuo=0 and userid=?",
                                           { f.service.userid }))
                     .size(),
                 2);

        // Answers the birthday settings dialog the menu command opens, choosing 当天 and saving.
        // OnSelchangeKind is called by hand because setCurrentIndex alone is not the operator's
        // selection here.
        f.seams.scriptDialog([](QDialog *d) {
            auto *dlg = qobject_cast<CHyshengriDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            dlg->m_cboTixing->setCurrentIndex(dlg->m_cboTixing->findText(kTixingDangtian));
            dlg->OnSelchangeKind();
            dlg->OnOK();
            return dlg->result();
        });
        f.expectReminder(view);
        // With 当天 stored, nobody has a birthday on 2026-12-28, so the reminder shows the
        // empty-result text and lists nobody.
        runReminderCommand(f.session(), nullptr, ReminderKind::Shengri, f.show);
        QCOMPARE(f.seen.size(), 1);
        QCOMPARE(f.seen[0].text,
                 u"当前还没有过生日或即将过生日的会员,您可以通过设置重新设定会员生日提醒!"_s);
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(readReminderSetting(f.conn, f.service.userid, ReminderKind::Shengri)->tixing,
                 kTixingDangtian);

        f.settle(ReminderKind::Daoqi, kTixingQian, 7);
        f.expectReminder([](CHytixingDlg *dlg) {
            dlg->OnSettings();
            return dlg->result();
        });
        // Answers only the expiry settings dialog; any other dialog gets -1, which no scripted
        // check expects.
        f.seams.scriptDialog([](QDialog *d) {
            return qobject_cast<CHydaoqiDlg *>(d) ? int(QDialog::Accepted) : -1;
        });
        runReminderCommand(f.session(), nullptr, ReminderKind::Daoqi, f.show);
        // Counts every dialog run in this test, both menu commands together.
        QCOMPARE(f.seams.dialogsRun.size(), 4); // settings, empty result, reminder, its settings
        QCOMPARE(f.seen.size(), 2);
        QCOMPARE(f.seen[1].caption, kDaoqi);
        QVERIFY(f.shown.isEmpty());

        // At 2026-12-28 no card has expired, so the first call lists nobody. After the clock moves
        // to 2027-01-03, the card that expired on 01-02 is listed.
        showExpiredCards(f.show);
        f.seams.fixClock(QDateTime(QDate(2027, 1, 3), QTime(9, 0)));
        showExpiredCards(f.show);
        QCOMPARE(f.shown, (QList<QList<qint64>> { {}, { f.expiring } }));
    }

    void settingsRefusals_data()
    {
        QTest::addColumn<QString>("tixing");
        QTest::addColumn<QString>("tian");
        QTest::addColumn<QString>("message");
        // findText on an empty string finds no item, so setCurrentIndex(-1) leaves no timing
        // chosen.
        QTest::newRow("no timing") << QString() << u"3"_s << u"请选择生日提醒的类别!"_s;
        QTest::newRow("no days") << kTixingHou << QString() << u"提醒的天数不能为空!"_s;
    }

    void settingsRefusals()
    {
        QFETCH(QString, tixing);
        QFETCH(QString, tian);
        QFETCH(QString, message);
        Shop f;
        CHyshengriDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        dlg.m_cboTixing->setCurrentIndex(dlg.m_cboTixing->findText(tixing));
        dlg.m_edtTian->setText(tian);
        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { message });
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        // A refused save leaves the dialog unanswered and stores no birthday setting.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!readReminderSetting(f.conn, f.service.userid, ReminderKind::Shengri));
    }

    // The expiry dialog offers no "后"; a stored row fills it; "当天" locks the days at 0, and
    // 0 days with "前" are stored as "当天".
    void settingsStore()
    {
        Shop f;
        f.settle(ReminderKind::Daoqi, kTixingQian, 5);
        CHydaoqiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_cboTixing->count(), 2);
        QCOMPARE(dlg.m_cboTixing->currentText(), kTixingQian);
        QCOMPARE(dlg.m_edtTian->text(), u"5"_s);
        // Index 1 is 当天, since this dialog offers only two timings. Choosing it sets the days to 0
        // and disables the field.
        dlg.m_cboTixing->setCurrentIndex(1);
        dlg.OnSelchangeKind();
        QCOMPARE(dlg.m_edtTian->text(), u"0"_s);
        QVERIFY(!dlg.m_edtTian->isEnabled());
        dlg.m_cboTixing->setCurrentIndex(0);
        dlg.OnSelchangeKind();
        QVERIFY(dlg.m_edtTian->isEnabled());
        // Back on 前 the field is enabled again, but it still holds 0. The save therefore stores 当天
        // with 0 days, as checked below.
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const std::optional<ReminderSetting> s
            = readReminderSetting(f.conn, f.service.userid, ReminderKind::Daoqi);
        QCOMPARE(s->tixing, kTixingDangtian);
        QCOMPARE(s->tian, 0);
    }
};

QTEST_MAIN(TestHytixingDlg)
#include "tst_hytixingdlg.moc"
