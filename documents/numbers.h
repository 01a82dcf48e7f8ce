#pragma once
// Document numbers: prefix of the kind, the operator's employee id for the kinds that carry it,
// the date the number was built ("yyyyMMdd") and a counter kept per account and kind in
// hy_bianhao ("%3.3d"). The stored counter is the counter of the next number to issue; it never
// resets with the date and never goes back.
//
// Showing a number reads the counter; only a posting decides the number for good. claim() runs
// in the posting's transaction, holds the counter row until that transaction ends and moves the
// counter past the number it issues, in that same transaction: a number once posted is never
// issued again, also after its document was voided and its rows deleted. Numbers that earlier
// versions posted without moving the counter are passed by looking for posted documents that
// carry them. Everything a posting changes here rolls back with it: a failed posting consumes no
// number, and the number in memory goes back to what it was before the posting.
//
// Database failures are thrown as DbError; the in-memory counter and number keep their previous
// values then.

#include "kinds.h"

#include <QDate>
#include <QString>
#include <memory>

namespace tavelro::db {
class Connection;
}

namespace tavelro::documents {

// prefix + operator id (kinds that carry it; taken unchanged) + yyyyMMdd + counter ("%3.3d": 7 ->
// "007", 1000 -> "1000").
QString formatDocNumber(const DocumentKind &kind, const QString &ygid, const QDate &day,
                        int counter);

// The stored counter of the kind; a missing row is created with 1.
int readCounter(db::Connection &conn, qint64 userid, const DocumentKind &kind);
// Whether a posted document of the account carries the number, in the table the kind names.
bool numberUsed(db::Connection &conn, qint64 userid, const DocumentKind &kind,
                const QString &number);

// The number of one posting dialog (its counter member and m_strBianhao).
class DocumentNumber
{
public:
    // ygid: the logged-in operator's employee id as text, used only by the kinds that carry it.
    // The kind outlives the number (the owners' kinds live as long as the program).
    DocumentNumber(const DocumentKind &kind, QString ygid);
    Q_DISABLE_COPY_MOVE(DocumentNumber)

    const DocumentKind &kind() const { return m_kind; }
    int counter() const { return m_counter; }
    // The number shown beside "流水:".
    const QString &text() const { return m_text; }

    // A new document, also the next one after a posting: the stored counter (1 without a
    // row), moved on past numbers already posted (by earlier versions), with today's date.
    // Reads only.
    void open(db::Connection &conn, qint64 userid);
    // View mode: the stored document's number, no counter read.
    void show(const QString &stored);

    // The number the posting is written under. Inside the posting's transaction (throws DbError
    // outside one): moves the counter past the number in one statement, which makes a missing
    // counter row and locks it, and keeps the shown number unless another posting has issued
    // its counter since or a posted document carries it; otherwise the next free number, dated
    // today. The counter then stands past the number issued.
    QString claim(db::Connection &conn, qint64 userid);

private:
    QString build(int counter) const;
    void restoreOnRollback(db::Connection &conn);

    const DocumentKind &m_kind;
    QString m_ygid;
    int m_counter = 0;
    QString m_text;
    // Lives as long as this object: a rollback after it is gone restores nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The number of a top-up made at checkout, of the recharge's kind: its prefix without the
// operator's id, on its counter as it stands (a missing row is created and raised once, so a new
// account's first top-up carries 002), moved on past numbers already in the journal; the counter
// then stands past it, like after any other recharge. Inside the posting's transaction (throws
// DbError outside one).
QString claimTopUpNumber(db::Connection &conn, qint64 userid, const DocumentKind &recharge);

} // namespace tavelro::documents
