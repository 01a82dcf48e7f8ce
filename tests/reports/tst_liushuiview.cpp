// The operation journal's window and its query dialog over the logged-in session, on both back
// ends: the opening's period, card and kind with the title, captions, signs and totals row; the
// query dialog's first choices and its conditions with quotes; 显示全部; the detail opened by the
// line's kind, a stale line, the totals row; the list following operations posted elsewhere; the
// export without signs; the command and home-page picture that open it, and the right.

#include "journalshop.h"

#include "tests/accounts/operatorfixture.h"

#include "tests/support/listwindows.h"
#include "tests/support/plans.h"
#include "tests/support/seams.h"
#include "tests/support/timezone.h"
#include "tests/support/xlsxparts.h"

#include "foundation/ui/commands.h"
#include "foundation/ui/shijianduandlg.h"
#include "foundation/ui/xuanzedlg.h"
#include "foundation/ui/workspace.h"
#include "goods/windows/documentopeners.h"
#include "reports/engine/registration.h"
#include "reports/windows/liushuichaxundlg.h"
#include "reports/windows/liushuiview.h"
#include "reports/windows/registration.h"
#include "shell/tavelroapp.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace tavelro;
using namespace Qt::StringLiterals;
using test::gridColumn;

namespace {

const QString Administrator = u"系统管理员"_s;

// The journal shop with the cashier of 一店 logged in at this workstation, on a fixed day.
struct Fixture : test::JournalShop
{
    Fixture()
    {
        theApp.Reset();
        session().setUserid(userid);
        session().setWorkstation(service.xuhao);
        session().setStoreId(store1);
        session().setOperator({ cashier, u"001"_s, Administrator });
        seams.fixClock({ QDate(2024, 5, 3), QTime(14, 5, 6) });
    }
    ~Fixture() override { theApp.Reset(); }

    static Session &session() { return theApp.m_session; }

    // The time-range dialog answered with March 2024 by month or by its days; empty cancels.
    void scriptPeriod(const QString &period)
    {
        seams.scriptDialog([period](QDialog *d) {
            auto *dlg = qobject_cast<CShijianduanDlg *>(d);
            if (!dlg || !dlg->initialise() || period.isEmpty())
                return int(QDialog::Rejected);
            if (period == u"days") {
                dlg->m_dtpFrom->setDate(QDate(2024, 3, 1));
                dlg->m_dtpTo->setDate(QDate(2024, 3, 31));
            } else {
                dlg->m_radMonth->click();
                dlg->m_spnYear->setValue(2024);
                dlg->m_cboMonth->setCurrentText(u"03"_s);
            }
            dlg->accept();
            return dlg->result();
        });
    }

    test::Seams seams;
};

// The kinds of the lines, then the totals row's label and figures, as the window shows them
// now.
QStringList shownLines(const CLiushuiView &view)
{
    QStringList rows;
    const int footer = view.m_grid->footerRow();
    for (int r = 0; r < view.m_grid->rowCount(); ++r) {
        if (r == footer)
            rows << view.m_grid->text(r, 0) + u'=' + view.m_grid->text(r, 9) + u' '
                    + view.m_grid->text(r, 10);
        else
            rows << view.m_grid->text(r, 3) + u'=' + view.m_grid->text(r, 9) + u' '
                    + view.m_grid->text(r, 10);
    }
    return rows;
}

// The same once the window has read the totals it leaves for after its first page.
QStringList lines(CLiushuiView &view)
{
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    return shownLines(view);
}

} // namespace

