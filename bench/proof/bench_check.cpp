// What reading one account through every rule costs as the shop grows: the scale benchmarks' shop
// of N members (1,000,000 unless told), as many journal rows and stock movements, and N/10 goods
// in two stores; then the median of a few rounds of the baseline and of the whole check, with the
// findings by rule (the shop is made set-wise, not by postings: its sales have no goods lines and
// their numbers no counter, so those rules find every one of them, as they should). On the
// embedded back end and, when TAVELRO_TEST_PG names a server, on PostgreSQL.
//
//     build/bin/bench_check [members [rounds [embedded|postgres]]]

#include "bench/measure.h"
#include "bench/scale/scaleshop.h"

#include "proof/engine/invariants.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

int argument(const QStringList &args, int i, int fallback)
{
    return args.size() > i ? std::max(1, args.at(i).toInt()) : fallback;
}

void run(db::Backend backend, int n, int rounds, QTextStream &out)
{
    const QString name = backend == db::Backend::Postgres ? u"postgres"_s : u"embedded"_s;
    QElapsedTimer made;
    made.start();
    bench::ScaleShop shop(backend, n);
    out << name << " members=" << n << " made in " << made.elapsed() / 1000 << " s" << Qt::endl;

    std::vector<double> baselines, checks;
    QList<proof::Finding> findings;
    for (int r = 0; r < rounds; ++r) {
        proof::Baseline baseline;
        baselines.push_back(bench::timed([&] { baseline = proof::takeBaseline(shop.conn, shop.userid); }));
        checks.push_back(bench::timed([&] { findings = proof::checkAccount(shop.conn, shop.userid, baseline); }));
    }
    QMap<QString, int> byRule;
    for (const proof::Finding &f : std::as_const(findings))
        ++byRule[f.rule];
    out << name << " members=" << n << " baseline median " << qRound(bench::median(baselines))
        << " ms, check median " << qRound(bench::median(checks)) << " ms, findings:";
    for (auto i = byRule.cbegin(); i != byRule.cend(); ++i)
        out << ' ' << i.key() << '=' << i.value();
    out << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = argument(args, 1, 1000000);
    const int rounds = argument(args, 2, 3);
    const QString only = args.size() > 3 ? args.at(3) : QString();
    QTextStream out(stdout);
    if (only.isEmpty() || only == u"embedded")
        run(db::Backend::Sqlite, n, rounds, out);
    if ((only.isEmpty() || only == u"postgres") && test::postgresAvailable())
        run(db::Backend::Postgres, n, rounds, out);
    return 0;
}
