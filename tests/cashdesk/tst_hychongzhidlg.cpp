// The recharge dialog without a screen, on both back ends: a recharge from the card's lookup to
// its receipt, the refusals that leave the dialog as it was and write nothing, the one posting
// for a card just issued, and a stored recharge reprinted and voided from its pop-up.

#include "deskfixture.h"

#include "accounts/windows/fuzhudlg.h"
#include "accounts/windows/wxsaomiaodlg.h"
#include "cashdesk/windows/hychongzhidlg.h"
#include "cashdesk/windows/registration.h"
#include "documents/numbers.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/iconbutton.h"
#include "members/engine/kinds.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "members/windows/firstposting.h"
#include "members/windows/memberopform.h"
#include "tests/support/pdfprinter.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

using namespace tavelro;

namespace {

const QString ReceiptQuestion = u"充值完成,是否打印小票?"_s;
const QString Rule35(35, u'=');
const QString Footer = u"谢谢您的惠顾,欢迎您再次光临!"_s;

// A card of a stored-value type with a minimum of 20, holding 100.5.
struct Desk : test::DeskFixture
{
    explicit Desk(bool validity = false)
    {
        logIn(Administrator);
        lid = addRechargeType(validity, u"20"_s);
        hyid = addMember(lid, u"K001"_s, u"100.5"_s, Now.date().addDays(10));
        setOption(u"chongzhi"_s, u"充值发送短信"_s, false);
    }

    int counter() { return documents::readCounter(conn, service.userid, cashdesk::kinds::Recharge); }
    QString balance()
    {
        return conn.GetRecordset(db::Sql("select yufu from hy_hy where hyid=?", { hyid }))
            .decimal(u"yufu")
            .toPlainText();
    }
    qint64 journalRows()
    {
        return count(
            db::Sql("select count(*) n from hy_caiwumx where userid=?", { service.userid }));
    }
    qint64 queued() { return count(db::Sql("select count(*) n from duanxin.fslb")); }
    QString store()
    {
        return conn.GetRecordset(db::Sql("select ming from hy_dian where did=?", { service.did }))
            .text(u"ming");
    }

    qint64 lid = 0;
    qint64 hyid = 0;
};

void lookUp(CHychongzhiDlg &dlg, const QString &card)
{
    dlg.m_edtKahao->setText(card);
    QTest::keyClick(dlg.m_edtKahao, Qt::Key_Return);
}

void type(QLineEdit *field, const QString &text)
{
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

} // namespace

class TestHychongzhiDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { cashdesk::registerWindows(); }

    void rechargesAndPrints_data()
    {
        QTest::addColumn<bool>("validity");
        QTest::addColumn<bool>("editAmount"); // 允许修改卡内金额
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("amount"); // typed after the cash; empty: not typed
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("scan"); // 启用云签本 ticked: the scan waits for the next card
        QTest::newRow("cash") << false << false << u"50"_s << QString() << u"150.5"_s << false;
        QTest::newRow("edited amount, validity, scan")
            << true << true << u"50"_s << u"60.25"_s << u"160.75"_s << true;
    }
    void rechargesAndPrints()
    {
        QFETCH(bool, validity);
        QFETCH(bool, editAmount);
        QFETCH(QString, cash);
        QFETCH(QString, amount);
        QFETCH(QString, total);
        QFETCH(bool, scan);
        Desk f(validity);
        f.setOption(u"chongzhi"_s, u"允许修改卡内金额"_s, editAmount);
        test::PdfPrinter pdf;
        CHychongzhiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        const QString number = dlg.m_stcBianhao->text();
        QVERIFY(number.startsWith(u"CZ"_s));
        const int counter = f.counter();

        lookUp(dlg, u"K001"_s);
        QCOMPARE(dlg.m_stcMing->text(), u"王小明"_s);
        QCOMPARE(dlg.m_stcShengyu->text(), u"100.5"_s);
        QCOMPARE(dlg.m_stcZhuangtai->text(), u"正常"_s);
        QCOMPARE(dlg.m_edtXianjin->text(), u"20"_s); // the type's minimum
        QCOMPARE(dlg.m_edtZonge->text(), u"120.5"_s);
        QCOMPARE(dlg.m_edtJine->isReadOnly(), !editAmount);
        QCOMPARE(dlg.m_dtpDaoqi->isEnabled(), validity);
        type(dlg.m_edtXianjin, cash);
        QCOMPARE(dlg.m_edtJine->text(), cash);
        if (!amount.isEmpty())
            type(dlg.m_edtJine, amount);
        QCOMPARE(dlg.m_edtZonge->text(), total);
        const QDate expiry = f.Now.date().addDays(30);
        dlg.m_dtpDaoqi->setDate(expiry);
        dlg.m_chkSaomiao->setChecked(scan);
        bool scanned = false;
        f.seams.scriptDialog([&](QDialog *d) {
            scanned = qobject_cast<CWxSaomiaoDlg *>(d);
            return int(QDialog::Rejected);
        });

        dlg.OnOK(); // yes to the receipt
        QCOMPARE(f.seams.texts(), QStringList { ReceiptQuestion });
        QCOMPARE(f.balance(), total);
        const db::Recordset row = f.conn.GetRecordset(
            db::Sql("select bianhao,lei,jine,mingxi from hy_caiwumx where hyid=?", { f.hyid }));
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.text(u"bianhao"), number);
        QCOMPARE(row.text(u"lei"), u"充值"_s);
        QCOMPARE(row.decimal(u"jine").toPlainText(), cash);
        QCOMPARE(row.decimal(u"mingxi").toPlainText(), amount.isEmpty() ? cash : amount);

