#pragma once
// The frame every posting on a member's card stands on (the recharge, the renewal, the checkout,
// the timed consumption's start and settlement, and the redemption), in the order each of them
// runs:
//
//     MemberPosting posting(conn, userid);
//     if (auto refusal = posting.lockMember(request, kCardVoid)) return refuse(*refusal);
//     ... the operation's own checks on posting.member() ...
//     ... its rows: posting.postCardChange(...) for a recharge or renewal; the charge of the
//         card for a checkout or settlement; the points taken for a redemption ...
//     noticeError = posting.commit(notice, result.notice);
//
// One transaction holds it all: the member is locked and read again before anything is checked,
// the number is claimed (its counter moves past it) in that transaction, the journal row and the
// card's change land with it, and the notice is queued under a savepoint, so a notice that cannot
// be built or queued leaves the posting standing. A refusal, a thrown DbError or a posting
// left without commit() writes nothing.

#include "cardchange.h"
#include "notices.h"

#include "documents/kinds.h"
#include "foundation/db/recordset.h"
#include "foundation/db/transaction.h"
#include "foundation/util/decimal.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tavelro::documents {
class DocumentNumber;
}

namespace tavelro::members {

inline const QString kNoMember = QStringLiteral("没有会员信息!");
inline const QString kVoidNotAllowed = QStringLiteral("该操作不允许作废!");

// What every member posting's request names, as its dialog shows it at OK.
struct MemberOperation
{
    qint64 hyid = 0; // the member loaded in the dialog, 0 for none
    QString shownCard; // the card number the card field shows at OK, as the lookup put it there
    qint64 did = 0; // the workstation's store
    qint64 ygid = 0; // the operator
    QString beizhu;
    QString store; // the store's name, for the notice
};

class MemberPosting
{
public:
    MemberPosting(db::Connection &conn, qint64 userid);
    Q_DISABLE_COPY_MOVE(MemberPosting)

    // Opens the posting's transaction and locks the member's row until it ends. The refusal:
    // kNoMember without a member, or when the card field no longer shows the member's card (a
    // lookup that found nothing after one that did leaves the old member loaded: the posting goes
    // only to the card the operator sees); `cardVoid` for a void card; the employee's or the
    // store's text when the operator or the store is gone (both are held until the commit).
    std::optional<QString> lockMember(const MemberOperation &operation, const QString &cardVoid);
    // The locked member's row (bianhao, ming, dianhua, lid, zuofei, yufu, xiaofei, jifen, daoqi).
    const db::Recordset &member() const { return m_member; }

    // What putting `amount` on the card changes, under the group's 到期不累计 at this moment.
    Decimal cardChange(const QString &group, const CardType &type, Decimal amount) const;
    // Claims the number from `doc` and writes the journal row of the kind with `change` added to
    // the card; a type with validity gets `expiry`. Returns the number.
    QString postCardChange(documents::DocumentNumber &doc, const documents::DocumentKind &kind,
                           const MemberOperation &operation, Decimal jine, Decimal mingxi,
                           Decimal change, const CardType &type, const QDate &expiry);

    // Fills what every member posting's notice names alike: the member's phone and name from the
    // locked row, the posting's number, the store and the expiry written (none without validity).
    template<typename Values>
    void address(Values &values, const QString &bianhao, const MemberOperation &operation,
                 const std::optional<QDate> &expiry) const
    {
        values.phone = m_member.text(u"dianhua");
        values.holder = m_member.text(u"ming");
        values.bianhao = bianhao;
        values.store = operation.store;
        values.expiry = expiry;
    }

    // Queues the notice built from `values` with the posting and commits; returns why the notice
    // could not be built or queued, empty when it could.
    template<typename Values> QString commit(const Values &values, Notice &notice)
    {
        const QString error = queueNoticeInPosting(m_conn, m_userid, values, notice);
        m_transaction->commit();
        return error;
    }
    // Commits a posting that queues no notice.
    void commit() { m_transaction->commit(); }

private:
    db::Connection &m_conn;
    qint64 m_userid;
    std::optional<db::Transaction> m_transaction;
    db::Recordset m_member;
};

// Takes back the posting of `kind` numbered `bianhao` in one transaction: the card gets back the
// change and the expiry its journal row kept, and that row goes. Refused with kVoidNotAllowed
// when the option "允许作废" of `group` is off, with `noSuch` when no such posting is stored, and
// with `spent` when the card holds less than the posting put on it (spent since: it would go
// below nothing). The card changes only on that condition, checked by the update itself, so a
// posting that spends the card at the same moment cannot slip in between. Returns the refusal,
// or nothing when voided.
std::optional<QString> voidMemberPosting(db::Connection &conn, qint64 userid, const QString &group,
                                         const documents::DocumentKind &kind,
                                         const QString &bianhao, const QString &noSuch,
                                         const QString &spent);

} // namespace tavelro::members
