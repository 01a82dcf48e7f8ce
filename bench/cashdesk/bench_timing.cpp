// One settlement of a timed consumption as the timing dialog posts it (settleTiming: the timing
// locked, its journal row looked for, the member locked and read, the operator and the store held,
// the card type with its points rule, the goods and the employee held, the journal row, the goods
// line, the relative update of balance, consumption and points, the timing marked settled by its
// key, the commit), each timed alone after an untimed start, on each back end. Prints the median
// and the statements sent per settlement.
//
//     build/bin/bench_timing [settlements [embedded|postgres]]   (TAVELRO_TEST_PG adds the service)

#include "bench/backends.h"
#include "bench/measure.h"
#include "tests/support/testservice.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/timing.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tavelro;
using namespace tavelro::cashdesk;
using namespace Qt::StringLiterals;

namespace {

void run(db::Backend backend, int settlements, QTextStream &out)
{
    test::TestService service(backend);
    db::CAdoConn conn;
    const qint64 userid = service.userid;
    const qint64 lid = conn.Insert(u"hy_hylei"_s, { { "userid", userid },
                                                    { "ming", u"储值卡"_s },
                                                    { "chongzhi", 1 },
                                                    { "jifen", 1 } });
    conn.Insert(u"hy_hyjifen"_s, { { "userid", userid },
                                   { "lid", lid },
                                   { "xiaofei", QVariant::fromValue(Decimal::fromInt(10)) },
                                   { "jifen", QVariant::fromValue(Decimal::fromInt(1)) } });
    SettleRequest r;
    r.hyid = conn.Insert(u"hy_hy"_s, { { "userid", userid },
                                       { "lid", lid },
                                       { "bianhao", u"K001"_s },
                                       { "ming", u"王小明"_s },
                                       { "yufu", QVariant::fromValue(Decimal::fromInt(1000000)) } });
    r.shownCard = u"K001"_s;
    r.did = service.did;
    r.ygid = r.jingshou = service.adminYgid;
    r.spid = conn.Insert(u"hy_shangpin"_s, { { "userid", userid },
                                             { "ming", u"台球"_s },
                                             { "danwei", u"小时"_s },
                                             { "jia", QVariant::fromValue(Decimal::fromInt(10)) } });
    r.from = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    r.to = r.from.addSecs(3 * 3600);
    r.jia = u"10"_s;
    r.jine = u"30"_s;
    documents::DocumentNumber doc(kinds::TimedSale, QString::number(service.adminYgid));
    doc.open(conn, userid);

    std::vector<double> times;
    qint64 statements = 0;
    for (int i = 0; i <= settlements; ++i) {
        const TimingResult started = startTiming(conn, userid, doc, r);
        doc.open(conn, userid);
        const qint64 before = conn.traffic().statements;
        TimingResult settled;
        const double ms = bench::timed(
            [&] { settled = settleTiming(conn, userid, started.bianhao, r, false); });
        if (started.refusal || settled.refusal)
            throw db::DbError(started.refusal.value_or(settled.refusal.value_or(QString())));
        if (i == 0)
            continue; // the warm-up
        times.push_back(ms);
        statements = conn.traffic().statements - before;
    }
    out << (backend == db::Backend::Sqlite ? "sqlite  " : "postgres") << " settlement median "
        << QString::number(bench::median(times), 'f', 3) << " ms, " << statements
        << " statements\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    return bench::runOnBackends(argc, argv, 300,
                                [&](db::Backend backend, int n) { run(backend, n, out); });
}
