// The three member reports over 100,000 members in ten card types, as the operator opens them
// from the menu: the window built, the tree, the list read, its total summed and the first rows
// painted; and each report narrowed to one card type through the tree. On the embedded back end
// and, when TAVELRO_TEST_PG names a server, on PostgreSQL. Prints the medians, and the median of
// the whole list's total alone.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_memberreports [rounds [embedded|postgres]]

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/rawsql.h"
#include "tests/accounts/operatorfixture.h"
#include "tests/support/listwindows.h"

#include "foundation/ui/grid.h"
#include "members/engine/memberlist.h"
#include "reports/engine/memberreports.h"
#include "reports/windows/memberreportview.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

constexpr int Members = 100000;

// The members in ten card types, with a balance, a consumption and points each, in one
// transaction of plain statements.
void addMembers(test::OperatorFixture &f)
{
    const bool pg = f.conn.backend() == db::Backend::Postgres;
    bench::RawStatements raw(f.conn);
    const qint64 userid = f.service.userid;
    raw.plain(pg ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s);
    QList<qint64> types;
    for (int i = 0; i < 10; ++i)
        types << f.conn.Insert(u"hy_hylei"_s, { { "userid", userid }, { "ming", u"类别%1"_s.arg(i) } });
    QSqlQuery add = raw.prepared(u"insert into hy_hy (userid,lid,bianhao,ming,dianhua,dizhi,"
                                 "yufu,xiaofei,jifen) values (?,?,?,?,?,?,?,?,?)"_s);
    for (int i = 0; i < Members; ++i)
        bench::RawStatements::exec(add, { userid, types.at(i % 10), u"K%1"_s.arg(i, 6, 10, QChar(u'0')),
                                          u"会员%1"_s.arg(i), u"138%1"_s.arg(i, 8, 10, QChar(u'0')),
                                          u"地址%1"_s.arg(i), Decimal::fromInt(i % 1000).raw(),
                                          Decimal::fromInt(i % 997).raw(), Decimal::fromInt(i % 89).raw() });
    raw.plain(u"COMMIT"_s);
    // What the program runs after a bulk change.
    f.conn.analyze({ u"hy_hylei"_s, u"hy_hy"_s });
}

// The statement with its values written in (plain numbers and names of this benchmark), for
// EXPLAIN, which the service back end does not prepare.
QString withValues(const db::Sql &sql, db::Backend backend)
{
    const db::Sql::Rendered r = sql.render(backend);
    QString text;
    int next = 0;
    for (const QChar c : r.text) {
        if (c != u'?') {
            text += c;
            continue;
        }
        const QVariant v = r.values.at(next++);
        text += v.typeId() == QMetaType::QString ? u'\'' + v.toString() + u'\'' : v.toString();
    }
    return text;
}

// Prints the plan of each statement an opening runs over every member: the first page and the
// total, and both under one card type.
void printPlans(test::OperatorFixture &f)
{
    const db::Backend backend = f.conn.backend();
    const qint64 userid = f.service.userid;
    const db::Sql type = members::memberCategoryCondition(u"类别3"_s);
    const db::Sql page = db::Sql(" order by a.hyid limit 501");
    const std::pair<const char *, db::Sql> statements[] = {
        { "first page", reports::memberReportSelect(userid, reports::MemberFigure::Balance) + page },
        { "total", reports::memberReportTotalSelect(userid, reports::MemberFigure::Balance, {}) },
        { "first page of a card type",
          reports::memberReportSelect(userid, reports::MemberFigure::Balance) + type + page },
        { "total of a card type",
          reports::memberReportTotalSelect(userid, reports::MemberFigure::Balance, type) },
    };
    QTextStream out(stdout);
    for (const auto &[name, sql] : statements) {
        QSqlQuery q(f.conn.handle());
        const QString explain = backend == db::Backend::Postgres ? u"EXPLAIN (COSTS OFF) "_s
                                                                  : u"EXPLAIN QUERY PLAN "_s;
        if (!q.exec(explain + f.conn.nativeText(withValues(sql, backend))))
            qFatal("%s", qPrintable(q.lastError().text()));
        out << "plan of the " << name << ":\n";
        while (q.next())
            out << "    " << q.value(backend == db::Backend::Postgres ? 0 : 3).toString() << '\n';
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
    addMembers(f);
    printPlans(f);
    test::TestWorkspace workspace;
    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
    const std::pair<reports::MemberFigure, const char *> reportsToOpen[] = {
        { reports::MemberFigure::Balance, "会员财务状况" },
        { reports::MemberFigure::Consumption, "会员消费状况" },
        { reports::MemberFigure::Points, "会员积分状况" },
    };
    for (const auto &[figure, title] : reportsToOpen) {
        std::vector<double> all, oneType, total;
        for (int r = -1; r < rounds; ++r) {
            const double a = openReport(workspace, figure);
            const double o = openReport(workspace, figure, u"类别3"_s);
            const double t = timed(
                [&] { reports::memberReportTotal(f.conn, f.service.userid, figure, {}); });
            if (r >= 0) {
                all.push_back(a);
                oneType.push_back(o);
                total.push_back(t);
            }
        }
        QTextStream(stdout) << name << ": " << title << " over " << Members
                            << " members opened and painted: " << median(all)
                            << " ms; opened, then one card type of ten picked: "
                            << median(oneType) << " ms; the whole list's total alone: "
                            << median(total) << " ms (medians of " << rounds << ")\n";
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runOnBackends(argc, argv, 5, run);
}
