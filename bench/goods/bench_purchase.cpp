// One purchase order of 20 lines as the purchase dialog posts it (postOrder: each line's goods
// checked, the store and the employee found, the number claimed and checked against the
// movements and the counter moved past it, per line the order line, the movement and the upserts
// of total and store stock, the commit; then the next number read for the next order) against the
// same statements written with prepared QSqlQuerys, on each back end, among 100,000 goods of the
// account. Each posting is timed alone; the sides alternate which goes first. Prints the medians
// and the ratio layer / raw of the medians and the median of the per-pair ratios.
//
//     build/bin/bench_purchase [postings [embedded|postgres]]   (TAVELRO_TEST_PG adds the service back end)

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/rawsql.h"
#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "goods/engine/stockposting.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

using namespace tavelro;
using namespace tavelro::goods;
using namespace Qt::StringLiterals;

using tavelro::bench::median;

namespace {

constexpr int kLines = 20;
constexpr int kGoods = 100000;
const QString kRawCounter = u"进货R"_s;

class Bench
{
public:
    explicit Bench(db::Backend backend)
        : m_service(backend)
        , m_userid(m_service.userid)
    {
        m_doc.open(m_conn, m_userid);
        prepareRaw();
        addGoods();
        for (int i = 0; i < kLines; ++i) {
            const QString row = QString::number(i + 1);
            m_layerLines.append({ row, m_goods.at(i), row, u"3"_s, u"2.5"_s, u"7.5"_s });
            m_rawGoods.append(m_goods.at(kGoods - 1 - i));
        }
        // The raw side keeps a counter and numbers of its own, so neither side finds the other's
        // number taken and does extra work for it.
        m_conn.ExecuteSql(db::Sql("insert into hy_bianhao (userid,lei,bianhao) values (?,?,1)",
                                  { m_userid, kRawCounter }));
    }

    void run(int postings, QTextStream &out, const char *name)
    {
        const bench::Pairs p = bench::alternate(
            postings, [&] { postLayer(); }, [&] { postRaw(); });
        verify(postings + 1);
        const double ml = median(p.layer), mr = median(p.raw);
        out << name << "  one purchase of " << kLines << " lines: layer "
            << QString::number(ml, 'f', 3) << " ms  raw " << QString::number(mr, 'f', 3)
            << " ms  ratio " << QString::number(ml / mr, 'f', 3) << "  (per pair "
            << QString::number(median(p.ratios), 'f', 3) << ")\n";
        out.flush();
    }

private:
    void addGoods()
    {
        QSqlQuery add
            = m_raw.prepared(u"insert into hy_shangpin (userid,ming,bianma,danwei,jia,jiru)"
                             " values (?,?,?,?,?,1) returning spid"_s);
        m_raw.begin();
        for (int i = 0; i < kGoods; ++i) {
            m_raw.exec(add,
                       { m_userid, u"商品%1"_s.arg(i), u"SP%1"_s.arg(i), u"件"_s,
                         Decimal::fromInt(2).raw() });
            add.next();
            m_goods.append(add.value(0).toLongLong());
            add.finish();
        }
        m_raw.plain(u"COMMIT"_s);
    }

    Q_NEVER_INLINE void postLayer()
    {
        OrderRequest r;
        r.did = m_service.did;
        r.ygid = m_service.adminYgid;
        r.beizhu = u"到货"_s;
        r.lines = m_layerLines;
        const OrderResult result = postOrder(m_conn, m_userid, m_doc, r);
        if (result.refusal || result.lines != kLines)
            qFatal("layer posting failed");
        m_doc.open(m_conn, m_userid);
    }

