// The timing dialog without a screen, on both back ends: a timing started and its ticket, the
// price and the amount computed from each other, the refusals that write nothing, a settlement
// with the confirmation's top-up and its receipt, a timing that lost its goods and employee
// settled, a settlement that fails, and a settled timing reprinted and voided from the journal's
// opener.

#include "deskfixture.h"

#include "accounts/engine/employees.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/timing.h"
#include "cashdesk/windows/hyczxfdlg.h"
#include "cashdesk/windows/jishidlg.h"
#include "cashdesk/windows/jishiopener.h"
#include "cashdesk/windows/registration.h"
#include "documents/numbers.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/iconbutton.h"
#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"
#include "goods/windows/documentopeners.h"
#include "members/windows/memberopform.h"
#include "tests/support/pdfprinter.h"
#include "tests/support/timezone.h"
#include "tests/support/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMenu>

using namespace tavelro;

namespace {

const QString TicketQuestion = u"计时开始,是否要打印小票?"_s;
const QString ReceiptQuestion = u"交易完成,是否打印小票?"_s;

Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// A stored-value card holding 30, billiards by the hour (code T01, 30 an hour) and a room by the
// day; rice is sold by the bag and is no timed goods.
struct Timing : test::DeskFixture
{
    Timing()
    {
        logIn(Administrator);
        lid = addCardType(u"储值卡"_s, { { "chongzhi", 1 } });
        hyid = Shop::addMember(lid, u"K001"_s,
                               { { "ming", u"王小明"_s },
                                 { "dianhua", u"13800000001"_s },
                                 { "yufu", qv(dec("30")) } });
        billiards = goods(u"台球"_s, u"T01"_s, u"小时"_s, "30");
        room = goods(u"包间"_s, u"R01"_s, u"天"_s, "200");
        goods(u"大米"_s, u"6901"_s, u"袋"_s, "10");
        setOption(u"jsxiaofei"_s, u"结账发送短信"_s, false);
    }

    static QVariant qv(const Decimal &d) { return QVariant::fromValue(d); }

    qint64 goods(const QString &ming, const QString &code, const QString &unit, const char *price)
    {
        return conn.Insert(u"hy_shangpin"_s, { { "userid", userid },
                                               { "ming", ming },
                                               { "bianma", code },
                                               { "danwei", unit },
                                               { "jia", qv(dec(price)) } });
    }

    QString balance()
    {
        return conn.GetRecordset(db::Sql("select yufu from hy_hy where hyid=?", { hyid }))
            .decimal(u"yufu")
            .toPlainText();
    }
    qint64 journalRows()
    {
        return count(db::Sql("select count(*) n from hy_caiwumx where userid=?", { userid }));
    }
    qint64 timings()
    {
        return count(db::Sql("select count(*) n from hy_jishi where userid=?", { userid }));
    }

    // A timing of billiards for K001 from Now, stored through the engine.
    QString startTiming(int hours)
    {
        documents::DocumentNumber doc(cashdesk::kinds::TimedSale,
                                      QString::number(service.adminYgid));
        doc.open(conn, userid);
        cashdesk::TimingRequest request;
        request.hyid = hyid;
        request.shownCard = u"K001"_s;
        request.did = did;
        request.ygid = service.adminYgid;
        request.jingshou = service.adminYgid;
        request.spid = billiards;
        request.from = Now;
        request.to = Now.addSecs(hours * 3600);
        request.jia = u"30"_s;
        request.jine = QString::number(30 * hours);
        const cashdesk::TimingResult started
            = cashdesk::startTiming(conn, userid, doc, request);
        if (started.refusal)
            qWarning() << *started.refusal;
        return started.bianhao;
    }

    // Settles a timing of one hour at 30 through the engine, as another till does.
    bool settleOneHour(const QString &number)
    {
        cashdesk::SettleRequest settle;
        settle.hyid = hyid;
        settle.shownCard = u"K001"_s;
        settle.did = did;
        settle.ygid = settle.jingshou = service.adminYgid;
        settle.spid = billiards;
        settle.from = Now;
        settle.to = Now.addSecs(3600);
        settle.jia = settle.jine = u"30"_s;
        return !cashdesk::settleTiming(conn, userid, number, settle, false).refusal;
    }

