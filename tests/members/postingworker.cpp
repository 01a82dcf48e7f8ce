// One workstation in a process of its own, for the tests that kill a workstation at a random
// moment or run two side by side on one embedded data folder. It repeats one kind of work and
// prints "ok" after each commit; a database error prints "error: " and its text and ends it
// with exit code 1.
//
//   postingworker signup DATAROOT TAG [SECONDS]      shop sign-ups (the accounts connection)
//   postingworker post DATAROOT USERID YGID [SECONDS] postings that queue a notice (the main one)
//   postingworker recharge DATAROOT DATABASE USERID YGID HYID CARD COUNT
//                                                    COUNT recharges of 1 on the card, on the
//                                                    database setting DATABASE ("" embedded)
//   postingworker order DATAROOT DATABASE USERID YGID DID KIND SPID1 SPID2 COUNT
//                                                    COUNT goods orders of KIND (JH purchase,
//                                                    TH return) in the store, each of two lines:
//                                                    1 of SPID1, then 0.5 of SPID2
//   postingworker race DATAROOT DATABASE USERID SIDE NAME
//                                                    one side of a delete racing a posting
//                                                    (deleterace.h): SIDE "use" runs the posting
//                                                    NAME, "delete" deletes the record of kind
//                                                    NAME; prints "ready" once connected, then
//                                                    "ok" or "refused: " and the refusal
//
// Without SECONDS it runs until it is killed.

#include "accounts/engine/signup.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/paths.h"
#include "goods/engine/stockposting.h"
#include "members/engine/docnumbers.h"
#include "members/engine/journal.h"
#include "members/engine/notices.h"
#include "members/engine/recharge.h"
#include "tests/members/deleterace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextStream>
#include <functional>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

int repeat(const QStringList &args, int secondsAt, const std::function<void(int)> &once)
{
    QTextStream out(stdout);
    const QDeadlineTimer deadline = args.size() > secondsAt
        ? QDeadlineTimer(args.at(secondsAt).toLongLong() * 1000)
        : QDeadlineTimer(QDeadlineTimer::Forever);
    try {
        for (int n = 0; !deadline.hasExpired(); ++n) {
            once(n);
            out << "ok\n";
            out.flush();
        }
    } catch (const db::DbError &e) {
        out << "error: " << e.description() << '\n';
        return 1;
    }
    return 0;
}

// COUNT times `once` after `prepare`, "ok" after each.
int repeatCount(int count, const std::function<void()> &prepare, const std::function<void()> &once)
{
    QTextStream out(stdout);
    try {
        prepare();
        for (int n = 0; n < count; ++n) {
            once();
            out << "ok\n";
        }
    } catch (const db::DbError &e) {
        out << "error: " << e.description() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    platform::setDataRootOverride(args.at(2));
    const bool ownDatabase
        = args.at(1) == u"recharge" || args.at(1) == u"order" || args.at(1) == u"race";
    platform::setDatabaseOverride(ownDatabase ? args.at(3) : QString());

    if (args.at(1) == u"signup") {
        db::CAdoConnYonghu conn;
        const int tag = args.at(3).toInt();
        return repeat(args, 4, [&](int n) {
            accounts::SignUpForm form;
            form.userName = QStringLiteral("k%1_%2").arg(tag).arg(n);
            form.shopName = QStringLiteral("分店");
            form.phone
                = QStringLiteral("13%1").arg(qint64(tag) * 100000 + n, 9, 10, QLatin1Char('0'));
            form.password = form.passwordAgain = QStringLiteral("pw");
            const accounts::SignUpResult r = accounts::signUp(conn, form);
            if (r.refusal)
                throw db::DbError(r.refusal.message);
        });
    }
    if (args.at(1) == u"post" && args.size() >= 5) {
        db::CAdoConn conn;
        const qint64 userid = args.at(3).toLongLong();
        const QString ygid = args.at(4);
        members::DocumentNumber doc(members::DocKind::Xiaofei, ygid);
        doc.open(conn, userid);
        return repeat(args, 5, [&](int) {
            db::Transaction t(conn);
            members::JournalEntry entry;
            entry.ygid = ygid.toLongLong();
            entry.bianhao = doc.claim(conn, userid);
            entry.lei = members::kindText(members::DocKind::Xiaofei);
            members::writeJournal(conn, userid, entry);
            members::Notice notice;
            notice.outcome = members::Notice::Ready;
            notice.phone = QStringLiteral("13800000000");
            notice.text = QStringLiteral("单据 ") + entry.bianhao;
            members::queueNotice(conn, userid, notice);
            doc.next(conn, userid, true);
            t.commit();
        });
    }
    if (args.at(1) == u"recharge" && args.size() >= 9) {
        db::CAdoConn conn;
        const qint64 userid = args.at(4).toLongLong();
        members::DocumentNumber doc(members::DocKind::Chongzhi, args.at(5));
        members::RechargeRequest request;
        request.ygid = args.at(5).toLongLong();
        request.hyid = args.at(6).toLongLong();
        request.shownCard = args.at(7);
        request.cash = request.amount = Decimal::fromInt(1);
        return repeatCount(
            args.at(8).toInt(), [&] { doc.open(conn, userid); },
            [&] {
                const members::RechargeResult r = members::postRecharge(conn, userid, doc, request);
                if (r.refusal)
                    throw db::DbError(*r.refusal);
                doc.next(conn, userid, true);
            });
    }
    if (args.at(1) == u"order" && args.size() >= 11) {
        db::CAdoConn conn;
        const qint64 userid = args.at(4).toLongLong();
        goods::OrderRequest request;
        request.kind = args.at(7) == u"TH" ? members::DocKind::Tuihuo : members::DocKind::Jinhuo;
        members::DocumentNumber doc(request.kind, QString());
        request.ygid = args.at(5).toLongLong();
        request.did = args.at(6).toLongLong();
        request.lines = { { u"1"_s, args.at(8).toLongLong(), u"1"_s, u"1"_s, u"2"_s, u"2"_s },
                          { u"2"_s, args.at(9).toLongLong(), u"2"_s, u"0.5"_s, u"2"_s, u"1"_s } };
        return repeatCount(
            args.at(10).toInt(), [&] { doc.open(conn, userid); },
            [&] {
                const goods::OrderResult r = goods::postOrder(conn, userid, doc, request);
                if (r.refusal)
                    throw db::DbError(*r.refusal);
                doc.next(conn, userid, true);
            });
    }
    if (args.at(1) == u"race" && args.size() >= 7) {
        db::CAdoConn conn;
        const qint64 userid = args.at(4).toLongLong();
        QTextStream out(stdout);
        try {
            conn.GetRecordset(db::Sql("select 1 as n"));
            out << "ready\n";
            out.flush();
            const QString refusal = args.at(5) == u"use"
                ? test::race::use(conn, userid, args.at(6))
                : test::race::remove(conn, userid, args.at(6));
            out << (refusal.isEmpty() ? u"ok"_s : u"refused: "_s + refusal) << '\n';
        } catch (const db::DbError &e) {
            out << "error: " << e.description() << '\n';
            return 1;
        }
        return 0;
    }
    return 2;
}
