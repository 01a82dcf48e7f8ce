// The database layer against plain Qt SQL: the same inserts and key look-ups through the
// connection classes and through a prepared QSqlQuery, on each back end. Prints medians of
// several rounds and the ratio layer / raw.
//
//     build/bin/bench_dblayer [rounds]     (TAVELRO_TEST_PG adds the service back end)

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>

using namespace tavelro;
using namespace tavelro::db;

namespace {

constexpr int Rows = 1000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures
{
    std::vector<double> layerInsert, rawInsert, layerSelect, rawSelect;
};

void round(CAdoConn &c, qint64 userid, int r, Figures &f)
{
    QElapsedTimer t;
    std::vector<qint64> keys;

    t.start();
    {
        Transaction tx(c);
        for (int i = 0; i < Rows; ++i)
            keys.push_back(c.Insert(QStringLiteral("hy_hy"),
                                    {{"userid", userid}, {"bianhao", QStringLiteral("L%1-%2").arg(r).arg(i)},
                                     {"ming", QStringLiteral("张三")}, {"yufu", QVariant::fromValue(Decimal::fromInt(i))}}));
        tx.commit();
    }
    f.layerInsert.push_back(t.nsecsElapsed() / 1e6);

    QSqlDatabase db = c.handle();
    t.restart();
    {
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into hy_hy (userid,bianhao,ming,yufu) values (?,?,?,?) returning hyid"));
        for (int i = 0; i < Rows; ++i) {
            q.bindValue(0, userid);
            q.bindValue(1, QStringLiteral("R%1-%2").arg(r).arg(i));
            q.bindValue(2, QStringLiteral("张三"));
            q.bindValue(3, qint64(i) * Decimal::Scale);
            if (!q.exec())
                qFatal("%s", qPrintable(q.lastError().text()));
            q.next();
            q.finish();
        }
        db.commit();
    }
    f.rawInsert.push_back(t.nsecsElapsed() / 1e6);

    t.restart();
    qint64 sum = 0;
    for (qint64 key : keys) {
        Recordset rs = c.GetRecordset(Sql("select * from hy_hy where hyid=? and userid=?", {key, userid}));
        sum += rs.decimal(u"yufu").raw();
    }
    f.layerSelect.push_back(t.nsecsElapsed() / 1e6);

    t.restart();
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select * from hy_hy where hyid=? and userid=?"));
        for (qint64 key : keys) {
            q.bindValue(0, key);
            q.bindValue(1, userid);
            q.exec();
            if (q.next())
                sum -= q.value(QStringLiteral("yufu")).toLongLong();
            q.finish();
        }
    }
    f.rawSelect.push_back(t.nsecsElapsed() / 1e6);
    if (sum != 0)
        qFatal("layer and raw reads disagree");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    QTextStream out(stdout);
    std::vector<Backend> backends {Backend::Sqlite};
    if (test::postgresAvailable())
        backends.push_back(Backend::Postgres);
    out << "rows per round: " << Rows << ", rounds: " << rounds << ", medians in ms\n";
    for (Backend b : backends) {
        test::TestService service(b);
        CAdoConn c;
        c.Connect();
        Figures f;
        for (int r = 0; r < rounds; ++r)
            round(c, service.userid, r, f);
        const char *name = b == Backend::Sqlite ? "sqlite    " : "postgresql";
        out << name << "  insert: layer " << median(f.layerInsert) << "  raw " << median(f.rawInsert)
            << "  ratio " << median(f.layerInsert) / median(f.rawInsert) << '\n';
        out << name << "  select: layer " << median(f.layerSelect) << "  raw " << median(f.rawSelect)
            << "  ratio " << median(f.layerSelect) / median(f.rawSelect) << '\n';
        out.flush();
    }
    return 0;
}
