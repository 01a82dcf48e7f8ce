/*
 * Builds a shop of a given number of members for the benchmarks and checks that it was made. The
 * constructor runs fill and then, if asked, addTimings; addTimings reads the goods category and
 * the members that fill wrote, so it must come after it. fill writes member types, members, a
 * consumption and a stock movement per member, goods and their stock in two stores, then analyses
 * and commits. keepEmbeddedShop copies an embedded shop's database file to a directory named by
 * the environment.
 */
#include "scaleshop.h"

#include "foundation/db/statistics.h"
#include "foundation/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace tavelro::bench {

namespace {

    // The whole number a statement reads as k.
    qint64 number(db::CAdoConn &conn, const db::Sql &sql)
    {
        // Every statement passed here names its one value k.
        return conn.GetRecordset(sql).integer(u"k");
    }

} // namespace

ScaleShop::ScaleShop(db::Backend backend, int members, bool timings)
    : service(backend)
    , userid(service.userid)
    , n(members)
    , today(QDate::currentDate())
{
    // The recharge member type's key, which fill returns, is kept on the shop.
    rechargeType = fill(conn, service, n, today);
    if (timings)
        addTimings(conn, service, n, today);
}

QString keepEmbeddedShop(db::CAdoConn &conn, const test::TestService &service)
{
    const QString keep = qEnvironmentVariable("TAVELRO_BENCH_KEEP");
    // An unset variable or a service back end keeps nothing and returns an empty path.
    if (keep.isEmpty() || service.backend() != db::Backend::Sqlite)
        return {};
    // The checkpoint moves the write-ahead log into the database file, so the copied file holds
    // every row.
    QSqlQuery(conn.handle()).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    const QString from = service.dataRoot() + u"/QHF_YQB_Data/Data/yqb.db"_s;
    const QString to = keep + u"/embedded/QHF_YQB_Data/Data"_s;
    QDir().mkpath(to);
    // QFile::copy does not overwrite an existing file, so the old copy is removed first.
    QFile::remove(to + u"/yqb.db"_s);
    if (!QFile::copy(from, to + u"/yqb.db"_s))
        qFatal("the shop was not kept");
    return keep + u"/embedded"_s;
}

qint64 ScaleShop::fill(db::CAdoConn &conn, const test::TestService &service, int n,
                       const QDate &today)
{
    // Fills with the service's own shop, store and administrator.
    return fill(conn, service.userid, service.did, service.adminYgid, n, today);
}

