// A card issued in the member card dialog gets its first posting in the dialog the type calls
// for: a counted card its first renewal, a stored-value card its first recharge of the type's
// minimum. Both dialogs post once, under the number they show, and close; the counter stands
// past that number. A card number typed with blanks is stored and posted on without them.

#include "deskfixture.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/windows/hychongzhidlg.h"
#include "cashdesk/windows/registration.h"
#include "documents/numbers.h"
#include "members/engine/cardtypes.h"
#include "members/engine/kinds.h"
#include "members/windows/hyxinxidlg.h"
#include "members/windows/hyxukadlg.h"
#include "members/windows/registration.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tavelro;

class TestIssueCard : public QObject
{
    Q_OBJECT
private slots:
    // Global data rows from addBackendRows make every test function below run once for each back
    // end.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase()
    {
        // Both modules' windows are registered once for the whole run, before the first row
        // starts.
        members::registerWindows();
        cashdesk::registerWindows();
    }

    void firstPosting_data()
    {
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QString>("typed"); // the card number as typed
        QTest::addColumn<bool>("numberTaken"); // an earlier version posted the counter's number
        QTest::addColumn<QString>("kind"); // the journal row's kind
        QTest::addColumn<QString>("balance"); // uses or money on the new card
        QTest::newRow("counted card, first renewal")
            << true << u"K100"_s << false << u"续卡"_s << u"10"_s;
        QTest::newRow("stored-value card, first recharge")
            << false << u"K100"_s << false << u"充值"_s << u"50"_s;
        QTest::newRow("blanks typed, the counter's number taken: renewal")
            << true << u" K100 "_s << true << u"续卡"_s << u"10"_s;
        // The trailing U+3000 ideographic space, like the plain blanks in the row before, has to
        // be stripped so that the card is found as K100.
        QTest::newRow("blanks typed, the counter's number taken: recharge")
            << false << u"K100\u3000"_s << true << u"充值"_s << u"50"_s;
    }
    void firstPosting()
    {
        QFETCH(bool, counted);
        QFETCH(QString, typed);
        QFETCH(bool, numberTaken);
        QFETCH(QString, kind);
        QFETCH(QString, balance);
        test::DeskFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        // The goods row exists only to give the counted type a goods id.
        const qint64 spid = f.conn.Insert(
            u"hy_shangpin"_s, { { "userid", f.service.userid }, { "ming", u"洗车"_s } });
        members::CardTypeForm type;
        type.ming = counted ? u"计次卡"_s : u"储值卡"_s;
        type.zhekou = type.jifen = false;
        type.jici = counted;
        type.chongzhi = !counted;
        type.daoqi = true;
        type.uses = u"10"_s;
        type.price = u"99.5"_s;
        type.countedGoods = { spid };
        type.minimum = u"50"_s;
        const members::CardTypeResult saved = members::addCardType(f.conn, f.service.userid, type);
        QVERIFY2(saved.ok(), qPrintable(saved.refusal));
        // The kind chosen here decides which counter is read and how the taken number is
        // formatted, so it has to match the dialog the card type opens.
        const documents::DocumentKind &docKind
            = counted ? members::kinds::Renewal : cashdesk::kinds::Recharge;
        int counter = documents::readCounter(f.conn, f.service.userid, docKind);
        // This row occupies the number the counter would give next, so the dialog must move past
        // it. For example, with the counter at 7 the row takes …007, counter becomes 8, the dialog
        // is expected to post …008, and the counter ends at 9.
        if (numberTaken) {
            f.conn.Insert(
                u"hy_caiwumx"_s,
                { { "userid", f.service.userid },
                  { "bianhao",
                    documents::formatDocNumber(docKind, QString::number(f.session().op().ygid),
                                               test::DeskFixture::Now.date(), counter) },
                  { "lei", kind } });
            ++counter;
        }

        int posted = -1;
        QString shown;
        // The script handles whichever of the two dialogs opens. It reads the shown number before
        // OK, because the posting must carry that exact number.
        f.seams.scriptDialog([&](QDialog *d) {
            if (auto *renewal = qobject_cast<CHyxukaDlg *>(d)) {
                if (!renewal->initialise())
                    return int(QDialog::Rejected);
                shown = renewal->m_stcBianhao->text();
                // The only question expected before posting is the receipt prompt.
                f.seams.answer(platform::IdNo); // no receipt
                renewal->OnOK();
            } else if (auto *recharge = qobject_cast<CHychongzhiDlg *>(d)) {
                if (!recharge->initialise())
                    return int(QDialog::Rejected);
                shown = recharge->m_stcBianhao->text();
                f.seams.answer(platform::IdNo);
                recharge->OnOK();
            }
            posted = d->result();
            return posted;
        });

        CHyxinxiDlg dlg(f.session());
        dlg.m_mode = CHyxinxiDlg::Mode::Add;
        QVERIFY(dlg.initialise());
        dlg.m_cboLei->setCurrentIndex(dlg.m_cboLei->findText(type.ming));
        dlg.OnSelchangeCategory();
        dlg.m_edtKahao->setText(typed);
        dlg.m_edtMing->setText(u"张三"_s);
        dlg.m_edtDianhua->setText(u"13900000100"_s);
        dlg.m_dtpDaoqi->setDate(test::DeskFixture::Now.date().addYears(1));
        dlg.OnOK();

        // The card is looked up by the bare K100, so a number stored with blanks would yield no
        // row here.
        QCOMPARE(posted, int(QDialog::Accepted));
        const db::Recordset card = f.conn.GetRecordset(
            db::Sql("select hyid,yufu,daoqi from hy_hy where bianhao='K100' and userid=?",
                    { f.service.userid }));
        QCOMPARE(card.decimal(u"yufu").toPlainText(), balance);
        QCOMPARE(card.date(u"daoqi"), test::DeskFixture::Now.date().addYears(1));
        const db::Recordset journal = f.conn.GetRecordset(
            db::Sql("select lei,bianhao,count(*) over () as n from hy_caiwumx where hyid=? and "
                    "userid=?",
                    { card.integer(u"hyid"), f.service.userid }));
        QCOMPARE(journal.integer(u"n"), 1);
        QCOMPARE(journal.text(u"lei"), kind);
        QCOMPARE(journal.text(u"bianhao"), shown);
        // The counter is padded to three digits, so 8 becomes "008"; only the suffix is checked,
        // not the kind or operator prefix.
        QVERIFY(shown.endsWith(QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0'))));
        // After posting, the counter stands one past the number that was posted.
        QCOMPARE(documents::readCounter(f.conn, f.service.userid, docKind), counter + 1);
    }
};

QTEST_MAIN(TestIssueCard)
#include "tst_issuecard.moc"
