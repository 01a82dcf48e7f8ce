#pragma once
// A shop to test on: a fresh service (see testservice.h) with a connection to it, and the rows the
// tests of every subsystem build on. Each helper writes what a shop that made the record through
// its window would hold, on the account of the service unless another account is named.
//
// A test derives its own fixture from it and adds the records its cases need:
//     struct Fixture : test::Shop { qint64 rice = addGoods(u"大米"_s); };

#include "tests/support/testservice.h"

#include "foundation/db/adoconn.h"

#include <QString>

namespace tavelro::test {

// Whether a message box tells a refusal of the database (a trigger of breakWith() or refuse()
// that raises `raised`) as the operator reads it: in the system's words, the database's own text
// left to the log.
bool tellsRefusal(const QString &text, const QString &raised = QStringLiteral("refused"));

struct Shop
{
    explicit Shop(db::Backend backend = currentBackend());
    virtual ~Shop() = default;
    Shop(const Shop &) = delete;
    Shop &operator=(const Shop &) = delete;

    qint64 addStore(const QString &ming);
    // An employee of the store (0: of none).
    qint64 addEmployee(const QString &bianhao, const QString &ming, qint64 did = 0);
    qint64 addGoodsCategory(const QString &lei, qint64 account = 0);
    // Goods of the category (0: none), kept in stock or not (a service).
    qint64 addGoods(const QString &ming, qint64 leiid = 0, bool kept = true, qint64 account = 0);
    // A card type: its name and the switches ("jici", "chongzhi", "jifen", "zhekou", "daoqi") and
    // other columns of hy_hylei given.
    qint64 addCardType(const QString &ming, db::Connection::Values columns = {});
    // A member of the card type with the card number; further columns as given.
    qint64 addMember(qint64 lid, const QString &bianhao, db::Connection::Values columns = {});

    // One option switch of the account (hy_shezhi: the group, as "chongzhi", and the name).
    void setOption(const QString &group, const QString &name, bool on);
    // The account's row of one right of ordinary operators: 0 or 1, or -1 for no row at all.
    void setRight(const QString &right, int quan);

    // The rows of a table over every account.
    qint64 count(const char *table);

    // A schema change that makes the program's statements fail, to see how a fault is handled.
    // It carries no values and cannot be prepared on the service back end, so it bypasses the
    // layer.
    void breakWith(const QString &statement);
    // Every `event` ("insert", "update", "delete") on `table` fails until dropRefusal(); with
    // `when` (a condition on the row, as "new.hao = '139'"), only the rows it holds for.
    void refuse(const QString &event, const QString &table, const QString &when = {});
    void dropRefusal();

    TestService service;
    db::CAdoConn conn;
    const qint64 userid = service.userid;
    const qint64 did = service.did; // the store of this workstation

private:
    qint64 account(qint64 given) const { return given ? given : userid; }
    QString m_refused;
};

} // namespace tavelro::test
