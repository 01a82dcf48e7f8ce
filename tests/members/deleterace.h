#pragma once
// Both sides of a race between a delete and a posting that adds a use of the deleted record, for
// each kind of record whose delete checks its references, and between the void of a renewal and
// a sale of the uses it added: what the test runs on its connection and what the posting worker
// (postingworker.cpp) runs as a second workstation, on one account that prepare() filled. Each
// side answers with its refusal, or nothing when it went through.

#include "accounts/engine/employees.h"
#include "accounts/engine/stores.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/recharge.h"
#include "cashdesk/engine/sale.h"
#include "cashdesk/engine/timing.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"
#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"
#include "goods/engine/kinds.h"
#include "goods/engine/stockposting.h"
#include "members/engine/cardtypes.h"
#include "members/engine/kinds.h"
#include "members/engine/membercards.h"
#include "members/engine/memberlist.h"
#include "members/engine/renewal.h"

#include <QDate>
#include <QStringList>

namespace tavelro::test::race {

using namespace Qt::StringLiterals;

// The records, found again by name on every connection.
struct Records
{
    qint64 ownStore = 0; // the workstation's store, the account's first
    qint64 admin = 0;
    qint64 seller = 0; // an ordinary employee without references
    qint64 store = 0; // a second store without references
    qint64 member = 0; // R001, a stored-value card without postings
    qint64 plainMember = 0; // R003, a card of a plain type
    qint64 countedMember = 0; // R004, a counted card holding the 10 uses of one renewal
    qint64 freeType = 0; // a plain type no member has
    qint64 goods = 0; // kept in stock, without movements
    qint64 spare = 0; // kept in stock, for orders into the second store
    qint64 wash = 0; // the counted card's service
    qint64 billiards = 0; // a service timed by the hour
    qint64 usedCategory = 0; // the goods' category
    qint64 freeCategory = 0; // a category without goods
};

inline qint64 keyOf(db::Connection &conn, const db::Sql &select, qint64 userid)
{
    const db::Recordset rs = conn.GetRecordset(select + db::Sql(" and userid=?", { userid }));
    return rs.isEmpty() ? 0 : rs.integer(u"k");
}

inline Records records(db::Connection &conn, qint64 userid)
{
    Records r;
    r.ownStore = keyOf(conn, db::Sql("select min(did) as k from hy_dian where 1=1"), userid);
    r.admin = keyOf(conn, db::Sql("select min(ygid) as k from hy_yuangong where 1=1"), userid);
    r.seller = keyOf(conn, db::Sql("select ygid as k from hy_yuangong where ming='竞员'"), userid);
    r.store = keyOf(conn, db::Sql("select did as k from hy_dian where ming='竞店'"), userid);
    r.member = keyOf(conn, db::Sql("select hyid as k from hy_hy where bianhao='R001'"), userid);
    r.plainMember
        = keyOf(conn, db::Sql("select hyid as k from hy_hy where bianhao='R003'"), userid);
    r.countedMember
        = keyOf(conn, db::Sql("select hyid as k from hy_hy where bianhao='R004'"), userid);
    r.freeType = keyOf(conn, db::Sql("select lid as k from hy_hylei where ming='空卡'"), userid);
    r.goods = keyOf(conn, db::Sql("select spid as k from hy_shangpin where ming='竞货'"), userid);
    r.spare = keyOf(conn, db::Sql("select spid as k from hy_shangpin where ming='备货'"), userid);
    r.wash = keyOf(conn, db::Sql("select spid as k from hy_shangpin where ming='洗车'"), userid);
    r.billiards
        = keyOf(conn, db::Sql("select spid as k from hy_shangpin where ming='台球'"), userid);
    r.usedCategory
        = keyOf(conn, db::Sql("select leiid as k from hy_splei where lei='常类'"), userid);
    r.freeCategory
        = keyOf(conn, db::Sql("select leiid as k from hy_splei where lei='竞类'"), userid);
    return r;
}

inline members::CardTypeForm plainType(const QString &name)
{
    members::CardTypeForm type;
    type.ming = name;
    type.zhekou = type.jifen = false;
    return type;
}

inline members::MemberCardForm card(const QString &bianhao, const QString &type)
{
    members::MemberCardForm card;
    card.bianhao = bianhao;
    card.typeName = type;
    card.ming = u"王小明"_s;
    card.dianhua = u"13900000"_s + bianhao.mid(1);
    card.daoqi = QDate(2040, 1, 1);
    return card;
}

// The records of every race, besides the account's own store and administrator; and the unit 个
// taken out of the account's units, so that a reset and a goods saved with it both write it.
// Returns the first refusal, nothing when all is in place.
inline QString prepare(db::Connection &conn, qint64 userid)
{
    using namespace tavelro::goods;
    using namespace tavelro::members;
    using namespace tavelro::cashdesk;
    db::Transaction transaction(conn);
    const Records own = records(conn, userid);
    conn.Insert(u"hy_yuangong"_s,
                { { "userid", userid },
                  { "bianhao", u"E1"_s },
                  { "ming", u"竞员"_s },
                  { "did", own.ownStore },
                  { "jibie", accounts::OrdinaryLevel } });
    conn.Insert(u"hy_dian"_s, { { "userid", userid }, { "ming", u"竞店"_s } });

    CardTypeForm storedValue = plainType(u"储值卡"_s);
    storedValue.chongzhi = true;
    for (const CardTypeForm &type : { storedValue, plainType(u"普通卡"_s), plainType(u"空卡"_s) }) {
        if (const CardTypeResult r = addCardType(conn, userid, type); !r.ok())
            return r.refusal;
    }
    for (const MemberCardForm &form :
         { card(u"R001"_s, u"储值卡"_s), card(u"R003"_s, u"普通卡"_s) }) {
        if (const MemberCardResult r = addMemberCard(conn, userid, form); !r.ok())
            return r.refusal;
    }

    const CategoryResult used = addCategory(conn, userid, u"常类"_s);
    const CategoryResult free = addCategory(conn, userid, u"竞类"_s);
    if (!used.ok() || !free.ok())
        return used.refusal + free.refusal;
    for (const QString &name : { u"竞货"_s, u"备货"_s }) {
        GoodsForm goods;
        goods.ming = name;
        goods.leiid = used.leiid;
        goods.jiru = true;
        goods.did = own.ownStore;
        if (const GoodsResult r = addGoods(conn, userid, goods); !r.ok())
            return r.refusal;
    }
    for (const auto &[name, unit] :
         { std::pair { u"洗车"_s, u"次"_s }, std::pair { u"台球"_s, u"小时"_s } }) {
        GoodsForm service;
        service.ming = name;
        service.leiid = used.leiid;
        service.danwei = unit;
        if (const GoodsResult r = addGoods(conn, userid, service); !r.ok())
            return r.refusal;
    }
    conn.ExecuteSql(db::Sql("delete from hy_jldanwei where danwei='个' and userid=?", { userid }));
    // The counters exist before the race, as on any account that has posted before.
    for (const documents::DocumentKind *kind :
         { &cashdesk::kinds::Recharge, &goods::kinds::Purchase, &cashdesk::kinds::Sale,
           &cashdesk::kinds::TimedSale }) {
        documents::DocumentNumber doc(*kind, QString::number(own.admin));
        doc.open(conn, userid);
    }

    // A counted card of 10 washes a renewal, renewed once from none: the renewal's void and a
    // sale of those 10 uses cannot both go through.
    CardTypeForm counted = plainType(u"次卡"_s);
    counted.jici = true;
    counted.uses = u"10"_s;
    counted.price = u"100"_s;
    counted.countedGoods = { records(conn, userid).wash };
    if (const CardTypeResult r = addCardType(conn, userid, counted); !r.ok())
        return r.refusal;
    if (const MemberCardResult r = addMemberCard(conn, userid, card(u"R004"_s, u"次卡"_s)); !r.ok())
        return r.refusal;
    conn.ExecuteSql(db::Sql("update hy_shezhi set canshu=1 where lei=? and ming=? and userid=?",
                            { u"xuka"_s, u"允许作废"_s, userid }));
    documents::DocumentNumber renewalDoc(members::kinds::Renewal, QString::number(own.admin));
    renewalDoc.open(conn, userid);
    RenewalRequest renewal;
    renewal.hyid = records(conn, userid).countedMember;
    renewal.shownCard = u"R004"_s;
    renewal.did = own.ownStore;
    renewal.ygid = own.admin;
    renewal.amount = Decimal::fromInt(100);
    if (const RenewalResult r = postRenewal(conn, userid, renewalDoc, renewal); r.refusal)
        return *r.refusal;
    transaction.commit();
    return {};
}

// The posting named `posting`, which names one of the records above (or, for "goods edited",
// changes it). Returns its refusal, nothing when it went through.
inline QString use(db::Connection &conn, qint64 userid, const QString &posting)
{
    using namespace tavelro::goods;
    using namespace tavelro::members;
    using namespace tavelro::cashdesk;
    const Records r = records(conn, userid);
    if (posting.startsWith(u"recharge")) {
        const qint64 operatorId = posting == u"recharge by seller" ? r.seller : r.admin;
        documents::DocumentNumber doc(cashdesk::kinds::Recharge, QString::number(operatorId));
        doc.open(conn, userid);
        RechargeRequest request;
        request.hyid = r.member;
        request.shownCard = u"R001"_s;
        request.did = posting == u"recharge in store" ? r.store : r.ownStore;
        request.ygid = operatorId;
        request.cash = request.amount = Decimal::fromInt(10);
        return postRecharge(conn, userid, doc, request).refusal.value_or(QString());
    }
    if (posting == u"timing by seller") {
        documents::DocumentNumber doc(cashdesk::kinds::TimedSale, QString::number(r.admin));
        doc.open(conn, userid);
        TimingRequest request;
        request.hyid = r.plainMember;
        request.shownCard = u"R003"_s;
        request.did = r.ownStore;
        request.ygid = r.admin;
        request.jingshou = r.seller;
        request.spid = r.billiards;
        request.from = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
        request.to = request.from.addSecs(2 * 3600);
        request.jia = u"10"_s;
        request.jine = u"20"_s;
        return startTiming(conn, userid, doc, request).refusal.value_or(QString());
    }
    if (posting == u"sale of the last uses") {
        documents::DocumentNumber doc(cashdesk::kinds::Sale, QString::number(r.admin));
        doc.open(conn, userid);
        SaleRequest request;
        request.hyid = r.countedMember;
        request.shownCard = u"R004"_s;
        request.did = r.ownStore;
        request.ygid = request.jingshou = r.admin;
        request.lines = { { u"1"_s, r.wash, u"洗车"_s, u"10"_s, u"10"_s, u"100"_s, u"100"_s } };
        return postSale(conn, userid, doc, request, false).refusal.value_or(QString());
    }
    if (posting.startsWith(u"purchase")) {
        const bool intoStore = posting == u"purchase into store";
        documents::DocumentNumber doc(goods::kinds::Purchase, QString());
        doc.open(conn, userid);
        OrderRequest request;
        request.did = intoStore ? r.store : r.ownStore;
        request.ygid = r.admin;
        request.lines = { { u"1"_s, intoStore ? r.spare : r.goods,
                            intoStore ? u"备货"_s : u"竞货"_s, u"2"_s, u"3"_s, u"6"_s } };
        return postOrder(conn, userid, doc, request).refusal.value_or(QString());
    }
    if (posting == u"counted card type") {
        CardTypeForm type = plainType(u"计次卡"_s);
        type.jici = true;
        type.uses = u"10"_s;
        type.price = u"100"_s;
        type.countedGoods = { r.goods };
        return addCardType(conn, userid, type).refusal;
    }
    if (posting == u"card type edited") {
        CardTypeForm type = plainType(u"空卡"_s);
        type.chongzhi = true;
        return editCardType(conn, userid, r.freeType, type).refusal;
    }
    if (posting == u"card issued" || posting == u"salesperson") {
        MemberCardForm form = card(u"R002"_s, posting == u"card issued" ? u"空卡"_s : u"普通卡"_s);
        if (posting == u"salesperson")
            form.salesperson = u"竞员"_s;
        return addMemberCard(conn, userid, form).refusal;
    }
    if (posting == u"card moved")
        return editMemberCard(conn, userid, r.plainMember, card(u"R003"_s, u"空卡"_s)).refusal;
    if (posting == u"employee in store") {
        accounts::EmployeeFields employee;
        employee.bianhao = u"E2"_s;
        employee.ming = u"新员"_s;
        employee.password = u"pw"_s;
        employee.storeName = u"竞店"_s;
        return accounts::addEmployee(conn, userid, employee).refusal;
    }
    GoodsForm goods; // goods in the category, with the unit, with stock in the store, or edited
    goods.ming = posting == u"goods edited" ? u"竞货"_s : u"新货"_s;
    goods.leiid = posting == u"goods in category" ? r.freeCategory : r.usedCategory;
    if (posting == u"goods with unit")
        goods.danwei = u"个"_s;
    if (posting == u"goods in store" || posting == u"goods edited") {
        goods.jiru = true;
        goods.did = posting == u"goods in store" ? r.store : r.ownStore;
    }
    return posting == u"goods edited" ? editGoods(conn, userid, r.goods, goods).refusal
                                      : addGoods(conn, userid, goods).refusal;
}

// The delete of the record of kind `record`; for "unit", the reset of the units; for "renewal",
// the void of the counted card's renewal. Returns its refusal, nothing when it went through.
inline QString remove(db::Connection &conn, qint64 userid, const QString &record)
{
    const Records r = records(conn, userid);
    if (record == u"renewal") {
        const QString bianhao
            = conn.GetRecordset(db::Sql("select bianhao from hy_caiwumx where lei=? and userid=?",
                                        { members::kinds::Renewal.lei, userid }))
                  .text(u"bianhao");
        return members::voidRenewal(conn, userid, bianhao).value_or(QString());
    }
    if (record == u"member")
        return members::deleteMember(conn, userid, r.member);
    if (record == u"employee")
        return accounts::deleteEmployee(conn, userid, r.seller);
    if (record == u"goods")
        return goods::deleteGoods(conn, userid, r.goods).refusal;
    if (record == u"store")
        return accounts::deleteStore(conn, userid, r.store, r.ownStore);
    if (record == u"cardtype")
        return members::deleteCardType(conn, userid, r.freeType).refusal;
    if (record == u"category")
        return goods::deleteCategory(conn, userid, r.freeCategory).refusal;
    goods::resetUnits(conn, userid);
    return {};
}

// What no race may leave behind: rows that name a member, card type, employee, store, goods or
// category that is gone (0 names none where a row may name none), stock whose total differs
// from its stores or from its movements (the goods here start from 0), a unit twice, and a card
// below nothing. Of the rule tables, the ones the races write.
inline qint64 damage(db::Connection &conn, qint64 userid)
{
    return conn
        .GetRecordset(db::Sql(
            "select"
            " (select count(*) from hy_caiwumx a where a.userid=? and ("
            "   not exists (select 1 from hy_hy b where b.hyid=a.hyid and b.userid=a.userid)"
            "   or (a.ygid<>0 and not exists (select 1 from hy_yuangong e"
            "       where e.ygid=a.ygid and e.userid=a.userid))"
            "   or (a.did<>0 and not exists (select 1 from hy_dian d"
            "       where d.did=a.did and d.userid=a.userid))))"
            " + (select count(*) from hy_hy a where a.userid=? and ("
            "   not exists (select 1 from hy_hylei t where t.lid=a.lid and t.userid=a.userid)"
            "   or (a.ygid<>0 and not exists (select 1 from hy_yuangong e"
            "       where e.ygid=a.ygid and e.userid=a.userid))))"
            " + (select count(*) from hy_yuangong a where a.userid=? and a.did<>0"
            "   and not exists (select 1 from hy_dian d where d.did=a.did and d.userid=a.userid))"
            " + (select count(*) from hy_shangpin a where a.userid=?"
            "   and not exists (select 1 from hy_splei c where c.leiid=a.leiid and "
            "c.userid=a.userid))"
            " + (select count(*) from hy_hyjici a where a.userid=? and ("
            "   not exists (select 1 from hy_hylei t where t.lid=a.lid and t.userid=a.userid)"
            "   or not exists (select 1 from hy_shangpin g where g.spid=a.spid and "
            "g.userid=a.userid)))"
            " + (select count(*) from hy_hychongzhi a where a.userid=?"
            "   and not exists (select 1 from hy_hylei t where t.lid=a.lid and t.userid=a.userid))"
            " + (select count(*) from hy_kucunmx a where a.userid=? and ("
            "   not exists (select 1 from hy_shangpin g where g.spid=a.spid and g.userid=a.userid)"
            "   or not exists (select 1 from hy_dian d where d.did=a.did and d.userid=a.userid)))"
            " + (select count(*) from hy_jintui a where a.userid=? and ("
            "   not exists (select 1 from hy_shangpin g where g.spid=a.spid and g.userid=a.userid)"
            "   or not exists (select 1 from hy_dian d where d.did=a.did and d.userid=a.userid)))"
            " + (select count(*) from hy_ckkucun a where a.userid=? and ("
            "   not exists (select 1 from hy_shangpin g where g.spid=a.spid and g.userid=a.userid)"
            "   or not exists (select 1 from hy_dian d where d.did=a.did and d.userid=a.userid)))"
            " + (select count(*) from hy_kucun a where a.userid=? and ("
            "   not exists (select 1 from hy_shangpin g where g.spid=a.spid and g.userid=a.userid)"
            "   or a.kucun<>(select coalesce(sum(c.ckkucun),0) from hy_ckkucun c"
            "       where c.spid=a.spid and c.userid=a.userid)"
            "   or a.kucun<>(select coalesce(sum(case when m.lei='进货' then m.shu else -m.shu "
            "end),0)"
            "       from hy_kucunmx m where m.spid=a.spid and m.userid=a.userid)))"
            " + (select count(*) from hy_jishi a where a.userid=? and ("
            "   not exists (select 1 from hy_hy b where b.hyid=a.hyid and b.userid=a.userid)"
            "   or not exists (select 1 from hy_shangpin g where g.spid=a.spid and "
            "g.userid=a.userid)"
            "   or not exists (select 1 from hy_yuangong e where e.ygid=a.ygid and "
            "e.userid=a.userid)))"
            " + (select count(*)-count(distinct danwei) from hy_jldanwei where userid=?)"
            " + (select count(*) from hy_hy where userid=? and yufu<0)"
            " as n",
            { userid, userid, userid, userid, userid, userid, userid, userid, userid, userid,
              userid, userid, userid }))
        .integer(u"n");
}

} // namespace tavelro::test::race
