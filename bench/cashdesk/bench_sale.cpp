// One sale of five lines as the sale dialog posts it (postSale: the member locked and read, the
// operator and the store held, the card type with its points rule, each line's goods held, the
// employee held, the number claimed by moving its counter on and checked against the journal, the
// journal row, the five lines, the movements and both stocks of the three goods kept in stock,
// the relative update of balance, consumption and points, the commit; then the next number read
// for the next sale) against the same statements written with prepared QSqlQuerys, on each back
// end. Each sale is timed alone; the sides alternate which goes first. Prints the medians, the
// ratio layer / raw of the medians and the median of the per-pair ratios, and the statements each
// side sent per sale (the layer's by its own count), which must agree.
//
//     build/bin/bench_sale [sales [embedded|postgres]]   (TAVELRO_TEST_PG adds the service back end)

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/rawsql.h"
#include "tests/support/testservice.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/sale.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>

using namespace tavelro;
using namespace tavelro::cashdesk;
using namespace Qt::StringLiterals;

using tavelro::bench::median;

namespace {

const QString kRawCounter = u"消费R"_s;

// The lines of every sale: three goods kept in stock, two services, at 10 less 15 %.
struct Line
{
    int goods; // index into the goods
    const char *shu;
    const char *jine;
};
constexpr Line kLines[] = { { 0, "2", "17" }, { 3, "1", "9" }, { 1, "1", "9" },
                            { 4, "3", "26" }, { 2, "0.5", "4" } };

class Bench
{
public:
    explicit Bench(db::Backend backend)
        : m_service(backend)
        , m_userid(m_service.userid)
    {
        m_lid = m_conn.Insert(u"hy_hylei"_s,
                              { { "userid", m_userid },
                                { "ming", u"储值卡"_s },
                                { "chongzhi", 1 },
                                { "jifen", 1 } });
        m_conn.Insert(u"hy_hychongzhi"_s,
                      { { "userid", m_userid },
                        { "lid", m_lid },
                        { "zuidi", QVariant::fromValue(Decimal()) } });
        m_conn.Insert(u"hy_hyjifen"_s,
                      { { "userid", m_userid },
                        { "lid", m_lid },
                        { "xiaofei", QVariant::fromValue(Decimal::fromInt(3)) },
                        { "jifen", QVariant::fromValue(Decimal::fromInt(1)) } });
        m_layerCard = addMember(u"L001"_s, u"13800000001"_s);
        m_rawCard = addMember(u"R001"_s, u"13800000002"_s);
        for (int i = 0; i < 5; ++i)
            m_goods[i] = m_conn.Insert(u"hy_shangpin"_s,
                                       { { "userid", m_userid },
                                         { "ming", u"商品%1"_s.arg(i) },
                                         { "jia", QVariant::fromValue(Decimal::fromInt(10)) },
                                         { "jiru", i < 3 ? 1 : 0 } });
        // The raw side keeps a counter and numbers of its own, so neither side finds the other's
        // number taken and does extra work for it.
        m_conn.ExecuteSql(db::Sql("insert into hy_bianhao (userid,lei,bianhao) values (?,?,1)",
                                  { m_userid, kRawCounter }));
        // Shown last, as a dialog does between postings: the connection plans as it goes on to
        // between them (for reads by key), and both sides run on it.
        m_doc.open(m_conn, m_userid);
        for (const Line &l : kLines)
            m_request.lines.append({ QString::number(m_request.lines.size() + 1), m_goods[l.goods],
                                     u"商品"_s, QString::fromLatin1(l.shu), u"10"_s, u"85"_s,
                                     QString::fromLatin1(l.jine) });
        m_request.hyid = m_layerCard;
        m_request.shownCard = u"L001"_s;
        m_request.did = m_service.did;
        m_request.ygid = m_request.jingshou = m_service.adminYgid;
        m_request.store = u"本店"_s;
        prepareRaw();
    }

