// One workstation in a process of its own, for the tests that kill a workstation at a random
// moment or run two side by side on one data folder or service. It repeats one kind of work and
// prints "ok" after each commit, followed by the number of the document it posted (the modes
// that run for SECONDS then print a line "at" and the time of the commit); a database
// error prints "error: " and its text and ends it with exit code 1.
//
//   postingworker signup DATAROOT TAG [SECONDS]      shop sign-ups (the accounts connection)
//   postingworker post DATAROOT DATABASE USERID YGID RHYID RCARD XHYID XCARD [SECONDS]
//                                                    recharges of 1 on the stored-value card RCARD
//                                                    and renewals of the counted card XCARD by
//                                                    turns, as their dialogs post them, each with
//                                                    its notice
//   postingworker recharge DATAROOT DATABASE USERID YGID HYID CARD COUNT [void]
//                                                    COUNT recharges of 1 on the card, on the
//                                                    database setting DATABASE ("" embedded);
//                                                    with "void" each is voided after its "ok"
//   postingworker order DATAROOT DATABASE USERID YGID DID KIND SPID1 SPID2 COUNT [void]
//                                                    COUNT goods orders of KIND (JH purchase,
//                                                    TH return) in the store, each of two lines:
//                                                    1 of SPID1, then 0.5 of SPID2; with "void"
//                                                    each is voided after its "ok"
//   postingworker sale DATAROOT DATABASE USERID YGID DID COUNT SEED MEMBERS GOODS1 GOODS2
//                                                    COUNT checkouts in the store, as the sale
//                                                    dialog posts them after its confirmation
//                                                    (topping up what the card lacks), on the
//                                                    members MEMBERS ("hyid:card,...") by turns
//                                                    from SEED: 1 of GOODS1 at 7 and 1 of GOODS2
//                                                    at 5, every fifth with 1 of GOODS1 brought
//                                                    back; a sale the card no longer covers when
//                                                    it posts prints "refused: " and its text;
//                                                    with "void" each sale is voided after its
//                                                    "ok", then its top-up (one the card spent
//                                                    meanwhile prints "refused: " and its text)
//   postingworker redeem DATAROOT DATABASE USERID YGID HYID CARD COUNT POINTS
//                                                    COUNT redemptions of POINTS points from the
//                                                    card for the gift "毛巾", as the redemption
//                                                    dialog posts them; one the card no longer
//                                                    holds the points for prints "refused: " and
//                                                    its text
//   postingworker rename DATAROOT DATABASE USERID  renames members of the account at random, as
//                                                    a till edits their cards, to names of one to
//                                                    four characters mostly beyond ASCII, every
//                                                    eighth to no name first and to a name again
//                                                    in the next transaction; prints "ok" after
//                                                    each commit and stops once its input ends
//   postingworker race DATAROOT DATABASE USERID SIDE NAME
//                                                    one side of a delete racing a posting
//                                                    (deleterace.h): SIDE "use" runs the posting
//                                                    NAME, "delete" deletes the record of kind
//                                                    NAME (voids it, for "renewal"); prints
//                                                    "ready" once connected and, on the embedded
//                                                    back end, "waiting" when it waits for
//                                                    another workstation's write lock; then
//                                                    "ok" or "refused: " and the refusal
//   postingworker import DATAROOT DATABASE USERID YGID WORKBOOK [exit|held]
//                                                    imports the members of WORKBOOK, prints "ok"
//                                                    and the members imported (or "error: " and
//                                                    what went wrong) and returns from main at
//                                                    once, as a program closed just after an
//                                                    import ends; with "exit" it ends the process
//                                                    there instead, its application still alive,
//                                                    as a program that restarts itself does; with
//                                                    "held" the analyses beside are held, the
//                                                    application is destroyed after the import,
//                                                    and it prints "beside running" or "beside
//                                                    stopped"
//   postingworker voidrecharge DATAROOT DATABASE USERID BIANHAO
//   postingworker voidsale DATAROOT DATABASE USERID BIANHAO
//   postingworker voidtiming DATAROOT DATABASE USERID BIANHAO
//                                                    voids the recharge, the sale or the timing
//                                                    BIANHAO
//   postingworker settletiming DATAROOT DATABASE USERID BIANHAO YGID DID
//                                                    settles the open timing BIANHAO as the
//                                                    timing list's 结算 does, as stored (no
//                                                    top-up), by the operator YGID in the store
//                                                    DID
//                                                    Each of these four prints "ready" once
//                                                    connected and, on the embedded back end,
//                                                    "waiting" when it waits for another
//                                                    workstation's write lock; then "ok" or
//                                                    "refused: " and the refusal
//
// Without SECONDS it runs until it is killed.

