// The renewal dialog without a screen: its right, Return that never closes it, the renewal of a
// typed card with the reset for the next one, the member kept but refused after a failed lookup,
// one posting for the member card dialog, a failed posting, view mode's print and void, and the
// menu command that opens it.

#include "renewalfixture.h"

#include "tests/accounts/operatorfixture.h"

#include "accounts/windows/wxsaomiaodlg.h"
#include "foundation/desktop/printer.h"
#include "foundation/ui/commands.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/iconbutton.h"
#include "members/engine/kinds.h"
#include "members/engine/memberposting.h"
#include "members/engine/renewal.h"
#include "members/windows/hyxukadlg.h"
#include "members/windows/registration.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

// The question shown once a renewal has posted. The tests answer it with platform::IdNo, so no
// receipt is printed except in viewPrintAndVoid, which prints from view mode.
const QString kAsk = u"续卡完成,是否打印小票?"_s;

// A logged-in administrator and a card of a counted type with validity (10 uses for 300).
struct Workstation
{
    // Members initialise in declaration order. conn and userid read from op, so op must stay
    // declared first or they would read an unconstructed fixture.
    test::OperatorFixture op;
    db::CAdoConn &conn = op.conn;
    qint64 userid = op.service.userid;
    qint64 lid = 0;
    qint64 hyid = 0;

    Workstation()
    {
        op.logIn(test::OperatorFixture::Administrator);
        // Creates a category with both jici and daoqi set. The daoqi flag is what leaves
        // m_dtpDaoqi enabled once a card of this category is loaded.
        lid = conn.Insert(
            u"hy_hylei"_s,
            { { "userid", userid }, { "ming", u"次卡"_s }, { "jici", 1 }, { "daoqi", 1 } });
        // The single price row: 10 uses for 300. After a lookup the dialog shows 300 in m_edtJine
        // and 10 in m_strShu.
        conn.Insert(u"hy_hyjici"_s,
                    { { "userid", userid },
                      { "lid", lid },
                      { "shu", test::RenewalFixture::money("10") },
                      { "jine", test::RenewalFixture::money("300") } });
        // Member K001 starts with 3 uses (yufu) and expires in five days. A renewal therefore
        // takes yufu from 3 to 3 + 10 = 13, and voiding it brings yufu back to 3.
        hyid = conn.Insert(u"hy_hy"_s,
                           { { "userid", userid },
                             { "lid", lid },
                             { "bianhao", u"K001"_s },
                             { "ming", u"王小明"_s },
                             { "dianhua", u"13800000001"_s },
                             { "yufu", test::RenewalFixture::money("3") },
                             { "daoqi", QDate::currentDate().addDays(5) } });
    }

    // The dialog is shown but not initialised. Callers set m_mode, m_opener or the card fields
    // first, because initialise reads them.
    std::unique_ptr<CHyxukaDlg> open()
    {
        auto dlg = std::make_unique<CHyxukaDlg>(test::OperatorFixture::session());
        dlg->show();
        return dlg;
    }

    // Focus goes to the card edit before Return so the key event lands there. The tests then check
    // that Return loads the card without closing the dialog.
    static void type(CHyxukaDlg &dlg, const QString &card)
    {
        dlg.m_edtKahao->setFocus();
        dlg.m_edtKahao->setText(card);
        QTest::keyClick(dlg.m_edtKahao, Qt::Key_Return);
    }

    Decimal uses()
    {
        // yufu holds the member's remaining uses, the value a renewal adds to.
        return conn.GetRecordset(db::Sql("select yufu from hy_hy where hyid=?", { hyid }))
            .decimal(u"yufu");
    }
    qint64 journalRows()
    {
        // Counts journal rows across all users. Each successful posting adds exactly one row, and
        // a void removes it.
        return conn.GetRecordset(db::Sql("select count(*) as n from hy_caiwumx")).integer(u"n");
    }
    // The renewal number counter. It reads 2 after one number has been used, matching the 002 the
    // reset dialog shows.
    int counter() { return documents::readCounter(conn, userid, members::kinds::Renewal); }
};

