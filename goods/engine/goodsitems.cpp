#include "goodsitems.h"
#include "topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/recordset.h"
#include "foundation/db/rowlock.h"
#include "foundation/db/transaction.h"
#include "foundation/util/figures.h"

namespace tavelro::goods {

namespace {

    GoodsResult refused(const QString &text, GoodsField field)
    {
        return { 0, text, field };
    }

    QVariant bound(Decimal value)
    {
        return QVariant::fromValue(value);
    }

    struct Checked
    {
        QString ming;
        Decimal jia;
        Decimal kucun;
    };

    // The checks that need no database, in the order the operator meets them.
    GoodsResult checkForm(const GoodsForm &form, Checked &c)
    {
        c.ming = form.ming.trimmed();
        if (c.ming.isEmpty())
            return refused(kGoodsNameEmpty, GoodsField::Name);
        if (c.ming.size() > kGoodsNameMax)
            return refused(kGoodsNameTooLong, GoodsField::Name);
        if (form.leiid == 0)
            return refused(kGoodsCategoryEmpty, GoodsField::Category);
        const Figure jia = readField(form.jia, figures::Money);
        if (!jia.ok())
            return refused(figureFaultText(jia.fault, figures::Money), GoodsField::Price);
        if (jia.value.isNegative())
            return refused(kGoodsPriceNegative, GoodsField::Price);
        c.jia = jia.value;
        if (form.jiru) {
            if (form.did == 0)
                return refused(kGoodsStoreMissing, GoodsField::Store);
            // Stock may stand below zero, as sales and returns can leave it.
            const Figure kucun = readField(form.kucun, figures::Quantity);
            if (!kucun.ok())
                return refused(figureFaultText(kucun.fault, figures::Quantity), GoodsField::Stock);
            c.kucun = kucun.value;
        }
        return {};
    }

    bool exists(db::Connection &conn, const db::Sql &select)
    {
        return !conn.GetRecordset(select).isEmpty();
    }

    // The checks against the account's rows; `spid` is the goods itself on an edit. The category
    // and the store the goods will name are held against their deletion until the commit.
    GoodsResult checkRows(db::Connection &conn, qint64 userid, qint64 spid, const GoodsForm &form,
                          const QString &ming)
    {
        if (!db::lockForUse(conn, "hy_splei", "leiid", form.leiid, userid))
            return refused(kGoodsCategoryEmpty, GoodsField::Category);
        if (form.jiru && !db::lockForUse(conn, "hy_dian", "did", form.did, userid))
            return refused(kGoodsStoreMissing, GoodsField::Store);
        if (exists(conn,
                   db::Sql("select spid from hy_shangpin where ming=? and spid<>? and "
                           "userid=?",
                           { ming, spid, userid })))
            return refused(kGoodsExists, GoodsField::Name);
        return {};
    }

    // Written rather than looked up first: a unit that a reset of the units is deleting at this
    // moment still looks present to a read, and would be gone after both commit. The account's
    // unique index keeps it once.
    void addUnitIfNew(db::Connection &conn, qint64 userid, const QString &danwei)
    {
        if (danwei.isEmpty())
            return;
        conn.ExecuteSql(db::Sql("insert into hy_jldanwei (userid, danwei) values (?, ?) "
                                "on conflict (userid, danwei) do nothing",
                                { userid, danwei }));
    }

    void setStoreStock(db::Connection &conn, qint64 userid, qint64 spid, qint64 did, Decimal kucun)
    {
        conn.ExecuteSql(db::Sql("insert into hy_ckkucun (userid, spid, did, ckkucun) "
                                "values (?, ?, ?, ?) on conflict (userid, spid, did) "
                                "do update set ckkucun=excluded.ckkucun",
                                { userid, spid, did, bound(kucun) }));
    }

    // The total becomes the sum over the goods' stores.
    void setTotalToSum(db::Connection &conn, qint64 userid, qint64 spid)
    {
        conn.ExecuteSql(db::Sql("insert into hy_kucun (userid, spid, kucun) "
                                "select ?, ?, coalesce(sum(ckkucun), 0) from hy_ckkucun "
                                "where spid=? and userid=? "
                                "on conflict (userid, spid) do update set kucun=excluded.kucun",
                                { userid, spid, spid, userid }));
    }

