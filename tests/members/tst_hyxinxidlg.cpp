// The member card dialog over the logged-in session, on both back ends: a new card handed to its
// first renewal or recharge with the right values, the dialog that stays open for the next card
// or closes after one for the member picker, the expiry picker's rules, the read-only figures of a
// journalled card, the lunar birthday, and the keys.

#include "tests/accounts/operatorfixture.h"

#include "foundation/ui/xuanzedlg.h"
#include "members/engine/cardtypes.h"
#include "members/windows/firstposting.h"
#include "members/windows/hyxinxidlg.h"
#include "members/windows/hyleidlg.h"
#include "members/windows/hyxukadlg.h"
#include "members/windows/registration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Drives CHyxinxiDlg directly over the application's session, with each test building a Fixture
// that logs the administrator in and seeds one counted good and four card types. Every test runs
// once per back-end row added by initTestCase_data, and init skips a row whose server cannot be
// reached. Dialogs the card dialog opens are answered by a script installed on the fixture's
// seams. The recharge step is replaced through members::setRechargeOpener, so a test records what
// was opened and with which values instead of showing windows. Message boxes are collected on the
// seams and checked by their texts.
const QString kAdmin = test::OperatorFixture::Administrator;

// Each test builds its own Fixture, so the seeded good, the types and the options it sets belong
// to that test alone.
struct Fixture : test::OperatorFixture
{
    Fixture()
    {
        // The administrator passes the rights checks; needsTheRight logs in again as an ordinary
        // operator to test the refusal.
        logIn(kAdmin);
        // The good is inserted before any type, because addType names spid as the counted good of
        // every type it adds.
        spid = conn.Insert(u"hy_shangpin"_s,
                           { { "userid", service.userid }, { "ming", u"洗车"_s }, { "jiru", 0 } });
        // Name, then the switches counted, stored value and validity.
        addType(u"计次卡"_s, true, false, true);
        // This type differs from 计次卡 only in validity, which is what the expires/lasts rows and
        // the expiry picker tell apart.
        addType(u"计次卡二"_s, true, false, false);
        addType(u"储值卡"_s, false, true, false);
        // Counted and stored value together: the issuing test expects it to go to recharge, not
        // renewal, with counts 1.
        addType(u"计次储值"_s, true, true, true);
    }

    // The uses (10), price (99.5) and minimum (50) are the same for every type, so the expected
    // posting strings can name these figures. QVERIFY2 in a void helper returns only from the
    // helper: a refused type records its refusal text, but the constructor carries on.
    void addType(const QString &name, bool jici, bool chongzhi, bool daoqi)
    {
        members::CardTypeForm t;
        t.ming = name;
        t.zhekou = t.jifen = false;
        t.jici = jici;
        t.chongzhi = chongzhi;
        t.daoqi = daoqi;
        t.uses = u"10"_s;
        t.price = u"99.5"_s;
        t.countedGoods = { spid };
        t.minimum = u"50"_s;
        const members::CardTypeResult r = members::addCardType(conn, service.userid, t);
        QVERIFY2(r.ok(), qPrintable(r.refusal));
    }

    // The update changes canshu to 1 or 0 on the faka row of that name for this account; it
    // inserts no row.
    void setOption(const QString &name, bool on)
    {
        conn.ExecuteSql(
            db::Sql("update hy_shezhi set canshu=? where lei='faka' and ming=? and userid=?",
                    { on ? 1 : 0, name, service.userid }));
    }

    // The index is set in code, and OnSelchangeCategory is called by hand so the dialog reacts as
    // it would to a user's choice. The check fails when findText gives -1 for a name not in the
    // list.
    void chooseType(CHyxinxiDlg &dlg, const QString &type)
    {
        dlg.m_cboLei->setCurrentIndex(dlg.m_cboLei->findText(type));
        QVERIFY(dlg.m_cboLei->currentIndex() >= 0);
        dlg.OnSelchangeCategory();
    }

