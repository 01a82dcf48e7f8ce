#pragma once
// The account's stores and the workstations bound to them, as the store dialog, the start-up and
// the stores list change them. Each function takes a connection and plain values; refusals the
// operator must read come back as text, database failures are thrown as DbError.

#include "foundation/db/sql.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

// A store that is not there (any more).
inline const QString kStoreMissing = QStringLiteral("门店不存在");

struct StoreFields
{
    QString ming; // name, unique within the account; saved without blanks around it
    QString dianhua; // phone
    QString dizhi; // address
};

struct Store
{
    qint64 did = 0;
    StoreFields fields;
    QString xuhao; // the workstation bound to it, or empty
};

// What a change of a store came to: the store's id, or the text that tells why nothing changed.
struct StoreResult
{
    qint64 did = 0;
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// The stores list's statement up to its account filter: did, ming, dianhua, dizhi, xuhao.
db::Sql storeListSelect(qint64 userid);
// The key the list is ordered and read by (see db::Cursor): the order the stores were added in.
QString storeListKey();

// The account's stores, in the order they were added.
QList<Store> listStores(db::Connection &conn, qint64 userid);
std::optional<Store> findStore(db::Connection &conn, qint64 userid, qint64 did);
// The first store bound to the workstation, if any.
std::optional<Store> storeOfWorkstation(db::Connection &conn, qint64 userid, const QString &xuhao);

// The SMS signature a store names when the start-up adds it: the first six GBK bytes of its name
// (three Chinese characters), cut before a character that would not fit; "默认" for a shorter name.
QString signatureFromStoreName(const QString &name);

// Adds a store. A store added by the start-up is bound to the workstation (xuhao) and names the
// signature; one added from the list has no workstation and the signature, when the account has
// none yet, is "默认". Employees without a store move to the new one. One transaction.
// Refused: "该门店已存在!".
StoreResult addStore(db::Connection &conn, qint64 userid, const StoreFields &fields,
                     const QString &xuhao = {});

// Binds the workstation to the store of that name, which takes the given phone and address and
// leaves the workstation it served before; without such a store one is added for the workstation.
StoreResult bindStore(db::Connection &conn, qint64 userid, const StoreFields &fields,
                      const QString &xuhao);

// Writes name, phone and address of a store; its workstation stays.
// Refused: "修改的门店名称不能与另一个同名!", "门店不存在".
StoreResult editStore(db::Connection &conn, qint64 userid, qint64 did, const StoreFields &fields);

// Deletes a store that nothing refers to; ownDid is this workstation's store. Returns the
// refusal, or an empty text when the store is gone.
QString deleteStore(db::Connection &conn, qint64 userid, qint64 did, qint64 ownDid);

} // namespace tavelro::accounts
