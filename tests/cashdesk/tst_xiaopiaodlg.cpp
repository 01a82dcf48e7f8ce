// The receipt settings: one row per account written and read back through the dialog, the
// installed faces offered and a stored face kept, a size outside its list kept, the sample
// printed with the new settings, the defaults restored, a failed save that asks nothing.

#include "deskfixture.h"

#include "cashdesk/engine/receiptsettings.h"
#include "cashdesk/windows/xiaopiaodlg.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/fontcombo.h"
#include "members/engine/receipt.h"
#include "tests/support/pdfprinter.h"

#include <QComboBox>
#include <QPrinter>

using namespace tavelro;

namespace {

// The question the dialog asks once a save succeeds; the tests look for it in seams.texts() to
// tell whether the sample was offered.
const QString Question = u"设置完成,是否要打印预览?"_s;

// Counts the receipt-settings rows stored for one account, so a save can be checked to keep a
// single row and to leave another account's rows alone.
qint64 rowsOf(test::DeskFixture &f, qint64 userid)
{
    return f.count(db::Sql("select count(*) n from hy_xiaopiao where userid=?", { userid }));
}

// Reads the logged-in account's settings back from the database, so each check sees what was
// written rather than what the dialog still shows.
members::ReceiptSettings stored(test::DeskFixture &f)
{
    return members::readReceiptSettings(f.conn, f.service.userid);
}

// The store's name, which the printed sample puts before its title line.
QString storeName(test::DeskFixture &f)
{
    return f.conn.GetRecordset(db::Sql("select ming from hy_dian where did=?", { f.service.did }))
        .text(u"ming");
}

// Picks a face other than the one shown, so a save that ignored the list would show.
QString chooseOtherFace(QComboBox *faces)
{
    // Walks from the last entry down, skipping empty items and the current one; when no other face
    // exists it returns an empty name, which the caller rejects.
    for (int i = faces->count() - 1; i >= 0; --i) {
        if (!faces->itemText(i).isEmpty() && i != faces->currentIndex()) {
            faces->setCurrentIndex(i);
            return faces->itemText(i);
        }
    }
    return {};
}

} // namespace