    // The phone is built from the number's last three characters, for example K100 gives
    // 13910000000 and K200 gives 13920000000, so cards with different numbers also get different
    // phones.
    void fill(CHyxinxiDlg &dlg, const QString &type, const QString &number = u"K100"_s)
    {
        chooseType(dlg, type);
        dlg.m_edtKahao->setText(number);
        dlg.m_edtMing->setText(u"张三"_s);
        dlg.m_edtDianhua->setText(u"139"_s + number.right(3) + u"00000"_s);
        // This expiry, 2030-06-01, is the date every expected posting ends with.
        dlg.m_dtpDaoqi->setDate(QDate(2030, 6, 1));
    }

    // Gives 0 when no card of this account carries the number, so QVERIFY(hyid) also checks that
    // the card was saved.
    qint64 cardNumbered(const QString &number)
    {
        const db::Recordset rs = conn.GetRecordset(db::Sql(
            "select hyid from hy_hy where bianhao=? and userid=?", { number, service.userid }));
        return rs.isEmpty() ? 0 : rs.integer(u"hyid");
    }

    // The type must exist, because the lookup's result is dereferenced directly.
    qint64 lidOf(const QString &type)
    {
        return members::cardTypeNamed(conn, service.userid, type)->lid;
    }

    qint64 spid = 0;
};

} // namespace

class TestHyxinxiDlg : public QObject
{
    Q_OBJECT

private slots:
    // The back-end rows become global data, so each test function below runs once per back end.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { members::registerWindows(); }
    // The issuing test's recharge lambda captures locals by reference, so the opener is reset
    // after every test before those locals are gone.
    void cleanup() { members::setRechargeOpener({}); }