Decimal dec(const char *text)
{
    // The parse result is dereferenced unchecked, so the text must be a valid decimal literal.
    return *Decimal::parse(QString::fromLatin1(text));
}

} // namespace

class TestHyxukaDlg : public QObject
{
    Q_OBJECT
private slots:
    // Each row added here runs every test once. init skips a row whose server is not available.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    // Registration has to happen before right() looks up the menu command.
    void initTestCase() { registerWindows(); }

    // The right comes before anything is read: a refused operator leaves no counter row.
    void right_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("quan");
        QTest::addColumn<bool>("opens");
        // An administrator opens even with no right row (-1). An ordinary operator needs quan 1,
        // and both 0 and a missing row refuse.
        QTest::newRow("administrator") << true << -1 << true;
        QTest::newRow("ordinary, granted") << false << 1 << true;
        QTest::newRow("ordinary, refused") << false << 0 << false;
        QTest::newRow("ordinary, no row") << false << -1 << false;
    }

    void right()
    {
        QFETCH(bool, admin);
        QFETCH(int, quan);
        QFETCH(bool, opens);
        Workstation w;
        // Logging in again replaces the administrator login that the Workstation constructor made.
        w.op.logIn(admin ? test::OperatorFixture::Administrator : test::OperatorFixture::Ordinary);
        w.op.setRight(u"会员续卡"_s, quan);
        // Opened by the menu command.
        CHyxukaDlg *opened = nullptr;
        // Stands in for running the dialog. opened is set whether initialise succeeds or not, so
        // QVERIFY(opened) holds in every row, refused rows included.
        w.op.seams.scriptDialog([&](QDialog *d) {
            opened = qobject_cast<CHyxukaDlg *>(d);
            return opened && opened->initialise() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        test::TestWorkspace ws;
        ui::findCommand(u"会员续卡"_s).run(ws);
        QVERIFY(opened);
        QCOMPARE(w.op.seams.texts(),
                 opens ? QStringList() : QStringList { u"对不起您没有此权限!"_s });
        // Opened or refused, the dialog writes nothing: its first posting makes the counter row.
        QVERIFY(w.conn
                    .GetRecordset(db::Sql("select bhid from hy_bianhao where lei='续卡' and userid=?",
                                          { w.userid }))
                    .isEmpty());
    }

    void renewTypedCard()
    {
        Workstation w;
        w.conn.ExecuteSql(db::Sql("update hy_shezhi set canshu=1 where lei='xuka' and "
                                  "ming='续卡发送短信' and userid=?",
                                  { w.userid }));
        w.conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=100 where yhid=?", { w.userid }));
        const auto queued = [&] {
            return w.conn.GetRecordset(db::Sql("select count(*) as n from duanxin.fslb"))
                .integer(u"n");
        };
        auto dlg = w.open();
        QVERIFY(dlg->initialise());
        const QString first = dlg->m_stcBianhao->text();
        // The first number of the day's sequence starts with XK and ends in 001.
        QVERIFY(first.startsWith(u"XK"_s) && first.endsWith(u"001"_s));
        QVERIFY(dlg->m_edtJine->isReadOnly());

        Workstation::type(*dlg, u"K001"_s);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->m_stcMing->text(), u"王小明"_s);
        QCOMPARE(dlg->m_stcZhuangtai->text(), u"正常"_s);
        QCOMPARE(dlg->m_edtJine->text(), u"300"_s);
        QCOMPARE(dlg->m_strShu, u"10"_s);
        QVERIFY(dlg->m_dtpDaoqi->isEnabled());
        // The expiry must be moved forward for the renewal to carry a new date.
        dlg->m_dtpDaoqi->setDate(QDate::currentDate().addDays(30));

        // With the scan box ticked, the scan waits for the next card.
        dlg->m_chkScan->setChecked(true);
        // Records which kind the scan dialog was opened for. Rejecting it stands in for no card
        // being scanned.
        QString scanKind;
        w.op.seams.scriptDialog([&](QDialog *d) {
            if (auto *scan = qobject_cast<CWxSaomiaoDlg *>(d))
                scanKind = scan->m_strLei;
            return int(QDialog::Rejected);
        });
        w.op.seams.answer(platform::IdNo);
        dlg->m_btnOk->click();
        // 3 uses before plus the 10 bought gives 13.
        QCOMPARE(w.uses(), dec("13"));
        QCOMPARE(w.journalRows(), 1);
        QCOMPARE(w.op.seams.texts(), QStringList { kAsk });
        QCOMPARE(queued(), 1);
        // Reset for the next renewal under the next number.
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->m_edtKahao->text(), QString());
        QCOMPARE(dlg->m_stcMing->text(), QString());
        QCOMPARE(dlg->m_edtJine->text(), u"0"_s);
        QCOMPARE(dlg->form().hyid(), 0);
        QVERIFY(dlg->m_stcBianhao->text().endsWith(u"002"_s));
        QCOMPARE(w.counter(), 2);
        // Only the scan dialog ran. The receipt question is a message, not a dialog.
        QCOMPARE(w.op.seams.dialogsRun.size(), 1);
        QCOMPARE(scanKind, CWxSaomiaoDlg::CardKind);
    }

    // A lookup that finds nothing leaves the member, but its money never goes to another card.
    void failedLookupRefused()
    {
        Workstation w;
        auto dlg = w.open();
        QVERIFY(dlg->initialise());
        Workstation::type(*dlg, u"K001"_s);
        dlg->m_dtpDaoqi->setDate(QDate::currentDate().addDays(30));
        // K404 matches nothing. The lookup stays silent and keeps K001's member on screen.
        Workstation::type(*dlg, u"K404"_s);
        QCOMPARE(dlg->m_stcMing->text(), u"王小明"_s);
        QVERIFY(w.op.seams.messages.isEmpty());

        // Focus starts on the amount so the check below shows that OK moved it back to the card
        // edit.
        dlg->m_edtJine->setFocus();
        dlg->m_btnOk->click();
        // OK refuses the kept member after a failed lookup. No posting is made and the uses stay
        // at 3.
        QCOMPARE(w.op.seams.texts(), QStringList { kNoMember });
        QCOMPARE(dlg->focusWidget(), dlg->m_edtKahao);
        QCOMPARE(w.journalRows(), 0);
        QCOMPARE(w.uses(), dec("3"));
    }

    // Opened by the member card dialog: one posting under the number it shows, closed with OK;
    // the next renewal shows the next number.
    void oneFromAnotherDialog()
    {
        Workstation w;
        auto dlg = w.open();
        // Fills the fields the member card dialog would pass, before initialise. m_nLeiDaoqi = 1
        // keeps the date editable.
        dlg->m_opener = CHyxukaDlg::Opener::CardDialog;
        dlg->m_hyid = w.hyid;
        dlg->m_strKahao = u"K001"_s;
        dlg->m_strMing = u"王小明"_s;
        dlg->m_strJine = u"300"_s;
        dlg->m_strShu = u"10"_s;
        dlg->m_nLeiDaoqi = 1;
        dlg->m_dtDaoqi = QDateTime::currentDateTime().addDays(30);
        QVERIFY(dlg->initialise());
        QVERIFY(dlg->m_dtpDaoqi->isEnabled());
        const QString shown = dlg->m_stcBianhao->text();

        w.op.seams.answer(platform::IdNo); // no receipt
        dlg->m_btnOk->click();
        QCOMPARE(w.op.seams.texts(), QStringList { kAsk });
        // From the card dialog, one posting closes the dialog with Accepted instead of resetting
        // it for another card.
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(w.journalRows(), 1);
        QCOMPARE(w.uses(), dec("13"));
        QCOMPARE(w.conn.GetRecordset(db::Sql("select bianhao from hy_caiwumx")).text(u"bianhao"),
                 shown);
        auto next = w.open();
        QVERIFY(next->initialise());
        QVERIFY(shown.endsWith(u"001"_s));
        // The next number replaces the last three characters, e.g. XK…001 becomes XK…002.
        QCOMPARE(next->m_stcBianhao->text(), shown.chopped(3) + u"002"_s);
    }

    // A posting that fails shows the error and nothing of a success; the dialog stays as it is.
    void failedPosting()
    {
        Workstation w;
        auto dlg = w.open();
        QVERIFY(dlg->initialise());
        Workstation::type(*dlg, u"K001"_s);
        dlg->m_dtpDaoqi->setDate(QDate::currentDate().addDays(30));
        const QString number = dlg->m_stcBianhao->text();
        // Dropping the price table makes the posting fail after the card was already loaded.
        w.op.breakWith(u"drop table hy_hyjici"_s);

        dlg->m_btnOk->click();
        QCOMPARE(w.op.seams.messages.size(), 1);
        QVERIFY(!w.op.seams.texts().contains(kAsk));
        QCOMPARE(w.journalRows(), 0);
        // A failed posting leaves the card and the number unchanged, so the operator can retry
        // under the same number.
        QCOMPARE(dlg->m_edtKahao->text(), u"K001"_s);
        QCOMPARE(dlg->m_stcBianhao->text(), number);
        QVERIFY(dlg->isVisible());
    }

    void viewPrintAndVoid()
    {
        Workstation w;
        QString number;
        {
            auto dlg = w.open();
            QVERIFY(dlg->initialise());
            Workstation::type(*dlg, u"K001"_s);
            dlg->m_dtpDaoqi->setDate(QDate::currentDate().addDays(30));
            w.op.seams.answer(platform::IdNo);
            number = dlg->m_stcBianhao->text();
            dlg->m_btnOk->click();
            QCOMPARE(w.uses(), dec("13"));
        }
        // Clears the renewal's messages so the comparison after the void sees only the void's two
        // texts.
        w.op.seams.messages.clear();

        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"receipt.pdf"_s);
        const platform::PrinterFactory previous
            = platform::setPrinterFactory(platform::pdfPrinterFactory(pdf));
        auto dlg = w.open();
        // In view mode the dialog loads the posting by m_strBianhao instead of taking a typed
        // card.
        dlg->m_mode = CHyxukaDlg::Mode::View;
        dlg->m_strBianhao = number;
        QVERIFY(dlg->initialise());
        QCOMPARE(dlg->m_btnOk->text(), u"打印/作废"_s);
        QCOMPARE(dlg->m_stcBianhao->text(), number);
        QCOMPARE(dlg->m_edtKahao->text(), u"K001"_s);
        QCOMPARE(dlg->m_edtJine->text(), u"300"_s);
        // Shows the remaining uses after the renewal, 13.
        QCOMPARE(dlg->m_stcShengyu->text(), u"13"_s);
        QVERIFY(!dlg->m_chkScan->isEnabled());

        dlg->m_btnOk->click();
        // In view mode OK pops a menu. QTRY waits for it to show, then the menu is hidden and its
        // actions are triggered directly.
        QTRY_VERIFY(dlg->form().viewMenu()->isVisible());
        dlg->form().viewMenu()->hide();
        dlg->form().printAction()->trigger();
        platform::setPrinterFactory(previous);
        QProcess text;
        // pdftotext writes the PDF's text to standard output ("-"), and the receipt must contain
        // the posting's number.
        text.start(u"pdftotext"_s, { pdf, u"-"_s });
        QVERIFY(text.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(number));

        dlg->form().voidAction()->trigger();
        // The void asks for confirmation, then reports the deletion. It closes with Accepted, and
        // uses return to 3.
        QCOMPARE(w.op.seams.texts(),
                 (QStringList { u"确定要作废该操作流水吗?"_s, u"该操作流水已删除!"_s }));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(w.uses(), dec("3"));
        QCOMPARE(w.journalRows(), 0);
    }

    void help()
    {
        Workstation w;
        auto dlg = w.open();
        dlg->m_btnHelp->click();
        QCOMPARE(w.op.seams.opened.size(), 1);
        // Help opens a single page whose URL carries the dialog's b and id parameters.
        QVERIFY(w.op.seams.opened.front().url.toString().contains(u"b=5&id=14"_s));
    }
};

QTEST_MAIN(TestHyxukaDlg)
#include "tst_hyxukadlg.moc"
