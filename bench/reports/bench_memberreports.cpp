// The three member reports over a shop of 100,000 members in ten card types (unless told
// otherwise; the shop of bench_scale), as the operator opens them from the menu: the window built,
// the tree, the list read, its total summed and the first rows painted; and each report narrowed
// to one card type through the tree. On the embedded back end and, when TAVELRO_TEST_PG names a
// server, on PostgreSQL. Prints the plans of the first page and of the total, over all members
// and over one card type (and on PostgreSQL of the kept figures it reads them from), then the
// medians, and the median of the whole list's total alone, as the window reads it and summed
// over the members' rows.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_memberreports [rounds [embedded|postgres [members]]]

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/plans.h"
#include "bench/scale/scaleshop.h"
#include "tests/accounts/operatorfixture.h"
#include "tests/support/listwindows.h"

#include "foundation/ui/grid.h"
#include "members/engine/memberlist.h"
#include "reports/engine/memberreports.h"
#include "reports/windows/memberreportview.h"

#include <QApplication>
#include <QTextStream>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

int Members = 100000;

// Prints the plan of each statement an opening runs over every member: the first page and the
// total, and both under one card type.
void printPlans(test::OperatorFixture &f)
{
    const qint64 userid = f.service.userid;
    const db::Sql type = members::memberCategoryCondition(u"类别3"_s);
    const db::Sql page = db::Sql(" order by a.hyid limit 501");
    for (const auto &[figure, title] : { std::pair { reports::MemberFigure::Balance, u"会员财务状况"_s },
                                         std::pair { reports::MemberFigure::Consumption, u"会员消费状况"_s },
                                         std::pair { reports::MemberFigure::Points, u"会员积分状况"_s } }) {
        bench::printPlan(f.conn, title + u"'s first page"_s,
                         reports::memberReportSelect(userid, figure) + page);
        bench::printPlan(f.conn, title + u"'s total"_s,
                         reports::memberReportTotalSelect(userid, figure, {}));
        bench::printPlan(f.conn, title + u"'s first page of a card type"_s,
                         reports::memberReportSelect(userid, figure) + type + page);
        bench::printPlan(f.conn, title + u"'s total of a card type"_s,
                         reports::memberReportTotalSelect(userid, figure, type));
        if (f.conn.backend() == db::Backend::Postgres) {
            bench::printPlan(f.conn, title + u"'s kept total"_s,
                             reports::memberKeptTotalSelect(userid, figure, std::nullopt));
            bench::printPlan(f.conn, title + u"'s kept total of a card type"_s,
                             reports::memberKeptTotalSelect(userid, figure, u"类别3"_s));
        }
    }
}

// Opens the report as its menu command does; with a card type, then picks it in the tree.
double openReport(test::TestWorkspace &workspace, reports::MemberFigure figure,
                  const QString &type = {})
{
    CMemberReportView *view = nullptr;
    const double ms = timed([&] {
        view = new CMemberReportView(workspace, figure);
        workspace.openView(view);
        view->resize(1200, 760);
        view->show();
        if (!view->OnInitialUpdate())
            qFatal("the report did not open");
        if (!type.isEmpty())
            view->OnTreeSelChanged(test::treeItem(*view, type));
        view->repaint();
    });
    if (view->m_grid->rowCount() < 100 || view->m_grid->footerRow() < 0)
        qFatal("nothing shown");
    workspace.views.clear();
    return ms;
}

void run(db::Backend backend, int rounds)
{
    test::OperatorFixture f(backend);
    f.logIn(test::OperatorFixture::Administrator);
    bench::ScaleShop::fill(f.conn, f.service, Members, QDate::currentDate());
    printPlans(f);
    test::TestWorkspace workspace;
    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
    const std::pair<reports::MemberFigure, const char *> reportsToOpen[] = {
        { reports::MemberFigure::Balance, "会员财务状况" },
        { reports::MemberFigure::Consumption, "会员消费状况" },
        { reports::MemberFigure::Points, "会员积分状况" },
    };
    for (const auto &[figure, title] : reportsToOpen) {
        std::vector<double> all, oneType, total, summed;
        for (int r = -1; r < rounds; ++r) {
            const double a = openReport(workspace, figure);
            const double o = openReport(workspace, figure, u"类别3"_s);
            const double t = timed([&] {
                reports::memberReportTotal(f.conn, f.service.userid, figure, std::nullopt);
            });
            const double s = timed(
                [&] { reports::memberReportTotal(f.conn, f.service.userid, figure, db::Sql()); });
            if (r >= 0) {
                all.push_back(a);
                oneType.push_back(o);
                total.push_back(t);
                summed.push_back(s);
            }
        }
        QTextStream(stdout) << name << ": " << title << " over " << Members
                            << " members opened and painted: " << median(all)
                            << " ms; opened, then one card type of ten picked: "
                            << median(oneType) << " ms; the whole list's total alone: "
                            << median(total) << " ms, summed over the members' rows: "
                            << median(summed) << " ms (medians of " << rounds << ")\n";
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 3)
        Members = std::max(1, QString::fromLocal8Bit(argv[3]).toInt());
    return bench::runOnBackends(argc, argv, 5, run);
}