    // The confirmation: 结账 pressed; a top-up question answered from the scripted answers.
    void confirm(QStringList *shown = nullptr)
    {
        seams.scriptDialog([shown](QDialog *d) {
            auto *dlg = qobject_cast<CHyczxfDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            if (shown)
                *shown = { dlg->m_edtYingshou->text(), dlg->m_edtYue->text() };
            dlg->m_btnOk->click();
            return dlg->result() == QDialog::Accepted ? int(QDialog::Accepted)
                                                      : int(QDialog::Rejected);
        });
    }

    qint64 lid = 0;
    qint64 hyid = 0;
    qint64 billiards = 0;
    qint64 room = 0;
};

void lookUp(CJishiDlg &dlg, const QString &card)
{
    dlg.m_edtKahao->setText(card);
    QTest::keyClick(dlg.m_edtKahao, Qt::Key_Return);
}

void chooseByCode(CJishiDlg &dlg, const QString &code)
{
    dlg.m_edtShangpin->setText(code);
    QTest::keyClick(dlg.m_edtShangpin, Qt::Key_Return);
}

void retype(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestJishiDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { cashdesk::registerWindows(); }

    // Card and goods code by Return, three hours on the pickers: OK stores the open timing and
    // charges nothing; its ticket names the number, the times, the count and the member; the
    // dialog waits for the next timing under the next number.
    void aTimingStartsAndPrintsItsTicket()
    {
        Timing f;
        test::PdfPrinter pdf;
        CJishiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        const QString number = dlg.m_stcBianhao->text();
        QVERIFY(number.startsWith(u"JSXF"_s));
        QCOMPARE(dlg.m_btnOk->text(), u"计时"_s);
        QVERIFY(!dlg.m_edtShangpin->isEnabled());
        lookUp(dlg, u"K001"_s);
        QCOMPARE(dlg.m_stcMing->text(), u"王小明"_s);
        QCOMPARE(dlg.m_lstGoods->rowCount(), 2); // the timed goods only
        chooseByCode(dlg, u"T01"_s);
        QCOMPARE(dlg.m_stcSpming->text(), u"台球"_s);
        QVERIFY(dlg.m_dtpTo->isVisibleTo(&dlg) && !dlg.m_dtpDayTo->isVisibleTo(&dlg));
        dlg.m_dtpTo->setDateTime(f.Now.addSecs(3 * 3600));
        QCOMPARE(dlg.m_edtJine->text(), u"90"_s);
        dlg.m_edtBeizhu->setText(u"3号台"_s);

        dlg.OnOK(); // yes to the ticket
        QCOMPARE(f.seams.texts(), QStringList { TicketQuestion });
        const db::Recordset stored = f.conn.GetRecordset(db::Sql(
            "select bianhao,hyid,spid,fangshi,jine,beizhu,jiesuan,shijian1,shijian2 from hy_jishi"
            " where userid=?",
            { f.userid }));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.text(u"bianhao"), number);
        QCOMPARE(stored.integer(u"hyid"), f.hyid);
        QCOMPARE(stored.integer(u"spid"), f.billiards);
        QCOMPARE(stored.text(u"fangshi"), u"小时"_s);
        QCOMPARE(stored.decimal(u"jine").toPlainText(), u"90"_s);
        QCOMPARE(stored.text(u"beizhu"), u"3号台"_s);
        QCOMPARE(stored.integer(u"jiesuan"), 0);
        QCOMPARE(f.journalRows(), 0);
        QCOMPARE(f.balance(), u"30"_s);

        QVERIFY(pdf.printed());
        test::expectInOrder(pdf.lines(), { u"单据编号:"_s + number,
                                           u"开始时间:2024-05-03 14:05:06"_s,
                                           u"结束时间:2024-05-03 17:05:06"_s, u"台球 3"_s,
                                           u"会员卡号:K001"_s, u"会员姓名:王小明"_s,
                                           u"会员类别:储值卡"_s });

        QVERIFY(dlg.m_stcBianhao->text() != number);
        QVERIFY(dlg.m_edtKahao->text().isEmpty());
        QVERIFY(!dlg.m_edtShangpin->isEnabled());
        QCOMPARE(dlg.result(), int(QDialog::Rejected)); // still open
    }