#include "accounts/engine/signup.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/statistics.h"
#include "foundation/platform/paths.h"
#include "foundation/platform/process.h"
#include "goods/engine/stockposting.h"
#include "members/engine/kinds.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "cashdesk/engine/redemption.h"
#include "cashdesk/engine/sale.h"
#include "cashdesk/engine/timing.h"
#include "members/engine/excelimport.h"
#include "members/engine/renewal.h"
#include "tests/members/deleterace.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QTextStream>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>
#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

void reportPosted(QTextStream &out, const QString &number)
{
    out << "ok";
    if (!number.isEmpty())
        out << ' ' << number;
    out << '\n';
    out.flush();
}

// The embedded back end's wait for another connection's write lock, as the connection's own
// busy time-out waits (a minute), told once: a test that lets two workstations go at the same
// moment waits for this rather than for a time.
int reportWaiting(void *, int count)
{
    if (count == 0) {
        std::fputs("waiting\n", stdout);
        std::fflush(stdout);
    }
    if (count >= 6000)
        return 0;
    sqlite3_sleep(10);
    return 1;
}

void tellWhenWaiting(db::Connection &conn)
{
    if (conn.backend() != db::Backend::Sqlite)
        return;
    const QVariant handle = conn.handle().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        sqlite3_busy_handler(*static_cast<sqlite3 *const *>(handle.constData()), reportWaiting,
                             nullptr);
}

// Each commit is followed by "at " and the time in milliseconds since the epoch, so that a test
// can lay the commits of two workers side by side. A worker given its seconds runs beside another
// workstation and pauses a moment after each commit, as an operator does before the next
// document: back to back, one process can take the file's writer lock again before the other's
// busy handler wakes, for seconds on a loaded machine, which no counter sees.
int repeat(const QStringList &args, int secondsAt, const std::function<QString(int)> &once)
{
    QTextStream out(stdout);
    const bool timed = args.size() > secondsAt;
    const QDeadlineTimer deadline = timed ? QDeadlineTimer(args.at(secondsAt).toLongLong() * 1000)
                                          : QDeadlineTimer(QDeadlineTimer::Forever);
    try {
        for (int n = 0; !deadline.hasExpired(); ++n) {
            reportPosted(out, once(n));
            out << "at " << QDateTime::currentMSecsSinceEpoch() << '\n';
            out.flush();
            if (timed)
                QThread::msleep(5);
        }
    } catch (const db::DbError &e) {
        out << "error: " << e.description() << '\n';
        return 1;
    }
    return 0;
}

// COUNT times `once` after `prepare`, "ok" and the number after each, then `undo` of that number
// when asked to.
int repeatCount(int count, const std::function<void()> &prepare,
                const std::function<QString()> &once,
                const std::function<std::optional<QString>(const QString &)> &undo)
{
    QTextStream out(stdout);
    try {
        prepare();
        for (int n = 0; n < count; ++n) {
            const QString number = once();
            reportPosted(out, number);
            if (!undo)
                continue;
            if (const std::optional<QString> refusal = undo(number))
                throw db::DbError(*refusal);
        }
    } catch (const db::DbError &e) {
        out << "error: " << e.description() << '\n';
        return 1;
    }
    return 0;
}

// Whether the test closed the worker's input (or wrote to it): asked between two renames, so the
// worker never ends inside one.
bool inputEnded()
{
    pollfd input { STDIN_FILENO, POLLIN, 0 };
    return ::poll(&input, 1, 0) > 0;
}

// Mostly characters beyond ASCII, some of them in both cases, so that nearly every rename takes
// characters from the member and gives it others.
QString randomName()
{
    static const QString letters = u"郑王李赵钱孙周吴陈林ÉéÖöЖжΩωab"_s;
    QString name;
    for (int n = 1 + QRandomGenerator::global()->bounded(4); n > 0; --n)
        name += letters.at(QRandomGenerator::global()->bounded(letters.size()));
    return name;
}

