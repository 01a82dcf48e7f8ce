// The operation journal of 1,000,000 operations over 10,000 members and two years, opened as
// the operator opens it from the menu on one month (about 41,000 of its lines): the window built,
// the first page read, the month's totals summed and the list painted; then 显示全部 pressed (the
// first page of every operation and their totals, painted), and the list scrolled to its end as
// the view asks for a page each time it reaches the last row in, with the processor time and the
// growth of the process's peak memory that costs. On the embedded back end and, when
// TAVELRO_TEST_PG names a server, on PostgreSQL. Prints the medians, the medians of the totals
// alone (the month's summed, 显示全部's and one kind's kept by the database, and 显示全部's summed
// over every row as any other condition's are), and the plans of the first pages, a later page
// and the totals.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_journal [rounds [embedded|postgres]]

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/plans.h"
#include "bench/rawsql.h"
#include "tests/accounts/operatorfixture.h"

#include "foundation/db/cursor.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/shijianduandlg.h"
#include "reports/engine/journal.h"
#include "reports/windows/liushuiview.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextStream>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::printPlan;
using tavelro::bench::processorMs;
using tavelro::bench::timed;

namespace {

constexpr int Members = 10000;
constexpr int Operations = 1000000;
const QDate Month(2024, 6, 1);

// Five card types, three stores, ten employees, the members, then the journal set-wise: the
// operations follow each other about every 63 seconds from 1 January 2023, four kinds in turn,
// one member after another.
void addJournal(test::OperatorFixture &f)
{
    const bool pg = f.conn.backend() == db::Backend::Postgres;
    bench::RawStatements raw(f.conn);
    const qint64 userid = f.service.userid;
    raw.begin();
    QList<qint64> types, stores, staff;
    for (int i = 0; i < 5; ++i)
        types << f.conn.Insert(u"hy_hylei"_s, { { "userid", userid }, { "ming", u"类别%1"_s.arg(i) } });
    for (int i = 0; i < 3; ++i)
        stores << f.conn.Insert(u"hy_dian"_s, { { "userid", userid }, { "ming", u"门店%1"_s.arg(i) } });
    for (int i = 0; i < 10; ++i)
        staff << f.conn.Insert(u"hy_yuangong"_s, { { "userid", userid },
                                                   { "bianhao", u"Y%1"_s.arg(i) },
                                                   { "ming", u"员工%1"_s.arg(i) } });
    QSqlQuery member = raw.prepared(
        u"insert into hy_hy (userid,lid,bianhao,ming,dianhua) values (?,?,?,?,?)"_s);
    for (int i = 0; i < Members; ++i)
        bench::RawStatements::exec(member, { userid, types.at(i % 5), u"K%1"_s.arg(i, 6, 10, QChar(u'0')),
                                             u"会员%1"_s.arg(i), u"139%1"_s.arg(i, 8, 10, QChar(u'0')) });
    const qint64 firstMember = f.conn.GetRecordset(db::Sql(
        "select min(hyid) as m from hy_hy where userid=?", { userid })).integer(u"m");
    const QString numbers = pg ? u"generate_series(0, %1) as n(i)"_s.arg(Operations - 1)
                               : u"n"_s;
    const QString with = pg ? QString()
                            : u"with recursive n(i) as (select 0 union all select i+1 from n"
                              " where i<%1) "_s.arg(Operations - 1);
    const QString time = pg ? u"timestamp '2023-01-01' + i * interval '63 seconds'"_s
                            : u"datetime('2023-01-01', '+' || (i*63) || ' seconds')"_s;
    const QString kind = u"case i % 4 when 0 then '充值' when 1 then '消费' when 2 then '续卡'"
                         " else '计时消费' end"_s;
    QSqlQuery journal = raw.prepared(
        with
        + u"insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,shijian)"
          " select ?, ? + i % %1, ? + i % 3, ? + i % 10, 'OP' || i, %2, (i % 500 + 1) * 1000000,"
          " (i % 300 + 1) * 1000000, '', %3 from %4"_s.arg(Members).arg(kind, time, numbers));
    bench::RawStatements::exec(journal, { userid, firstMember, stores.first(), staff.first() });
    raw.plain(u"COMMIT"_s);
    // What the program runs after a bulk change.
    f.conn.analyze({ u"hy_caiwumx"_s, u"hy_hy"_s, u"hy_hylei"_s, u"hy_yuangong"_s, u"hy_dian"_s });
}

void scriptMonth(test::Seams &seams)
{
    seams.scriptDialog([](QDialog *d) {
        auto *dlg = qobject_cast<CShijianduanDlg *>(d);
        if (!dlg || !dlg->initialise())
            return int(QDialog::Rejected);
        dlg->m_radMonth->click();
        dlg->m_spnYear->setValue(Month.year());
        dlg->m_cboMonth->setCurrentText(Month.toString(u"MM"_s));
        dlg->accept();
        return dlg->result();
    });
}

CLiushuiView *openMonth(test::OperatorFixture &f, test::TestWorkspace &workspace)
{
    scriptMonth(f.seams);
    auto *view = new CLiushuiView(test::OperatorFixture::session());
    workspace.openView(view);
    view->resize(1200, 760);
    view->show();
    if (!view->OnInitialUpdate())
        qFatal("the journal did not open");
    view->repaint();
    return view;
}

void checkShown(CLiushuiView *view)
{
    if (view->m_grid->rowCount() < 100 || view->m_grid->footerRow() < 0)
        qFatal("nothing shown");
}

double openView(test::OperatorFixture &f, test::TestWorkspace &workspace)
{
    CLiushuiView *view = nullptr;
    const double ms = timed([&] { view = openMonth(f, workspace); });
    checkShown(view);
    workspace.views.clear();
    return ms;
}

// 显示全部 in the window opened on the month: the first page of every operation, their totals
// and the list painted.
double showAll(test::OperatorFixture &f, test::TestWorkspace &workspace)
{
    CLiushuiView *view = openMonth(f, workspace);
    const double ms = timed([&] {
        view->OnShowAll();
        view->repaint();
    });
    checkShown(view);
    workspace.views.clear();
    return ms;
}

// After 显示全部 the operator drags the scroll bar to the end: the view asks for the next page
// each time it reaches the last row in, until there is none.
struct Scrolled
{
    double ms = 0;
    double processorMs = 0;
    qint64 peakGrowthKb = 0;
};

Scrolled scrollToTheEnd(test::OperatorFixture &f, test::TestWorkspace &workspace)
{
    CLiushuiView *view = openMonth(f, workspace);
    Scrolled s;
    const qint64 before = bench::restartPeakMemory();
    const double cpu = processorMs();
    s.ms = timed([&] {
        view->OnShowAll();
        QAbstractItemModel *model = view->m_grid->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
    });
    s.processorMs = processorMs() - cpu;
    s.peakGrowthKb = bench::memoryKb("VmHWM:") - before;
    if (view->m_grid->rowCount() < Operations)
        qFatal("the list showed %d rows of %d", view->m_grid->rowCount(), Operations);
    workspace.views.clear();
    return s;
}

void run(db::Backend backend, int rounds)
{
    test::OperatorFixture f(backend);
    f.logIn(test::OperatorFixture::Administrator);
    addJournal(f);
    test::TestWorkspace workspace;
    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;

    const QDateTime from(Month, QTime(0, 0));
    const db::Sql month = reports::journalPeriod(from, from.addMonths(1));
    std::vector<double> opened, totals, spans;
    for (int r = -1; r < rounds; ++r) {
        const double o = openView(f, workspace);
        reports::JournalTotals sums;
        const double t = timed([&] { sums = reports::journalTotals(f.conn, f.service.userid, month); });
        const double s = timed([&] {
            reports::journalListSpan(f.conn, f.service.userid, sums, from, from.addMonths(1));
        });
        if (r >= 0) {
            opened.push_back(o);
            totals.push_back(t);
            spans.push_back(s);
        }
    }
    QTextStream(stdout) << name << ": journal of " << Operations << " operations over " << Members
                        << " members, one month opened and painted: " << median(opened)
                        << " ms; of which the month's totals: " << median(totals)
                        << " ms, the check of its span of keys: " << median(spans) << " ms ("
                        << rounds << " rounds, medians)\n";

    std::vector<double> shown, allTotals, kindTotals, allSums;
    for (int r = -1; r < rounds; ++r) {
        const double o = showAll(f, workspace);
        const double t
            = timed([&] { reports::journalKindTotals(f.conn, f.service.userid, QString()); });
        const double k
            = timed([&] { reports::journalKindTotals(f.conn, f.service.userid, u"消费"_s); });
        const double s
            = timed([&] { reports::journalTotals(f.conn, f.service.userid, db::Sql()); });
        if (r >= 0) {
            shown.push_back(o);
            allTotals.push_back(t);
            kindTotals.push_back(k);
            allSums.push_back(s);
        }
    }
    QTextStream(stdout) << name << ": 显示全部, first page and totals painted: " << median(shown)
                        << " ms; of which the totals kept by the database: " << median(allTotals)
                        << " ms (one kind's: " << median(kindTotals)
                        << " ms; summed over every row instead: " << median(allSums) << " ms) ("
                        << rounds << " rounds, medians)\n";
    // Each round reads a million rows: three at most.
    std::vector<double> scrolled, processor;
    qint64 peakKb = 0;
    for (int r = 0; r < std::min(rounds, 3); ++r) {
        const Scrolled s = scrollToTheEnd(f, workspace);
        scrolled.push_back(s.ms);
        processor.push_back(s.processorMs);
        peakKb = std::max(peakKb, s.peakGrowthKb);
    }
    QTextStream(stdout) << name << ": 显示全部 then scrolled to the end: " << median(scrolled)
                        << " ms (" << median(processor)
                        << " ms of processor time here), peak memory +" << peakKb / 1024
                        << " MB (median of " << scrolled.size() << ")\n";

    const qint64 userid = f.service.userid;
    const reports::JournalTotals sums = reports::journalTotals(f.conn, userid, month);
    const db::Sql span = reports::journalListSpan(f.conn, userid, sums, from, from.addMonths(1));
    const db::Sql page = db::Cursor::orderBy(reports::journalKey()) + db::Sql(" limit 501");
    printPlan(f.conn, u"the month's first page"_s, reports::journalSelect(userid) + span + page);
    printPlan(f.conn, u"the check that the month is one span of keys"_s,
              reports::journalOutsideSelect(f.conn.backend(), userid, sums, from,
                                            from.addMonths(1)));
    printPlan(f.conn, u"the month's totals"_s, reports::journalTotalsSelect(userid, month));
    const reports::JournalTotals all = reports::journalKindTotals(f.conn, userid, QString());
    const db::Sql allSpan = reports::journalListSpan(f.conn, userid, all, {}, {});
    printPlan(f.conn, u"显示全部's first page"_s, reports::journalSelect(userid) + allSpan + page);
    printPlan(f.conn, u"显示全部's page after half the operations"_s,
              reports::journalSelect(userid) + allSpan
                  + db::Sql(" and a.cwmxid>?", { (all.first + all.last) / 2 }) + page);
    printPlan(f.conn, u"显示全部's totals"_s,
              reports::journalKindTotalsSelect(userid, QString()));
    printPlan(f.conn, u"one kind's totals"_s,
              reports::journalKindTotalsSelect(userid, u"消费"_s));
    printPlan(f.conn, u"显示全部's totals summed over every row"_s,
              reports::journalTotalsSelect(userid, db::Sql()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runOnBackends(argc, argv, 5, run);
}