    // A zone's summer time may skip a day's midnight (São Paulo's 2018-11-04 began at 01:00): a
    // timing of the room by the day from that day is stored from the day's 00:00:00, and its
    // ticket names the day.
    void aTimingByTheDayFromADayWhoseMidnightWasSkipped()
    {
        const test::TimeZoneScope zone("America/Sao_Paulo");
        Timing f;
        test::PdfPrinter pdf;
        CJishiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        chooseByCode(dlg, u"R01"_s);
        QVERIFY(dlg.m_dtpDayTo->isVisibleTo(&dlg));
        dlg.m_dtpDayFrom->setDate(QDate(2018, 11, 4));
        dlg.m_dtpDayTo->setDate(QDate(2018, 11, 6));
        QCOMPARE(dlg.m_edtJine->text(), u"400"_s);

        dlg.OnOK(); // yes to the ticket
        const db::Recordset stored = f.conn.GetRecordset(
            db::Sql("select shijian1,shijian2 from hy_jishi where userid=?", { f.userid }));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.text(u"shijian1"), u"2018-11-04 00:00:00"_s);
        QCOMPARE(stored.text(u"shijian2"), u"2018-11-06 23:59:59"_s);
        QVERIFY(pdf.printed());
        test::expectInOrder(pdf.lines(), { u"开始时间:2018-11-04"_s, u"结束时间:2018-11-06"_s,
                                           u"包间 2"_s });
    }

    // The list is read as the dialog opens; timed goods saved in the program since show in it.
    void timedGoodsSavedMeanwhileAreListed()
    {
        Timing f;
        CJishiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_lstGoods->rowCount(), 2);
        goods::GoodsForm form;
        form.ming = u"KTV"_s;
        form.danwei = u"小时"_s;
        form.leiid = goods::addCategory(f.conn, f.userid, u"娱乐"_s).leiid;
        QVERIFY(goods::addGoods(f.session().conn(), f.userid, form).ok());
        QCOMPARE(dlg.m_lstGoods->rowCount(), 3);
        QCOMPARE(dlg.m_lstGoods->text(2, 2), u"KTV"_s);
    }

    // The price makes the amount and an amount typed makes the price, to one decimal, without
    // either writing back over the other; with no whole hour an amount typed changes nothing.
    void thePriceAndTheAmountMakeEachOther_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("field"); // typed into: "price" or "amount"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::newRow("amount over 3 hours") << 180 << u"amount"_s << u"100"_s << u"33.3"_s
                                             << u"100"_s;
        QTest::newRow("amount that divides") << 180 << u"amount"_s << u"90"_s << u"30.0"_s
                                             << u"90"_s;
        QTest::newRow("price") << 180 << u"price"_s << u"12.5"_s << u"12.5"_s << u"37.5"_s;
        QTest::newRow("25 hours count 25")
            << 25 * 60 << u"price"_s << u"2"_s << u"2"_s << u"50"_s;
        QTest::newRow("amount under an hour")
            << 59 << u"amount"_s << u"100"_s << u"30"_s << u"100"_s;
    }
    void thePriceAndTheAmountMakeEachOther()
    {
        QFETCH(int, minutes);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        Timing f;
        CJishiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        chooseByCode(dlg, u"T01"_s);
        dlg.m_dtpTo->setDateTime(f.Now.addSecs(minutes * 60));
        retype(field == u"price"_s ? static_cast<QLineEdit *>(dlg.m_edtJia) : dlg.m_edtJine,
               typed);
        QCOMPARE(dlg.m_edtJia->text(), price);
        QCOMPARE(dlg.m_edtJine->text(), amount);
    }

    // The price reaches its field as an input method commits it, over the goods' price: a text
    // that is no figure is refused whole at the field, which tells what it takes, and the price
    // stays; an emptied price is 0, as the dialog has always posted it. A lone minus sign left
    // in the field at OK is refused by the field's name rather than posted as 0.
    void thePriceTakesOnlyAFigure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("told");
        QTest::addColumn<QString>("message"); // the refusal; empty: started
        QTest::addColumn<QStringList>("stored"); // price and amount of the timing
        for (const QString &text : { u"７"_s, u"NaN"_s, u"1e5"_s })
            QTest::addRow("\"%s\"", qPrintable(text))
                << text << true << QString() << QStringList { u"30"_s, u"90"_s };
        QTest::newRow("\"-\"") << u"-"_s << false << u"计时单价不是有效的数字!"_s << QStringList {};
        QTest::newRow("empty") << QString() << false << QString() << QStringList { u"0"_s, u"0"_s };
        QTest::newRow("12.5") << u"12.5"_s << false << QString()
                              << QStringList { u"12.5"_s, u"37.5"_s };
    }
    void thePriceTakesOnlyAFigure()
    {
        QFETCH(QString, text);
        QFETCH(bool, told);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        Timing f;
        CJishiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        chooseByCode(dlg, u"T01"_s);
        dlg.m_dtpTo->setDateTime(f.Now.addSecs(3 * 3600));
        dlg.m_edtJia->selectAll();
        test::commitText(dlg.m_edtJia, text);
        QCOMPARE(dlg.m_edtJia->shownTip().isEmpty(), !told);
        f.seams.answer(platform::IdNo); // no ticket

        dlg.OnOK();
        if (!message.isEmpty()) {
            QCOMPARE(f.seams.texts(), QStringList { message });
            QCOMPARE(f.timings(), 0);
            return;
        }
        QCOMPARE(f.seams.texts(), QStringList { TicketQuestion });
        const db::Recordset row = f.conn.GetRecordset(
            db::Sql("select jia,jine from hy_jishi where userid=?", { f.userid }));
        QCOMPARE(
            (QStringList { row.decimal(u"jia").toPlainText(), row.decimal(u"jine").toPlainText() }),
            stored);
    }

    // A lone minus sign left in the price stops a settlement before its confirmation, which
    // would otherwise offer a top-up against an amount read as 0.
    void aPriceThatIsNoFigureStopsTheSettlement()
    {
        Timing f;
        const QString number = f.startTiming(2);
        CJishiDlg dlg(f.session());
        dlg.m_strMode = CJishiDlg::Settle;
        dlg.m_strBianhao = number;
        QVERIFY(dlg.initialise());
        dlg.m_edtJia->selectAll();
        test::commitText(dlg.m_edtJia, u"-"_s);
        f.confirm();

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { u"计时单价不是有效的数字!"_s });
        QVERIFY(f.seams.dialogsRun.isEmpty());
        QCOMPARE(f.journalRows(), 0);
        QCOMPARE(f.balance(), u"30"_s);
    }

    // Each refusal is shown alone, writes nothing and keeps the dialog open.
    void aRefusalWritesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no member") << u"no member"_s << members::kNoMember;
        QTest::newRow("no goods") << u"no goods"_s << cashdesk::kTimingNoGoods;
        QTest::newRow("59 minutes") << u"59 minutes"_s << cashdesk::kTimingBadSpan;
        QTest::newRow("one day, same date") << u"same date"_s << cashdesk::kTimingBadSpan;
        QTest::newRow("void card") << u"void"_s << u"该会员卡已到期或作废!"_s;
    }
    void aRefusalWritesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Timing f;
        if (fault == u"void"_s)
            f.conn.ExecuteSql(db::Sql("update hy_hy set zuofei=1 where hyid=?", { f.hyid }));
        CJishiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        if (fault != u"no member"_s)
            lookUp(dlg, u"K001"_s);
        if (fault == u"same date"_s) {
            chooseByCode(dlg, u"R01"_s);
            dlg.m_dtpDayTo->setDate(f.Now.date());
        } else if (fault != u"no goods"_s && fault != u"no member"_s) {
            chooseByCode(dlg, u"T01"_s);
            dlg.m_dtpTo->setDateTime(f.Now.addSecs(fault == u"59 minutes"_s ? 59 * 60 : 3600));
        }
        const QString number = dlg.m_stcBianhao->text();

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), QStringList { message });
        QCOMPARE(f.timings(), 0);
        QCOMPARE(dlg.m_stcBianhao->text(), number);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // Settling 50 on a card holding 30 from the list's opener: the member cannot be changed, the
    // confirmation tops up 20, the receipt states the settlement and the dialog closes with OK.
    void aSettlementTopsUpAndPrintsItsReceipt()
    {
        Timing f;
        const QString number = f.startTiming(2); // 60
        QVERIFY(!number.isEmpty());
        test::PdfPrinter pdf;
        QStringList shown;
        bool checked = false;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CJishiDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            [&] {
                QCOMPARE(dlg->m_btnOk->text(), u"结算"_s);
                QCOMPARE(dlg->m_edtKahao->text(), u"K001"_s);
                QVERIFY(dlg->m_edtKahao->isReadOnly() && !dlg->m_btnFind->isEnabled());
                QCOMPARE(dlg->m_edtJine->text(), u"60"_s);
                retype(dlg->m_edtJia, u"25"_s); // the price changed at the till: 50
                f.confirm(&shown);
                dlg->OnOK(); // yes to the top-up, yes to the receipt
                checked = true;
            }();
            return dlg->result();
        });
        QVERIFY(cashdesk::openTiming(f.session(), nullptr, CJishiDlg::Settle, number));
        QVERIFY(checked);

        QCOMPARE(shown, (QStringList { u"50"_s, u"-20"_s }));
        QCOMPARE(f.seams.texts(),
                 (QStringList { u"卡上余额不足,是否充值20消费?"_s, ReceiptQuestion }));
        QCOMPARE(f.balance(), u"0"_s);
        QCOMPARE(f.journalRows(), 2); // the top-up and the settlement
        QCOMPARE(f.count(db::Sql("select jiesuan n from hy_jishi where bianhao=?", { number })),
                 1);
        test::expectInOrder(pdf.lines(),
                            { u"单据编号:"_s + number, u"开始时间:2024-05-03 14:05:06"_s,
                              u"结束时间:2024-05-03 16:05:06"_s, u"台球 2 50"_s,
                              u"会员卡号:K001"_s, u"会员姓名:王小明"_s, u"消费金额:50"_s,
                              u"卡上余额:0"_s });
    }

    // A timing whose goods and employee were deleted under it (older data) still opens for
    // settlement, with both empty; the settlement names what is missing until the operator has
    // chosen a timed goods and an employee.
    void aTimingThatLostItsGoodsAndEmployeeIsSettled()
    {
        Timing f;
        f.goods(u"飞镖"_s, u"T02"_s, u"小时"_s, "30");
        const QString number = f.startTiming(1);
        f.conn.ExecuteSql(db::Sql("delete from hy_shangpin where spid=?", { f.billiards }));
        f.conn.ExecuteSql(
            db::Sql("update hy_jishi set ygid=ygid+1000 where bianhao=?", { number }));
        test::PdfPrinter pdf;
        CJishiDlg dlg(f.session());
        dlg.m_strMode = CJishiDlg::Settle;
        dlg.m_strBianhao = number;
        QVERIFY(dlg.initialise());
        QVERIFY(f.seams.messages.isEmpty());
        QCOMPARE(dlg.m_stcSpming->text(), QString());
        QCOMPARE(dlg.m_cboJingshou->currentIndex(), -1);

        f.confirm();
        dlg.OnOK();
        chooseByCode(dlg, u"T02"_s);
        QCOMPARE(dlg.m_edtJine->text(), u"30"_s);
        f.confirm();
        dlg.OnOK();
        dlg.m_cboJingshou->setCurrentIndex(0);
        f.confirm();
        dlg.OnOK(); // yes to the receipt
        QCOMPARE(f.seams.texts(),
                 (QStringList { cashdesk::kTimingNotTimedGoods, accounts::kEmployeeMissing,
                                ReceiptQuestion }));
        QCOMPARE(f.balance(), u"0"_s);
        QCOMPARE(f.journalRows(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // A settlement that fails shows why and stays open with nothing written; a timing settled
    // meanwhile elsewhere is named so and closes the dialog with OK, so the list shows it.
    void aFailedSettlement_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // empty: the database's error
        QTest::addColumn<int>("result");
        QTest::newRow("timing update fails") << u"trigger"_s << QString() << int(QDialog::Rejected);
        QTest::newRow("settled meanwhile")
            << u"settled"_s << cashdesk::kTimingSettled << int(QDialog::Accepted);
    }
    void aFailedSettlement()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(int, result);
        Timing f;
        f.conn.ExecuteSql(
            db::Sql("update hy_hy set yufu=? where hyid=?", { Timing::qv(dec("500")), f.hyid }));
        const QString number = f.startTiming(1);
        CJishiDlg dlg(f.session());
        dlg.m_strMode = CJishiDlg::Settle;
        dlg.m_strBianhao = number;
        QVERIFY(dlg.initialise());
        qint64 journal = 0;
        if (fault == u"trigger"_s) {
            f.refuse(u"hy_jishi"_s, u"update"_s);
        } else {
            QVERIFY(f.settleOneHour(number));
            journal = 1;
        }
        const QString balance = f.balance();
        f.confirm();

        dlg.OnOK();
        QCOMPARE(f.seams.messages.size(), 1);
        if (!message.isEmpty())
            QCOMPARE(f.seams.texts(), QStringList { message });
        QCOMPARE(f.journalRows(), journal);
        QCOMPARE(f.balance(), balance);
        QCOMPARE(dlg.result(), result);
    }

    // A settled timing opened from the journal: 打印 reprints the settlement, 作废 gives the card
    // back what the settlement took and removes the timing.
    void aSettledTimingIsReprintedAndVoided()
    {
        Timing f;
        f.setOption(u"jsxiaofei"_s, u"允许作废"_s, true);
        const QString number = f.startTiming(1);
        QVERIFY(f.settleOneHour(number));
        QCOMPARE(f.balance(), u"0"_s);

        test::PdfPrinter pdf;
        bool checked = false;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CJishiDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            [&] {
                QCOMPARE(dlg->m_btnOk->text(), u"打印/作废"_s);
                QCOMPARE(dlg->m_stcBianhao->text(), number);
                QVERIFY(!dlg->m_edtShangpin->isEnabled() && !dlg->m_lstGoods->isEnabled());
                dlg->OnOK();
                QVERIFY(dlg->m_form->viewMenu()->isVisible());
                dlg->m_form->printAction()->trigger();
                dlg->m_form->voidAction()->trigger(); // yes to the question
                checked = true;
            }();
            return dlg->result();
        });
        const goods::DocumentOpener open = goods::documentOpener(u"计时消费"_s);
        QVERIFY(open);
        open(f.session(), nullptr, number);
        QVERIFY(checked);

        test::expectInOrder(pdf.lines(), { u"单据编号:"_s + number, u"台球 1 30"_s,
                                           u"消费金额:30"_s, u"卡上余额:0"_s });
        QCOMPARE(f.seams.texts(), (QStringList { cashdesk::kVoidTimingQuestion,
                                                 cashdesk::kTimingVoided }));
        QCOMPARE(f.balance(), u"30"_s);
        QCOMPARE(f.journalRows(), 0);
        QCOMPARE(f.timings(), 0);
    }
};

QTEST_MAIN(TestJishiDlg)
#include "tst_jishidlg.moc"