int renameUntilInputEnds(db::Connection &conn, qint64 userid)
{
    QTextStream out(stdout);
    try {
        const db::Recordset keys = conn.GetRecordset(db::Sql(
            "select min(hyid) as first,max(hyid) as last from hy_hy where userid=?", { userid }));
        const qint64 first = keys.integer(u"first");
        const qint64 last = keys.integer(u"last");
        const auto rename = [&](qint64 hyid, const QString &ming) {
            db::Transaction t(conn);
            conn.ExecuteSql(db::Sql("update hy_hy set ming=? where hyid=? and userid=?",
                                    { ming, hyid, userid }));
            t.commit();
            reportPosted(out, QString());
        };
        for (int n = 0; !inputEnded(); ++n) {
            const qint64 hyid = first + QRandomGenerator::global()->bounded(last - first + 1);
            if (n % 8 == 0)
                rename(hyid, u""_s);
            rename(hyid, randomName());
        }
    } catch (const db::DbError &e) {
        out << "error: " << e.description() << '\n';
        return 1;
    }
    return 0;
}

// The "import" mode's import: prints "ok" and the members imported, or "error: " and why.
bool importWorkbook(const QStringList &args)
{
    db::CAdoConn conn;
    const members::ExcelImportResult r = members::importMembersFromWorkbook(
        conn, args.at(4).toLongLong(), args.at(5).toLongLong(), args.at(6), QDate::currentDate());
    QTextStream out(stdout);
    if (!r.ok()) {
        out << "error: " << r.refusal << r.failure << '\n';
        return false;
    }
    out << "ok " << r.imported << '\n';
    return true;
}