        // Ready for the next member under the next number.
        QCOMPARE(f.counter(), counter + 1);
        QVERIFY(dlg.m_stcBianhao->text() != number);
        QVERIFY(dlg.m_edtKahao->text().isEmpty());
        QVERIFY(dlg.m_stcMing->text().isEmpty());
        QCOMPARE(dlg.m_edtXianjin->text(), u"0"_s);
        QCOMPARE(dlg.result(), int(QDialog::Rejected)); // still open
        QCOMPARE(scanned, scan);

        QStringList lines { f.store() + u"充值单据"_s,
                            u"单据编号:"_s + number,
                            u"经手人:"_s + f.service.adminNumber,
                            u"交易时间:2024-05-03 14:05:06"_s,
                            Rule35,
                            u"会员卡号:K001"_s,
                            u"会员姓名:王小明"_s,
                            u"会员类别:储值卡"_s,
                            u"充值现金:"_s + cash,
                            u"充值金额(次):"_s + (amount.isEmpty() ? cash : amount),
                            u"卡上总额:"_s + total };
        if (validity)
            lines << u"到期时间:2024-06-02"_s;
        lines << Rule35 << Footer;
        test::expectInOrder(pdf.lines(), lines);
        QCOMPARE(pdf.lines().join(u'\n').contains(u"到期时间"_s), validity);
    }

    // The money fields keep two decimals: a third one typed is refused at the field, where the
    // operator is told, and the recharge posts and prints what the field shows.
    void aThirdDecimalIsRefusedAtTheField()
    {
        Desk f;
        test::PdfPrinter pdf;
        CHychongzhiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        QSignalSpy refused(dlg.m_edtXianjin, &CShuziEdit::refused);
        type(dlg.m_edtXianjin, u"100.005"_s);
        QCOMPARE(dlg.m_edtXianjin->text(), u"100.00"_s);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(dlg.m_edtZonge->text(), u"200.5"_s);

        dlg.OnOK(); // yes to the receipt
        QCOMPARE(f.balance(), u"200.5"_s);
        test::expectInOrder(
            pdf.lines(), { u"充值现金:100.00"_s, u"充值金额(次):100.00"_s, u"卡上总额:200.5"_s });
    }

    // The notice went out with the posting; after the receipt question the operator hears why
    // it did not.
    void theNoticesOutcomeFollowsTheReceipt_data()
    {
        QTest::addColumn<int>("dxzt");
        QTest::addColumn<int>("stock");
        QTest::addColumn<QString>("message"); // empty: queued
        QTest::newRow("queued") << 1 << 10 << QString();
        QTest::newRow("SMS switched off") << 0 << 10 << members::kSmsSwitchedOff;
        QTest::newRow("no stock") << 1 << 0 << members::kNotEnoughStock;
    }
    void theNoticesOutcomeFollowsTheReceipt()
    {
        QFETCH(int, dxzt);
        QFETCH(int, stock);
        QFETCH(QString, message);
        Desk f;
        f.setOption(u"chongzhi"_s, u"充值发送短信"_s, true);
        f.conn.ExecuteSql(
            db::Sql("update yonghu.yonghu set dxzt=? where yhid=?", { dxzt, f.service.userid }));
        f.conn.ExecuteSql(
            db::Sql("update duanxin.cangku set shu=? where yhid=?", { stock, f.service.userid }));
        const qint64 queued = f.queued();
        CHychongzhiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        f.seams.answer(platform::IdNo);
        dlg.OnOK();
        QStringList expected { ReceiptQuestion };
        if (!message.isEmpty())
            expected << message;
        QCOMPARE(f.seams.texts(), expected);
        QCOMPARE(f.queued(), queued + (message.isEmpty() ? 1 : 0));
        QCOMPARE(f.balance(), u"120.5"_s);
    }

    // 配置 opens the group's options; what it switched holds at once.
    void theOptionsButtonAppliesWhatItSwitched()
    {
        Desk f;
        CHychongzhiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        QVERIFY(dlg.m_edtJine->isReadOnly());
        QString group;
        f.seams.scriptDialog([&](QDialog *d) {
            group = qobject_cast<CFuzhuDlg *>(d)->m_strLei;
            f.setOption(u"chongzhi"_s, u"允许修改卡内金额"_s, true);
            return int(QDialog::Rejected); // its result does not matter
        });
        dlg.OnOptions();
        QCOMPARE(group, u"chongzhi"_s);
        QVERIFY(!dlg.m_edtJine->isReadOnly());
    }

    // Each refusal is shown alone: no success, no receipt question, no notice, no reset, and
    // nothing written or numbered.
    void aRefusalLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // empty: the database's error
        QTest::newRow("zero cash") << u"cash 0"_s << cashdesk::kRechargeZero;
        // A lone minus sign left in the field is no figure, and is never read as 0.
        QTest::newRow("a minus alone") << u"cash -"_s << u"充值现金不是有效的数字!"_s;
        QTest::newRow("negative cash") << u"cash -5"_s << cashdesk::kRechargeNegative;
        QTest::newRow("an amount of a minus alone")
            << u"amount -"_s << u"充值金额不是有效的数字!"_s;
        QTest::newRow("below the minimum")
            << u"cash 19.5"_s << u"充值金额不够,该充值卡最低须冲20元"_s;
        QTest::newRow("card voided meanwhile") << u"void"_s << cashdesk::kCardVoid;
        QTest::newRow("stale card") << u"stale"_s << members::kNoMember;
        QTest::newRow("member update fails") << u"trigger"_s << QString();
    }
    void aRefusalLeavesEverythingAsItWas()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Desk f;
        f.setOption(u"chongzhi"_s, u"充值发送短信"_s, true);
        f.setOption(u"chongzhi"_s, u"允许修改卡内金额"_s, fault.startsWith(u"amount "_s));
        CHychongzhiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        if (fault.startsWith(u"cash "_s))
            type(dlg.m_edtXianjin, fault.mid(5));
        else if (fault.startsWith(u"amount "_s))
            type(dlg.m_edtJine, fault.mid(7));
        else if (fault == u"void"_s)
            f.conn.ExecuteSql(db::Sql("update hy_hy set zuofei=1 where hyid=?", { f.hyid }));
        else if (fault == u"stale"_s)
            lookUp(dlg, u"K999"_s); // no such card: the member stays loaded
        else
            f.refuse(u"hy_hy"_s, u"update"_s);
        const QStringList shown { dlg.m_edtKahao->text(), dlg.m_stcBianhao->text(),
                                  dlg.m_stcMing->text(),  dlg.m_edtXianjin->text(),
                                  dlg.m_edtJine->text(),  dlg.m_edtZonge->text() };
        const int counter = f.counter();
        const qint64 queued = f.queued();

        dlg.OnOK();
        QCOMPARE(f.seams.messages.size(), 1);
        if (!message.isEmpty())
            QCOMPARE(f.seams.texts(), QStringList { message });
        QVERIFY(f.seams.texts() != QStringList { ReceiptQuestion });
        QCOMPARE(f.journalRows(), 0);
        QCOMPARE(f.balance(), u"100.5"_s);
        QCOMPARE(f.counter(), counter);
        QCOMPARE(f.queued(), queued);
        QCOMPARE((QStringList { dlg.m_edtKahao->text(), dlg.m_stcBianhao->text(),
                                dlg.m_stcMing->text(), dlg.m_edtXianjin->text(),
                                dlg.m_edtJine->text(), dlg.m_edtZonge->text() }),
                 shown);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // The member card dialog hands over a card it just issued: one recharge under the number it
    // shows, then the dialog closes; the next dialog shows the next number.
    void aNewCardsFirstRechargePostsOnceAndCloses()
    {
        Desk f;
        const int counter = f.counter();
        members::NewCard card;
        card.hyid = f.hyid;
        card.kahao = u"K001"_s;
        card.ming = u"王小明"_s;
        card.hylei = u"储值卡"_s;
        card.dianhua = u"13800000001"_s;
        card.chongzhi = 1;
        QString number;
        int result = -1;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CHychongzhiDlg *>(d);
            if (!dlg->initialise())
                return int(QDialog::Rejected);
            number = dlg->m_stcBianhao->text();
            if (dlg->m_edtKahao->text() != u"K001"_s || dlg->m_edtXianjin->text() != u"20"_s
                || dlg->m_edtZonge->text() != u"20"_s)
                return int(QDialog::Rejected);
            f.seams.answer(platform::IdNo);
            dlg->OnOK();
            result = dlg->result();
            return result;
        });
        QVERIFY(members::openFirstRecharge(f.session(), nullptr, card, u"20"_s));
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(f.seams.texts(), QStringList { ReceiptQuestion });
        QCOMPARE(f.balance(), u"120.5"_s);
        QCOMPARE(f.journalRows(), 1);
        QCOMPARE(f.conn.GetRecordset(db::Sql("select bianhao from hy_caiwumx")).text(u"bianhao"),
                 number);
        QCOMPARE(f.counter(), counter + 1);

        CHychongzhiDlg next(f.session());
        QVERIFY(next.initialise());
        QCOMPARE(next.m_stcBianhao->text(),
                 number.chopped(3) + u"%1"_s.arg(counter + 1, 3, 10, QLatin1Char('0')));
    }

    // Opened on a stored recharge: the stored cash and amount, the present balance; 打印 reprints
    // with the stored time, 作废 takes the recharge back when the account allows it.
    void viewModeReprintsAndVoids_data()
    {
        QTest::addColumn<bool>("allowVoid");
        QTest::newRow("void allowed") << true;
        QTest::newRow("void not allowed") << false;
    }
    void viewModeReprintsAndVoids()
    {
        QFETCH(bool, allowVoid);
        Desk f;
        f.setOption(u"chongzhi"_s, u"允许作废"_s, allowVoid);
        documents::DocumentNumber doc(cashdesk::kinds::Recharge,
                                      QString::number(f.service.adminYgid));
        doc.open(f.conn, f.service.userid);
        cashdesk::RechargeRequest request;
        request.hyid = f.hyid;
        request.shownCard = u"K001"_s;
        request.ygid = f.service.adminYgid;
        request.cash = *Decimal::parse(u"50"_s);
        request.amount = request.cash;
        const cashdesk::RechargeResult posted
            = cashdesk::postRecharge(f.conn, f.service.userid, doc, request);
        QVERIFY(!posted.refusal);
        const QDateTime stored = f.conn
                                     .GetRecordset(db::Sql("select shijian from hy_caiwumx "
                                                           "where bianhao=?",
                                                           { posted.bianhao }))
                                     .dateTime(u"shijian");
        // Spent since: the view shows the balance as it is now.
        f.conn.ExecuteSql(db::Sql("update hy_hy set yufu=yufu-? where hyid=?",
                                  { QVariant::fromValue(Decimal::fromInt(10)), f.hyid }));

        test::PdfPrinter pdf;
        CHychongzhiDlg dlg(f.session());
        dlg.m_mode = CHychongzhiDlg::Mode::View;
        dlg.m_strBianhao = posted.bianhao;
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_edtKahao->text(), u"K001"_s);
        QVERIFY(dlg.m_edtKahao->isReadOnly() && dlg.m_edtXianjin->isReadOnly()
                && dlg.m_edtJine->isReadOnly());
        QCOMPARE(dlg.m_edtXianjin->text(), u"50"_s);
        QCOMPARE(dlg.m_edtJine->text(), u"50"_s);
        QCOMPARE(dlg.m_edtZonge->text(), u"140.5"_s);
        QCOMPARE(dlg.m_btnOk->text(), u"打印/作废"_s);

        dlg.OnOK();
        QVERIFY(dlg.m_form->viewMenu()->isVisible());
        dlg.m_form->printAction()->trigger();
        test::expectInOrder(pdf.lines(),
                            { u"单据编号:"_s + posted.bianhao,
                              u"交易时间:"_s + stored.toString(u"yyyy-MM-dd HH:mm:ss"_s),
                              u"充值现金:50"_s, u"卡上总额:140.5"_s });
        QCOMPARE(f.journalRows(), 1);

        dlg.m_form->voidAction()->trigger(); // yes to the question
        if (allowVoid) {
            QCOMPARE(f.seams.texts(),
                     QStringList({ u"确定要作废该操作流水吗?"_s, u"该操作流水已删除!"_s }));
            QCOMPARE(f.journalRows(), 0);
            QCOMPARE(f.balance(), u"90.5"_s);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        } else {
            QCOMPARE(f.seams.texts(), QStringList { members::kVoidNotAllowed });
            QCOMPARE(f.journalRows(), 1);
            QCOMPARE(f.balance(), u"140.5"_s);
        }
    }
};

QTEST_MAIN(TestHychongzhiDlg)
#include "tst_hychongzhidlg.moc"
