/*
 * Keeps an account's list of redeemable gifts and redeems a member's points for one. A shared
 * check runs the request checks, locks the member through MemberPosting, holds the gift and
 * compares the points. redemptionCheck stops there and commits only when the gift was new, while
 * postRedemption goes on to lower the points with a conditional update, insert the redemption row
 * and commit with its notice. Both run inside db::runPosting, and each change to the gift list or
 * a member is announced on its topic.
 */
#include "redemption.h"
#include "topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/util/figures.h"
#include "members/engine/topics.h"

using namespace Qt::StringLiterals;

namespace tavelro::cashdesk {

using namespace members;

namespace {

    using Field = RedemptionResult::Field;

    // Written rather than looked up first: two tills naming the same new gift at once make one
    // row, which the account's unique index keeps.
    qint64 holdGift(db::Connection &conn, qint64 userid, const QString &wupin, bool &added)
    {
        // ExecuteSql's count is 1 for a new name and 0 when the unique index made the insert do
        // nothing, which is how `added` is set.
        added = conn.ExecuteSql(db::Sql("insert into hy_hyduihuan (userid, wupin) values (?, ?)"
                                        " on conflict (userid, wupin) do nothing",
                                        { userid, wupin }))
            > 0;
        if (added)
            conn.announce(topics::Gifts);
        // Read back in both cases: the id of the row just inserted, or of the one that already
        // held the name.
        return conn
            .GetRecordset(db::Sql("select hydhid from hy_hyduihuan where userid=? and wupin=?",
                                  { userid, wupin }))
            .integer(u"hydhid");
    }

    // The checks of OK in their order, the member locked by `posting` from the fourth on. The
    // gift is held (added when new) before the points are compared; `added` tells whether it was.
    RedemptionResult check(MemberPosting &posting, db::Connection &conn, qint64 userid,
                           const RedemptionRequest &request, qint64 &hydhid, bool &added)
    {
        RedemptionResult result;
        added = false;
        auto refuse = [&](const QString &text, Field field) {
            result.refusal = text;
            result.field = field;
            return result;
        };
        // The checks that need no database come first; the member is locked only once they pass.
        if (request.hyid == 0)
            return refuse(kNoMember, Field::Card);
        if (request.wupin.isEmpty())
            return refuse(kRedeemNoGift, Field::Gift);
        if (request.points.isZero())
            return refuse(kRedeemZero, Field::Points);
        // The field takes digits only: a caller of its own may still hand a negative figure,
        // which would give the card points.
        if (request.points.isNegative())
            return refuse(kRedeemNegative, Field::Points);
        // The whole-number rule refuses, say, 1.5 points even though it is above zero.
        if (const FigureFault fault = checkFigure(request.points, figures::Whole);
            fault != FigureFault::None)
            return refuse(figureFaultText(fault, figures::Whole), Field::Points);
        if (const std::optional<QString> refusal = posting.lockMember(request, kRedeemCardVoid))
            return refuse(*refusal, Field::Card);
        // Held after the lock and before the points compare, so a too-many refusal can still come
        // back with `added` set.
        hydhid = holdGift(conn, userid, request.wupin, added);
        result.before = posting.member().decimal(u"jifen");
        // Equal is allowed: 100 points on the card and 100 redeemed leave 0.
        if (result.before < request.points)
            return refuse(kRedeemTooMany, Field::Points);
        result.left = result.before - request.points;
        return result;
    }

} // namespace

QList<Gift> listGifts(db::Connection &conn, qint64 userid)
{
    QList<Gift> gifts;
    for (db::Recordset rs = conn.GetRecordset(db::Sql(
             "select hydhid,wupin from hy_hyduihuan where userid=? order by hydhid", { userid }));
         !rs.atEnd(); rs.next())
        gifts.append({ rs.integer(u"hydhid"), rs.text(u"wupin") });
    return gifts;
}

void clearGifts(db::Connection &conn, qint64 userid)
{
    conn.ExecuteSql(db::Sql("delete from hy_hyduihuan where userid=?", { userid }));
    // Announced even when the account had no gifts to delete.
    conn.announce(topics::Gifts);
}

RedemptionResult redemptionCheck(db::Connection &conn, qint64 userid,
                                 const RedemptionRequest &request)
{
    return db::runPosting(conn, [&]() -> RedemptionResult {
        MemberPosting posting(conn, userid);
        qint64 hydhid = 0;
        bool added = false;
        RedemptionResult result = check(posting, conn, userid, request, hydhid, added);
        // Only a new gift has to be kept; without one the check has nothing to commit.
        if (added)
            posting.commit();
        return result;
    });
}

RedemptionResult postRedemption(db::Connection &conn, qint64 userid,
                                const RedemptionRequest &request)
{
    return db::runPosting(conn, [&]() -> RedemptionResult {
        MemberPosting posting(conn, userid);
        qint64 hydhid = 0;
        bool added = false;
        RedemptionResult result = check(posting, conn, userid, request, hydhid, added);
        // A refusal returns without commit; the update below is never reached.
        if (result.refusal)
            return result;
        // Taken only while the card holds them: the lock above already makes it so here, and the
        // condition keeps it so for any writer that does not lock.
        if (conn.ExecuteSql(db::Sql("update hy_hy set jifen=jifen-? where hyid=? and userid=?"
                                    " and jifen>=?",
                                    { QVariant::fromValue(request.points), request.hyid, userid,
                                      QVariant::fromValue(request.points) }))
            != 1) {
            // Any count but 1 is refused: with 50 on the card and 30 taken by another till, a
            // request for 40 matches no row.
            result.refusal = kRedeemTooMany;
            result.field = Field::Points;
            return result;
        }
        // jifen1, jifen2 and jifen3 hold before, redeemed and left, as check computed them from
        // the locked row.
        result.hyclid = conn.Insert(u"hy_hyjifencl"_s,
                                    { { "userid", userid },
                                      { "hyid", request.hyid },
                                      { "hydhid", hydhid },
                                      { "jifen1", QVariant::fromValue(result.before) },
                                      { "jifen2", QVariant::fromValue(request.points) },
                                      { "jifen3", QVariant::fromValue(result.left) },
                                      { "ygid", request.ygid },
                                      { "beizhu", request.beizhu } });
        conn.announce(members::topics::Members);

        DuihuanNotice n;
        n.phone = posting.member().text(u"dianhua");
        n.hyclid = result.hyclid;
        n.holder = posting.member().text(u"ming");
        // The time is read back from the row just inserted, since the insert itself gives no
        // shijian.
        n.time = conn.GetRecordset(db::Sql("select shijian from hy_hyjifencl where hyclid=?"
                                           " and userid=?",
                                           { result.hyclid, userid }))
                     .dateTime(u"shijian");
        n.redeemed = request.points.toPlainText();
        n.left = result.left.toPlainText();
        n.store = request.store;
        result.noticeError = posting.commit(n, result.notice);
        return result;
    });
}

} // namespace tavelro::cashdesk
