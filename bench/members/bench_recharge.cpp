// One recharge posting as the recharge dialog makes it (postRecharge: the member locked and read,
// the operator and the store held, the card type and its minimum, the number claimed by moving
// its counter on and checked against the journal, the journal row, the relative balance update,
// then under a savepoint the notice built from the account's switch, stock, template and
// signature and queued, the commit; then the next number read for the next document) against the
// same statements written with prepared QSqlQuerys, on each back end. Each posting is timed
// alone; the sides alternate which goes first. Prints the medians, the ratio layer / raw of the
// medians and the median of the per-pair ratios, and the statements each side sent per posting
// (the layer's by its own count), which must agree. On PostgreSQL then as many layer postings
// alone, with the server's own figures of them: the share of the members' row updates that stayed
// on their page without an index write (HOT, pg_stat_user_tables) and the server time of one
// posting, the mean of the time the server spent executing their statements
// (pg_stat_database.active_time: the commit's wait for the disk counts, the network does not).
//
//     build/bin/bench_recharge [postings [embedded|postgres]]   (TAVELRO_TEST_PG adds the service back end)

#include "bench/backends.h"
#include "bench/measure.h"
#include "bench/rawsql.h"
#include "tests/support/testservice.h"

#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"
#include "members/engine/kinds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <functional>

using namespace tavelro;
using namespace tavelro::members;
using namespace tavelro::cashdesk;
using namespace Qt::StringLiterals;

using tavelro::bench::median;

namespace {

const QString kRawCounter = u"充值R"_s;

class Bench
{
public:
    explicit Bench(db::Backend backend)
        : m_service(backend)
        , m_userid(m_service.userid)
    {
        const qint64 lid = m_conn.Insert(
            u"hy_hylei"_s, { { "userid", m_userid }, { "ming", u"储值卡"_s }, { "chongzhi", 1 } });
        m_conn.Insert(u"hy_hychongzhi"_s,
                      { { "userid", m_userid },
                        { "lid", lid },
                        { "zuidi", QVariant::fromValue(Decimal::fromInt(10)) } });
        m_layerCard = addMember(lid, u"L001"_s, u"13800000001"_s);
        m_rawCard = addMember(lid, u"R001"_s, u"13800000002"_s);
        m_conn.ExecuteSql(
            db::Sql("update duanxin.cangku set shu=1000000 where yhid=?", { m_userid }));
        m_conn.ExecuteSql(db::Sql("update hy_shezhi set canshu=1 where lei='chongzhi' and "
                                  "ming='充值发送短信' and userid=?",
                                  { m_userid }));
        // The raw side keeps a counter and numbers of its own, so neither side finds the other's
        // number taken and does extra work for it.
        m_conn.ExecuteSql(db::Sql("insert into hy_bianhao (userid,lei,bianhao) values (?,?,1)",
                                  { m_userid, kRawCounter }));
        // Shown last, as a dialog does between postings: the connection plans as it goes on to
        // between them (for reads by key), and both sides run on it.
        m_doc.open(m_conn, m_userid);
        prepareRaw();
    }

    void run(int postings, QTextStream &out, const char *name)
    {
        bench::compareSides(
            out, name, "one recharge posting", postings, m_conn, m_raw, [&] { postLayer(0); },
            [&] { postRaw(0); }, [&](int posted) { verify(posted); });
    }

    void runOnServer(int postings, QTextStream &out, const char *name)
    {
        if (m_service.backend() != db::Backend::Postgres)
            return;
        const ServerFigures before = serverFigures();
        for (int i = 0; i < postings; ++i)
            postLayer(0);
        const ServerFigures after = serverFigures();
        const qint64 updates = after.updates - before.updates;
        const qint64 hot = after.hot - before.hot;
        out << name << "  one recharge posting on the server: "
            << QString::number((after.activeMs - before.activeMs) / postings, 'f', 3)
            << " ms (mean active time of " << postings << ")  HOT updates of hy_hy "
            << QString::number(updates ? 100.0 * hot / updates : 0.0, 'f', 1) << " % (" << hot
            << " of " << updates << ")\n";
        out.flush();
    }

private:
    struct ServerFigures
    {
        qint64 updates = 0;
        qint64 hot = 0;
        double activeMs = 0;
    };