    db::Connection::Values goodsValues(const GoodsForm &form, const Checked &c)
    {
        return { { "leiid", form.leiid },      { "bianma", form.bianma }, { "ming", c.ming },
                 { "pinyin", form.pinyin },    { "danwei", form.danwei }, { "jia", bound(c.jia) },
                 { "jiru", form.jiru ? 1 : 0 } };
    }

} // namespace

std::optional<GoodsForm> loadGoods(db::Connection &conn, qint64 userid, qint64 spid, qint64 did)
{
    db::Recordset rs = conn.GetRecordset(
        db::Sql("select ming,pinyin,bianma,leiid,jia,danwei,jiru from hy_shangpin "
                "where spid=? and userid=?",
                { spid, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    GoodsForm form;
    form.ming = rs.text(u"ming");
    form.pinyin = rs.text(u"pinyin");
    form.bianma = rs.text(u"bianma");
    form.leiid = rs.integer(u"leiid");
    form.jia = rs.decimal(u"jia").toPlainText();
    form.danwei = rs.text(u"danwei");
    form.jiru = rs.integer(u"jiru") == 1;
    form.did = did;
    form.kucun = storeStock(conn, userid, spid, did).toPlainText();
    return form;
}

Decimal storeStock(db::Connection &conn, qint64 userid, qint64 spid, qint64 did)
{
    db::Recordset rs = conn.GetRecordset(
        db::Sql("select ckkucun from hy_ckkucun where spid=? and did=? and userid=?",
                { spid, did, userid }));
    return rs.isEmpty() ? Decimal() : rs.decimal(u"ckkucun");
}

bool hasMovements(db::Connection &conn, qint64 userid, qint64 spid)
{
    return exists(
        conn, db::Sql("select kcmxid from hy_kucunmx where spid=? and userid=?", { spid, userid }));
}

GoodsResult addGoods(db::Connection &conn, qint64 userid, const GoodsForm &form)
{
    return db::runPosting(conn, [&]() -> GoodsResult {
        Checked c;
        if (GoodsResult checked = checkForm(form, c); !checked.ok())
            return checked;
        db::Transaction transaction(conn);
        if (GoodsResult checked = checkRows(conn, userid, 0, form, c.ming); !checked.ok())
            return checked;
        db::Connection::Values values = goodsValues(form, c);
        values.insert(values.begin(), { "userid", userid });
        const qint64 spid = conn.Insert(QStringLiteral("hy_shangpin"), values);
        addUnitIfNew(conn, userid, form.danwei);
        if (form.jiru) {
            setStoreStock(conn, userid, spid, form.did, c.kucun);
            setTotalToSum(conn, userid, spid);
        }
        conn.announce(topics::Goods);
        transaction.commit();
        return { spid, {}, GoodsField::None };
    });
}

GoodsResult editGoods(db::Connection &conn, qint64 userid, qint64 spid, const GoodsForm &form)
{
    return db::runPosting(conn, [&]() -> GoodsResult {
        Checked c;
        if (GoodsResult checked = checkForm(form, c); !checked.ok())
            return checked;
        db::Transaction transaction(conn);
        // Locked until the commit: a delete of the goods waits, and so do the postings of its stock,
        // whose changes the total below would otherwise miss.
        if (!db::lockForChange(conn, "hy_shangpin", "spid", spid, userid))
            return refused(kGoodsMissing, GoodsField::None);
        if (GoodsResult checked = checkRows(conn, userid, spid, form, c.ming); !checked.ok())
            return checked;
        conn.ExecuteSql(db::Sql("update hy_shangpin set leiid=?,bianma=?,ming=?,pinyin=?,danwei=?,"
                                "jia=?,jiru=? where spid=? and userid=?",
                                { form.leiid, form.bianma, c.ming, form.pinyin, form.danwei,
                                  bound(c.jia), form.jiru ? 1 : 0, spid, userid }));
        addUnitIfNew(conn, userid, form.danwei);
        if (form.jiru) {
            if (!hasMovements(conn, userid, spid))
                setStoreStock(conn, userid, spid, form.did, c.kucun);
            setTotalToSum(conn, userid, spid);
        }
        conn.announce(topics::Goods);
        transaction.commit();
        return { spid, {}, GoodsField::None };
    });
}

GoodsResult deleteGoods(db::Connection &conn, qint64 userid, qint64 spid)
{
    return db::runPosting(conn, [&]() -> GoodsResult {
        db::Transaction transaction(conn);
        db::lockForChange(conn, "hy_shangpin", "spid", spid, userid);
        for (const char *table : { "hy_spxfmx", "hy_hyjici", "hy_kucunmx", "hy_jishi" })
            if (exists(conn,
                       db::Sql("select spid from ") + db::Sql::identifier(QString::fromLatin1(table))
                           + db::Sql(" where spid=? and userid=?", { spid, userid })))
                return refused(kGoodsInUse, GoodsField::None);
        for (const char *table : { "hy_shangpin", "hy_kucun", "hy_ckkucun" })
            conn.ExecuteSql(db::Sql("delete from ") + db::Sql::identifier(QString::fromLatin1(table))
                            + db::Sql(" where spid=? and userid=?", { spid, userid }));
        conn.announce(topics::Goods);
        transaction.commit();
        return { spid, {}, GoodsField::None };
    });
}

QStringList listUnits(db::Connection &conn, qint64 userid)
{
    QStringList units;
    for (db::Recordset rs = conn.GetRecordset(
             db::Sql("select danwei from hy_jldanwei where userid=? order by jlid", { userid }));
         !rs.atEnd(); rs.next())
        units << rs.text(u"danwei");
    return units;
}

QStringList resetUnits(db::Connection &conn, qint64 userid)
{
    return db::runPosting(conn, [&]() -> QStringList {
        db::Transaction transaction(conn);
        conn.ExecuteSql(db::Sql("delete from hy_jldanwei where userid=?", { userid }));
        // A goods saved meanwhile may have added one of them again. ("where true" tells the embedded
        // back end where the select ends.)
        conn.ExecuteSql(db::Sql("insert into hy_jldanwei (userid, danwei) select ?, danwei "
                                "from yqb_chushi.jldanwei where true order by jlid "
                                "on conflict (userid, danwei) do nothing",
                                { userid }));
        QStringList units = listUnits(conn, userid);
        transaction.commit();
        return units;
    });
}

} // namespace tavelro::goods