// Whether the import's analyses, held beside, outlive the application.
int importHeldPastTheApplication(int argc, char *argv[])
{
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    const QStringList args = app->arguments();
    if (args.size() < 7)
        return 2;
    platform::setDataRootOverride(args.at(2));
    platform::setDatabaseOverride(args.at(3));
    db::holdAnalysesBeside();
    if (!importWorkbook(args))
        return 1;
    app.reset();
    std::fputs(db::analysesBesideRunning() ? "beside running\n" : "beside stopped\n", stdout);
    db::releaseAnalysesBeside();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "import") == 0 && qstrcmp(argv[argc - 1], "held") == 0)
        return importHeldPastTheApplication(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    platform::setDataRootOverride(args.at(2));
    const bool ownDatabase = args.at(1) != u"signup";
    platform::setDatabaseOverride(ownDatabase ? args.at(3) : QString());

    if (args.at(1) == u"import" && args.size() >= 7) {
        if (!importWorkbook(args))
            return 1;
        if (args.last() == u"exit") {
            std::fflush(stdout);
            platform::exitProcess(0);
        }
        return 0;
    }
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
            return QString();
        });
    }
    if (args.at(1) == u"post" && args.size() >= 10) {
        db::CAdoConn conn;
        const qint64 userid = args.at(4).toLongLong();
        const QString ygid = args.at(5);
        documents::DocumentNumber rechargeDoc(cashdesk::kinds::Recharge, ygid);
        documents::DocumentNumber renewalDoc(members::kinds::Renewal, ygid);
        rechargeDoc.open(conn, userid);
        renewalDoc.open(conn, userid);
        cashdesk::RechargeRequest recharge;
        recharge.hyid = args.at(6).toLongLong();
        recharge.shownCard = args.at(7);
        recharge.ygid = ygid.toLongLong();
        recharge.cash = recharge.amount = Decimal::fromInt(1);
        members::RenewalRequest renewal;
        renewal.hyid = args.at(8).toLongLong();
        renewal.shownCard = args.at(9);
        renewal.ygid = ygid.toLongLong();
        renewal.amount = Decimal::fromInt(10);
        const auto posted = [](const auto &result) {
            if (result.refusal)
                throw db::DbError(*result.refusal);
            if (!result.noticeError.isEmpty() || result.notice.outcome != members::Notice::Ready)
                throw db::DbError(u"no notice: "_s + result.noticeError);
            return result.bianhao;
        };
        return repeat(args, 10, [&](int n) {
            QString number;
            if (n % 2 == 0) {
                number = posted(cashdesk::postRecharge(conn, userid, rechargeDoc, recharge));
                rechargeDoc.open(conn, userid);
            } else {
                number = posted(members::postRenewal(conn, userid, renewalDoc, renewal));
                renewalDoc.open(conn, userid);
            }
            return number;
        });
    }
    // Each posting voided after its "ok": the next posting must not take its number again.
    using Undo = std::function<std::optional<QString>(const QString &)>;
    const bool voids = args.last() == u"void";
    if (args.at(1) == u"recharge" && args.size() >= 9) {
        db::CAdoConn conn;
        const qint64 userid = args.at(4).toLongLong();
        documents::DocumentNumber doc(cashdesk::kinds::Recharge, args.at(5));
        cashdesk::RechargeRequest request;
        request.ygid = args.at(5).toLongLong();
        request.hyid = args.at(6).toLongLong();
        request.shownCard = args.at(7);
        request.cash = request.amount = Decimal::fromInt(1);
        return repeatCount(
            args.at(8).toInt(), [&] { doc.open(conn, userid); },
            [&] {
                const cashdesk::RechargeResult r = cashdesk::postRecharge(conn, userid, doc, request);
                if (r.refusal)
                    throw db::DbError(*r.refusal);
                doc.open(conn, userid);
                return r.bianhao;
            },
            voids ? Undo(
                [&](const QString &number) { return cashdesk::voidRecharge(conn, userid, number); })
                  : Undo());
    }
    if (args.at(1) == u"order" && args.size() >= 11) {
        db::CAdoConn conn;
        const qint64 userid = args.at(4).toLongLong();
        goods::OrderRequest request;
        request.kind = args.at(7) == u"TH" ? goods::OrderKind::Tuihuo : goods::OrderKind::Jinhuo;
        documents::DocumentNumber doc(goods::documentKind(request.kind), QString());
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
                doc.open(conn, userid);
                return r.bianhao;
            },
            voids ? Undo([&](const QString &number) {
                return goods::voidOrder(conn, userid, request.kind, number);
            })
                  : Undo());
    }
    if (args.at(1) == u"sale" && args.size() >= 12) {
        db::CAdoConn conn;
        const qint64 userid = args.at(4).toLongLong();
        documents::DocumentNumber doc(cashdesk::kinds::Sale, args.at(5));
        cashdesk::SaleRequest request;
        request.ygid = request.jingshou = args.at(5).toLongLong();
        request.did = args.at(6).toLongLong();
        const int count = args.at(7).toInt();
        const int seed = args.at(8).toInt();
        const QStringList cards = args.at(9).split(u',');
        const qint64 rice = args.at(10).toLongLong();
        const qint64 service = args.at(11).toLongLong();
        QTextStream out(stdout);
        try {
            doc.open(conn, userid);
            for (int n = 0; n < count; ++n) {
                const QStringList card = cards.at((seed + n) % cards.size()).split(u':');
                request.hyid = card.at(0).toLongLong();
                request.shownCard = card.at(1);
                request.lines = { { u"1"_s, rice, u"米"_s, u"1"_s, u"7"_s, u"100"_s, u"7"_s },
                                  { u"2"_s, service, u"剪"_s, u"1"_s, u"5"_s, u"100"_s, u"5"_s } };
                if (n % 5 == 0)
                    request.lines.append(
                        { u"3"_s, rice, u"米"_s, u"-1"_s, u"7"_s, u"100"_s, u"-7"_s });
                const std::optional<cashdesk::Confirmation> c = cashdesk::confirmation(
                    conn, userid, request.hyid, cashdesk::saleTotals(request.lines),
                    Decimal::fromInt(100));
                if (!c)
                    throw db::DbError(u"no member"_s);
                request.topUp = c->shortfall();
                const cashdesk::SaleResult r
                    = cashdesk::postSale(conn, userid, doc, request, false);
                if (r.refusal) {
                    if (*r.refusal != cashdesk::kSaleBalanceChanged)
                        throw db::DbError(*r.refusal);
                    out << "refused: " << *r.refusal << '\n';
                    out.flush();
                    continue;
                }
                reportPosted(out, r.bianhao);
                doc.open(conn, userid);
                if (!voids)
                    continue;
                if (const std::optional<QString> refusal
                    = cashdesk::voidSale(conn, userid, r.bianhao))
                    throw db::DbError(*refusal);
                if (r.topUpBianhao.isEmpty())
                    continue;
                if (const std::optional<QString> refusal
                    = cashdesk::voidRecharge(conn, userid, r.topUpBianhao)) {
                    if (*refusal != cashdesk::kBalanceBelowRecharge)
                        throw db::DbError(*refusal);
                    out << "refused: " << *refusal << '\n';
                    out.flush();
                }
            }
        } catch (const db::DbError &e) {
            out << "error: " << e.description() << '\n';
            return 1;
        }
        return 0;
    }
    if (args.at(1) == u"redeem" && args.size() >= 10) {
        db::CAdoConn conn;
        const qint64 userid = args.at(4).toLongLong();
        cashdesk::RedemptionRequest request;
        request.ygid = args.at(5).toLongLong();
        request.hyid = args.at(6).toLongLong();
        request.shownCard = args.at(7);
        request.wupin = u"毛巾"_s;
        request.points = Decimal::fromInt(args.at(9).toLongLong());
        QTextStream out(stdout);
        try {
            for (int n = 0, count = args.at(8).toInt(); n < count; ++n) {
                const cashdesk::RedemptionResult r
                    = cashdesk::postRedemption(conn, userid, request);
                if (r.refusal) {
                    if (*r.refusal != cashdesk::kRedeemTooMany)
                        throw db::DbError(*r.refusal);
                    out << "refused: " << *r.refusal << '\n';
                    out.flush();
                    continue;
                }
                reportPosted(out, QString::number(r.hyclid));
            }
        } catch (const db::DbError &e) {
            out << "error: " << e.description() << '\n';
            return 1;
        }
        return 0;
    }
    if (args.at(1) == u"rename" && args.size() >= 5) {
        db::CAdoConn conn;
        return renameUntilInputEnds(conn, args.at(4).toLongLong());
    }
    using Once = std::function<std::optional<QString>(db::Connection &, qint64, const QString &)>;
    Once once;
    if (args.at(1) == u"voidrecharge")
        once = cashdesk::voidRecharge;
    else if (args.at(1) == u"voidsale")
        once = cashdesk::voidSale;
    else if (args.at(1) == u"voidtiming")
        once = cashdesk::voidTiming;
    else if (args.at(1) == u"settletiming" && args.size() >= 8)
        once = [&](db::Connection &conn, qint64 userid, const QString &bianhao)
            -> std::optional<QString> {
            const std::optional<cashdesk::StoredTiming> t
                = cashdesk::loadTiming(conn, userid, bianhao);
            if (!t)
                return cashdesk::kNoSuchTiming;
            cashdesk::SettleRequest request;
            request.hyid = t->member.hyid;
            request.shownCard = t->member.kahao;
            request.ygid = args.at(6).toLongLong();
            request.did = args.at(7).toLongLong();
            request.jingshou = t->ygid;
            request.spid = t->goods.spid;
            request.unit = t->goods.unit;
            request.from = t->start;
            request.to = t->end;
            request.jia = t->jia.toPlainText();
            request.jine = t->jine.toPlainText();
            return cashdesk::settleTiming(conn, userid, bianhao, request, false).refusal;
        };
    if (once && args.size() >= 6) {
        db::CAdoConn conn;
        QTextStream out(stdout);
        try {
            conn.GetRecordset(db::Sql("select 1 as n"));
            tellWhenWaiting(conn);
            out << "ready\n";
            out.flush();
            const std::optional<QString> refusal = once(conn, args.at(4).toLongLong(), args.at(5));
            out << (refusal ? u"refused: "_s + *refusal : u"ok"_s) << '\n';
        } catch (const db::DbError &e) {
            out << "error: " << e.description() << '\n';
            return 1;
        }
        return 0;
    }
    if (args.at(1) == u"race" && args.size() >= 7) {
        db::CAdoConn conn;
        const qint64 userid = args.at(4).toLongLong();
        QTextStream out(stdout);
        try {
            conn.GetRecordset(db::Sql("select 1 as n"));
            tellWhenWaiting(conn);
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
