// The timed consumption list over the logged-in session, on both back ends: the status and colour
// of each line as of the fill, opening by the timing's state now (asking first when it is
// overdue), and the void by the timing's number as the database holds it, whatever the line
// still shows.

#include "deskfixture.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/timing.h"
#include "cashdesk/windows/jishiopener.h"
#include "cashdesk/windows/jishiview.h"
#include "cashdesk/windows/registration.h"
#include "documents/numbers.h"
#include "foundation/ui/commands.h"
#include "tests/support/listwindows.h"
#include "tests/support/xlsxparts.h"

#include <QAbstractItemModel>
#include <QLabel>

using namespace tavelro;
using namespace tavelro::cashdesk;

namespace {

using test::dec;
using F = test::DeskFixture;

// Billiards by the hour on a stored-value card of 100 that earns a point for every 10.
struct Timings : F
{
    qint64 billiards = addGoods(u"台球"_s, 0, false);
    qint64 hyid = 0;
    documents::DocumentNumber doc { kinds::TimedSale, QString::number(operatorYgid) };

    Timings()
    {
        conn.ExecuteSql(db::Sql("update hy_shangpin set danwei='小时',jia=10 where spid=?",
                                { billiards }));
        const qint64 lid = addCardType(u"储值卡"_s, { { "chongzhi", 1 }, { "jifen", 1 } });
        conn.Insert(u"hy_hyjifen"_s,
                    { { "userid", userid },
                      { "lid", lid },
                      { "xiaofei", QVariant::fromValue(dec("10")) },
                      { "jifen", QVariant::fromValue(dec("1")) } });
        hyid = Shop::addMember(lid, u"K001"_s, { { "ming", u"王小明"_s },
                                           { "yufu", QVariant::fromValue(dec("100")) } });
        doc.open(conn, userid);
        // The opener records what the list asked for and answers OK.
        setTimingOpener([this](Session &, QWidget *, const QString &mode, const QString &bianhao) {
            opened << mode + u' ' + bianhao;
            return true;
        });
    }
    ~Timings() override { setTimingOpener({}); }

    SettleRequest request(qint64 endSecs) const
    {
        SettleRequest r;
        r.hyid = hyid;
        r.shownCard = u"K001"_s;
        r.did = did;
        r.ygid = r.jingshou = operatorYgid;
        r.spid = billiards;
        r.from = Now.addSecs(endSecs - 2 * 3600);
        r.to = Now.addSecs(endSecs);
        r.jia = u"12.5"_s;
        r.jine = u"25"_s;
        return r;
    }

    // A timing of two hours ending that many seconds from now.
    QString start(qint64 endSecs)
    {
        const TimingResult result = startTiming(conn, userid, doc, request(endSecs));
        doc.open(conn, userid);
        return result.bianhao;
    }

    QString settle(const QString &bianhao)
    {
        const TimingResult result = settleTiming(conn, userid, bianhao, request(0), false);
        return result.refusal.value_or(QString());
    }

    QStringList card()
    {
        const db::Recordset m = conn.GetRecordset(
            db::Sql("select yufu,xiaofei,jifen from hy_hy where hyid=?", { hyid }));
        return { m.decimal(u"yufu").toPlainText(), m.decimal(u"xiaofei").toPlainText(),
                 m.decimal(u"jifen").toPlainText() };
    }

    QStringList opened;

    // The list of all times (the period question cancelled).
    std::unique_ptr<CJishiView> open()
    {
        auto view = std::make_unique<CJishiView>(F::session());
        view->OnInitialUpdate();
        return view;
    }
};

QStringList statuses(const CJishiView &view)
{
    QStringList out;
    for (int r = 0; r < view.m_grid->rowCount(); ++r)
        out << view.m_grid->text(r, 11);
    return out;
}

int rowOf(const CJishiView &view, const QString &bianhao)
{
    for (int r = 0; r < view.m_grid->rowCount(); ++r) {
        if (view.m_grid->text(r, 2) == bianhao)
            return r;
    }
    return -1;
}

QList<QColor> colours(const CJishiView &view, int col)
{
    QList<QColor> out;
    for (int r = 0; r < view.m_grid->rowCount(); ++r)
        out << view.m_grid->model()->index(r, col).data(Qt::ForegroundRole).value<QColor>();
    return out;
}

} // namespace