    void prepareRaw()
    {
        const bool pg = m_service.backend() == db::Backend::Postgres;
        const QString use = pg ? u" for key share"_s : QString();
        m_goodsRow
            = m_raw.prepared(u"select jiru from hy_shangpin where spid=? and userid=?"_s + use);
        m_store = m_raw.prepared(u"select did from hy_dian where did=? and userid=?"_s + use);
        m_employee = m_raw.prepared(u"select ygid from hy_yuangong where ygid=? and userid=?"_s);
        m_number.emplace(
            m_raw, kRawCounter,
            [](int counter) {
                return u"R"_s
                    + documents::formatDocNumber(documentKind(OrderKind::Jinhuo), {},
                                                 QDate::currentDate(), counter);
            },
            u"select kcmxid from hy_kucunmx where bianhao=? and userid=?"_s);
        m_line = m_raw.prepared(u"insert into hy_jintui"
                                " (userid, bianhao, did, ygid, lei, spid, shu, jia, jine, beizhu)"
                                " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        m_movement
            = m_raw.prepared(u"insert into hy_kucunmx"
                             " (userid, bianhao, lei, did, ygid, spid, shu, jia, jine, beizhu)"
                             " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        m_total = m_raw.prepared(u"insert into hy_kucun (userid, spid, kucun) values (?, ?, ?)"
                                 " on conflict (userid, spid)"
                                 " do update set kucun=hy_kucun.kucun+excluded.kucun"_s);
        m_inStore = m_raw.prepared(u"insert into hy_ckkucun (userid, did, spid, ckkucun)"
                                   " values (?, ?, ?, ?) on conflict (userid, spid, did)"
                                   " do update set ckkucun=hy_ckkucun.ckkucun+excluded.ckkucun"_s);
    }

    // Runs a select and reads its first row's first value.
    QVariant first(QSqlQuery &q, const QVariantList &values)
    {
        m_raw.exec(q, values);
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    }

    Q_NEVER_INLINE void postRaw()
    {
        const qint64 shu = Decimal::fromInt(3).raw();
        const qint64 jia = Decimal::parse(u"2.5").value().raw();
        const qint64 jine = Decimal::parse(u"7.5").value().raw();
        const qint64 did = m_service.did, ygid = m_service.adminYgid;
        m_raw.begin();
        for (const qint64 spid : std::as_const(m_rawGoods)) {
            if (first(m_goodsRow, { spid, m_userid }).toInt() != 1)
                qFatal("raw goods not kept in stock");
        }
        if (first(m_store, { did, m_userid }).isNull()
            || first(m_employee, { ygid, m_userid }).isNull())
            qFatal("raw store or employee missing");
        const QString number = m_number->claim(m_userid);
        for (const qint64 spid : std::as_const(m_rawGoods))
            m_raw.exec(m_line,
                       { m_userid, number, did, ygid, u"进货"_s, spid, shu, jia, jine, u"到货"_s });
        for (const qint64 spid : std::as_const(m_rawGoods)) {
            m_raw.exec(m_movement,
                       { m_userid, number, u"进货"_s, did, ygid, spid, shu, jia, jine, u"到货"_s });
            m_raw.exec(m_total, { m_userid, spid, shu });
            m_raw.exec(m_inStore, { m_userid, did, spid, shu });
        }
        m_raw.plain(u"COMMIT"_s);
        // The next order's number.
        m_number->open(m_userid);
    }

    // Every posting landed: its number, its lines and the stock of each side's goods.
    void verify(int postings)
    {
        const db::Recordset rs = m_conn.GetRecordset(
            db::Sql("select count(*) as n, count(distinct bianhao) as d from hy_kucunmx"
                    " where userid=?",
                    { m_userid }));
        const db::Recordset stock = m_conn.GetRecordset(
            db::Sql("select min(kucun) as lo, max(kucun) as hi, count(*) as n from hy_kucun"
                    " where userid=?",
                    { m_userid }));
        const Decimal expected = Decimal::fromInt(3 * postings);
        if (rs.integer(u"n") != 2 * kLines * postings || rs.integer(u"d") != 2 * postings
            || stock.integer(u"n") != 2 * kLines || stock.decimal(u"lo") != expected
            || stock.decimal(u"hi") != expected)
            qFatal("postings lost");
    }

    test::TestService m_service;
    qint64 m_userid;
    db::CAdoConn m_conn;
    bench::RawStatements m_raw { m_conn };
    documents::DocumentNumber m_doc { documentKind(OrderKind::Jinhuo), QString() };
    QList<qint64> m_goods, m_rawGoods;
    QList<OrderLine> m_layerLines;
    std::optional<bench::RawNumber> m_number;
    QSqlQuery m_goodsRow, m_store, m_employee, m_line, m_movement, m_total, m_inStore;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    return bench::runOnBackends(argc, argv, 300, [&](db::Backend backend, int postings) {
        Bench b(backend);
        b.run(postings, out, backend == db::Backend::Sqlite ? "sqlite  " : "postgres");
    });
}
