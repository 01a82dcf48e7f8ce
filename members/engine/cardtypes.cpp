#include "cardtypes.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/recordset.h"

#include <algorithm>

namespace tavelro::members {

namespace {

    // The rule rows of one type, every rule table keyed and filtered the same way.
    db::Recordset ruleRows(db::Connection &conn, const db::Sql &select, const db::Sql &order,
                           qint64 userid, qint64 lid)
    {
        return conn.GetRecordset(select + db::Sql(" where lid=? and userid=?", { lid, userid })
                                 + order);
    }

} // namespace

std::optional<CardType> loadCardType(db::Connection &conn, qint64 userid, qint64 lid)
{
    db::Recordset rs = conn.GetRecordset(
        db::Sql("select * from hy_hylei where lid=? and userid=?", { lid, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    CardType type;
    type.lid = lid;
    type.ming = rs.text(u"ming");
    type.beizhu = rs.text(u"beizhu");
    type.zhekou = rs.flag(u"zhekou");
    type.jifen = rs.flag(u"jifen");
    type.jici = rs.flag(u"jici");
    type.chongzhi = rs.flag(u"chongzhi");
    type.daoqi = rs.flag(u"daoqi");

    // A one-row rule is read newest first: a save that failed part-way may have left an older
    // row behind the one it wrote.
    if (type.zhekou) {
        rs = ruleRows(conn, db::Sql("select zhekou from hy_hyzhekou"),
                      db::Sql(" order by zkid desc"), userid, lid);
        if (!rs.isEmpty())
            type.discountPercent = rs.decimal(u"zhekou");
    }
    if (type.jifen) {
        rs = ruleRows(conn, db::Sql("select xiaofei, jifen from hy_hyjifen"),
                      db::Sql(" order by jfid desc"), userid, lid);
        if (!rs.isEmpty()) {
            type.pointsStep = rs.decimal(u"xiaofei");
            type.pointsPerStep = rs.decimal(u"jifen");
        }
    }
    if (type.jici) {
        // Ordered by key, so "the first row" is the same on every back end and every read.
        rs = ruleRows(conn, db::Sql("select jcid, spid, shu, jine from hy_hyjici"),
                      db::Sql(" order by jcid"), userid, lid);
        for (; !rs.atEnd(); rs.next())
            type.counted.push_back({ rs.integer(u"jcid"), rs.integer(u"spid"), rs.decimal(u"shu"),
                                     rs.decimal(u"jine") });
    }
    if (type.chongzhi) {
        rs = ruleRows(conn, db::Sql("select zuidi from hy_hychongzhi"),
                      db::Sql(" order by czid desc"), userid, lid);
        if (!rs.isEmpty())
            type.minimumRecharge = rs.decimal(u"zuidi");
    }
    return type;
}

bool anyTypeCountsGoods(db::Connection &conn, qint64 userid, qint64 spid)
{
    return !conn.GetRecordset(db::Sql("select jcid from hy_hyjici where spid=? and userid=?",
                                      { spid, userid }))
                .isEmpty();
}

bool expiryPassed(const CardType &type, const QDate &expiry, const QDate &today)
{
    return type.daoqi && expiry.isValid() && expiry < today;
}

bool expiryAcceptable(const QDate &expiry, const QDate &today)
{
    return expiry.isValid() && expiry > today;
}

Decimal discountPercent(const CardType &type)
{
    return type.zhekou && type.discountPercent ? *type.discountPercent : Decimal::fromInt(100);
}

Decimal discountedPrice(const CardType &type, Decimal price)
{
    return Decimal::mulDiv(discountPercent(type), price, Decimal::fromInt(100), 0);
}

qint64 pointsEarned(const CardType &type, Decimal base)
{
    if (!type.jifen || type.pointsStep.isZero())
        return 0;
    return Decimal::mulDiv(base, type.pointsPerStep, type.pointsStep, 0).toWholeUnits();
}

Decimal checkoutPointsBase(const CardType &type, Decimal usesConsumed, Decimal amount)
{
    return type.jici ? usesConsumed : amount;
}

bool unlimitedUses(const CardType &type)
{
    const CountedGoods *first = type.firstCounted();
    return type.jici && first && first->shu.isZero();
}

bool sellsGoods(const CardType &type, qint64 spid)
{
    return !type.jici
        || std::any_of(type.counted.begin(), type.counted.end(),
                       [spid](const CountedGoods &g) { return g.spid == spid; });
}

bool checkoutDebitsBalance(const CardType &type)
{
    return type.jici ? !unlimitedUses(type) : type.chongzhi;
}

std::optional<QString> renewalRefusal(const CardType &type)
{
    if (!type.jici)
        return kRenewalNotCounted;
    if (type.chongzhi)
        return kRenewalStoredValue;
    return std::nullopt;
}

std::optional<QString> rechargeRefusal(const CardType &type, Decimal cash)
{
    if (!type.chongzhi)
        return kRechargeNotStoredValue;
    if (type.minimumRecharge > Decimal() && cash < type.minimumRecharge)
        return QStringLiteral("充值金额不够,该充值卡最低须冲") + type.minimumRecharge.toPlainText()
            + QStringLiteral("元");
    return std::nullopt;
}

FirstPosting firstPostingOnIssue(const CardType &type, bool addingOldMember)
{
    if (addingOldMember)
        return FirstPosting::None;
    if (type.chongzhi)
        return FirstPosting::Recharge;
    return type.jici ? FirstPosting::Renewal : FirstPosting::None;
}

bool canMoveCard(const CardType &from, const CardType &to)
{
    return from.jici == to.jici && from.chongzhi == to.chongzhi;
}

} // namespace tavelro::members