class TestXiaopiaoDlg : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per back end row; init then skips a row whose server is not available.
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void savesTheAccountsOneRow_data()
    {
        QTest::addColumn<bool>("rowMissing");
        QTest::newRow("row present") << false;
        QTest::newRow("row missing") << true;
    }
    void savesTheAccountsOneRow()
    {
        QFETCH(bool, rowMissing);
        test::DeskFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        const qint64 other = f.service.addAccount(u"shop2"_s, u"13900000000"_s);
        const qint64 otherRows = rowsOf(f, other);
        // Deleting the account's row makes the dialog open on the defaults and makes the first
        // save write a row where none was.
        if (rowMissing)
            f.conn.ExecuteSql(
                db::Sql("delete from hy_xiaopiao where userid=?", { f.service.userid }));

        CXiaopiaoDlg first(f.session());
        QVERIFY(first.initialise());
        if (rowMissing) {
            // Opens on the defaults, as the restore would write them.
            QCOMPARE(first.m_cboDaxiao1->currentText(), u"96"_s);
            QCOMPARE(first.m_edtBeizhu->text(), cashdesk::defaultReceiptSettings().footer);
        }
        const QString title = chooseOtherFace(first.m_cboZiti1);
        const QString body = chooseOtherFace(first.m_cboZiti2);
        QVERIFY(!title.isEmpty() && !body.isEmpty());
        first.m_cboDaxiao1->setCurrentText(u"160"_s);
        first.m_cboDaxiao2->setCurrentText(u"130"_s);
        first.m_edtBeizhu->setText(u"多谢光临 See you"_s);
        // Answering No to the sample question lets OnOK accept the dialog without printing
        // anything.
        f.seams.answer(platform::IdNo);
        first.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { Question });
        QCOMPARE(first.result(), int(QDialog::Accepted));
        members::ReceiptSettings s = stored(f);
        QCOMPARE(s.titleFace, title);
        QCOMPARE(s.titleSize, 160);
        QCOMPARE(s.bodyFace, body);
        QCOMPARE(s.bodySize, 130);
        QCOMPARE(s.footer, u"多谢光临 See you"_s);

        // The next opening shows what was saved; saving again keeps one row.
        CXiaopiaoDlg second(f.session());
        QVERIFY(second.initialise());
        QCOMPARE(second.m_cboZiti1->currentText(), title);
        QCOMPARE(second.m_cboDaxiao1->currentText(), u"160"_s);
        QCOMPARE(second.m_cboZiti2->currentText(), body);
        QCOMPARE(second.m_cboDaxiao2->currentText(), u"130"_s);
        second.m_edtBeizhu->setText(u"再见"_s);
        f.seams.answer(platform::IdNo);
        second.OnOK();
        QCOMPARE(rowsOf(f, f.service.userid), 1);
        QCOMPARE(stored(f).footer, u"再见"_s);
        QCOMPARE(stored(f).titleSize, 160);
        // The second account, created before any save, must hold as many rows as it did then, so a
        // save touches only the logged-in account.
        QCOMPARE(rowsOf(f, other), otherRows);
    }

    // The face lists offer the installed families, those with blanks and the Chinese ones
    // among them, and show a stored face even where it is not installed, so that saving other
    // settings keeps it.
    void showsAndKeepsTheStoredFaces_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("installed") << u"WenQuanYi Micro Hei"_s << u"DejaVu Sans"_s;
        QTest::newRow("not installed") << u"宋体"_s << u"Microsoft YaHei UI"_s;
    }
    void showsAndKeepsTheStoredFaces()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        test::DeskFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        // The faces are written straight into the row, including names no machine here has, so the
        // dialog can only show them by reading the row.
        f.conn.ExecuteSql(db::Sql("update hy_xiaopiao set ziti1=?,ziti2=? where userid=?",
                                  { title, body, f.service.userid }));
        CXiaopiaoDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        // Both face lists are checked, since title and body are filled separately.
        for (CFontCombo *faces : { dlg.m_cboZiti1, dlg.m_cboZiti2 }) {
            // The families the program's packages bring on any machine.
            for (const QString &installed :
                 { u"WenQuanYi Micro Hei"_s, u"DejaVu Sans"_s, u"DejaVu Sans Mono"_s })
                QVERIFY2(faces->findText(installed) >= 0, qPrintable(installed));
        }
        QCOMPARE(dlg.m_cboZiti1->currentText(), title);
        QCOMPARE(dlg.m_cboZiti2->currentText(), body);
        dlg.m_edtBeizhu->setText(u"再见"_s);
        f.seams.answer(platform::IdNo);
        dlg.OnOK();
        const members::ReceiptSettings s = stored(f);
        QCOMPARE(s.footer, u"再见"_s);
        QCOMPARE(s.titleFace, title);
        QCOMPARE(s.bodyFace, body);
    }

    void aSizeOutsideItsListIsKept()
    {
        test::DeskFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        // 100 is not among the sizes the list offers, so the combo shows no selection, index -1;
        // saving must still write 100 back while the body size becomes 140.
        f.conn.ExecuteSql(
            db::Sql("update hy_xiaopiao set daxiao1=100 where userid=?", { f.service.userid }));
        CXiaopiaoDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_cboDaxiao1->currentIndex(), -1);
        dlg.m_cboDaxiao2->setCurrentText(u"140"_s);
        f.seams.answer(platform::IdNo);
        dlg.OnOK();
        QCOMPARE(stored(f).titleSize, 100);
        QCOMPARE(stored(f).bodySize, 140);
    }

    void printsTheSample_data()
    {
        QTest::addColumn<bool>("printer");
        QTest::newRow("printer") << true;
        QTest::newRow("no printer") << false;
    }
    void printsTheSample()
    {
        QFETCH(bool, printer);
        test::DeskFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        test::PdfPrinter pdf;
        // A factory handing back an empty pointer stands for a machine with no printer, so the
        // sample cannot be printed.
        if (!printer)
            platform::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
        CXiaopiaoDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        dlg.m_edtBeizhu->setText(u"欢迎再来"_s);
        dlg.OnOK(); // yes to the sample

        // Without a printer the dialog reports it after the question and stays unaccepted, and
        // nothing reaches the PDF.
        if (!printer) {
            QCOMPARE(f.seams.texts(),
                     QStringList({ Question, u"没有可用的打印机,无法打印预览!"_s }));
            QCOMPARE(dlg.result(), int(QDialog::Rejected)); // still open
            QVERIFY(!pdf.printed());
            return;
        }
        QCOMPARE(f.seams.texts(), QStringList { Question });
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The sample prints placeholder X's for each field and the time from the fixture's fixed
        // clock; the footer typed into the edit ends it, so the sample uses the settings just
        // entered.
        test::expectInOrder(
            pdf.lines(),
            { storeName(f) + u"XX单据"_s, u"单据编号:XX-XXXX-XX-XX-XXX"_s, u"经手人:XXX"_s,
              u"交易时间:2024-05-03 14:05:06"_s, QString(12, u'＝'), u"名称 数量(次) 金额"_s,
              u"XXXX X XXX"_s, u"XXXX X XXX"_s, u"----------------"_s, u"会员卡号:XXXXXX"_s,
              u"会员姓名:XXX"_s, u"会员类别:XXX"_s, u"XX金额:XXX"_s, u"卡上余额:XXX"_s,
              u"累计消费:XXX"_s, u"累计积分:XXX"_s, QString(12, u'＝'), u"欢迎再来"_s });
    }

    void restoreWritesTheDefaults()
    {
        test::DeskFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        // Face, size and footer are set to values that differ from every default, so the restore
        // must overwrite each one to pass.
        f.conn.ExecuteSql(db::Sql("update hy_xiaopiao set ziti1='x',daxiao1=220,beizhu='y' "
                                  "where userid=?",
                                  { f.service.userid }));
        CXiaopiaoDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        // Restoring confirms with its own message, asks no sample question and accepts the dialog.
        dlg.OnRestore();
        QCOMPARE(f.seams.texts(), QStringList { u"已成功还原为默认样式!"_s });
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const members::ReceiptSettings s = stored(f);
        const members::ReceiptSettings d = cashdesk::defaultReceiptSettings();
        // The stored defaults are checked by value, both faces 宋体 and both sizes 96, with only the
        // footer taken from defaultReceiptSettings().
        QCOMPARE(s.titleFace, u"宋体"_s);
        QCOMPARE(s.bodyFace, u"宋体"_s);
        QCOMPARE(s.titleSize, 96);
        QCOMPARE(s.bodySize, 96);
        QCOMPARE(s.footer, d.footer);
    }

    // A failed save keeps the settings and neither asks for the sample nor closes.
    void aFailedSaveAsksNothing()
    {
        test::DeskFixture f;
        f.logIn(test::OperatorFixture::Administrator);
        CXiaopiaoDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        const QString footer = stored(f).footer;
        // The fixture refuses updates on the settings table, so the save fails after the footer is
        // edited.
        f.refuse(u"hy_xiaopiao"_s, u"update"_s);
        dlg.m_edtBeizhu->setText(u"不会保存"_s);
        dlg.OnOK();
        // The single message is the failure itself; the sample question never follows it.
        QCOMPARE(f.seams.messages.size(), 1);
        QVERIFY(!f.seams.texts().contains(Question));
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // The footer read before the failed save is still the one stored, so nothing partial was
        // written.
        QCOMPARE(stored(f).footer, footer);
    }
};

QTEST_MAIN(TestXiaopiaoDlg)
#include "tst_xiaopiaodlg.moc"