class TestJishiView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { cashdesk::registerWindows(); }

    // Open timings first, the newest first within open and settled alike. Open and ahead:
    // "否" in green on the whole line; open and reached, even less than a second ahead: "超时"
    // in red; settled: "是" in the grid's own colour. The state is taken at each fill: a running
    // timing turns overdue at the next one.
    void statusColours()
    {
        Timings f;
        const QString running = f.start(3600);
        const QString overdue = f.start(0);
        const QString settled = f.start(-60);
        f.settle(settled);
        const QString settledLater = f.start(-120);
        f.settle(settledLater);
        auto view = f.open();
        QStringList numbers;
        for (int r = 0; r < view->m_grid->rowCount(); ++r)
            numbers << view->m_grid->text(r, 2);
        QCOMPARE(numbers, (QStringList { overdue, running, settledLater, settled }));
        QCOMPARE(statuses(*view), (QStringList { u"超时"_s, u"否"_s, u"是"_s, u"是"_s }));
        for (const int col : { 0, 2, 11, 12 })
            QCOMPARE(colours(*view, col), (QList<QColor> { CJishiView::Overdue, CJishiView::Running,
                                                           QColor(), QColor() }));
        QCOMPARE(view->m_grid->text(1, 7), u"2024-05-03 13:05:06"_s);

        f.seams.fixClock(F::Now.addSecs(3600));
        view->RefreshGrid();
        QCOMPARE(statuses(*view), (QStringList { u"超时"_s, u"超时"_s, u"是"_s, u"是"_s }));
        QCOMPARE(colours(*view, 1).at(1), CJishiView::Overdue);
    }

    // 结算/查看 takes the timing's state now: settled by another till since the fill, it opens
    // for viewing; overdue, it asks first and opens only on Yes.
    void openAsksWhenOverdue()
    {
        Timings f;
        const QString running = f.start(3600);
        const QString overdue = f.start(0);
        const QString settledSince = f.start(7200);
        auto view = f.open();
        f.settle(settledSince);
        f.seams.answer(platform::IdNo);
        // Each open refreshes the list, which moves the timing settled since to its place.
        for (const QString &bianhao : { running, overdue, overdue, settledSince }) {
            view->m_grid->setCurrentRow(rowOf(*view, bianhao));
            view->OnEdit();
        }
        QCOMPARE(f.seams.texts(),
                 (QStringList { CJishiView::kOverdueQuestion, CJishiView::kOverdueQuestion }));
        QCOMPARE(f.opened, (QStringList { u"jiesuan "_s + running, u"jiesuan "_s + overdue,
                                          u"view "_s + settledSince }));
    }

    // 作废 voids what the database holds by the line's number: a timing settled since the fill
    // gives the card back exactly what the settlement took, one voided since is told gone. With
    // 允许作废 off it asks nothing and changes nothing.
    void voidFromStaleLine()
    {
        Timings f;
        const QString bianhao = f.start(3600);
        f.start(7200);
        auto view = f.open();
        f.settle(bianhao);
        QCOMPARE(f.card(), (QStringList { u"75"_s, u"25"_s, u"3"_s }));

        f.setOption(u"jsxiaofei"_s, u"允许作废"_s, false);
        view->m_grid->setCurrentRow(rowOf(*view, bianhao));
        view->OnVoid();
        QCOMPARE(f.seams.texts(), QStringList { CJishiView::kVoidRefused });
        QCOMPARE(f.count(db::Sql("select count(*) as n from hy_jishi")), 2);

        f.setOption(u"jsxiaofei"_s, u"允许作废"_s, true);
        view->OnVoid();
        QCOMPARE(f.card(), (QStringList { u"100"_s, u"0"_s, u"0"_s }));
        QCOMPARE(f.count(db::Sql("select count(*) as n from hy_caiwumx")), 0);
        QCOMPARE(f.count(db::Sql("select count(*) as n from hy_spxfmx")), 0);
        QCOMPARE(statuses(*view), QStringList { u"否"_s });

        // Voided elsewhere after this fill.
        QVERIFY(!voidTiming(f.conn, f.userid, view->m_grid->text(0, 2)));
        view->OnVoid();
        QCOMPARE(f.seams.texts().mid(1), (QStringList { kVoidTimingQuestion, kVoidTimingQuestion,
                                                        kNoSuchTiming }));
    }

    // The times go to the workbook as Excel's dates and times, as the grid shows them: a timing
    // by the hour to the second, one by the day as its dates.
    void exportWritesTimesAsDatesAndTimes()
    {
        Timings f;
        const qint64 room = f.addGoods(u"包间"_s, 0, false);
        f.conn.ExecuteSql(db::Sql("update hy_shangpin set danwei='天',jia=100 where spid=?", { room }));
        const QString byHour = f.start(3600);
        SettleRequest day = f.request(0);
        day.spid = room;
        day.unit = TimingUnit::Day;
        day.from = F::Now.addDays(-2);
        day.jia = day.jine = u"100"_s;
        const TimingResult started = startTiming(f.conn, f.userid, f.doc, day);
        QCOMPARE(started.refusal.value_or(QString()), QString());
        const QString byDay = started.bianhao;
        auto view = f.open();

        const QString path = view->exportExcel();
        const QList<QStringList> texts = test::xlsxSheetRows(path);
        const QList<QList<test::XlsxSheetCell>> cells = test::xlsxSheetCells(path);
        QCOMPARE(texts.value(0).mid(5, 2), (QStringList { u"开始时间"_s, u"结束时间"_s }));
        const auto times = [&](const QString &bianhao) {
            QStringList out;
            for (qsizetype r = 1; r < texts.size(); ++r) {
                if (texts[r].value(0) != bianhao)
                    continue;
                for (const int c : { 5, 6 }) {
                    const test::XlsxSheetCell &cell = cells[r].at(c);
                    // A number in a date format, not a text.
                    out << cell.type + u'|' + cell.format + u'|'
                            + test::xlsxDateTime(cell.value).toString(u"yyyy-MM-dd HH:mm:ss"_s);
                }
            }
            return out;
        };
        QCOMPARE(times(byHour), (QStringList { u"|yyyy-mm-dd hh:mm:ss|2024-05-03 13:05:06"_s,
                                               u"|yyyy-mm-dd hh:mm:ss|2024-05-03 15:05:06"_s }));
        QCOMPARE(times(byDay), (QStringList { u"|yyyy-mm-dd|2024-05-01 00:00:00"_s,
                                              u"|yyyy-mm-dd|2024-05-03 00:00:00"_s }));
        const int row = rowOf(*view, byDay);
        QCOMPARE(view->m_grid->text(row, 7) + u' ' + view->m_grid->text(row, 8),
                 u"2024-05-01 2024-05-03"_s);
    }

    // Opened on a month, the list reads the month's timings by the keys its days' timings lie
    // between, read again at each fill: a timing started since for the month shows, one of
    // another month does not, through the index of the list's order on the embedded back end.
    // The period stands until a search or 显示全部 replaces it; its caption until 显示全部 or a
    // search with a time range.
    void aMonthReadByItsKeys()
    {
        Timings f;
        const QString april = f.start(-30 * 86400);
        const QString may = f.start(3600);
        test::scriptPeriod(f.seams, {}, {}, 2024, 5);
        auto view = std::make_unique<CJishiView>(F::session());
        view->OnInitialUpdate();
        QCOMPARE(test::gridColumn(*view->m_grid, 2), QStringList { may });
        const bool embedded = f.service.backend() == db::Backend::Sqlite;
        const QString text = view->query().render(f.service.backend()).text;
        QVERIFY2(text.section(u" where "_s, 1).contains(u"hy_jishirq"_s), qPrintable(text));
        QCOMPARE(text.contains(u" indexed by "_s), embedded);

        const QString later = f.start(7200);
        view->RefreshGrid();
        QCOMPARE(test::gridColumn(*view->m_grid, 2), (QStringList { later, may }));

        const QString monthCaption = view->m_stcPeriod->text();
        test::scriptSearch(f.seams, u"按照单据编号查找"_s, april);
        view->OnSearch();
        QCOMPARE(test::gridColumn(*view->m_grid, 2), QStringList { april });
        QVERIFY(!view->query().render(f.service.backend()).text.contains(u"hy_jishirq"_s));
        // The caption changes only with a search's time range.
        QCOMPARE(view->m_stcPeriod->text(), monthCaption);
        // Beside a time range the search's period is read as the period alone is.
        const QDate from = F::Now.date().addMonths(-2);
        const QDate to = F::Now.date().addDays(-1);
        test::scriptSearch(f.seams, u"按照单据编号查找"_s, u"JS"_s, {}, from, to);
        view->OnSearch();
        QCOMPARE(test::gridColumn(*view->m_grid, 2), QStringList { april });
        QCOMPARE(view->query().render(f.service.backend()).text.contains(u" indexed by "_s),
                 embedded);
        QCOMPARE(view->m_stcPeriod->text(),
                 u"查询时间段:从"_s + from.toString(u"yyyy-MM-dd"_s) + u" 00:00:00至"_s
                     + to.toString(u"yyyy-MM-dd"_s) + u" 23:59:59"_s);
        view->OnShowAll();
        QCOMPARE(test::gridColumn(*view->m_grid, 2), (QStringList { later, may, april }));
        QVERIFY(!view->query().render(f.service.backend()).text.contains(u"hy_jishirq"_s));
        QCOMPARE(view->m_stcPeriod->text(), u"所有时间"_s);
    }

    void commandOpensTheList()
    {
        Timings f;
        f.setRight(CJishiView::Title, 1);
        f.start(3600);
        test::TestWorkspace workspace;
        ui::findCommand(CJishiView::Title).run(workspace);
        QCOMPARE(workspace.views.size(), std::size_t(1));
        auto *view = qobject_cast<CJishiView *>(workspace.views.front().get());
        QVERIFY(view);
        QCOMPARE(view->m_grid->rowCount(), 1);
        QCOMPARE(view->m_stcPeriod->text(), u"所有时间"_s);
    }
};

QTEST_MAIN(TestJishiView)
#include "tst_jishiview.moc"
