#pragma once
// The tests that run workstations as processes of their own (see postingworker.cpp): starting
// one on a test's service, what it reports, and counting what a torn sign-up or posting would
// leave behind.

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <algorithm>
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

// Reads the worker's output until a line says `word`; false when it ended or took half a
// minute without.
inline bool waitForLine(QProcess &p, QByteArray &output, const QByteArray &word)
{
    const QDeadlineTimer deadline(30000);
    while (!output.split('\n').contains(word)) {
        if (deadline.hasExpired() || p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(100);
        output += p.readAll();
    }
    return true;
}

// A worker's answer: its last line saying "ok", "refused..." or "error...". The worker's log
// shares the pipe, and its connection's upkeep as it closes may log after the answer.
inline QString resultLine(const QByteArray &output)
{
    const QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    const auto result = std::find_if(lines.crbegin(), lines.crend(), [](const QString &l) {
        return l.startsWith(u"ok") || l.startsWith(u"refused") || l.startsWith(u"error");
    });
    return result != lines.crend() ? *result : lines.value(lines.size() - 1).trimmed();
}

// Two workers of `mode` (a void: "voidrecharge", "voidsale", "voidtiming"; or "settletiming")
// on the same document at the same moment: both are started while `conn` holds `lock` (a row
// read for update) and reach their work waiting for it (on the embedded back end, for the file's
// write lock); when it lets go they go on together. Returns the result line of each, sorted, or the
// reason they could not be run.
inline QStringList twiceAtOnce(const TestService &service, db::Connection &conn,
                               const db::Sql &lock, const QString &mode, const QStringList &args)
{
    std::unique_ptr<QProcess> workers[2];
    QByteArray output[2];
    {
        db::Transaction hold(conn);
        conn.GetRecordset(lock + db::Sql::forUpdate());
        for (std::unique_ptr<QProcess> &worker : workers)
            worker = startWorker(service, mode, args);
        for (int i = 0; i < 2; ++i) {
            if (!waitForLine(*workers[i], output[i], "ready"))
                return { QStringLiteral("not ready: ") + QString::fromUtf8(output[i]) };
        }
        if (service.backend() == db::Backend::Postgres) {
            // Both wait for a lock: the one held here, or the document the other one holds.
            db::CAdoConn watcher;
            const QDeadlineTimer waiting(30000);
            while (lockWaiters(watcher) < 2) {
                if (waiting.hasExpired())
                    return { QStringLiteral("not waiting for the lock") };
                QTest::qWait(20);
            }
        } else {
            // Each tells when it starts to wait for the write lock held here.
            for (int i = 0; i < 2; ++i) {
                if (!waitForLine(*workers[i], output[i], "waiting"))
                    return { QStringLiteral("not waiting: ") + QString::fromUtf8(output[i]) };
            }
        }
        hold.commit();
    }
    QStringList results;
    for (int i = 0; i < 2; ++i) {
        if (!workers[i]->waitForFinished(60000))
            return { QStringLiteral("not finished") };
        results << resultLine(output[i] + workers[i]->readAll());
    }
    results.sort();
    return results;
}

// The document numbers a worker reported ("ok NUMBER"), in order.
inline QStringList postedNumbers(const QByteArray &output)
{
    QStringList numbers;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("ok "))
            numbers << QString::fromUtf8(line.mid(3));
    }
    return numbers;
}

// What the "post" worker posts on: a stored-value card it recharges by 1 and a counted card it
// renews by one use, both from 0, with the notices of both kinds switched on and the stock to
// send them. The templates name the kind and the card's figure after the posting, so each notice
// says which posting it belongs to. Returns the worker's arguments after the data root.
inline QStringList preparePostingWorker(db::Connection &c, const TestService &service)
{
    const qint64 userid = service.userid;
    const auto addCard = [&](const char *typeColumn, const QString &card, const QString &phone) {
        const qint64 lid = c.Insert(QStringLiteral("hy_hylei"),
                                    { { "userid", userid }, { "ming", card }, { typeColumn, 1 } });
        return std::pair(lid,
                         c.Insert(QStringLiteral("hy_hy"),
                                  { { "userid", userid },
                                    { "lid", lid },
                                    { "bianhao", card },
                                    { "ming", card },
                                    { "dianhua", phone } }));
    };
    const auto [storedValue, rechargeCard]
        = addCard("chongzhi", QStringLiteral("R001"), QStringLiteral("13800000001"));
    const auto [counted, renewalCard]
        = addCard("jici", QStringLiteral("X001"), QStringLiteral("13800000002"));
    c.Insert(QStringLiteral("hy_hychongzhi"),
             { { "userid", userid },
               { "lid", storedValue },
               { "zuidi", QVariant::fromValue(Decimal()) } });
    c.Insert(QStringLiteral("hy_hyjici"),
             { { "userid", userid },
               { "lid", counted },
               { "shu", QVariant::fromValue(Decimal::fromInt(1)) },
               { "jine", QVariant::fromValue(Decimal::fromInt(10)) } });
    c.ExecuteSql(
        db::Sql("update hy_shezhi set canshu=1 where ming in ('充值发送短信','续卡发送短信')"
                " and userid=?",
                { userid }));
    for (const auto &[kind, text] :
         { std::pair { "充值", "充值 {现有金额}" }, std::pair { "续卡", "续卡 {现有次数}" } })
        c.ExecuteSql(db::Sql("update hy_dxmoban set neirong=? where ming=? and userid=?",
                             { QString::fromUtf8(text), QString::fromUtf8(kind), userid }));
    c.ExecuteSql(db::Sql("update duanxin.cangku set shu=1000000 where yhid=?", { userid }));
    return {
        service.databaseSetting(),     QString::number(userid), QString::number(service.adminYgid),
        QString::number(rechargeCard), QStringLiteral("R001"),  QString::number(renewalCard),
        QStringLiteral("X001")
    };
}

// Postings of the "post" worker without their notice, and notices without their posting. Each
// journal row's notice is known from the journal alone: its kind, and the card's figure after it,
// the sum of the changes of the card's rows up to it.
inline qint64 tornPostings(db::Connection &c, qint64 userid)
{
    QSet<QString> expected;
    QHash<qint64, Decimal> figure;
    for (db::Recordset j = c.GetRecordset(
             db::Sql("select hyid,lei,yufuzeng from hy_caiwumx where userid=? order by cwmxid",
                     { userid }));
         !j.atEnd(); j.next()) {
        Decimal &after = figure[j.integer(u"hyid")];
        after = after + j.decimal(u"yufuzeng");
        expected.insert(j.text(u"lei") + u' ' + after.toPlainText());
    }
    QSet<QString> notices;
    for (db::Recordset f = c.GetRecordset(
                 db::Sql("select neirong from duanxin.fslb where yhid=?", { userid }));
         !f.atEnd(); f.next())
        notices.insert(f.text(u"neirong"));
    return (expected - notices).size() + (notices - expected).size();
}

} // namespace tavelro::test
