// What reading one account through every rule costs as the shop grows: the scale benchmarks' shop
// of N members (1,000,000 unless told), as many journal rows and stock movements, and N/10 goods
// in two stores; then the median of a few rounds of the baseline and of the whole check, with the
// findings by rule (the shop is made set-wise, not by postings: its sales have no goods lines and
// their numbers no counter, so those rules find every one of them, as they should). On the
// embedded back end and, when TAVELRO_TEST_PG names a server, on PostgreSQL.
//
// With "queue" first, the shop of N members (100,000 unless told) has a group message queued to
// each member six times, without an operation's key as every hand-written message is: N * 6
// rows, each naming the time of its member's journal row as a notice from before notices kept
// their key did, so that the rule ties every one of them, and the last naming a time of none of
// its member's operations, which the rule must find (queue=1). Then the median of the whole
// check alone, against a baseline taken before.
//
//     build/bin/bench_check [members [rounds [embedded|postgres]]]
//     build/bin/bench_check queue [members [rounds [embedded|postgres]]]

#include "bench/measure.h"
#include "bench/scale/scaleshop.h"

#include "accounts/engine/qualifiedtable.h"
#include "foundation/db/transaction.h"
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

constexpr int GroupSends = 6;

// Six group messages to every member, in the order a send queues them: one send after another,
// each over the members in key order.
qint64 queueGroupMessages(bench::ScaleShop &shop)
{
    const db::Sql queue = accounts::tableSql(shop.conn, db::Database::Duanxin, "fslb");
    db::Transaction transaction(shop.conn);
    shop.conn.ExecuteSql(
        db::Sql("with recursive k(i) as (select 1 union all select i+1 from k where i<?)"
                " insert into ",
                { GroupSends })
        + queue
        + db::Sql(" (yhid,hao,neirong,shenhe) select m.userid,m.dianhua,'第'||k.i||'期 '||m.ming"
                  "||'您好,您于'||")
        + db::Sql::text120(db::Sql("c.shijian"))
        + db::Sql("||'在本店消费,本期再享优惠',1 from hy_hy m join hy_caiwumx c on"
                  " c.userid=m.userid and c.hyid=m.hyid cross join k where m.userid=?"
                  " order by k.i,m.hyid",
                  { shop.userid }));
    shop.conn.ExecuteSql(db::Sql("update ") + queue
                         + db::Sql(" set neirong='您好,您于1999-12-31 23:59:59在本店消费'"
                                   " where fslbid=(select max(fslbid) from ")
                         + queue + db::Sql(" where yhid=?)", { shop.userid }));
    transaction.commit();
    return shop.conn
        .GetRecordset(db::Sql("select count(*) as n from ") + queue
                      + db::Sql(" where yhid=? and bianhao=''", { shop.userid }))
        .integer(u"n");
}

void printFindings(const QList<proof::Finding> &findings, QTextStream &out)
{
    QMap<QString, int> byRule;
    for (const proof::Finding &f : findings)
        ++byRule[f.rule];
    out << ", findings:";
    for (auto i = byRule.cbegin(); i != byRule.cend(); ++i)
        out << ' ' << i.key() << '=' << i.value();
    out << Qt::endl;
}

void runQueued(db::Backend backend, int n, int rounds, QTextStream &out)
{
    const QString name = backend == db::Backend::Postgres ? u"postgres"_s : u"embedded"_s;
    QElapsedTimer made;
    made.start();
    bench::ScaleShop shop(backend, n);
    const qint64 queued = queueGroupMessages(shop);
    out << name << " members=" << n << " unkeyed messages=" << queued << " made in "
        << made.elapsed() / 1000 << " s" << Qt::endl;
    // The shop's figures are its cards' openings, as in the other shape: the findings are then
    // the shop's lines and the queue's.
    const proof::Baseline baseline = proof::takeBaseline(shop.conn, shop.userid);
    std::vector<double> checks;
    QList<proof::Finding> findings;
    for (int r = 0; r < rounds; ++r)
        checks.push_back(bench::timed([&] { findings = proof::checkAccount(shop.conn, shop.userid, baseline); }));
    out << name << " members=" << n << " unkeyed messages=" << queued << " check median "
        << qRound(bench::median(checks)) << " ms";
    printFindings(findings, out);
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
    out << name << " members=" << n << " baseline median " << qRound(bench::median(baselines))
        << " ms, check median " << qRound(bench::median(checks)) << " ms";
    printFindings(findings, out);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool queue = args.size() > 1 && args.at(1) == u"queue";
    if (queue)
        args.removeAt(1);
    const int n = argument(args, 1, queue ? 100000 : 1000000);
    const int rounds = argument(args, 2, 3);
    const QString only = args.size() > 3 ? args.at(3) : QString();
    const auto measure = queue ? runQueued : run;
    QTextStream out(stdout);
    if (only.isEmpty() || only == u"embedded")
        measure(db::Backend::Sqlite, n, rounds, out);
    if ((only.isEmpty() || only == u"postgres") && test::postgresAvailable())
        measure(db::Backend::Postgres, n, rounds, out);
    return 0;
}
