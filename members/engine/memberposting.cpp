/*
 * Carries one member posting. MemberPosting opens the transaction in lockMember, and cardChange
 * and postCardChange then work on the member row it locked, so lockMember must come first.
 * voidMemberPosting undoes a stored posting in its own transaction: option check, lookup,
 * take-back of the card change, then removal of the journal row and its notice.
 */
#include "memberposting.h"

#include "accounts/engine/options.h"
#include "documents/numbers.h"
#include "foundation/platform/clock.h"

namespace tavelro::members {

MemberPosting::MemberPosting(db::Connection &conn, qint64 userid)
    : m_conn(conn)
    , m_userid(userid)
{
}

std::optional<QString> MemberPosting::lockMember(const MemberOperation &operation,
                                                 const QString &cardVoid)
{
    // A missing member is refused before any transaction is opened.
    if (operation.hyid == 0)
        return kNoMember;
    // The transaction is kept in the object, so every later call runs inside it.
    m_transaction.emplace(m_conn);
    m_member = members::lockMember(m_conn, m_userid, operation.hyid);
    // A card number that differs from the one the dialog shows is refused as if the member were
    // gone.
    if (m_member.isEmpty() || operation.shownCard != m_member.text(u"bianhao"))
        return kNoMember;
    if (m_member.flag(u"zuofei"))
        return cardVoid;
    return documents::holdJournalNames(m_conn, m_userid, operation.ygid, operation.did);
}

Decimal MemberPosting::cardChange(const QString &group, const CardType &type, Decimal amount) const
{
    return cardChangeFor(m_conn, m_userid, group, type, m_member, amount);
}

QString MemberPosting::postCardChange(documents::DocumentNumber &doc,
                                      const documents::DocumentKind &kind,
                                      const MemberOperation &operation, Decimal jine,
                                      Decimal mingxi, Decimal change, const CardType &type,
                                      const QDate &expiry)
{
    documents::JournalEntry entry;
    entry.hyid = operation.hyid;
    entry.did = operation.did;
    entry.ygid = operation.ygid;
    // The document number is claimed inside the posting's transaction and returned as the
    // posting's number.
    entry.bianhao = doc.claim(m_conn, m_userid);
    entry.lei = kind.lei;
    entry.jine = jine;
    entry.mingxi = mingxi;
    entry.beizhu = operation.beizhu;
    entry.balanceChange = change;
    members::postCardChange(m_conn, m_userid, entry, type, m_member, expiry);
    return entry.bianhao;
}

std::optional<QString> voidMemberPosting(db::Connection &conn, qint64 userid, const QString &group,
                                         const documents::DocumentKind &kind,
                                         const QString &bianhao, const QString &noSuch,
                                         const QString &spent)
{
    return db::runPosting(conn, [&]() -> std::optional<QString> {
        db::Transaction transaction(conn);
        if (!accounts::optionOn(conn, userid, group, QStringLiteral("允许作废")))
            return kVoidNotAllowed;
        const std::optional<CardChange> stored = storedCardChange(conn, userid, bianhao, kind);
        if (!stored)
            return noSuch;
        // A member who is gone has no card to take the change from; the journal row goes all the
        // same.
        if (!lockMember(conn, userid, stored->hyid).isEmpty()
            && !takeBackCardChange(conn, userid, *stored))
            return spent;
        documents::deleteJournal(conn, userid, bianhao);
        withdrawNotice(conn, userid, bianhao);
        transaction.commit();
        // Returning nothing means the void was committed.
        return std::nullopt;
    });
}

} // namespace tavelro::members