    void run(int sales, QTextStream &out, const char *name)
    {
        bench::compareSides(
            out, name, "one sale of 5 lines", sales, m_conn, m_raw, [&] { postLayer(0); },
            [&] { postRaw(0); }, [&](int posted) { verify(posted); });
    }

private:
    qint64 addMember(const QString &card, const QString &phone)
    {
        return m_conn.Insert(u"hy_hy"_s,
                             { { "userid", m_userid },
                               { "lid", m_lid },
                               { "bianhao", card },
                               { "ming", u"王小明"_s },
                               { "dianhua", phone },
                               { "yufu", QVariant::fromValue(Decimal::fromInt(100'000'000)) } });
    }

    Q_NEVER_INLINE void postLayer(int)
    {
        const SaleResult result = postSale(m_conn, m_userid, m_doc, m_request, false);
        if (result.refusal)
            qFatal("layer sale refused: %s", qPrintable(*result.refusal));
        m_doc.open(m_conn, m_userid);
    }

    void prepareRaw()
    {
        const bool pg = m_service.backend() == db::Backend::Postgres;
        const QString lock = pg ? u" for update"_s : QString();
        const QString use = pg ? u" for key share"_s : QString();
        m_member = m_raw.prepared(u"select bianhao,ming,dianhua,lid,zuofei,yufu,xiaofei,jifen,daoqi"
                                  " from hy_hy where hyid=? and userid=?"_s
                                  + lock);
        m_employee
            = m_raw.prepared(u"select ygid from hy_yuangong where ygid=? and userid=?"_s + use);
        m_store = m_raw.prepared(u"select did from hy_dian where did=? and userid=?"_s + use);
        m_type = m_raw.prepared(u"select * from hy_hylei where lid=? and userid=?"_s);
        m_points = m_raw.prepared(
            u"select xiaofei, jifen from hy_hyjifen where lid=? and userid=? order by jfid desc"_s);
        m_minimum = m_raw.prepared(
            u"select zuidi from hy_hychongzhi where lid=? and userid=? order by czid desc"_s);
        m_goodsRow
            = m_raw.prepared(u"select jiru from hy_shangpin where spid=? and userid=?"_s + use);
        m_number.emplace(
            m_raw, kRawCounter,
            [ygid = u"R"_s + QString::number(m_service.adminYgid)](int counter) {
                return documents::formatDocNumber(kinds::Sale, ygid, QDate::currentDate(),
                                                  counter);
            },
            u"select bianhao from hy_caiwumx where bianhao=? and userid=?"_s);
        m_journal = m_raw.prepared(
            u"insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,"
            "yufuzeng,jifenzeng) values (?,?,?,?,?,?,?,?,?,?,?) returning cwmxid"_s);
        m_line = m_raw.prepared(u"insert into hy_spxfmx"
                                " (userid, hyid, bianhao, spid, shu, jia, zhekou, jine, beizhu)"
                                " values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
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
        m_update = m_raw.prepared(u"update hy_hy set yufu=yufu+?,xiaofei=xiaofei+?,jifen=jifen+?"
                                  " where hyid=? and userid=?"_s);
    }

    bool held(QSqlQuery &q, const QVariantList &values)
    {
        m_raw.run(q, values);
        const bool found = q.next();
        q.finish();
        return found;
    }

    Q_NEVER_INLINE void postRaw(int)
    {
        const qint64 ygid = m_service.adminYgid, did = m_service.did;
        m_raw.begin();
        m_raw.run(m_member, { m_rawCard, m_userid });
        m_member.next();
        const qint64 lid = m_member.value(3).toLongLong();
        m_member.finish();
        if (!held(m_employee, { ygid, m_userid }) || !held(m_store, { did, m_userid }))
            qFatal("raw operator or store missing");
        held(m_type, { lid, m_userid });
        m_raw.run(m_points, { lid, m_userid });
        m_points.next();
        const qint64 step = m_points.value(0).toLongLong(), per = m_points.value(1).toLongLong();
        m_points.finish();
        held(m_minimum, { lid, m_userid });
        bool kept[5];
        Decimal amount;
        for (int i = 0; i < 5; ++i) {
            m_raw.run(m_goodsRow, { m_goods[kLines[i].goods], m_userid });
            if (!m_goodsRow.next())
                qFatal("raw goods missing");
            kept[i] = m_goodsRow.value(0).toInt() == 1;
            m_goodsRow.finish();
            amount += *Decimal::parse(QString::fromLatin1(kLines[i].jine));
        }
        if (!held(m_employee, { ygid, m_userid }))
            qFatal("raw employee missing");
        const Decimal earned
            = Decimal::mulDiv(amount, Decimal::fromRaw(per), Decimal::fromRaw(step), 0);

        const QString number = m_number->claim(m_userid);
        m_raw.run(m_journal,
                  { m_userid, m_rawCard, did, ygid, number, kinds::Sale.lei, amount.raw(),
                    amount.raw(), u""_s, (-amount).raw(), earned.raw() });
        m_journal.next();
        m_journal.finish();
        const qint64 price = Decimal::fromInt(10).raw(), percent = Decimal::fromInt(85).raw();
        for (const Line &l : kLines)
            m_raw.run(m_line, { m_userid, m_rawCard, number, m_goods[l.goods],
                                Decimal::parse(QString::fromLatin1(l.shu))->raw(), price, percent,
                                Decimal::parse(QString::fromLatin1(l.jine))->raw(), u""_s });
        Line sorted[5];
        int movements = 0;
        for (int i = 0; i < 5; ++i) {
            if (!kept[i])
                continue;
            const Line &l = kLines[i];
            m_raw.run(m_movement, { m_userid, number, kinds::Sale.lei, did, ygid, m_goods[l.goods],
                                    Decimal::parse(QString::fromLatin1(l.shu))->raw(), price,
                                    Decimal::parse(QString::fromLatin1(l.jine))->raw(),
                                    u""_s });
            sorted[movements++] = l;
        }
        std::stable_sort(sorted, sorted + movements,
                         [&](const Line &a, const Line &b) { return m_goods[a.goods] < m_goods[b.goods]; });
        for (int i = 0; i < movements; ++i) {
            const qint64 out = (-*Decimal::parse(QString::fromLatin1(sorted[i].shu))).raw();
            m_raw.run(m_total, { m_userid, m_goods[sorted[i].goods], out });
            m_raw.run(m_inStore, { m_userid, did, m_goods[sorted[i].goods], out });
        }
        m_raw.run(m_update,
                  { (-amount).raw(), amount.raw(), earned.raw(), m_rawCard, m_userid });
        m_raw.plain(u"COMMIT"_s);

        // The next number shown.
        m_number->open(m_userid);
    }

    // Both cards got every sale, each under its own number, with its lines, and the stock went
    // down by both sides' sales.
    void verify(int sales)
    {
        const db::Recordset rs = m_conn.GetRecordset(db::Sql(
            "select count(*) as n, count(distinct bianhao) as d from hy_caiwumx where userid=?",
            { m_userid }));
        const qint64 lines
            = m_conn.GetRecordset(db::Sql("select count(*) as n from hy_spxfmx where userid=?",
                                          { m_userid }))
                  .integer(u"n");
        const Decimal stock
            = m_conn.GetRecordset(db::Sql("select kucun from hy_kucun where spid=? and userid=?",
                                          { m_goods[0], m_userid }))
                  .decimal(u"kucun");
        const qint64 expected = 2 * sales;
        if (rs.integer(u"n") != expected || rs.integer(u"d") != expected || lines != 5 * expected
            || stock != Decimal::fromInt(-2 * expected))
            qFatal("sales lost: %lld rows, %lld numbers, %lld lines, expected %lld",
                   rs.integer(u"n"), rs.integer(u"d"), lines, expected);
    }

    test::TestService m_service;
    qint64 m_userid;
    db::CAdoConn m_conn;
    bench::RawStatements m_raw { m_conn };
    documents::DocumentNumber m_doc { kinds::Sale, QString::number(m_service.adminYgid) };
    qint64 m_lid = 0, m_layerCard = 0, m_rawCard = 0;
    qint64 m_goods[5] = {};
    SaleRequest m_request;
    std::optional<bench::RawNumber> m_number;
    QSqlQuery m_member, m_employee, m_store, m_type, m_points, m_minimum, m_goodsRow, m_journal,
        m_line, m_movement, m_total, m_inStore, m_update;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    return bench::runOnBackends(argc, argv, 500, [&](db::Backend backend, int sales) {
        Bench b(backend);
        b.run(sales, out, backend == db::Backend::Sqlite ? "sqlite  " : "postgres");
    });
}