qint64 ScaleShop::fill(db::CAdoConn &conn, qint64 userid, qint64 did, qint64 ygid, int n,
                       const QDate &today)
{
    qint64 rechargeType = 0;
    db::Transaction transaction(conn);
    // Ten member types: odd ones have daoqi 1, and only type 0 is rechargeable, with a recharge
    // rule of minimum 10; its key is returned.
    for (int i = 0; i < 10; ++i) {
        const qint64 lid = conn.Insert(u"hy_hylei"_s,
                                       { { "userid", userid },
                                         { "ming", u"类别%1"_s.arg(i) },
                                         { "daoqi", i % 2 },
                                         { "chongzhi", i == 0 ? 1 : 0 } });
        if (i == 0) {
            rechargeType = lid;
            conn.Insert(u"hy_hychongzhi"_s,
                        { { "userid", userid },
                          { "lid", lid },
                          { "zuidi", QVariant::fromValue(Decimal::fromInt(10)) } });
        }
    }
    // n counts 0 to n-1; t numbers the shop's types 0 to 9 in key order, and member i takes type
    // i%10. Member i's name is 会员, i and three NameChars characters at i%50, (i/50)%50 and
    // (i/2500)%50; for i=2551 each is the second character. Birth is 1960-01-01 plus i%14600 days,
    // the card expires today plus i%730-365 days, and every fiftieth member is voided.
    const db::Sql numbers(
        "with recursive n(i) as (select cast(0 as bigint) union all select i+1 from n where i<?),"
        " t(k,lid) as (select row_number() over (order by lid)-1, lid from hy_hylei"
        " where userid=?) ",
        { n - 1, userid });
    // In the order of their numbers: without it the embedded back end keyed the members card
    // type by card type, and a part of the numbers found other members' timings than on the
    // service back end.
    conn.ExecuteSql(
        numbers
        + db::Sql("insert into hy_hy (userid,lid,bianhao,ming,dianhua,dizhi,zheng,chusheng,nong,"
                  "jifen,yufu,xiaofei,daoqi,zuofei,beizhu) select ?,t.lid,'K'||(1000000+i),"
                  "'会员'||i||substr(?,cast(1+i%50 as integer),1)"
                  "||substr(?,cast(1+(i/50)%50 as integer),1)"
                  "||substr(?,cast(1+(i/2500)%50 as integer),1),"
                  "'138'||(10000000+i),'东街'||(i%500)||'号','33'||(1000+i%9000)"
                  "||(1960+(i/7)%40)||substr(''||(101+(i/3)%12),2)"
                  "||substr(''||(101+(i/11)%28),2)||(1000+(i/9000)%9000),",
                  { userid, NameChars, NameChars, NameChars })
        + db::Sql::addDays(db::Sql("i%14600"), db::Sql("?", { QDate(1960, 1, 1) }))
        + db::Sql(",0,(i%3000)*1000000,(i%700)*1000000,(i%900)*1000000,")
        + db::Sql::addDays(db::Sql("i%730-365"), db::Sql("?", { today }))
        + db::Sql(",case when i%50=0 then 1 else 0 end,'' from n join t on t.k=i%10 order by i"));
    // The birthday's key, which the program writes with every birthday.
    conn.ExecuteSql(db::Sql("update hy_hy set srmd=") + db::Sql::month(db::Sql("chusheng"))
                    + db::Sql("*100+") + db::Sql::day(db::Sql("chusheng"))
                    + db::Sql(" where userid=?", { userid }));
    // One consumption per member, numbered XF and its key, so the detail count equals n.
    conn.ExecuteSql(db::Sql("insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,"
                            "mingxi,beizhu) select userid,hyid,?,?,'XF'||hyid,'消费',"
                            "(hyid%500)*1000000,(hyid%90)*1000000,'会员卡消费' from hy_hy"
                            " where userid=?",
                            { did, ygid, userid }));
    // A second store, so stock and movements are spread over two.
    const qint64 store2
        = conn.Insert(u"hy_dian"_s, { { "userid", userid }, { "ming", u"二店"_s } });
    const qint64 category
        = conn.Insert(u"hy_splei"_s, { { "userid", userid }, { "lei", u"类别"_s } });
    // Makes n/10 goods, at least one: the bound is that count less one, so n=25 gives goods 0 and
    // 1.
    conn.ExecuteSql(db::Sql(
        "with recursive n(i) as (select cast(0 as bigint) union all select i+1 from n where i<?)"
        " insert into hy_shangpin (userid,leiid,ming,bianma,danwei,jia,jiru)"
        " select ?,?,'商品'||i,'SP'||i,'件',2000000,1 from n",
        { std::max(1, n / 10) - 1, userid, category }));
    // Each good has stock in both stores.
    for (const qint64 store : { did, store2 })
        conn.ExecuteSql(db::Sql("insert into hy_ckkucun (userid,did,spid,ckkucun) select"
                                " userid,?,spid,(spid%97)*500000 from hy_shangpin"
                                " where userid=?",
                                { store, userid }));
    // The total stock of a good is the sum over its stores.
    conn.ExecuteSql(db::Sql("insert into hy_kucun (userid,spid,kucun) select userid,spid,"
                            "sum(ckkucun) from hy_ckkucun where userid=? group by userid,spid",
                            { userid }));
    // A movement per member, spread over the goods and both stores. The goods were made by
    // one statement, so their keys follow one another from the first.
    const qint64 firstSpid = number(
        conn, db::Sql("select min(spid) as k from hy_shangpin where userid=?", { userid }));
    // Even members' movements go to the first store and odd ones to the second; the good is the
    // first good plus hyid modulo the goods' count.
    conn.ExecuteSql(db::Sql(
        "insert into hy_kucunmx (userid,bianhao,lei,did,ygid,spid,shu,jia,jine,beizhu)"
        " select userid,'JH'||hyid,'进货',case when hyid%2=0 then cast(? as bigint)"
        " else cast(? as bigint) end,?,?+hyid%?,1000000,2000000,2000000,'' from hy_hy"
        " where userid=?",
        { did, store2, ygid, firstSpid, std::max(1, n / 10), userid }));
    // Statistics as the program keeps them after a bulk change: the tables filled are
    // analysed once their rows are in.
    conn.analyze({ u"hy_hy"_s, u"hy_hylei"_s, u"hy_caiwumx"_s, u"hy_shangpin"_s,
                   u"hy_splei"_s, u"hy_ckkucun"_s, u"hy_kucun"_s, u"hy_kucunmx"_s });
    transaction.commit();
    db::waitForAnalysesBeside();
    const db::Recordset counted = conn.GetRecordset(db::Sql(
        "select (select count(*) from hy_hy where userid=?) as hy,"
        " (select count(*) from hy_caiwumx where userid=?) as cw,"
        " (select count(*) from hy_kucunmx where userid=?) as mx",
        { userid, userid, userid }));
    // Any count other than n ends the run.
    if (counted.integer(u"hy") != n || counted.integer(u"cw") != n
        || counted.integer(u"mx") != n)
        qFatal("the shop was not made");
    return rechargeType;
}

