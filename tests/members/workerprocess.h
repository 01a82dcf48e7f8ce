#pragma once
// The tests that run workstations as processes of their own (see postingworker.cpp): starting
// one on a test's service, and counting what a torn sign-up or posting would leave behind.

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"

#include <QProcess>
#include <QSet>
#include <memory>

namespace tavelro::test {

// Its output comes through the pipe, or into `outputFile` for a long run nobody reads meanwhile.
inline std::unique_ptr<QProcess> startWorker(const TestService &service, const QString &mode,
                                             const QStringList &args,
                                             const QString &outputFile = {})
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::MergedChannels);
    if (!outputFile.isEmpty())
        p->setStandardOutputFile(outputFile);
    p->start(QStringLiteral(POSTING_WORKER), QStringList { mode, service.dataRoot() } + args);
    return p;
}

// Accounts without their message stock, its ledger row or an employee, and stock or ledger rows
// without their account.
inline qint64 tornSignUps(db::Connection &c)
{
    return c
        .GetRecordset(
            db::Sql("select"
                    " (select count(*) from yonghu.yonghu y where"
                    "   not exists (select 1 from duanxin.cangku k where k.yhid=y.yhid)"
                    "   or not exists (select 1 from duanxin.mingxi m where m.yhid=y.yhid)"
                    "   or not exists (select 1 from hy_yuangong e where e.userid=y.yhid))"
                    " + (select count(*) from duanxin.cangku k where"
                    "   not exists (select 1 from yonghu.yonghu y where y.yhid=k.yhid))"
                    " + (select count(*) from duanxin.mingxi m where"
                    "   not exists (select 1 from yonghu.yonghu y where y.yhid=m.yhid))"
                    " as n"))
        .integer(u"n");
}

// Journal rows of the account without their queued notice, and notices without their journal row.
// Compared here as two sets: a correlated query over tens of thousands of rows runs for minutes.
inline qint64 tornPostings(db::Connection &c, qint64 userid)
{
    QSet<QString> journal;
    for (db::Recordset j = c.GetRecordset(
                 db::Sql("select bianhao from hy_caiwumx where userid=?", { userid }));
         !j.atEnd(); j.next())
        journal.insert(QStringLiteral("单据 ") + j.text(u"bianhao"));
    QSet<QString> notices;
    for (db::Recordset f = c.GetRecordset(
                 db::Sql("select neirong from duanxin.fslb where yhid=?", { userid }));
         !f.atEnd(); f.next())
        notices.insert(f.text(u"neirong"));
    return (journal - notices).size() + (notices - journal).size();
}

} // namespace tavelro::test
