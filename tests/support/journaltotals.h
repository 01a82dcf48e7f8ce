#pragma once
// The rules the journal's running totals keep: for every account and kind (hy_caiwuhz), the sums
// of the journal's cash and amount as its rows store them and the count of its rows; a kind
// without rows has a row of zeros or none. The same for every account, day of the rows' times,
// kind, store and operator (hy_caiwurhz), whose first and last key enclose the keys of its rows.

#include "foundation/db/adoconn.h"
#include "foundation/db/recordset.h"

namespace tavelro::test {

// How many accounts' kinds the kept totals tell otherwise than the journal's rows.
inline qint64 totalsApartFromJournal(db::Connection &c)
{
    return c
        .GetRecordset(db::Sql(
            "select (select count(*) from (select userid,lei,sum(jine) as jine,"
            " sum(mingxi) as mingxi, count(*) as shu from hy_caiwumx group by userid,lei) s"
            " where not exists"
            " (select 1 from hy_caiwuhz t where t.userid=s.userid and t.lei=s.lei"
            " and t.jine=s.jine and t.mingxi=s.mingxi and t.shu=s.shu))"
            " + (select count(*) from hy_caiwuhz t where (t.shu<>0 or t.jine<>0 or t.mingxi<>0)"
            " and not exists (select 1 from hy_caiwumx c where c.userid=t.userid and c.lei=t.lei))"
            " as n"))
        .integer(u"n");
}

// How many days, kinds, stores and operators of the accounts the totals kept per day tell
// otherwise than the journal's rows.
inline qint64 dailyTotalsApartFromJournal(db::Connection &c)
{
    const db::Sql rows = c.backend() == db::Backend::Postgres
        ? db::Sql("select userid,cast(shijian as date) as riqi,lei,did,ygid,cwmxid,jine,mingxi"
                  " from hy_caiwumx")
        : db::Sql("select userid,substr(shijian,1,10) as riqi,lei,did,ygid,cwmxid,jine,mingxi"
                  " from hy_caiwumx");
    return c
        .GetRecordset(
            db::Sql("select (select count(*) from (select userid,riqi,lei,did,ygid,sum(jine) as"
                    " jine,sum(mingxi) as mingxi,count(*) as shu,min(cwmxid) as first,"
                    " max(cwmxid) as last from (")
            + rows
            + db::Sql(") r group by userid,riqi,lei,did,ygid) s where not exists (select 1 from"
                      " hy_caiwurhz t where t.userid=s.userid and t.riqi=s.riqi and t.lei=s.lei"
                      " and t.did=s.did and t.ygid=s.ygid and t.jine=s.jine and t.mingxi=s.mingxi"
                      " and t.shu=s.shu and t.cwmxid1<=s.first and t.cwmxid2>=s.last))"
                      " + (select count(*) from hy_caiwurhz t where (t.shu<>0 or t.jine<>0 or"
                      " t.mingxi<>0) and not exists (select 1 from (")
            + rows
            + db::Sql(") r where r.userid=t.userid and r.riqi=t.riqi and r.lei=t.lei and"
                      " r.did=t.did and r.ygid=t.ygid)) as n"))
        .integer(u"n");
}

} // namespace tavelro::test
