// The stock view over 100,000 goods kept in stock, each with stock in two stores, as the operator
// opens it from the menu: the window built, the list read, its totals summed and the first rows
// painted; opened on all stores (a workstation without a store) and on the workstation's store.
// On the embedded back end and, when TAVELRO_TEST_PG names a server, on PostgreSQL. Prints the
// medians, and the median of the totals' sum alone.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_stockview [rounds [embedded|postgres]]

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/rawsql.h"
#include "tests/accounts/operatorfixture.h"

#include "foundation/ui/grid.h"
#include "foundation/util/decimal.h"
#include "goods/engine/stockqueries.h"
#include "goods/windows/kucunview.h"

#include <QApplication>
#include <QTextStream>
#include <QThread>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

constexpr int Goods = 100000;

// The goods in ten categories, then their store rows and totals set-wise, in one transaction of
// plain statements.
void addGoods(test::OperatorFixture &f, qint64 store2)
{
    bench::RawStatements raw(f.conn);
    const qint64 userid = f.service.userid;
    raw.begin();
    QList<qint64> categories;
    for (int i = 0; i < 10; ++i)
        categories << f.conn.Insert(u"hy_splei"_s,
                                    { { "userid", userid }, { "lei", u"类别%1"_s.arg(i) } });
    QSqlQuery add = raw.prepared(u"insert into hy_shangpin (userid,leiid,ming,bianma,danwei,jia,"
                                 "jiru) values (?,?,?,?,?,?,1)"_s);
    for (int i = 0; i < Goods; ++i)
        bench::RawStatements::exec(add,
                                   { userid, categories.at(i % 10), u"商品%1"_s.arg(i),
                                     u"SP%1"_s.arg(i), u"件"_s, Decimal::fromInt(2).raw() });
    for (const qint64 did : { f.service.did, store2 }) {
        QSqlQuery stock = raw.prepared(
            u"insert into hy_ckkucun (userid,did,spid,ckkucun) select userid, ?, spid,"
            " (spid % 97) * 500000 from hy_shangpin where userid=?"_s);
        bench::RawStatements::exec(stock, { did, userid });
    }
    QSqlQuery totals = raw.prepared(u"insert into hy_kucun (userid,spid,kucun) select userid,"
                                    " spid, sum(ckkucun) from hy_ckkucun where userid=?"
                                    " group by userid, spid"_s);
    bench::RawStatements::exec(totals, { userid });
    raw.plain(u"COMMIT"_s);
    // What the program runs after a bulk change.
    f.conn.analyze({ u"hy_splei"_s, u"hy_shangpin"_s, u"hy_kucun"_s, u"hy_ckkucun"_s });
}

double openView(test::TestWorkspace &workspace)
{
    CKucunView *view = nullptr;
    const double ms = timed([&] {
        view = new CKucunView(test::OperatorFixture::session(), workspace);
        workspace.openView(view);
        view->resize(1200, 760);
        view->show();
        if (!view->OnInitialUpdate())
            qFatal("the stock view did not open");
        view->repaint();
    });
    if (view->m_grid->rowCount() < 100 || view->m_grid->footerRow() < 0)
        qFatal("nothing shown");
    workspace.views.clear();
    return ms;
}

// Waits up to three minutes for the server's autovacuum to have visited the stock tables and
// the goods; false when it did not.
bool waitForAutovacuum(test::OperatorFixture &f)
{
    for (int second = 0; second < 180; ++second) {
        const db::Recordset rs = f.conn.GetRecordset(
            db::Sql("select count(*) as visited from pg_stat_user_tables where schemaname='yqb'"
                    " and relname in ('hy_shangpin','hy_kucun','hy_ckkucun')"
                    " and last_autovacuum is not null"));
        if (rs.integer(u"visited") == 3)
            return true;
        QThread::sleep(1);
    }
    QTextStream(stdout) << "the server's autovacuum did not visit the tables in three minutes\n";
    return false;
}

void measureOpenings(test::OperatorFixture &f, test::TestWorkspace &workspace, int rounds,
                     const QString &name)
{
    Session &session = test::OperatorFixture::session();
    std::vector<double> all, one, totals;
    for (int r = -1; r < rounds; ++r) {
        // A workstation without a store opens on all stores.
        session.setWorkstation(u"NO-STORE"_s);
        const double a = openView(workspace);
        session.setWorkstation(f.service.xuhao);
        const double o = openView(workspace);
        // The totals row's sum alone, the one part that reads every goods.
        const double t = timed([&] { goods::stockTotal(f.conn, f.service.userid, 0, {}); });
        if (r >= 0) {
            all.push_back(a);
            one.push_back(o);
            totals.push_back(t);
        }
    }
    QTextStream(stdout) << name << ": stock view over " << Goods
                        << " goods opened and painted, all stores: " << median(all)
                        << " ms; the workstation's store: " << median(one)
                        << " ms; of which the totals' sum over all stores: " << median(totals)
                        << " ms\n";
}

void run(db::Backend backend, int rounds)
{
    test::OperatorFixture f(backend);
    f.logIn(test::OperatorFixture::Administrator);
    const qint64 store2
        = f.conn.Insert(u"hy_dian"_s, { { "userid", f.service.userid }, { "ming", u"二店"_s } });
    addGoods(f, store2);
    test::TestWorkspace workspace;

    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
    measureOpenings(f, workspace, rounds, name + u", just filled"_s);
    // A shop's goods and stock grow over months, and the server's autovacuum visits its tables
    // meanwhile: what it records lets the total read the stock from its indexes alone.
    if (backend == db::Backend::Postgres && waitForAutovacuum(f))
        measureOpenings(f, workspace, rounds, name + u", after the server's autovacuum"_s);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runOnBackends(argc, argv, 7, run);
}
