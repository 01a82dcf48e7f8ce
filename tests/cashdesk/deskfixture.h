#pragma once
// The cash desk's windows over a logged-in workstation: a fixed clock, statements that a test
// makes fail, and the counts a test checks after a posting.

#include "tests/accounts/operatorfixture.h"

using namespace Qt::StringLiterals;

namespace tavelro::test {

struct DeskFixture : OperatorFixture
{
    static inline const QDateTime Now { QDate(2024, 5, 3), QTime(14, 5, 6) };

    DeskFixture() { seams.fixClock(Now); }

    // Every insert or update of the table fails from now on (`event` "insert" or "update").
    void refuse(const QString &table, const QString &event)
    {
        if (service.backend() == db::Backend::Postgres) {
            breakWith(u"create or replace function refuse_write() returns trigger language "
                      "plpgsql as $$ begin raise exception 'refused'; end $$"_s);
            breakWith(u"create trigger refuse_%1 before %1 on %2 for each row execute function "
                      "refuse_write()"_s.arg(event, table));
        } else {
            breakWith(u"create trigger refuse_%1 before %1 on %2 begin select raise(abort, "
                      "'refused'); end"_s.arg(event, table));
        }
    }

    qint64 count(const db::Sql &sql) { return conn.GetRecordset(sql).integer(u"n"); }

    // A stored-value card type with its recharge row.
    qint64 addRechargeType(bool validity, const QString &minimum)
    {
        const qint64 lid = conn.Insert(u"hy_hylei"_s,
                                       { { "userid", service.userid },
                                         { "ming", u"储值卡"_s },
                                         { "chongzhi", 1 },
                                         { "daoqi", validity ? 1 : 0 } });
        conn.Insert(u"hy_hychongzhi"_s,
                    { { "userid", service.userid },
                      { "lid", lid },
                      { "zuidi", QVariant::fromValue(*Decimal::parse(minimum)) } });
        return lid;
    }

    qint64 addMember(qint64 lid, const QString &card, const QString &balance, const QDate &expiry)
    {
        return conn.Insert(u"hy_hy"_s,
                           { { "userid", service.userid },
                             { "lid", lid },
                             { "bianhao", card },
                             { "ming", u"王小明"_s },
                             { "dianhua", u"13800000001"_s },
                             { "yufu", QVariant::fromValue(*Decimal::parse(balance)) },
                             { "daoqi", expiry } });
    }

    void setOption(const QString &group, const QString &name, bool on)
    {
        conn.ExecuteSql(db::Sql("update hy_shezhi set canshu=? where lei=? and ming=? and userid=?",
                                { on ? 1 : 0, group, name, service.userid }));
    }
};

} // namespace tavelro::test