    // The server counts a session's work when the session goes idle, at most once a second
    // unless asked to at once.
    ServerFigures serverFigures()
    {
        QSqlQuery q(m_conn.handle());
        if (!q.exec(u"select pg_stat_force_next_flush()"_s))
            qFatal("no statistics: %s", qPrintable(q.lastError().text()));
        ServerFigures f;
        if (!q.exec(u"select n_tup_upd,n_tup_hot_upd from pg_stat_user_tables"
                    " where relid='yqb.hy_hy'::regclass"_s)
            || !q.next())
            qFatal("no statistics of hy_hy: %s", qPrintable(q.lastError().text()));
        f.updates = q.value(0).toLongLong();
        f.hot = q.value(1).toLongLong();
        if (!q.exec(u"select active_time from pg_stat_database where datname=current_database()"_s)
            || !q.next())
            qFatal("no statistics of the database: %s", qPrintable(q.lastError().text()));
        f.activeMs = q.value(0).toDouble();
        return f;
    }

    qint64 addMember(qint64 lid, const QString &card, const QString &phone)
    {
        return m_conn.Insert(u"hy_hy"_s,
                             { { "userid", m_userid },
                               { "lid", lid },
                               { "bianhao", card },
                               { "ming", u"王小明"_s },
                               { "dianhua", phone } });
    }

    Q_NEVER_INLINE void postLayer(int)
    {
        RechargeRequest r;
        r.hyid = m_layerCard;
        r.shownCard = u"L001"_s;
        r.did = m_service.did;
        r.ygid = m_service.adminYgid;
        r.cash = Decimal::fromInt(100);
        r.amount = r.cash;
        r.store = u"本店"_s;
        const RechargeResult result = postRecharge(m_conn, m_userid, m_doc, r);
        if (result.refusal || !result.noticeError.isEmpty()
            || result.notice.outcome != Notice::Ready)
            qFatal("layer posting failed");
        m_doc.open(m_conn, m_userid);
    }

    void prepareRaw()
    {
        const bool pg = m_service.backend() == db::Backend::Postgres;
        const QString lock = pg ? u" for update"_s : QString();
        m_member = m_raw.prepared(
            u"select bianhao,ming,dianhua,lid,zuofei,yufu,daoqi from hy_hy where hyid=? and userid=?"_s
            + lock);
        const QString use = pg ? u" for key share"_s : QString();
        m_operator
            = m_raw.prepared(u"select ygid from hy_yuangong where ygid=? and userid=?"_s + use);
        m_store = m_raw.prepared(u"select did from hy_dian where did=? and userid=?"_s + use);
        m_type = m_raw.prepared(u"select * from hy_hylei where lid=? and userid=?"_s);
        m_minimum = m_raw.prepared(
            u"select zuidi from hy_hychongzhi where lid=? and userid=? order by czid desc"_s);
        m_number.emplace(
            m_raw, kRawCounter,
            [ygid = u"R"_s + QString::number(m_service.adminYgid)](int counter) {
                return documents::formatDocNumber(cashdesk::kinds::Recharge, ygid,
                                                  QDate::currentDate(), counter);
            },
            u"select bianhao from hy_caiwumx where bianhao=? and userid=?"_s);
        m_journal = m_raw.prepared(
            u"insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,yufuzeng) values (?,?,?,?,?,?,?,?,?,?) returning cwmxid"_s);
        m_update = m_raw.prepared(u"update hy_hy set yufu=yufu+? where hyid=? and userid=?"_s);
        m_option = m_raw.prepared(
            u"select sid from hy_shezhi where lei=? and ming=? and canshu=1 and userid=?"_s);
        m_switch = m_raw.prepared(u"select dxzt from yonghu.yonghu where yhid=?"_s);
        m_stock = m_raw.prepared(u"select shu from duanxin.cangku where yhid=?"_s);
        m_template = m_raw.prepared(u"select neirong from hy_dxmoban where ming=? and userid=?"_s);
        m_signature = m_raw.prepared(u"select ming from hy_dxqianming where userid=?"_s);
        m_time = m_raw.prepared(
            u"select shijian,mingxi from hy_caiwumx where bianhao=? and userid=? order by cwmxid"_s);
        m_queue = m_raw.prepared(
            u"insert into duanxin.fslb (yhid,hao,neirong,shenhe) values (?,?,?,?) returning fslbid"_s);
    }