class TestLiushuiView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase()
    {
        reports::registerEngine();
        reports::registerWindows();
    }

    // What the opening's period, card and kind show: title, captions, the lines with the
    // consumptions negative, the amount column's header and the totals row last.
    void opening_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("captions"); // title, member, kind, period
        QTest::addColumn<QStringList>("rows");
        const QString totals = CLiushuiView::TotalsLabel;
        QTest::newRow("every period")
            << QString() << QString() << QString()
            << QStringList { u"操作流水"_s, u"会员:全部"_s, u"操作:所有"_s, u"时间段:所有"_s }
            << QStringList { u"续卡=300 10"_s, u"充值=100 100"_s, u"消费=-20 -20"_s,
                             u"计时消费=0 -8.5"_s, totals + u"=380 81.5"_s };
        QTest::newRow("a kind in every period")
            << QString() << QString() << u"续卡"_s
            << QStringList { u"续卡明细"_s, u"会员:全部"_s, u"操作:所有"_s, u"时间段:所有"_s }
            << QStringList { u"续卡=300 10"_s, totals + u"=300 10"_s };
        QTest::newRow("a month")
            << u"month"_s << QString() << QString()
            << QStringList { u"操作流水"_s, u"会员:全部"_s, u"操作:所有"_s,
                             u"查询时间段:2024年03月"_s }
            << QStringList { u"续卡=300 10"_s, u"充值=100 100"_s, totals + u"=400 110"_s };
        QTest::newRow("its days")
            << u"days"_s << QString() << QString()
            << QStringList { u"操作流水"_s, u"会员:全部"_s, u"操作:所有"_s,
                             u"查询时间段:从2024-03-01 00:00:00至2024-03-31 23:59:59"_s }
            << QStringList { u"续卡=300 10"_s, u"充值=100 100"_s, totals + u"=400 110"_s };
        QTest::newRow("the consumption report's detail")
            << QString() << u"K'02"_s << u"消费"_s
            << QStringList { u"消费明细"_s, u"会员:K'02"_s, u"操作:所有"_s, u"时间段:所有"_s }
            << QStringList { u"消费=-20 -20"_s, totals + u"=-20 -20"_s };
        QTest::newRow("nothing: the totals row alone")
            << u"month"_s << u"K001"_s << u"消费"_s
            << QStringList { u"消费明细"_s, u"会员:K001"_s, u"操作:所有"_s,
                             u"查询时间段:2024年03月"_s }
            << QStringList { totals + u"=0 0"_s };
    }
    void opening()
    {
        QFETCH(QString, period);
        QFETCH(QString, card);
        QFETCH(QString, kind);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, rows);
        Fixture f;
        f.scriptPeriod(period);
        CLiushuiView view(Fixture::session(), card, kind);
        QVERIFY(view.OnInitialUpdate());
        QCOMPARE((QStringList { view.windowTitle(), view.m_stcMember->text(),
                                view.m_stcKind->text(), view.m_stcPeriod->text() }),
                 captions);
        QCOMPARE(lines(view), rows);
        QCOMPARE(view.m_grid->model()->headerData(10, Qt::Horizontal).toString(),
                 u"发生金额(次)"_s);
    }

    // Opened on every period, a month or a kind, and after 显示全部, the list reads the
    // account's rows (or its kind's) by their keys, even where the statistics take the account
    // for every row of the journal as in the file of one shop (see tst_journal).
    void readsByTheAccountsKeys_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<bool>("byKind");
        QTest::newRow("every period") << QString() << QString() << false << false;
        QTest::newRow("a month") << u"month"_s << QString() << false << false;
        QTest::newRow("a kind") << QString() << u"续卡"_s << false << true;
        QTest::newRow("a kind, then 显示全部") << QString() << u"续卡"_s << true << false;
    }
    void readsByTheAccountsKeys()
    {
        QFETCH(QString, period);
        QFETCH(QString, kind);
        QFETCH(bool, showAll);
        QFETCH(bool, byKind);
        if (test::currentBackend() != db::Backend::Sqlite)
            QSKIP("the service's statistics count the rows of each account");
        Fixture f;
        f.journalFigures(Fixture::session().conn(), 1000000);
        f.scriptPeriod(period);
        CLiushuiView view(Fixture::session(), QString(), kind);
        QVERIFY(view.OnInitialUpdate());
        if (showAll)
            view.OnShowAll();
        const db::Table &journal = *db::findTable(db::Database::Yqb, u"hy_caiwumx");
        const QString index = byKind ? db::indexOver(journal, { "userid", "lei", "cwmxid" })
                                     : db::indexOver(journal, { "userid", "cwmxid" });
        const QStringList steps = test::planOf(Fixture::session().conn(), view.query());
        QVERIFY2(steps.value(0).startsWith(u"SEARCH a USING INDEX "_s + index + u" ("_s),
                 qPrintable(steps.join(u"; ")));
        QVERIFY2(steps.filter(u"TEMP B-TREE"_s).isEmpty(), qPrintable(steps.join(u"; ")));
    }

    // The query dialog opens on the workstation's store, the operator logged in, no kind and
    // this year; its conditions replace the opening's, quotes and all, its kind names the amount
    // column; Cancel keeps them; 显示全部 drops them all.
    void queryDialog()
    {
        Fixture f;
        f.scriptPeriod(u"month"_s);
        CLiushuiView view(Fixture::session(), u"K001"_s, u"续卡"_s);
        QVERIFY(view.OnInitialUpdate());
        QStringList firstChoices;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CLiushuiChaxunDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            firstChoices << dlg->m_cboDian->currentText() << dlg->m_cboJingshou->currentText()
                         << dlg->m_cboLei->currentText()
                         << dlg->m_dtpFrom->date().toString(Qt::ISODate)
                         << dlg->m_dtpTo->date().toString(Qt::ISODate);
            dlg->m_edtKahao->setText(u"'"_s);
            dlg->m_cboLei->setCurrentText(u"充值"_s);
            dlg->m_btnOk->click();
            return dlg->result();
        });
        view.m_btnQuery->click();
        QCOMPARE(firstChoices, (QStringList { u"一店"_s, u"收银员"_s, QString(),
                                              u"2024-01-01"_s, u"2024-05-03"_s }));
        QCOMPARE(lines(view),
                 (QStringList { u"充值=100 100"_s, CLiushuiView::TotalsLabel + u"=100 100"_s }));
        QCOMPARE((QStringList { view.m_stcMember->text(), view.m_stcKind->text(),
                                view.m_stcPeriod->text() }),
                 (QStringList { u"会员:'"_s, u"操作:充值"_s,
                                u"查询时间段:从2024-01-01 00:00:00至2024-05-03 24:00:00"_s }));
        QCOMPARE(view.m_grid->model()->headerData(10, Qt::Horizontal).toString(), u"充值金额"_s);

        // The holder picked: the picker's member goes into the field; the typed card stays.
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CLiushuiChaxunDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            f.seams.scriptDialog([&](QDialog *picker) {
                qobject_cast<CXuanzeDlg *>(picker)->m_strId = QString::number(f.k001);
                return int(QDialog::Accepted);
            });
            dlg->m_edtKahao->setText(u"K0"_s);
            dlg->m_btnFindMing->click();
            firstChoices = { dlg->m_edtKahao->text(), dlg->m_edtMing->text() };
            dlg->m_btnOk->click();
            return dlg->result();
        });
        view.m_btnQuery->click();
        QCOMPARE(firstChoices, (QStringList { u"K0"_s, u"王小明"_s }));
        QCOMPARE(lines(view), (QStringList { u"续卡=300 10"_s, u"计时消费=0 -8.5"_s,
                                             CLiushuiView::TotalsLabel + u"=300 1.5"_s }));

        // Cancelled: the list is read again with the same conditions.
        f.conn.ExecuteSql(db::Sql("delete from hy_caiwumx where bianhao=?", { u"JS'1"_s }));
        view.m_btnQuery->click();
        QCOMPARE(lines(view), (QStringList { u"续卡=300 10"_s,
                                             CLiushuiView::TotalsLabel + u"=300 10"_s }));

        view.m_btnShowAll->click();
        QCOMPARE(lines(view),
                 (QStringList { u"续卡=300 10"_s, u"充值=100 100"_s, u"消费=-20 -20"_s,
                                CLiushuiView::TotalsLabel + u"=380 90"_s }));
        QCOMPARE((QStringList { view.m_stcMember->text(), view.m_stcKind->text(),
                                view.m_stcPeriod->text() }),
                 (QStringList { u"会员:全部"_s, u"操作:所有"_s, u"时间段:所有"_s }));
    }

    // A period from a day whose midnight the zone's summer time skipped (São Paulo's 2018-11-04
    // began at 01:00) starts at that day's first instant, a moment that binds as its 00:00:00.
    void queryDialogFromADayWhoseMidnightWasSkipped()
    {
        const test::TimeZoneScope zone("America/Sao_Paulo");
        Fixture f;
        CLiushuiChaxunDlg dlg(Fixture::session());
        QVERIFY(dlg.initialise());
        dlg.m_dtpFrom->setDate(QDate(2018, 11, 4));
        dlg.m_dtpTo->setDate(QDate(2018, 11, 4));
        dlg.m_btnOk->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(dlg.m_dtFrom.isValid());
        QCOMPARE(dlg.m_dtFrom, QDate(2018, 11, 4).startOfDay());
        QCOMPARE(dlg.m_dtFrom.toString(u"yyyy-MM-dd HH:mm:ss"_s), u"2018-11-04 00:00:00"_s);
        QCOMPARE(dlg.m_query.from, QDate(2018, 11, 4));
    }

    // A text checked on each row read shows the first page before the totals it leaves for
    // later, which may read every row of the period: the totals row waits for them. Where every
    // row came in with the first page, their sums are the totals at once.
    void totalsAfterTheFirstPage_data()
    {
        QTest::addColumn<int>("more"); // recharges of K'02 added beside the fixture's
        QTest::addColumn<bool>("waits");
        QTest::newRow("every row in the first page") << 0 << false;
        QTest::newRow("more rows than a page") << 600 << true;
    }
    void totalsAfterTheFirstPage()
    {
        QFETCH(int, more);
        QFETCH(bool, waits);
        Fixture f;
        if (more > 0)
            f.conn.ExecuteSql(db::Sql(
                "with recursive n(i) as (select 1 union all select i+1 from n where i<?)"
                " insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,shijian)"
                " select ?,?,?,?,'M' || i,?,1000000,1000000,? from n",
                { more, f.userid, f.k02, f.store1, f.cashier, u"充值"_s,
                  QDateTime(QDate(2024, 4, 2), QTime(9, 0)) }));
        f.scriptPeriod(QString());
        CLiushuiView view(Fixture::session());
        QVERIFY(view.OnInitialUpdate());
        f.seams.scriptDialog([](QDialog *d) {
            auto *dlg = qobject_cast<CLiushuiChaxunDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            dlg->m_edtKahao->setText(u"'"_s);
            dlg->m_btnOk->click();
            return dlg->result();
        });
        view.m_btnQuery->click();
        const QString totals = CLiushuiView::TotalsLabel + u"=%1 %1"_s.arg(100 + more);
        QCOMPARE(shownLines(view).constLast(),
                 waits ? CLiushuiView::TotalsLabel + u"= "_s : totals);
        QCOMPARE(lines(view).constLast(), totals);
    }

    // 查看明细: the totals row opens nothing; a line whose operation is gone is told and leaves
    // the list; otherwise the kind's opener gets the number (the first line when none is picked), a
    // kind without one opens nothing, and the list is read again either way.
    void detail()
    {
        Fixture f;
        QStringList opened;
        goods::registerDocumentOpener(u"续卡"_s, [&](Session &, QWidget *, const QString &no) {
            opened << no;
            f.setOption(u"xuka"_s, u"允许作废"_s, true);
            members::voidRenewal(Fixture::session().conn(), f.userid, no);
        });
        f.scriptPeriod(QString());
        CLiushuiView view(Fixture::session());
        QVERIFY(view.OnInitialUpdate());

        view.m_grid->setCurrentRow(view.m_grid->footerRow());
        view.m_btnEdit->click();
        QVERIFY(opened.isEmpty());
        QVERIFY(f.seams.messages.isEmpty());

        f.conn.ExecuteSql(db::Sql("delete from hy_caiwumx where bianhao=?", { u"JS'1"_s }));
        view.m_grid->setCurrentRow(3);
        view.m_btnEdit->click();
        QCOMPARE(f.seams.texts(), QStringList { u"该操作流水不存在!"_s });
        QCOMPARE(f.seams.messages.first().caption, u"提示信息"_s);
        QCOMPARE(view.m_grid->rowCount(), 4);
        QVERIFY(!gridColumn(*view.m_grid, 2).contains(u"JS'1"_s));

        view.m_grid->setCurrentRow(-1);
        view.m_btnEdit->click();
        QCOMPARE(opened, QStringList { f.renewal });
        QCOMPARE(gridColumn(*view.m_grid, 3).mid(0, 2), (QStringList { u"充值"_s, u"消费"_s }));
        QCOMPARE(view.m_grid->rowCount(), 3);

        // 消费 has no opener in this test: nothing opens.
        view.m_grid->setCurrentRow(1);
        view.m_btnEdit->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(f.seams.messages.size(), 1);
        goods::registerDocumentOpener(u"续卡"_s, {});
    }

    // An operation posted or voided anywhere in the program shows in the open list.
    void followsTheJournal()
    {
        Fixture f;
        f.scriptPeriod(QString());
        CLiushuiView view(Fixture::session());
        QVERIFY(view.OnInitialUpdate());
        QCOMPARE(view.m_grid->rowCount(), 5);
        f.postRecharge(Fixture::session().conn(), f.userid, f.k02);
        QCOMPARE(view.m_grid->rowCount(), 6);
        QCOMPARE(view.m_grid->text(5, 0), CLiushuiView::TotalsLabel);
        QCOMPARE(view.m_grid->text(5, 9), u"480"_s);
    }

    // The workbook holds the lines as stored: no signs, no numbers, no totals row.
    void export_()
    {
        Fixture f;
        f.scriptPeriod(QString());
        CLiushuiView view(Fixture::session(), u"K'02"_s);
        QVERIFY(view.OnInitialUpdate());
        const QString path = view.exportExcel();
        QVERIFY(!path.isEmpty());
        const QList<QStringList> rows = test::xlsxSheetRows(path);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).mid(0, 11),
                 (QStringList { u"操作编号"_s, u"操作类别"_s, u"会员卡号"_s, u"持卡人"_s,
                                u"会员类别"_s, u"经手人"_s, u"门店"_s, u"现金"_s,
                                u"发生金额(次)"_s, u"发生时间"_s, u"备注"_s }));
        QCOMPARE(rows.at(2).mid(0, 9),
                 (QStringList { f.sale, u"消费"_s, u"K'02"_s, u"O'Brien"_s, u"储值卡"_s, QString(),
                                QString(), u"20"_s, u"20"_s }));
    }

    // The menu command and the home page's 操作明细 open the journal; an ordinary operator
    // without the right is refused wherever he comes from.
    void commandAndRight()
    {
        Fixture f;
        const ui::Command command = ui::findCommand(u"会员操作流水"_s);
        QVERIFY(command.run);
        QCOMPARE(command.right, reports::RightJournal);
        bool onHomePage = false;
        for (const ui::HomePicture &picture : ui::homePictures())
            onHomePage |= picture.label == u"操作明细"_s && picture.command == command.caption;
        QVERIFY(onHomePage);

        test::TestWorkspace workspace;
        f.scriptPeriod(QString());
        command.run(workspace);
        QCOMPARE(workspace.views.size(), std::size_t(1));
        auto *view = qobject_cast<CLiushuiView *>(workspace.views.front().get());
        QVERIFY(view);
        QCOMPARE(view->m_grid->rowCount(), 5);

        Fixture::session().setOperator({ f.cashier, u"001"_s, u"一般用户"_s });
        f.setRight(reports::RightJournal, 0);
        reports::openLiushuiView(workspace, u"K001"_s, {}, workspace.window());
        QCOMPARE(workspace.views.size(), std::size_t(1));
        QCOMPARE(f.seams.texts(), QStringList { u"对不起,您没有此权限!"_s });
    }
};

QTEST_MAIN(TestLiushuiView)
#include "tst_liushuiview.moc"
