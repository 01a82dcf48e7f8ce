/*
 * Reads one member of the account joined to its card type, by trimmed card number or by id. Turns
 * the type's validity switch, the void flag and the expiry into a status and a picker state. Reads
 * a stored journal row together with its member. memberColumns and memberFrom share column names:
 * the member is b and its type is c.
 */
#include "memberlookup.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/recordset.h"

using namespace Qt::StringLiterals;

namespace tavelro::members {

namespace {

    // The member's columns and its type's switches, under the names memberFrom() reads.
    db::Sql memberColumns()
    {
        // c.jifen and c.daoqi are renamed because b has columns of the same names, and b.bianhao
        // becomes kahao.
        return db::Sql("b.hyid,b.bianhao as kahao,b.ming,b.lid,c.ming as hylei,b.dianhua,b.dizhi,"
                       "c.jici,c.chongzhi,c.zhekou,c.jifen as jf,c.daoqi as szdaoqi,b.daoqi,"
                       "b.zuofei,b.jifen,b.xiaofei,b.yufu");
    }

    MemberCard memberFrom(const db::Recordset &rs)
    {
        MemberCard m;
        m.hyid = rs.integer(u"hyid");
        m.kahao = rs.text(u"kahao");
        m.ming = rs.text(u"ming");
        m.lid = rs.integer(u"lid");
        m.lei = rs.text(u"hylei");
        m.dianhua = rs.text(u"dianhua");
        m.dizhi = rs.text(u"dizhi");
        m.jici = rs.flag(u"jici");
        m.chongzhi = rs.flag(u"chongzhi");
        m.zhekou = rs.flag(u"zhekou");
        m.jifenSwitch = rs.flag(u"jf");
        m.szdaoqi = rs.flag(u"szdaoqi");
        m.daoqi = rs.date(u"daoqi");
        m.zuofei = rs.flag(u"zuofei");
        m.jifen = rs.decimal(u"jifen");
        m.xiaofei = rs.decimal(u"xiaofei");
        m.yufu = rs.decimal(u"yufu");
        return m;
    }

    std::optional<MemberCard> findMember(db::Connection &conn, const db::Sql &condition,
                                         qint64 userid)
    {
        // An inner join, so a member whose lid matches no type row is not found. The condition
        // follows the "and" directly, so it must not start with one.
        const db::Recordset rs = conn.GetRecordset(
            db::Sql("select ") + memberColumns()
            + db::Sql(" from hy_hy b,hy_hylei c where b.lid=c.lid and ") + condition
            + db::Sql(" and b.userid=?", { userid }) + db::Sql::byKey());
        if (rs.isEmpty())
            return std::nullopt;
        // Only the first row is read.
        return memberFrom(rs);
    }

} // namespace

std::optional<MemberCard> findMemberByCard(db::Connection &conn, qint64 userid,
                                           const QString &kahao)
{
    return findMember(conn, db::Sql("b.bianhao=?", { kahao.trimmed() }), userid);
}

std::optional<MemberCard> findMemberById(db::Connection &conn, qint64 userid, qint64 hyid)
{
    return findMember(conn, db::Sql("b.hyid=?", { hyid }), userid);
}

QString statusText(CardStatus status)
{
    switch (status) {
    case CardStatus::Void:
        return u"作废"_s;
    case CardStatus::Expired:
        return u"到期"_s;
    // Normal leaves the switch, so it shares the fallback text with any value outside the enum.
    case CardStatus::Normal:
        break;
    }
    return u"正常"_s;
}

CardState cardState(const MemberCard &member, const QDate &today)
{
    // Void is tested first, so a void card stays void whatever its expiry.
    if (member.zuofei)
        return { CardStatus::Void, ExpiryPicker::Keep };
    if (!member.szdaoqi)
        return { CardStatus::Normal, ExpiryPicker::Disable };
    // An expiry equal to today is not less than today, so the card stays Normal; an expiry one day
    // earlier makes it Expired. A null expiry never expires.
    const bool expired = member.daoqi.isValid() && member.daoqi < today;
    return { expired ? CardStatus::Expired : CardStatus::Normal, ExpiryPicker::Enable };
}

std::optional<StoredOperation> loadStoredOperation(db::Connection &conn, qint64 userid,
                                                   const QString &bianhao)
{
    // The inner join to hy_hylei also drops a journal row whose member's type is gone. The kahao
    // alias keeps b's card number apart from a.bianhao.
    const db::Recordset rs = conn.GetRecordset(
        db::Sql("select a.cwmxid,a.bianhao,a.lei,a.jine,a.mingxi,a.shijian,a.beizhu,")
        + memberColumns()
        + db::Sql(" from hy_caiwumx a,hy_hy b,hy_hylei c where a.hyid=b.hyid and b.lid=c.lid and "
                  "a.bianhao=? and a.userid=? order by a.cwmxid",
                  { bianhao, userid })
        + db::Sql::byKey());
    if (rs.isEmpty())
        return std::nullopt;
    StoredOperation op;
    op.cwmxid = rs.integer(u"cwmxid");
    op.bianhao = rs.text(u"bianhao");
    op.lei = rs.text(u"lei");
    // memberFrom reads the same row, because the member's columns were selected beside the
    // journal's.
    op.member = memberFrom(rs);
    op.jine = rs.decimal(u"jine");
    op.mingxi = rs.decimal(u"mingxi");
    op.shijian = rs.dateTime(u"shijian");
    op.beizhu = rs.text(u"beizhu");
    return op;
}

} // namespace tavelro::members
