// A message to every member of a list of 100,000, as the member list's 发送短信 sends it: the send
// dialog's opening read of the listed members, then 发送 as the dialog runs it, beside the windows
// on a connection of its own under the progress box (checks, recipients read, one queue row per
// member in one transaction, the commit), with the bar fed as the rows go in. Before each round
// the queue is emptied. On the embedded back end and, when TAVELRO_TEST_PG names a server, on
// PostgreSQL (start it with bench/pgserver, which syncs every commit). Prints the medians of the
// opening and of the send, and the growth of the process's resident memory over its size before
// the send (memory freed is handed back and the peak reset before each round, through
// malloc_trim and /proc/self/clear_refs).
//
//     QT_QPA_PLATFORM=offscreen build/bin/bench_groupmessage [rounds [embedded|postgres [members]]]

#include "bench/backends.h"
#include "bench/measure.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/bulkinsert.h"
#include "foundation/db/transaction.h"
#include "foundation/ui/waitdlg.h"
#include "members/engine/memberlist.h"
#include "sms/engine/sending.h"

#include <QApplication>
#include <QProgressBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

using namespace tavelro;
using namespace Qt::StringLiterals;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

int g_members = 100000;

void raw(db::Connection &conn, const QString &text)
{
    QSqlQuery q(conn.handle());
    if (!q.exec(conn.nativeText(text)))
        qFatal("%s", qPrintable(q.lastError().text()));
}

void run(db::Backend backend, int rounds)
{
    QTextStream out(stdout);
    const char *name = backend == db::Backend::Sqlite ? "embedded" : "postgres";
    test::TestService service(backend);
    db::CAdoConn conn;
    {
        db::Transaction tx(conn);
        const qint64 lid
            = conn.Insert(u"hy_hylei"_s, { { "userid", service.userid }, { "ming", u"普通卡"_s } });
        db::BulkInsert rows(conn, u"hy_hy"_s, { "userid", "lid", "bianhao", "ming", "dianhua" });
        for (int i = 0; i < g_members; ++i)
            rows.add({ service.userid, lid, u"K%1"_s.arg(i, 7, 10, QChar(u'0')), u"会员%1"_s.arg(i),
                       u"139%1"_s.arg(i, 8, 10, QChar(u'0')) });
        rows.flush();
        conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=? where yhid=?",
                                { qint64(g_members) * 2 * (rounds + 1), service.userid }));
        tx.commit();
    }
    raw(conn, u"analyze"_s);

    const db::Sql list = members::memberListSelect(service.userid, true);
    std::vector<double> opening, sending, growth;
    for (int round = 0; round <= rounds; ++round) {
        raw(conn,
            backend == db::Backend::Postgres ? u"truncate duanxin.fslb"_s
                                             : u"delete from duanxin.fslb"_s);
        sms::SendRequest request { sms::SendMode::Members,
                                   sms::kNumberList,
                                   u"{客户}您好,本周会员日全场八折"_s,
                                   {},
                                   0,
                                   list };
        const double openMs
            = timed([&] { request.ids = sms::listedMembers(conn, service.userid, list); });
        const qint64 before = bench::restartPeakMemory();
        sms::SendResult result;
        int position = 0;
        const double sendMs = timed([&] {
            const ui::ProgressBox box = ui::openProgressBox(nullptr);
            ui::ProgressFeed feed(*box);
            ui::runBeside(*box, [&] {
                db::CAdoConn own;
                result = sms::sendMessage(
                    own, service.userid, request,
                    [&feed](qint64 done, qint64 items) { feed.report(done, items); });
            });
            position = box->m_ctlProgress->value();
        });
        const qint64 peak = bench::memoryKb("VmHWM:");
        if (!result.ok() || result.queued != g_members
            || position != std::min(g_members, CJinduDlg::MaxSteps))
            qFatal("round %d: %s, %d queued, bar at %d", round, qPrintable(result.refusal),
                   result.queued, position);
        if (round == 0)
            continue; // warm-up
        opening.push_back(openMs);
        sending.push_back(sendMs);
        growth.push_back((peak - before) / 1024.0);
    }
    out << name << ", " << g_members << " members, median of " << rounds << ": opening "
        << QString::number(median(opening), 'f', 0) << " ms, send "
        << QString::number(median(sending), 'f', 0) << " ms ("
        << QString::number(g_members / median(sending) * 1000, 'f', 0)
        << " rows/s), resident memory +" << QString::number(median(growth), 'f', 1)
        << " MiB at its peak during the send" << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 3)
        g_members = std::max(1, QString::fromLocal8Bit(argv[3]).toInt());
    return bench::runOnBackends(argc, argv, 5, run);
}
