#include "provisioning.h"

#include "builtinadmin.h"
#include "shopaccount.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"

using namespace tavelro;
using db::Sql;

namespace tavelro::accounts {

namespace {

void addBuiltinAdministrator(db::Connection &main, db::Connection &accountsDb, qint64 userid)
{
    const QString phone = accountPhone(accountsDb, userid);
    // Held against their deletion until the administrator is in. At the first start the store
    // comes after the operator; the store dialog fills it in then.
    db::Recordset stores = main.GetRecordset(Sql("select did from hy_dian where userid=? order by did", {userid})
                                             + Sql::forUse());
    const qint64 did = stores.atEnd() ? 0 : stores.integer(u"did");
    addBuiltinAdmin(main, userid, phone, did);
}

// A default the account lacks: the rows of the service's defaults it is copied from, and the
// statement that copies them. A default is copied when the account has no row of the same name;
// an account that changed a right, a template or its receipt settings keeps its own row instead
// of getting the default again beside it.
struct Copied
{
    Sql rows;
    Sql insert;
};

QList<Copied> copiedDefaults(qint64 userid)
{
    const auto copied = [](Sql into, Sql rows, Sql after = {}) {
        return Copied { rows, into + rows + after };
    };
    return {
        copied(Sql("insert into hy_jldanwei(userid,danwei) select ?,d.danwei", { userid }),
               Sql(" from yqb_chushi.jldanwei d"
                   " where not exists(select 1 from hy_jldanwei a"
                   " where a.danwei=d.danwei and a.userid=?)",
                   { userid }),
               Sql(" on conflict (userid,danwei) do nothing")),
        copied(
            Sql("insert into hy_dxmoban(userid,ming,neirong,luokuan,xt)"
                " select ?,d.ming,d.neirong,d.luokuan,d.xt",
                { userid }),
            Sql(" from yqb_chushi.dxmoban d"
                " where not exists(select 1 from hy_dxmoban a where a.ming=d.ming and a.userid=?)",
                { userid })),
        copied(Sql("insert into hy_quan(userid,ming,quan) select ?,d.ming,d.quan", { userid }),
               Sql(" from yqb_chushi.quan d"
                   " where not exists(select 1 from hy_quan a where a.ming=d.ming and a.userid=?)",
                   { userid })),
        copied(Sql("insert into hy_shezhi(userid,lei,ming,canshu) select ?,d.lei,d.ming,d.canshu",
                   { userid }),
               Sql(" from yqb_chushi.shezhi d"
                   " where not exists(select 1 from hy_shezhi a"
                   " where a.lei=d.lei and a.ming=d.ming and a.userid=?)",
                   { userid })),
        copied(Sql("insert into hy_xiaopiao(userid,ziti1,ziti2,daxiao1,daxiao2,beizhu)"
                   " select ?,d.ziti1,d.ziti2,d.daxiao1,d.daxiao2,d.beizhu",
                   { userid }),
               Sql(" from yqb_chushi.xiaopiao d"
                   " where d.xpid=(select min(xpid) from yqb_chushi.xiaopiao)"
                   " and not exists(select 1 from hy_xiaopiao a where a.userid=?)",
                   { userid })),
    };
}

Sql employees(qint64 userid)
{
    return Sql("select 1 from hy_yuangong where userid=?", { userid });
}

Sql defaultCategory(qint64 userid)
{
    return Sql("select 1 from hy_hylei where ming='云签本' and userid=?", { userid });
}

// Whether the account lacks anything provisionAccount() gives it, read without a write: the
// starts after an account's first find it complete, and a write transaction at the start would
// wait for the check of the embedded file beside it, which reads a large shop's file for seconds.
bool provisioningDue(db::Connection &main, qint64 userid)
{
    Sql lacks = Sql("select 1 as due where not exists(") + employees(userid)
        + Sql(") or not exists(") + defaultCategory(userid)
        + Sql(") or exists(select 1 from hy_shangpin where jiru is null and userid=?)", { userid });
    for (const Copied &c : copiedDefaults(userid))
        lacks += Sql(" or exists(select 1") + c.rows + Sql(")");
    return !main.GetRecordset(lacks).atEnd();
}

} // namespace

void provisionAccount(db::Connection &main, db::Connection &accounts, qint64 userid)
{
    if (!provisioningDue(main, userid))
        return;
    db::runPosting(main, [&] {
        db::Transaction transaction(main);

        if (main.GetRecordset(employees(userid)).atEnd())
            addBuiltinAdministrator(main, accounts, userid);
        for (const Copied &c : copiedDefaults(userid))
            main.ExecuteSql(c.insert);
        if (main.GetRecordset(defaultCategory(userid)).atEnd()) {
            main.Insert(QStringLiteral("hy_hylei"),
                        {{"userid", userid}, {"ming", QStringLiteral("云签本")}, {"chongzhi", 0}, {"jifen", 0},
                         {"zhekou", 0}, {"jici", 0}, {"daoqi", 0}, {"beizhu", QString()}});
        }

        main.ExecuteSql(Sql("update hy_shangpin set jiru=0 where jiru is null and userid=?", {userid}));
        transaction.commit();
    });
}

void upgradeData(db::Connection &initialData, db::Connection &main, qint64 userid)
{
    // The defaults are read on their own connection, whose failure says that a key file is gone;
    // both rows of a step are written through the main one, so they land together.
    const QString redemption = QStringLiteral("兑换发送短信");
    db::runPosting(main, [&] {
        if (!initialData.GetRecordset(Sql("select sid from shezhi where lei='duihuan'")).atEnd())
            return;
        db::Transaction transaction(main);
        main.Insert(QStringLiteral("yqb_chushi.shezhi"), {{"lei", QStringLiteral("duihuan")}, {"ming", redemption}, {"canshu", 0}});
        main.ExecuteSql(Sql("insert into hy_shezhi(userid,lei,ming,canshu) select ?,'duihuan',?,0"
                            " where not exists(select 1 from hy_shezhi where lei='duihuan' and ming=? and userid=?)",
                            {userid, redemption, redemption, userid}));
        transaction.commit();
    });
    db::runPosting(main, [&] {
        if (!initialData.GetRecordset(Sql("select mbid from dxmoban where ming='兑换'")).atEnd())
            return;
        const QString text = QStringLiteral("尊敬的{客户},您于{时间}在本店兑换{兑换积分}积分,还剩{剩余积分}积分");
        db::Transaction transaction(main);
        main.Insert(QStringLiteral("yqb_chushi.dxmoban"),
                           {{"ming", QStringLiteral("兑换")}, {"neirong", text}, {"luokuan", QStringLiteral("默认")}, {"xt", 1}});
        main.ExecuteSql(Sql("insert into hy_dxmoban(userid,ming,neirong,luokuan,xt) select ?,'兑换',?,'',1"
                            " where not exists(select 1 from hy_dxmoban where ming='兑换' and userid=?)",
                            {userid, text, userid}));
        transaction.commit();
    });
}

} // namespace tavelro::accounts
