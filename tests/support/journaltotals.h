#pragma once
// The rule the journal's running totals keep (hy_caiwuhz): for every account and kind, the sums
// of the journal's cash and amount as its rows store them and the count of its rows; a kind
// without rows has a row of zeros or none.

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

} // namespace tavelro::test
