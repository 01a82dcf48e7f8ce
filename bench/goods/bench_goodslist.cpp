// The goods list with 100,000 goods of one account in twenty categories, as the operator opens it
// from the menu: the window made, its query run, the tree filled and the first rows painted; then
// a category picked in the tree, painted. On the embedded back end and, when TAVELRO_TEST_PG names
// a server, on PostgreSQL. Prints the medians; the goal for the opening is under 300 ms.
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_goodslist [rounds [embedded|postgres]]

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/rawsql.h"
#include "tests/accounts/operatorfixture.h"

#include "foundation/util/decimal.h"
#include "goods/windows/shangpinview.h"

#include <QApplication>
#include <QTextStream>
#include <QTreeWidget>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

constexpr int Goods = 100000;
constexpr int Categories = 20;

// The categories and the goods spread over them, by prepared statements in one transaction.
void addGoods(test::OperatorFixture &f)
{
    bench::RawStatements raw(f.conn);
    raw.begin();
    QSqlQuery lei
        = raw.prepared(u"insert into hy_splei (userid,lei) values (?,?) returning leiid"_s);
    std::vector<qint64> leiids;
    for (int i = 0; i < Categories; ++i) {
        raw.exec(lei, { f.service.userid, u"类别%1"_s.arg(i) });
        lei.next();
        leiids.push_back(lei.value(0).toLongLong());
        lei.finish();
    }
    QSqlQuery add = raw.prepared(u"insert into hy_shangpin"
                                 " (userid,leiid,bianma,ming,pinyin,danwei,jia,jiru)"
                                 " values (?,?,?,?,?,?,?,?)"_s);
    for (int i = 0; i < Goods; ++i)
        raw.exec(add,
                 { f.service.userid, leiids[size_t(i % Categories)],
                   u"SP%1"_s.arg(i, 6, 10, QChar(u'0')), u"商品%1"_s.arg(i), u"SP%1"_s.arg(i),
                   u"件"_s, Decimal::fromInt(i % 500).raw(), i % 3 ? 1 : 0 });
    raw.plain(u"COMMIT"_s);
}

void run(db::Backend backend, int rounds)
{
    test::OperatorFixture f(backend);
    f.logIn(test::OperatorFixture::Administrator);
    addGoods(f);

    std::vector<double> opened, picked;
    const auto openList = [&] {
        std::unique_ptr<CShangpinView> view;
        opened.push_back(timed([&] {
            view = std::make_unique<CShangpinView>(test::OperatorFixture::session());
            view->resize(1200, 760);
            view->show();
            if (!view->OnInitialUpdate())
                qFatal("the list did not open");
            view->repaint();
        }));
        if (view->m_grid->rowCount() < 100)
            qFatal("nothing shown");
        QTreeWidgetItem *category = view->m_tree->topLevelItem(0)->child(Categories / 2);
        picked.push_back(timed([&] {
            view->OnTreeSelChanged(category);
            view->repaint();
        }));
        if (view->m_grid->text(0, 2) != category->text(0))
            qFatal("the category was not picked");
    };
    // Warm-up.
    openList();
    opened.clear();
    picked.clear();
    for (int r = 0; r < rounds; ++r)
        openList();
    const QString name = backend == db::Backend::Sqlite ? u"embedded"_s : u"PostgreSQL"_s;
    QTextStream(stdout) << name << ": the goods list over " << Goods
                        << " goods opened, painted: " << median(opened) << " ms\n"
                        << name << ": a category picked in the tree, painted: " << median(picked)
                        << " ms\n";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::runOnBackends(argc, argv, 7, run);
}