    // Each row gives a type, whether back entry is on, and the expected posting as one line of
    // space-joined values; an empty posting means nothing followed the save.
    void issueHandsTheCardToItsFirstPosting_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("backEntry");
        QTest::addColumn<QString>("posting"); // what was opened, with what it was given
        QTest::newRow("counted: renewal")
            << u"计次卡"_s << false << u"renewal card-dialog K100 计次卡 10 99.5 expires 2030-06-01"_s;
        QTest::newRow("counted without validity")
            << u"计次卡二"_s << false << u"renewal card-dialog K100 计次卡二 10 99.5 lasts 2030-06-01"_s;
        QTest::newRow("stored value: recharge")
            << u"储值卡"_s << false << u"recharge K100 储值卡 50 counts 0 lasts 2030-06-01"_s;
        QTest::newRow("counted stored value: recharge, not renewal")
            << u"计次储值"_s << false << u"recharge K100 计次储值 50 counts 1 expires 2030-06-01"_s;
        // With back entry the card is only saved, so neither the renewal nor the recharge opener
        // runs and opened stays empty.
        QTest::newRow("back entry: nothing follows") << u"计次卡"_s << true << u""_s;
    }
    void issueHandsTheCardToItsFirstPosting()
    {
        QFETCH(QString, type);
        QFETCH(bool, backEntry);
        QFETCH(QString, posting);
        Fixture f;
        f.setOption(members::kBackEntryOption, backEntry);
        QString opened;
        qint64 handedId = 0;
        // A renewal dialog has its fields recorded and is then cancelled; any other dialog is
        // rejected untouched.
        f.seams.scriptDialog([&](QDialog *d) {
            auto *renewal = qobject_cast<CHyxukaDlg *>(d);
            if (!renewal)
                return int(QDialog::Rejected);
            handedId = renewal->m_hyid;
            opened = QStringList { u"renewal"_s,
                                   renewal->m_opener == CHyxukaDlg::Opener::CardDialog
                                       ? u"card-dialog"_s
                                       : u"menu"_s,
                                   renewal->m_strKahao,
                                   renewal->m_strHylei,
                                   renewal->m_strShu,
                                   renewal->m_strJine,
                                   renewal->m_nLeiDaoqi ? u"expires"_s : u"lasts"_s,
                                   renewal->m_dtDaoqi.date().toString(Qt::ISODate) }
                         .join(u' ');
            return int(QDialog::Rejected); // cancelled: the card stays issued
        });
        // The card and minimum handed to the recharge are recorded in the same shape as a renewal,
        // so one expected string covers both paths.
        members::setRechargeOpener(
            [&](Session &, QWidget *, const members::NewCard &card, const QString &minimum) {
                handedId = card.hyid;
                opened = QStringList { u"recharge"_s,
                                       card.kahao,
                                       card.hylei,
                                       minimum,
                                       u"counts"_s,
                                       QString::number(card.jici),
                                       card.leiDaoqi ? u"expires"_s : u"lasts"_s,
                                       card.daoqi.toString(Qt::ISODate) }
                             .join(u' ');
            });

        CHyxinxiDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.m_mode = CHyxinxiDlg::Mode::Add;
        QVERIFY(dlg.initialise());
        f.fill(dlg, type);
        dlg.m_edtMing->setText(u"张三"_s);
        // setText does not emit textEdited, so the edit is signalled by hand to drive the
        // initials: 张三 gives ZS.
        emit dlg.m_edtMing->textEdited(u"张三"_s);
        QCOMPARE(dlg.m_edtPinyin->text(), u"ZS"_s);
        // The prepaid figure 8 is kept only with back entry; otherwise the card is saved with yufu
        // 0, as checked below.
        dlg.m_edtYufu->setText(u"8"_s);
        dlg.OnOK();
        // Any message box fails the test, and all recorded texts are shown.
        QVERIFY2(f.seams.messages.isEmpty(), qPrintable(f.seams.texts().join(u'\n')));

        QCOMPARE(opened, posting);
        const qint64 hyid = f.cardNumbered(u"K100"_s);
        QVERIFY(hyid);
        // Without a posting nothing captured an id, so the id is compared only when something was
        // opened.
        if (!posting.isEmpty())
            QCOMPARE(handedId, hyid);
        QCOMPARE(f.conn.GetRecordset(db::Sql("select yufu from hy_hy where hyid=?", { hyid }))
                     .decimal(u"yufu")
                     .toPlainText(),
                 backEntry ? u"8"_s : u"0"_s);
        // Opened from a list: open for the next card, its type kept.
        QCOMPARE(finished.size(), 0);
        QVERIFY(dlg.m_edtKahao->text().isEmpty());
        QVERIFY(dlg.m_edtMing->text().isEmpty());
        QCOMPARE(dlg.m_edtYufu->text(), u"0"_s);
        QCOMPARE(dlg.m_cboLei->currentText(), type);
        // The birthday returns to its opening default of 1990-01-01 once the form is cleared for
        // the next card.
        QCOMPARE(dlg.m_dtpShengri->date(), QDate(1990, 1, 1));
    }

    // The first OK saves K100 and clears the form. Filling K100 again repeats both the number and
    // the phone, so the duplicate check can fire on either one.
    void refusalKeepsTheFormAndShowsWhy()
    {
        Fixture f;
        CHyxinxiDlg dlg(theApp.m_session);
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.m_mode = CHyxinxiDlg::Mode::Add;
        QVERIFY(dlg.initialise());
        f.fill(dlg, u"计次卡二"_s);
        dlg.OnOK();
        QVERIFY(dlg.m_edtKahao->text().isEmpty());
        // A second card with the same number.
        f.fill(dlg, u"计次卡二"_s);
        dlg.OnOK();
        QCOMPARE(finished.size(), 0);
        // Exactly one box: the first save showed none, and the refusal shows kCardOrPhoneExists
        // under 报错信息, with the typed number kept.
        QCOMPARE(f.seams.messages.size(), 1);
        QCOMPARE(f.seams.messages[0].caption, u"报错信息"_s);
        QCOMPARE(f.seams.messages[0].text, members::kCardOrPhoneExists);
        QCOMPARE(dlg.m_edtKahao->text(), u"K100"_s);
    }

    // The same script answers both the card dialog and the renewal that follows. Only a card
    // dialog opened to add by the picker is filled; the renewal fails the cast and is rejected,
    // and the card stays saved.
    void thePickersAddIssuesOneCardAndClosesWithIt()
    {
        Fixture f;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CHyxinxiDlg *>(d);
            if (!dlg || dlg->m_mode != CHyxinxiDlg::Mode::Add
                || dlg->m_opener != CHyxinxiDlg::Opener::Picker || !dlg->initialise())
                return int(QDialog::Rejected);
            f.fill(*dlg, u"计次卡二"_s, u"K200"_s);
            dlg->OnOK(); // the renewal that follows is cancelled
            // result() passes on however OnOK left the dialog, so the picker sees the close the
            // card dialog chose.
            return dlg->result();
        });
        // Set up as the member chooser in its dialog form; its OnAdd is what opens the card dialog
        // with Opener::Picker.
        CXuanzeDlg picker(theApp.m_session);
        picker.m_strMode = u"选择会员"_s;
        picker.m_strSubMode = u"dlg"_s;
        picker.m_arrFields = { u"选择类别查找"_s, u"会员卡号"_s };
        // m_nFields is kept equal to the number of field names.
        picker.m_nFields = picker.m_arrFields.size();
        QVERIFY(picker.initialise());
        picker.OnAdd();
        QVERIFY2(f.seams.messages.isEmpty(), qPrintable(f.seams.texts().join(u'\n')));
        // Two dialogs: the card dialog, and then the renewal it opened, which the script rejected.
        QCOMPARE(f.seams.dialogsRun.size(), 2); // the card dialog, then the renewal
        const qint64 hyid = f.cardNumbered(u"K200"_s);
        QVERIFY(hyid);
        // The picker lists the new card.
        QCOMPARE(picker.m_grid->rowCount(), 1);
        QStringList cells;
        for (int c = 0; c < picker.m_grid->columnCount(); ++c)
            cells << picker.m_grid->text(0, c);
        // The number is looked for in any column, so the check does not rest on the grid's column
        // order.
        QVERIFY2(cells.contains(u"K200"_s), qPrintable(cells.join(u'|')));
    }

    // Add always offers the picker. Edit offers it only under kExpiryEditOption, both at opening
    // and after returning to the expiring type.
    void expiryPicker_data()
    {
        QTest::addColumn<CHyxinxiDlg::Mode>("mode");
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("atOpening");
        QTest::addColumn<bool>("afterChoosingAnExpiringType");
        QTest::newRow("add") << CHyxinxiDlg::Mode::Add << false << true << true;
        QTest::newRow("edit without the option") << CHyxinxiDlg::Mode::Edit << false << false << false;
        QTest::newRow("edit with the option") << CHyxinxiDlg::Mode::Edit << true << true << true;
    }
    void expiryPicker()
    {
        QFETCH(CHyxinxiDlg::Mode, mode);
        QFETCH(bool, option);
        QFETCH(bool, atOpening);
        QFETCH(bool, afterChoosingAnExpiringType);
        Fixture f;
        f.setOption(members::kExpiryEditOption, option);
        // The card is inserted straight into hy_hy as 计次卡 so that Edit has a row to load.
        const qint64 hyid = f.conn.Insert(u"hy_hy"_s,
                                          { { "userid", f.service.userid },
                                            { "lid", f.lidOf(u"计次卡"_s) },
                                            { "bianhao", u"K9"_s },
                                            { "dianhua", u"13900000009"_s } });
        CHyxinxiDlg dlg(theApp.m_session);
        dlg.m_mode = mode;
        dlg.m_hyid = hyid;
        QVERIFY(dlg.initialise());
        // In Add mode 计次卡 is chosen, so both modes start from the same expiring type as the loaded
        // card.
        if (mode == CHyxinxiDlg::Mode::Add)
            f.chooseType(dlg, u"计次卡"_s);
        QCOMPARE(dlg.m_dtpDaoqi->isEnabled(), atOpening);
        // A counted type labels the balance field as remaining uses; the stored-value type below
        // labels it as the balance.
        QCOMPARE(dlg.m_stcYufu->text(), u"剩余次数:"_s);
        f.chooseType(dlg, u"计次卡二"_s);
        // A type without validity disables the picker in every row, whatever the option.
        QVERIFY(!dlg.m_dtpDaoqi->isEnabled());
        f.chooseType(dlg, u"计次卡"_s);
        QCOMPARE(dlg.m_dtpDaoqi->isEnabled(), afterChoosingAnExpiringType);
        f.chooseType(dlg, u"储值卡"_s);
        QCOMPARE(dlg.m_stcYufu->text(), u"卡内余额:"_s);
    }

    // The same card is opened twice: first with no hy_caiwumx row naming it, then after a 充值 row
    // does. Only the second opening makes the prepaid and points fields read-only. Back entry is
    // on, the mode in which optionsChangeTheModeAtOnce shows the prepaid field editable.
    void figuresOfAJournalledCardStayReadOnly()
    {
        Fixture f;
        f.setOption(members::kBackEntryOption, true);
        const qint64 hyid = f.conn.Insert(u"hy_hy"_s,
                                          { { "userid", f.service.userid },
                                            { "bianhao", u"K9"_s },
                                            { "dianhua", u"13900000009"_s } });
        for (bool journalled : { false, true }) {
            if (journalled)
                f.conn.Insert(
                    u"hy_caiwumx"_s,
                    { { "userid", f.service.userid }, { "hyid", hyid }, { "lei", u"充值"_s } });
            CHyxinxiDlg dlg(theApp.m_session);
            dlg.m_mode = CHyxinxiDlg::Mode::Edit;
            dlg.m_hyid = hyid;
            QVERIFY(dlg.initialise());
            QCOMPARE(dlg.m_edtYufu->isReadOnly(), journalled);
            QCOMPARE(dlg.m_edtJifen->isReadOnly(), journalled);
        }
    }

    // OnOptions runs the options dialog, here scripted to switch back entry on. The banner and the
    // prepaid field then follow without the dialog being reopened.
    void optionsChangeTheModeAtOnce()
    {
        Fixture f;
        CHyxinxiDlg dlg(theApp.m_session);
        dlg.m_mode = CHyxinxiDlg::Mode::Add;
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_stcBanner->text(), u"****新会员新增模式****"_s);
        QVERIFY(dlg.m_edtYufu->isReadOnly());
        // The options dialog switches 补录老会员 on, and the dialog reads it again.
        f.seams.scriptDialog([&](QDialog *) {
            f.setOption(members::kBackEntryOption, true);
            return int(QDialog::Rejected);
        });
        dlg.OnOptions();
        QCOMPARE(dlg.m_stcBanner->text(), u"****老会员补录模式****"_s);
        QVERIFY(!dlg.m_edtYufu->isReadOnly());
    }

    // 设置 beside the types adds one through the card type dialog and selects it; a cancelled
    // dialog leaves the choice as it was.
    void typeButtonAddsAndSelectsTheNewType()
    {
        Fixture f;
        CHyxinxiDlg dlg(theApp.m_session);
        dlg.m_mode = CHyxinxiDlg::Mode::Add;
        QVERIFY(dlg.initialise());
        f.chooseType(dlg, u"储值卡"_s);
        f.seams.scriptDialog([&](QDialog *d) {
            auto *type = qobject_cast<CHyleiDlg *>(d);
            if (!type)
                return int(QDialog::Rejected);
            // QCOMPARE returns without a value on failure, so it sits in a void lambda; written
            // directly in the int-returning script it would not compile.
            [&] {
                QCOMPARE(type->m_mode, CHyleiDlg::Mode::Add);
                QCOMPARE(type->m_opener, CHyleiDlg::Opener::CardDialog);
            }();
            if (!type->initialise())
                return int(QDialog::Rejected);
            type->m_edtMing->setText(u"年卡"_s);
            type->m_chkJifen->setChecked(false);
            type->OnOK();
            return type->result();
        });
        dlg.OnCardType();
        // Only the success box is shown, and the new type is appended last and becomes the choice.
        QCOMPARE(f.seams.texts(), QStringList { u"会员类别添加成功!"_s });
        QCOMPARE(dlg.m_cboLei->findText(u"年卡"_s), dlg.m_cboLei->count() - 1);
        QCOMPARE(dlg.m_cboLei->currentText(), u"年卡"_s);
        // The second run is rejected and the choice stays 年卡; dialogsRun counts both runs.
        f.seams.scriptDialog([](QDialog *) { return int(QDialog::Rejected); });
        dlg.OnCardType();
        QCOMPARE(dlg.m_cboLei->currentText(), u"年卡"_s);
        QCOMPARE(f.seams.dialogsRun.size(), 2);
    }

    // With the right at 0, initialise refuses and shows the refusal box. After the right is set to
    // 1, a new dialog initialises, so the right is read when each dialog is initialised.
    void needsTheRight()
    {
        Fixture f;
        f.logIn(test::OperatorFixture::Ordinary);
        f.setRight(CHyxinxiDlg::MembersRight, 0);
        CHyxinxiDlg dlg(theApp.m_session);
        dlg.m_mode = CHyxinxiDlg::Mode::Add;
        QVERIFY(!dlg.initialise());
        QCOMPARE(f.seams.texts(), QStringList { u"对不起您没有此权限!"_s });
        f.setRight(CHyxinxiDlg::MembersRight, 1);
        CHyxinxiDlg allowed(theApp.m_session);
        allowed.m_mode = CHyxinxiDlg::Mode::Add;
        QVERIFY(allowed.initialise());
    }

    // An Edit on an hyid with no row fails initialise and shows kMemberMissing.
    void editOfAMissingCardCloses()
    {
        Fixture f;
        CHyxinxiDlg dlg(theApp.m_session);
        dlg.m_mode = CHyxinxiDlg::Mode::Edit;
        dlg.m_hyid = 99999;
        QVERIFY(!dlg.initialise());
        QCOMPARE(f.seams.texts(), QStringList { members::kMemberMissing });
    }

    // A card whose texts are as long as an import takes opens and saves unchanged with every
    // text whole: the fields' caps hold typing, not what the card brings.
    void longTextsOfAnImportedCardSaveWhole()
    {
        Fixture f;
        const QString bianhao = QString(255, u'9');
        const QString ming = QString(255, u'王');
        // Each text is 255 characters long. The address ends in a Latin letter, so a cut to any
        // shorter length would drop the a and show in the comparison.
        const QString dizhi = QString(254, u'路') + u'a';
        const qint64 hyid = f.conn.Insert(u"hy_hy"_s,
                                          { { "userid", f.service.userid },
                                            { "lid", f.lidOf(u"储值卡"_s) },
                                            { "bianhao", bianhao },
                                            { "ming", ming },
                                            { "dianhua", u"13900000001"_s },
                                            { "dizhi", dizhi },
                                            { "chusheng", QDate(1990, 1, 1) },
                                            { "daoqi", QDate(2030, 6, 1) } });
        CHyxinxiDlg edit(theApp.m_session);
        edit.m_mode = CHyxinxiDlg::Mode::Edit;
        edit.m_hyid = hyid;
        QVERIFY(edit.initialise());
        // OnOK with nothing changed still writes the card back, and all three texts must come out
        // whole.
        edit.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"会员信息修改成功!"_s });
        const db::Recordset saved = f.conn.GetRecordset(
            db::Sql("select bianhao, ming, dizhi from hy_hy where hyid=?", { hyid }));
        QCOMPARE(saved.text(u"bianhao"), bianhao);
        QCOMPARE(saved.text(u"ming"), ming);
        QCOMPARE(saved.text(u"dizhi"), dizhi);
    }

    // Ticking 农历 converts the shown birthday: 2000-02-05 becomes the lunar 2000-01-01. Unticking
    // restores the opening default 1990-01-01. Saving while ticked stores nong 1 and the lunar
    // date.
    void lunarBirthdayRoundTrip()
    {
        Fixture f;
        CHyxinxiDlg dlg(theApp.m_session);
        dlg.m_mode = CHyxinxiDlg::Mode::Add;
        QVERIFY(dlg.initialise());
        f.fill(dlg, u"计次卡二"_s);
        // The lunar new year 2000 fell on 5 February.
        dlg.m_dtpShengri->setDate(QDate(2000, 2, 5));
        // click() emits clicked as well as toggled, as a user's click would, unlike setChecked.
        dlg.m_chkNongli->click();
        QCOMPARE(dlg.m_dtpShengri->date(), QDate(2000, 1, 1));
        // Unticked, the birthday goes back to the one shown at opening, not to the date typed.
        dlg.m_chkNongli->click();
        QCOMPARE(dlg.m_dtpShengri->date(), QDate(1990, 1, 1));
        dlg.m_dtpShengri->setDate(QDate(2000, 2, 5));
        // The box is ticked again over 2000-02-05, so the card is saved with the lunar 2000-01-01.
        dlg.m_chkNongli->click();
        dlg.OnOK();
        const qint64 hyid = f.cardNumbered(u"K100"_s);
        const db::Recordset row = f.conn.GetRecordset(
            db::Sql("select nong, chusheng from hy_hy where hyid=?", { hyid }));
        QCOMPARE(row.integer(u"nong"), 1);
        QCOMPARE(row.date(u"chusheng"), QDate(2000, 1, 1));

        CHyxinxiDlg edit(theApp.m_session);
        edit.m_mode = CHyxinxiDlg::Mode::Edit;
        edit.m_hyid = hyid;
        QVERIFY(edit.initialise());
        // On reopening, the tick comes back from nong, and the stored date is shown without being
        // converted again.
        QVERIFY(edit.m_chkNongli->isChecked());
        QCOMPARE(edit.m_dtpShengri->date(), QDate(2000, 1, 1));
        // Saved as loaded, the birthday stays the lunar one; the edit closes with OK.
        edit.m_edtMing->setText(u"李四"_s);
        edit.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"会员信息修改成功!"_s });
        // Unlike an Add opened from a list, an Edit accepts and closes.
        QCOMPARE(edit.result(), int(QDialog::Accepted));
        const db::Recordset saved = f.conn.GetRecordset(
            db::Sql("select ming, nong, chusheng from hy_hy where hyid=?", { hyid }));
        QCOMPARE(saved.text(u"ming"), u"李四"_s);
        QCOMPARE(saved.integer(u"nong"), 1);
        QCOMPARE(saved.date(u"chusheng"), QDate(2000, 1, 1));
    }

    void keysMoveTheFocusAndEscapeIsIgnored()
    {
        Fixture f;
        CHyxinxiDlg dlg(theApp.m_session);
        dlg.m_mode = CHyxinxiDlg::Mode::Add;
        QVERIFY(dlg.initialise());
        // Key clicks reach the focused widget only when the dialog is shown and active, hence the
        // wait before any focus check.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.m_edtKahao->setFocus();
        QTRY_VERIFY(dlg.m_edtKahao->hasFocus());
        // Return moves the focus on to the type list instead of pressing OK.
        QTest::keyClick(dlg.m_edtKahao, Qt::Key_Return);
        QVERIFY(dlg.m_cboLei->hasFocus());
        QTest::keyClick(dlg.m_cboLei, Qt::Key_Down); // the focus moves, not the choice
        QVERIFY(dlg.m_btnLei->hasFocus());
        // Index 0 still: the Down key moved the focus, not the type.
        QCOMPARE(dlg.m_cboLei->currentIndex(), 0);
        QTest::keyClick(dlg.m_btnLei, Qt::Key_Up);
        QVERIFY(dlg.m_cboLei->hasFocus());
        QTest::keyClick(dlg.m_cboLei, Qt::Key_Escape);
        // Escape leaves the dialog open.
        QVERIFY(dlg.isVisible());
        // Enter on a tick box ticks it.
        dlg.m_chkNongli->setFocus();
        QTest::keyClick(dlg.m_chkNongli, Qt::Key_Return);
        QVERIFY(dlg.m_chkNongli->isChecked());
    }
};

// Creates the application object the widgets need and runs every slot for each back-end row.
QTEST_MAIN(TestHyxinxiDlg)
#include "tst_hyxinxidlg.moc"