void ScaleShop::addTimings(db::CAdoConn &conn, const test::TestService &service, int n,
                           const QDate &today)
{
    const qint64 userid = service.userid;
    db::Transaction transaction(conn);
    // The category fill made; without fill first the timed goods have none.
    const qint64 category
        = number(conn, db::Sql("select min(leiid) as k from hy_splei where userid=?", { userid }));
    conn.ExecuteSql(db::Sql(
        "with recursive n(i) as (select cast(0 as bigint) union all select i+1 from n where i<199)"
        " insert into hy_shangpin (userid,leiid,ming,bianma,danwei,jia,jiru)"
        " select ?,?,'计时'||i,'JS'||i,'小时',10000000,0 from n",
        { userid, category }));
    // The timed goods are found by their first code JS0; a member's timing takes good firstTimed
    // plus k%200.
    const qint64 firstTimed = number(
        conn, db::Sql("select min(spid) as k from hy_shangpin where userid=? and bianma='JS0'",
                      { userid }));
    const qint64 firstMember
        = number(conn, db::Sql("select min(hyid) as k from hy_hy where userid=?", { userid }));
    // Timings start 730 days ago and are apart by an equal number of seconds: n=100000 gives
    // 730*86400/100000 = 630 seconds. Past 63072000 members the step would be zero, so it is held
    // at one.
    const QDateTime start(today.addDays(-730), QTime(0, 0));
    const qint64 apart = std::max<qint64>(1, 730LL * 86400 / n);
    // k: the member's place; t1: the timing's start.
    const bool pg = conn.backend() == db::Backend::Postgres;
    const db::Sql timed = pg
        ? db::Sql("select userid,hyid,hyid-? as k,"
                  "cast(? as timestamp)+(hyid-?)*?*interval '1 second' as t1 from hy_hy"
                  " where userid=?",
                  { firstMember, start, firstMember, apart, userid })
        : db::Sql("select userid,hyid,k,datetime(?,'+'||(k*?)||' seconds') as t1 from"
                  " (select userid,hyid,hyid-? as k from hy_hy where userid=?)",
                  { start, apart, firstMember, userid });
    // The day's code is t1's date and k%10000 in four figures, so k=42 gives the date and 0042.
    const db::Sql day = pg ? db::Sql("to_char(t1,'YYYYMMDD')||lpad(cast(k%10000 as text),4,'0')")
                           : db::Sql("strftime('%Y%m%d',t1)||substr('000'||(k%10000),-4)");
    // A timing lasts 1 to 4 hours by k%4, and its amount is that many hours at the hourly price.
    const db::Sql end = pg ? db::Sql("t1+(1+k%4)*interval '1 hour'")
                           : db::Sql("datetime(t1,'+'||(1+k%4)||' hours')");
    // Every thousandth member and the last hundred are left unsettled (jiesuan 0); with n=1000
    // that is k=0 and k from 900 on.
    const db::Sql insert
        = db::Sql("insert into hy_jishi (userid,bianhao,ygid,hyid,spid,shijian1,shijian2,fangshi,"
                  "jia,jine,beizhu,jiesuan) select userid,'JSXF'||?||",
                  { service.adminYgid })
        + day + db::Sql(",?,hyid,?+k%200,t1,", { service.adminYgid, firstTimed }) + end
        + db::Sql(",'小时',10000000,(1+k%4)*10000000,'',"
                  "case when k%1000=0 or k>=? then 0 else 1 end from (",
                  { n - 100 })
        + timed + db::Sql(") s order by hyid");
    conn.ExecuteSql(insert);
    conn.analyze({ u"hy_shangpin"_s, u"hy_jishi"_s });
    transaction.commit();
    // The planner reads the shop with the statistics the analyses beside gather.
    db::waitForAnalysesBeside();
    // One timing per member, or the run ends.
    if (number(conn, db::Sql("select count(*) as k from hy_jishi where userid=?", { userid })) != n)
        qFatal("the timings were not made");
}

} // namespace tavelro::bench
