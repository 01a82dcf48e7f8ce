/*
 * Builds the load-test accounts and reads them back for the tills. setUpLoadAccounts signs each
 * account up on the accounts connection and provisions it. It then posts through the engines on
 * the main connection: a store, a clerk, void and notice options, a category, three goods with the
 * kept one stocked by a purchase order, two card types, and members alternating between them.
 * readLoadAccount later finds those records again by the same fixed names and numbers, so the
 * constants below tie the two halves together. Any refusal becomes a DbError, so the set-up stops
 * at the first step an engine refuses.
 */
#include "loadfixture.h"

#include "accounts/engine/employees.h"
#include "accounts/engine/options.h"
#include "accounts/engine/provisioning.h"
#include "accounts/engine/signup.h"
#include "accounts/engine/stores.h"
#include "documents/numbers.h"
#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"
#include "goods/engine/stockposting.h"
#include "members/engine/cardtypes.h"
#include "members/engine/membercards.h"
#include "members/engine/notices.h"

using namespace Qt::StringLiterals;

namespace tavelro::proof {

namespace {

// The names the set-up gives and readLoadAccount looks up again; renaming one in a single place
// makes idOf throw on the next run.
const QString kStore = u"总店"_s;
const QString kKept = u"大米"_s;
const QString kService = u"剪发"_s;
const QString kTimed = u"台球"_s;
const QString kStoredValueType = u"储值卡"_s;
const QString kCountedType = u"计次卡"_s;

// An empty refusal means the engine accepted; any other text is thrown with the step's name before
// it, e.g. "store: <refusal>".
void refuseOn(const QString &refusal, const char *what)
{
    if (!refusal.isEmpty())
        throw db::DbError(QString::fromUtf8(what) + u": "_s + refusal);
}

// Reads the "id" column of the first row; a query that finds nothing throws with its SQL rendered
// for the connection's backend, which names the part of the fixture that is missing.
qint64 idOf(db::Connection &conn, const db::Sql &select)
{
    const db::Recordset r = conn.GetRecordset(select);
    if (r.atEnd())
        throw db::DbError(u"load fixture incomplete: "_s + select.render(conn.backend()).text);
    return r.integer(u"id");
}

// `kept` sets jiru, whether the goods is kept in stock; returns the new spid, or throws if the
// goods engine refuses.
qint64 addGoodsItem(db::Connection &conn, qint64 userid, qint64 leiid, qint64 did,
                    const QString &ming, const QString &danwei, const QString &jia, bool kept)
{
    goods::GoodsForm form;
    form.ming = ming;
    form.leiid = leiid;
    form.danwei = danwei;
    form.jia = jia;
    form.jiru = kept;
    form.did = did;
    const goods::GoodsResult r = goods::addGoods(conn, userid, form);
    refuseOn(r.refusal, "goods");
    return r.spid;
}

} // namespace

QList<qint64> setUpLoadAccounts(db::Connection &main, db::Connection &accounts, const QString &tag,
                                int count, int members)
{
    QList<qint64> ids;
    for (int a = 0; a < count; ++a) {
        accounts::SignUpForm form;
        form.userName = kLoadAccountPrefix + tag + u'-' + QString::number(a);
        form.shopName = u"压力测试店"_s;
        // Phones are unique across the service: the tag's digits keep two set-ups apart.
        const qint64 serial = (tag.toLongLong() % 100000) * 1000 + a;
        form.phone = u"13"_s + QStringLiteral("%1").arg(serial, 9, 10, QLatin1Char('0'));
        form.password = form.passwordAgain = u"load"_s;
        const accounts::SignUpResult signedUp = accounts::signUp(accounts, form);
        refuseOn(signedUp.refusal.message, "sign-up");
        const qint64 userid = signedUp.yhid;
        // The account must be provisioned on the main database before any of its records are added
        // there.
        accounts::provisionAccount(main, accounts, userid);

        // The store is named kStore, which is how readLoadAccount finds its did again.
        const accounts::StoreResult store
            = accounts::addStore(main, userid, { kStore, u"0571-88888888"_s, u"解放路1号"_s },
                                 u"LOAD"_s);
        refuseOn(store.refusal, "store");
        // The bianhao "007" is how readLoadAccount finds this employee again as the clerk.
        accounts::EmployeeFields clerk;
        clerk.bianhao = u"007"_s;
        clerk.ming = u"小李"_s;
        clerk.password = u"clerk7"_s;
        clerk.storeName = kStore;
        const accounts::EmployeeResult clerkAdded = accounts::addEmployee(main, userid, clerk);
        refuseOn(clerkAdded.refusal, "employee");
        // Switches on 允许作废 for recharge, renewal, sale and timed sale, the four kinds the tills
        // void.
        for (const QString &group : { u"chongzhi"_s, u"xuka"_s, u"xiaofei"_s, u"jsxiaofei"_s })
            accounts::setOption(main, userid, group, u"允许作废"_s, true);
        // Every notice kind is switched on, so each posting of the load queues a notice.
        for (const members::NoticeKind kind :
             { members::NoticeKind::Xuka, members::NoticeKind::Chongzhi, members::NoticeKind::Xiaofei,
               members::NoticeKind::JishiXiaofei, members::NoticeKind::Duihuan }) {
            const members::NoticeOption option = members::noticeOption(kind);
            accounts::setOption(main, userid, option.group, option.name, true);
        }

        const goods::CategoryResult category = goods::addCategory(main, userid, u"常用"_s);
        refuseOn(category.refusal, "category");
        const qint64 kept
            = addGoodsItem(main, userid, category.leiid, store.did, kKept, u"袋"_s, u"7"_s, true);
        // The first delivery brings the stock in, as a movement like every later one.
        goods::OrderRequest delivery;
        delivery.did = store.did;
        delivery.ygid = clerkAdded.ygid;
        // One line of 1000 bags at 6, amount 6000 = 1000 × 6. The store's stock thus starts from a
        // movement rather than a counted figure.
        delivery.lines = { { u"1"_s, kept, kKept, u"1000"_s, u"6"_s, u"6000"_s } };
        // A purchase number with an empty operator id, opened right before posting as a dialog
        // would open it.
        documents::DocumentNumber number(goods::kinds::Purchase, QString());
        number.open(main, userid);
        const goods::OrderResult delivered = goods::postOrder(main, userid, number, delivery);
        refuseOn(delivered.refusal.value_or(QString()), "first delivery");
        // The service and the timed goods are not kept in stock (jiru false), so their sales move
        // no stock.
        const qint64 service = addGoodsItem(main, userid, category.leiid, store.did, kService,
                                            u"次"_s, u"5"_s, false);
        addGoodsItem(main, userid, category.leiid, store.did, kTimed, u"小时"_s, u"12.5"_s, false);

        // A chongzhi card type that earns points; the tills top up, recharge and redeem on these
        // members.
        members::CardTypeForm storedValue;
        storedValue.ming = kStoredValueType;
        storedValue.chongzhi = true;
        storedValue.percent = u"95"_s;
        storedValue.spend = u"10"_s;
        storedValue.points = u"1"_s;
        refuseOn(members::addCardType(main, userid, storedValue).refusal, "stored-value type");
        // A jici card type with neither discount nor points, sold as 10 uses for 100, whose uses
        // count only the service goods.
        members::CardTypeForm counted;
        counted.ming = kCountedType;
        counted.jici = true;
        counted.zhekou = counted.jifen = false;
        counted.uses = u"10"_s;
        counted.price = u"100"_s;
        counted.countedGoods = { service };
        refuseOn(members::addCardType(main, userid, counted).refusal, "counted type");

        // Makes 2 * members cards alternating by parity: m = 0, 1, 2, 3 give C1, J1, C2, J2. The
        // phone keeps the last nine digits of serial * 10000 + m. For example, serial 23456002 and
        // m = 3 give 234560020003, whose last nine digits make 15560020003.
        for (int m = 0; m < 2 * members; ++m) {
            members::MemberCardForm card;
            const bool stored = m % 2 == 0;
            card.bianhao = (stored ? u"C"_s : u"J"_s) + QString::number(m / 2 + 1);
            card.typeName = stored ? kStoredValueType : kCountedType;
            card.ming = u"会员"_s + card.bianhao;
            card.dianhua = u"15"_s
                + QStringLiteral("%1").arg(serial * 10000 + m, 9, 10, QLatin1Char('0')).right(9);
            refuseOn(members::addMemberCard(main, userid, card).refusal, "member");
        }
        ids << userid;
    }
    return ids;
}

// Matches the user names by a LIKE on the prefix and returns the ids ascending by yhid.
QList<qint64> loadAccountIds(db::Connection &accounts)
{
    QList<qint64> ids;
    for (db::Recordset r = accounts.GetRecordset(
                 db::Sql("select yhid from yonghu where yonghu like ? order by yhid",
                         { kLoadAccountPrefix + u'%' }));
         !r.atEnd(); r.next())
        ids << r.integer(u"yhid");
    return ids;
}

LoadAccount readLoadAccount(db::Connection &main, qint64 userid)
{
    LoadAccount a;
    a.userid = userid;
    // Each lookup goes through idOf, so a record missing from the account throws instead of
    // leaving a zero id.
    a.did = idOf(main, db::Sql("select did as id from hy_dian where userid=? and ming=?",
                               { userid, kStore }));
    // The having clause makes an account without an administrator return no row, so idOf throws
    // rather than reading a null min.
    a.ygid = idOf(main, db::Sql("select min(ygid) as id from hy_yuangong where userid=? and jibie=?"
                                " having count(*)>0",
                                { userid, accounts::AdminLevel }));
    a.clerk = idOf(main, db::Sql("select ygid as id from hy_yuangong where userid=? and bianhao=?",
                                 { userid, u"007"_s }));
    const auto goodsNamed = [&](const QString &ming) {
        return idOf(main, db::Sql("select spid as id from hy_shangpin where userid=? and ming=?",
                                  { userid, ming }));
    };
    // Reads each notice option as it stands now rather than assuming the set-up left it on.
    const auto noticeOn = [&](members::NoticeKind kind) {
        const members::NoticeOption option = members::noticeOption(kind);
        return accounts::optionOn(main, userid, option.group, option.name);
    };
    a.notifySale = noticeOn(members::NoticeKind::Xiaofei);
    a.notifyTiming = noticeOn(members::NoticeKind::JishiXiaofei);
    a.kept = goodsNamed(kKept);
    a.service = goodsNamed(kService);
    a.timed = goodsNamed(kTimed);
    // Lists the members that are not voided (zuofei = 0) and splits them by their type's chongzhi
    // flag: nonzero goes to storedValue, zero to counted.
    for (db::Recordset r = main.GetRecordset(
                 db::Sql("select b.hyid,b.bianhao,a.chongzhi from hy_hy b"
                         " join hy_hylei a on a.lid=b.lid and a.userid=b.userid"
                         " where b.userid=? and b.zuofei=0 order by b.hyid",
                         { userid }));
         !r.atEnd(); r.next()) {
        const LoadMember m { r.integer(u"hyid"), r.text(u"bianhao") };
        (r.integer(u"chongzhi") ? a.storedValue : a.counted) << m;
    }
    // The tills draw members from both lists, so each list must hold at least one member.
    if (a.storedValue.isEmpty() || a.counted.isEmpty())
        throw db::DbError(u"load fixture without members of both card types"_s);
    return a;
}

} // namespace tavelro::proof
