#pragma once
// The embedded file of a busy shop for the benchmarks that read it whole: `members` members and
// `journal` journal rows with their indexes (100,000 and 1,000,000 make about 230 MB; 850,000
// journal rows about 200 MB), written straight in one transaction and checkpointed into the file.

#include "bench/rawsql.h"
#include "tests/support/testservice.h"

namespace tavelro::bench {

inline void seedBusyShop(const test::TestService &service, int members, int journal)
{
    const qint64 userid = service.userid;
    db::CAdoConn c;
    c.Connect();
    RawStatements raw(c);
    raw.plain(QStringLiteral("BEGIN IMMEDIATE"));
    QSqlQuery member = raw.prepared(QStringLiteral(
        "insert into hy_hy (userid,bianhao,ming,dianhua,dizhi,jifen,yufu,beizhu) values (?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < members; ++i)
        RawStatements::exec(
            member, {userid, QStringLiteral("K%1").arg(i, 7, 10, QChar(u'0')),
                     QStringLiteral("会员%1").arg(i), QStringLiteral("138%1").arg(i, 8, 10, QChar(u'0')),
                     QStringLiteral("东街%1号").arg(i % 500), qint64(i % 3000) * 1000000,
                     qint64(i % 700) * 1000000, i % 7 == 0 ? QStringLiteral("老客户") : QStringLiteral("")});
    QSqlQuery line = raw.prepared(QStringLiteral(
        "insert into hy_caiwumx (userid,hyid,did,ygid,bianhao,lei,jine,mingxi,beizhu,shijian) "
        "values (?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < journal; ++i)
        RawStatements::exec(
            line, {userid, 1 + i % members, service.did, service.adminYgid, QStringLiteral("XF%1").arg(i, 9, 10, QChar(u'0')),
                   i % 3 ? QStringLiteral("消费") : QStringLiteral("充值"), qint64(i % 500) * 1000000,
                   qint64(i % 90) * 1000000, QStringLiteral("会员卡消费"),
                   QStringLiteral("2024-%1-%2 10:%3:00")
                       .arg(1 + i % 12, 2, 10, QChar(u'0'))
                       .arg(1 + i % 28, 2, 10, QChar(u'0'))
                       .arg(i % 60, 2, 10, QChar(u'0'))});
    raw.plain(QStringLiteral("COMMIT"));
    raw.plain(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace tavelro::bench
