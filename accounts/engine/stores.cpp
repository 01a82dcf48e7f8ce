/*
 * Reads and changes the account's rows in hy_dian for the stores list, the start-up and the store
 * dialog, with every statement restricted by userid. Writes that carry a name go through
 * writeNamed, which tests the name first and turns a later uniqueness failure into the same
 * refusal. Each change that succeeds announces topics::Stores so the lists refresh. addStore and
 * deleteStore work inside a transaction; bindStore and editStore are single statements.
 */
#include "stores.h"
#include "topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/rowlock.h"
#include "foundation/db/transaction.h"
#include "foundation/util/gbk.h"

using namespace tavelro;

namespace tavelro::accounts {

namespace {

    const QString kExists = QStringLiteral("该门店已存在!");
    const QString kSameAsOther = QStringLiteral("修改的门店名称不能与另一个同名!");
    const QString kReferenced = QStringLiteral("无法完成删除,至少有一条信息与其关联!");

    // Reads the recordset's current row, so a caller that returns one store gets the first row of
    // its ordered query.
    Store storeOf(const db::Recordset &rs)
    {
        return { rs.integer(u"did"),
                 { rs.text(u"ming"), rs.text(u"dianhua"), rs.text(u"dizhi") },
                 rs.text(u"xuhao") };
    }

    bool found(db::Connection &conn, const db::Sql &query)
    {
        return !conn.GetRecordset(query).isEmpty();
    }

    // Another store of the account with this name (exceptDid 0: any store).
    bool nameTaken(db::Connection &conn, qint64 userid, const QString &name, qint64 exceptDid)
    {
        return found(conn,
                     db::Sql("select did from hy_dian where ming=? and did<>? and userid=?",
                             { name, exceptDid, userid }));
    }

    // A name is saved without blanks around it: "总店 " beside "总店" would pass the uniqueness
    // test yet look the same in every list.
    StoreFields trimmed(StoreFields fields)
    {
        fields.ming = fields.ming.trimmed();
        return fields;
    }

