// The database layer against plain Qt SQL doing the same work: 1,000 member inserts in one
// transaction and 1,000 key look-ups, on each back end. Both sides run the same statement texts,
// bind the same values, read back the new key, and on a look-up hold every column of the row and
// read the balance as its scaled integer. The raw side keeps its prepared queries for the whole
// run, as the layer keeps its statements. Rounds alternate which side goes first; one warm-up
// round is not counted. Prints the medians and the ratio layer / raw, both of the medians and
// the median of each round's own ratio (steadier on a busy machine). The four sides stay out of
// line so that callgrind counts each of them apart.
//
//     build/bin/bench_dblayer [rounds]     (TAVELRO_TEST_PG adds the service back end)

#include "bench/measure.h"
#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>
#include <functional>

using namespace tavelro;
using namespace tavelro::db;

using tavelro::bench::median;
using tavelro::bench::timed;

namespace {

constexpr int Rows = 1000;

struct Timings
{
    std::vector<double> layer, raw;
};

void inOrder(bool layerFirst, const std::function<void()> &layer, const std::function<void()> &raw)
{
    (layerFirst ? layer : raw)();
    (layerFirst ? raw : layer)();
}

QString memberNumber(char side, int round, int i)
{
    return QStringLiteral("%1%2-%3").arg(QLatin1Char(side)).arg(round).arg(i);
}

class Bench
{
public:
    Bench(CAdoConn &c, qint64 userid) : m_c(c), m_userid(userid), m_insert(c.handle()), m_select(c.handle())
    {
        m_insert.prepare(c.nativeText(
            QStringLiteral("insert into hy_hy (userid,bianhao,ming,yufu) values (?,?,?,?) returning hyid")));
        m_select.setForwardOnly(true);
        m_select.prepare(c.nativeText(QStringLiteral("select * from hy_hy where hyid=? and userid=?")));
    }

    void round(int r, bool counted)
    {
        std::vector<qint64> layerKeys, rawKeys;
        const bool layerFirst = r % 2 == 0;
        auto layerInsert = [&] { m_ins.layer.push_back(timed([&] { insertLayer(r, layerKeys); })); };
        auto rawInsert = [&] { m_ins.raw.push_back(timed([&] { insertRaw(r, rawKeys); })); };
        inOrder(layerFirst, layerInsert, rawInsert);
        // Both sides read the same rows.
        qint64 layerSum = 0, rawSum = 0;
        auto layerSelect = [&] { m_sel.layer.push_back(timed([&] { layerSum = selectLayer(layerKeys); })); };
        auto rawSelect = [&] { m_sel.raw.push_back(timed([&] { rawSum = selectRaw(layerKeys); })); };
        inOrder(layerFirst, layerSelect, rawSelect);
        if (layerSum != rawSum || layerKeys.size() != rawKeys.size())
            qFatal("layer and raw disagree");
        if (!counted) {
            m_ins = {};
            m_sel = {};
        }
    }

    void print(QTextStream &out, const char *name) const
    {
        print(out, name, "insert", m_ins);
        print(out, name, "select", m_sel);
    }

private:
    static void print(QTextStream &out, const char *name, const char *what, const Timings &t)
    {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < t.layer.size(); ++i)
            ratios.push_back(t.layer[i] / t.raw[i]);
        const double layer = median(t.layer), raw = median(t.raw);
        out << name << "  " << what << ": layer " << QString::number(layer, 'f', 2) << "  raw "
            << QString::number(raw, 'f', 2) << "  ratio " << QString::number(layer / raw, 'f', 3)
            << "  (per round " << QString::number(median(ratios), 'f', 3) << ")\n";
    }

    // The same transaction statement on both sides (the layer's writer lock on SQLite).
    void rawTransaction(const QString &text)
    {
        QSqlQuery q(m_c.handle());
        if (!q.exec(m_c.nativeText(text)))
            qFatal("%s", qPrintable(q.lastError().text()));
    }

    Q_NEVER_INLINE void insertLayer(int r, std::vector<qint64> &keys)
    {
        Transaction tx(m_c);
        for (int i = 0; i < Rows; ++i)
            keys.push_back(m_c.Insert(QStringLiteral("hy_hy"),
                                      {{"userid", m_userid},
                                       {"bianhao", memberNumber('L', r, i)},
                                       {"ming", QStringLiteral("张三")},
                                       {"yufu", QVariant::fromValue(Decimal::fromInt(i))}}));
        tx.commit();
    }

    Q_NEVER_INLINE void insertRaw(int r, std::vector<qint64> &keys)
    {
        rawTransaction(m_c.backend() == Backend::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                        : QStringLiteral("BEGIN"));
        for (int i = 0; i < Rows; ++i) {
            m_insert.bindValue(0, m_userid);
            m_insert.bindValue(1, memberNumber('R', r, i));
            m_insert.bindValue(2, QStringLiteral("张三"));
            m_insert.bindValue(3, Decimal::fromInt(i).raw());
            if (!m_insert.exec())
                qFatal("%s", qPrintable(m_insert.lastError().text()));
            keys.push_back(m_insert.next() ? m_insert.value(0).toLongLong() : 0);
            m_insert.finish();
        }
        rawTransaction(QStringLiteral("COMMIT"));
    }

    Q_NEVER_INLINE qint64 selectLayer(const std::vector<qint64> &keys)
    {
        qint64 sum = 0;
        for (qint64 key : keys) {
            Recordset rs = m_c.GetRecordset(Sql("select * from hy_hy where hyid=? and userid=?", {key, m_userid}));
            sum += rs.decimal(u"yufu").raw();
        }
        return sum;
    }

    Q_NEVER_INLINE qint64 selectRaw(const std::vector<qint64> &keys)
    {
        qint64 sum = 0;
        for (qint64 key : keys) {
            m_select.bindValue(0, key);
            m_select.bindValue(1, m_userid);
            if (!m_select.exec())
                qFatal("%s", qPrintable(m_select.lastError().text()));
            // The column layout once per prepared query, as the layer keeps it per statement.
            if (m_yufu < 0) {
                const QSqlRecord record = m_select.record();
                m_yufu = record.indexOf(QStringLiteral("yufu"));
                m_columns = record.count();
            }
            std::vector<QVariantList> rows;
            while (m_select.next()) {
                QVariantList row;
                row.reserve(m_columns);
                for (int i = 0; i < m_columns; ++i)
                    row.append(m_select.value(i));
                rows.push_back(std::move(row));
            }
            m_select.finish();
            if (!rows.empty())
                sum += rows.front().at(m_yufu).toLongLong();
        }
        return sum;
    }

    CAdoConn &m_c;
    qint64 m_userid;
    QSqlQuery m_insert;
    QSqlQuery m_select;
    int m_yufu = -1;
    int m_columns = 0;
    Timings m_ins, m_sel;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 9;
    QTextStream out(stdout);
    std::vector<Backend> backends {Backend::Sqlite};
    if (test::postgresAvailable())
        backends.push_back(Backend::Postgres);
    out << "rows per round: " << Rows << ", rounds: " << rounds << " (+1 warm-up), medians in ms\n";
    for (Backend b : backends) {
        test::TestService service(b);
        CAdoConn c;
        c.Connect();
        Bench bench(c, service.userid);
        for (int r = 0; r <= rounds; ++r)
            bench.round(r, r > 0);
        bench.print(out, b == Backend::Sqlite ? "sqlite    " : "postgresql");
        out.flush();
    }
    return 0;
}