    Q_NEVER_INLINE void postRaw(int)
    {
        const qint64 amount = Decimal::fromInt(100).raw();
        m_raw.begin();
        m_raw.run(m_member, { m_rawCard, m_userid });
        m_member.next();
        const QString phone = m_member.value(2).toString();
        const QString holder = m_member.value(1).toString();
        const qint64 before = m_member.value(5).toLongLong();
        const qint64 lid = m_member.value(3).toLongLong();
        m_member.finish();
        for (auto [held, key] : { std::pair { &m_operator, m_service.adminYgid },
                                  std::pair { &m_store, m_service.did } }) {
            m_raw.run(*held, { key, m_userid });
            if (!held->next())
                qFatal("raw operator or store missing");
            held->finish();
        }
        m_raw.run(m_type, { lid, m_userid });
        m_type.next();
        m_type.finish();
        m_raw.run(m_minimum, { lid, m_userid });
        m_minimum.next();
        m_minimum.finish();
        const QString number = m_number->claim(m_userid);
        m_raw.run(m_journal,
                   { m_userid, m_rawCard, m_service.did, m_service.adminYgid, number, u"充值"_s,
                     amount, amount, u""_s, amount });
        m_journal.next();
        m_journal.finish();
        m_raw.run(m_update, { amount, m_rawCard, m_userid });

        m_raw.plain(u"SAVEPOINT part"_s);
        m_raw.run(m_option, { u"chongzhi"_s, u"充值发送短信"_s, m_userid });
        const bool wanted = m_option.next();
        m_option.finish();
        m_raw.run(m_switch, { m_userid });
        m_switch.next();
        const bool on = m_switch.value(0).toInt() != 0;
        m_switch.finish();
        m_raw.run(m_stock, { m_userid });
        m_stock.next();
        m_stock.finish();
        m_raw.run(m_template, { u"充值"_s, m_userid });
        m_template.next();
        QString text = m_template.value(0).toString();
        m_template.finish();
        m_raw.run(m_signature, { m_userid });
        m_signature.next();
        m_signature.finish();
        m_raw.run(m_time, { number, m_userid });
        m_time.next();
        const QString time = m_time.value(0).toDateTime().toString(u"yyyy-MM-dd HH:mm:ss");
        m_time.finish();
        const QString money = Decimal::fromRaw(before + amount).toPlainText();
        for (const auto &[key, value] : { std::pair { u"{客户}"_s, holder },
                                          { u"{时间}"_s, time },
                                          { u"{充值金额}"_s, u"100"_s },
                                          { u"{现金}"_s, u"100"_s },
                                          { u"{现有金额}"_s, money },
                                          { u"{门店}"_s, u"本店"_s },
                                          { u"{到期}"_s, u"无"_s } })
            text.replace(key, value);
        if (!wanted || !on)
            qFatal("raw notice not wanted");
        m_raw.run(m_queue, { m_userid, phone, text, 1 });
        m_queue.next();
        m_queue.finish();
        m_raw.plain(u"RELEASE SAVEPOINT part"_s);
        m_raw.plain(u"COMMIT"_s);

        // The next number shown.
        m_number->open(m_userid);
    }

    // Both cards got every posting, every posting has its own number and its queued notice.
    void verify(int postings)
    {
        const db::Recordset rs = m_conn.GetRecordset(db::Sql(
            "select count(*) as n, count(distinct bianhao) as d, sum(mingxi) as s from hy_caiwumx "
            "where userid=?",
            { m_userid }));
        const db::Recordset q = m_conn.GetRecordset(
            db::Sql("select count(*) as n from duanxin.fslb where yhid=?", { m_userid }));
        const qint64 expected = 2 * (postings + 0);
        if (rs.integer(u"n") != expected || rs.integer(u"d") != expected
            || q.integer(u"n") != expected)
            qFatal("postings lost: %lld rows, %lld numbers, %lld notices, expected %lld",
                   rs.integer(u"n"), rs.integer(u"d"), q.integer(u"n"), expected);
    }

    test::TestService m_service;
    qint64 m_userid;
    db::CAdoConn m_conn;
    bench::RawStatements m_raw { m_conn };
    documents::DocumentNumber m_doc { cashdesk::kinds::Recharge,
                                      QString::number(m_service.adminYgid) };
    qint64 m_layerCard = 0, m_rawCard = 0;
    std::optional<bench::RawNumber> m_number;
    QSqlQuery m_member, m_operator, m_store, m_type, m_minimum, m_journal, m_update, m_option,
        m_switch, m_stock, m_template, m_signature, m_time, m_queue;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    return bench::runOnBackends(argc, argv, 500, [&](db::Backend backend, int postings) {
        Bench b(backend);
        const char *name = backend == db::Backend::Sqlite ? "sqlite  " : "postgres";
        b.run(postings, out, name);
        b.runOnServer(postings, out, name);
    });
}