    // Tests the name before writing; the schema refuses a name that another workstation took
    // meanwhile, and that refusal reads as the same message rather than as a database fault.
    template<typename Write>
    StoreResult writeNamed(db::Connection &conn, qint64 userid, const QString &name,
                           qint64 exceptDid, const QString &refusal, Write write)
    {
        // Example: adding "总店" when the account already has one returns kExists without writing;
        // renaming store 5 to its own name passes, because exceptDid 5 leaves that store out.
        if (nameTaken(conn, userid, name, exceptDid))
            return { 0, refusal };
        try {
            return write();
        } catch (const db::DbError &) {
            // A write failure is read as a name clash only when no transaction is open on the
            // connection and the name now proves taken; any other failure is thrown on unchanged.
            if (!conn.inTransaction() && nameTaken(conn, userid, name, exceptDid))
                return { 0, refusal };
            throw;
        }
    }

} // namespace

db::Sql storeListSelect(qint64 userid)
{
    return db::Sql("select did,ming,dianhua,dizhi,xuhao from hy_dian where userid=?", { userid });
}

QString storeListKey()
{
    return QStringLiteral("did");
}

QList<Store> listStores(db::Connection &conn, qint64 userid)
{
    QList<Store> stores;
    // Uses the same statement and key as the stores list, so this result and the list show the
    // stores in one order, lowest did first.
    db::Recordset rs
        = conn.GetRecordset(storeListSelect(userid) + db::Cursor::orderBy(storeListKey()));
    for (; !rs.atEnd(); rs.next())
        stores.append(storeOf(rs));
    return stores;
}

std::optional<Store> findStore(db::Connection &conn, qint64 userid, qint64 did)
{
    const db::Recordset rs = conn.GetRecordset(
        db::Sql("select did,ming,dianhua,dizhi,xuhao from hy_dian where did=? and userid=?",
                { did, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    return storeOf(rs);
}

std::optional<Store> storeOfWorkstation(db::Connection &conn, qint64 userid, const QString &xuhao)
{
    // Ordered by did, so when several stores name the same workstation the earliest added one is
    // returned.
    const db::Recordset rs = conn.GetRecordset(db::Sql(
        "select did,ming,dianhua,dizhi,xuhao from hy_dian where xuhao=? and userid=? order by did",
        { xuhao, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    return storeOf(rs);
}

QString signatureFromStoreName(const QString &name)
{
    // Example: "总店" is four GBK bytes and gets "默认"; "东城门店" is eight, and its first six bytes give
    // "东城门".
    if (gbk::byteLength(name) < 6)
        return QStringLiteral("默认");
    return gbk::leftBytes(name, 6);
}

StoreResult addStore(db::Connection &conn, qint64 userid, const StoreFields &typed,
                     const QString &xuhao)
{
    return db::runPosting(conn, [&]() -> StoreResult {
        const StoreFields fields = trimmed(typed);
        return writeNamed(conn, userid, fields.ming, 0, kExists, [&]() -> StoreResult {
            db::Transaction transaction(conn);
            const qint64 did = conn.Insert(QStringLiteral("hy_dian"),
                                           { { "userid", userid },
                                             { "ming", fields.ming },
                                             { "dianhua", fields.dianhua },
                                             { "dizhi", fields.dizhi },
                                             { "xuhao", xuhao } });
            // The built-in administrator is made before the account has a store and waits for its
            // first one here, as does anyone else added meanwhile.
            conn.ExecuteSql(
                db::Sql("update hy_yuangong set did=? where did=0 and userid=?", { did, userid }));
            // The signature is written only while the account has none, so a later store never
            // replaces it; a store added from the list (empty xuhao) gets "默认" even for a long
            // name.
            if (!found(conn, db::Sql("select qmid from hy_dxqianming where userid=?", { userid }))) {
                const QString signature
                    = xuhao.isEmpty() ? QStringLiteral("默认") : signatureFromStoreName(fields.ming);
                conn.Insert(QStringLiteral("hy_dxqianming"),
                            { { "userid", userid }, { "ming", signature } });
            }
            conn.announce(topics::Stores);
            transaction.commit();
            return { did, {} };
        });
    });
}

StoreResult bindStore(db::Connection &conn, qint64 userid, const StoreFields &typed,
                      const QString &xuhao)
{
    const StoreFields fields = trimmed(typed);
    // The store is matched by its trimmed name, and of several rows with that name the lowest did
    // is taken. Without a match, addStore makes the store with its own name test and transaction.
    const db::Recordset rs = conn.GetRecordset(db::Sql(
        "select did from hy_dian where ming=? and userid=? order by did", { fields.ming, userid }));
    if (rs.isEmpty())
        return addStore(conn, userid, fields, xuhao);
    const qint64 did = rs.integer(u"did");
    // The name is not rewritten, so no name test is needed; the update runs as one statement
    // without a transaction.
    conn.ExecuteSql(db::Sql("update hy_dian set dianhua=?,dizhi=?,xuhao=? where did=? and userid=?",
                            { fields.dianhua, fields.dizhi, xuhao, did, userid }));
    conn.announce(topics::Stores);
    return { did, {} };
}

StoreResult editStore(db::Connection &conn, qint64 userid, qint64 did, const StoreFields &typed)
{
    const StoreFields fields = trimmed(typed);
    return writeNamed(conn, userid, fields.ming, did, kSameAsOther, [&]() -> StoreResult {
        const int changed = conn.ExecuteSql(
            db::Sql("update hy_dian set ming=?,dianhua=?,dizhi=? where did=? and userid=?",
                    { fields.ming, fields.dianhua, fields.dizhi, did, userid }));
        // No row had this did for the account, so the store is gone or is another account's;
        // nothing is announced.
        if (changed == 0)
            return { 0, kStoreMissing };
        conn.announce(topics::Stores);
        return { did, {} };
    });
}

QString deleteStore(db::Connection &conn, qint64 userid, qint64 did, qint64 ownDid)
{
    return db::runPosting(conn, [&]() -> QString {
        db::Transaction transaction(conn);
        // The store's row is locked with lockForChange before any check; every refusal below
        // returns without reaching the commit.
        db::lockForChange(conn, "hy_dian", "did", did, userid);
        // The order decides the message: a store with finance rows gets kReferenced even when it
        // is this workstation's own store, which gets its own message only when it has none.
        if (found(conn,
                  db::Sql("select did from hy_caiwumx where did=? and userid=?", { did, userid })))
            return kReferenced;
        if (did == ownDid)
            return QStringLiteral("本地门店无法删除!");
        // Employees, stock and its movements name their store by did: deleting it would leave them
        // in a store nobody can see or choose any more.
        if (found(conn,
                  db::Sql("select did from hy_yuangong where did=? and userid=?", { did, userid })))
            return kReferenced;
        if (found(conn, db::Sql("select did from hy_ckkucun where did=? and userid=?", { did, userid }))
            || found(conn,
                     db::Sql("select did from hy_kucunmx where did=? and userid=?", { did, userid })))
            return kReferenced;
        conn.ExecuteSql(db::Sql("delete from hy_dian where did=? and userid=?", { did, userid }));
        conn.announce(topics::Stores);
        transaction.commit();
        return {};
    });
}

} // namespace tavelro::accounts
