#pragma once
// One till of the load: it picks its next operation and its figures from a seeded generator and
// runs it through the engine the window calls, as an operator at that window would, so that the
// same seed replays the same choices. The voids and the redemption delete take a document the
// account holds at that moment, whichever till posted it.

#include "loadfixture.h"

#include <QRandomGenerator>
#include <QString>
#include <memory>

namespace tavelro::db {
class Connection;
}

namespace tavelro::proof {

enum class LoadOp {
    Issue,
    Renewal,
    Recharge,
    Sale,
    TimingStart,
    TimingSettle,
    Redemption,
    Purchase,
    Return,
    VoidRenewal,
    VoidRecharge,
    VoidSale,
    VoidTiming,
    VoidOrder,
    RedemptionDelete,
};
inline constexpr int kLoadOpCount = int(LoadOp::RedemptionDelete) + 1;

// A short name for the reports ("recharge", "void-sale"…).
QString loadOpName(LoadOp op);

struct LoadOutcome
{
    LoadOp op = LoadOp::Issue;
    // Empty when the operation posted; else the engine's refusal (not enough balance, voided by
    // another till meanwhile, nothing to void yet), an operator's everyday answer, not a fault.
    QString refusal;
};

class LoadTill
{
public:
    // Reads the account as the database holds it now. Throws DbError.
    LoadTill(db::Connection &conn, qint64 userid, quint64 seed);
    ~LoadTill();
    Q_DISABLE_COPY_MOVE(LoadTill)

    // Picks the next operation, then runs it. Throws DbError, with nothing written then.
    LoadOutcome runNext();

private:
    struct Numbers;

    LoadOutcome run(LoadOp op);
    const LoadMember &anyOf(const QList<LoadMember> &members);
    // A document of the account the journal or table holds now: one of the latest few, or empty.
    QString recentNumber(const char *lei);

    LoadOutcome issue();
    LoadOutcome renewal();
    LoadOutcome recharge();
    LoadOutcome sale();
    LoadOutcome timingStart();
    LoadOutcome timingSettle();
    LoadOutcome redemption();
    LoadOutcome order(bool purchase);
    LoadOutcome voidOrder();
    LoadOutcome redemptionDelete();

    db::Connection &m_conn;
    LoadAccount m_account;
    QRandomGenerator m_random;
    std::unique_ptr<Numbers> m_numbers;
};

} // namespace tavelro::proof
