#include "numbers.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/transaction.h"
#include "foundation/platform/clock.h"

#include <algorithm>

namespace tavelro::documents {

namespace {

    // Creates the account's counter row of the kind with 1 unless it exists; true when it did.
    // Two workstations creating it at once end with one row (the schema keeps one per kind).
    bool createCounterRow(db::Connection &conn, qint64 userid, const DocumentKind &kind)
    {
        return conn.ExecuteSql(
                   db::Sql("insert into hy_bianhao (userid, lei, bianhao) values (?, ?, 1)"
                           " on conflict (userid, lei) do nothing",
                           { userid, kind.lei }))
            > 0;
    }

    // The stored counter, or -1 without a row. Inside a transaction it keeps the row locked
    // until the transaction ends (the embedded back end holds its write lock already).
    int storedCounter(db::Connection &conn, qint64 userid, const DocumentKind &kind)
    {
        db::Recordset rs = conn.GetRecordset(
            db::Sql("select bianhao from hy_bianhao where lei=? and userid=?", { kind.lei, userid })
            + (conn.inTransaction() ? db::Sql::forUpdate() : db::Sql()));
        return rs.isEmpty() ? -1 : int(rs.integer(u"bianhao"));
    }

    // The counter row exists and is locked for the rest of the caller's transaction.
    int lockCounter(db::Connection &conn, qint64 userid, const DocumentKind &kind,
                    bool *created = nullptr)
    {
        db::requireTransaction(conn);
        const bool made = createCounterRow(conn, userid, kind);
        if (created)
            *created = made;
        return storedCounter(conn, userid, kind);
    }

    // The first counter from `counter` on whose number no posted document carries; `number`
    // is that number.
    template<typename Build>
    int firstFreeCounter(db::Connection &conn, qint64 userid, const DocumentKind &kind, int counter,
                         QString &number, Build build)
    {
        number = build(counter);
        while (numberUsed(conn, userid, kind, number))
            number = build(++counter);
        return counter;
    }

    // Under the lock of lockCounter(): the counter stands past the one just issued.
    void issue(db::Connection &conn, qint64 userid, const DocumentKind &kind, int counter)
    {
        conn.ExecuteSql(db::Sql("update hy_bianhao set bianhao=? where lei=? and userid=?",
                                { counter + 1, kind.lei, userid }));
    }

} // namespace

QString formatDocNumber(const DocumentKind &kind, const QString &ygid, const QDate &day,
                        int counter)
{
    return kind.prefix + (kind.carriesOperator ? ygid : QString()) + day.toString(u"yyyyMMdd")
        + QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0'));
}

int readCounter(db::Connection &conn, qint64 userid, const DocumentKind &kind)
{
    const int counter = storedCounter(conn, userid, kind);
    if (counter >= 0)
        return counter;
    db::Transaction t(conn);
    createCounterRow(conn, userid, kind);
    const int created = storedCounter(conn, userid, kind);
    t.commit();
    return created;
}

bool numberUsed(db::Connection &conn, qint64 userid, const DocumentKind &kind,
                const QString &number)
{
    return !conn.GetRecordset(db::Sql("select bianhao from ")
                              + db::Sql::identifier(QString::fromLatin1(kind.postedIn))
                              + db::Sql(" where bianhao=? and userid=?", { number, userid }))
                .isEmpty();
}

DocumentNumber::DocumentNumber(const DocumentKind &kind, QString ygid)
    : m_kind(kind)
    , m_ygid(std::move(ygid))
{
}

QString DocumentNumber::build(int counter) const
{
    return formatDocNumber(m_kind, m_ygid, platform::today(), counter);
}

void DocumentNumber::restoreOnRollback(db::Connection &conn)
{
    conn.onRollback(
        [this, alive = std::weak_ptr<int>(m_alive), counter = m_counter, text = m_text] {
            if (!alive.lock())
                return;
            m_counter = counter;
            m_text = text;
        });
}

void DocumentNumber::open(db::Connection &conn, qint64 userid)
{
    QString number;
    const int counter = firstFreeCounter(conn, userid, m_kind, readCounter(conn, userid, m_kind),
                                         number, [this](int c) { return build(c); });
    m_counter = counter;
    m_text = number;
}

void DocumentNumber::show(const QString &stored)
{
    m_text = stored;
}

QString DocumentNumber::claim(db::Connection &conn, qint64 userid)
{
    const int stored = lockCounter(conn, userid, m_kind);
    restoreOnRollback(conn);
    // Below the stored counter the shown number went to another posting meanwhile, perhaps one
    // voided since: only the counter still knows that it was issued.
    if (m_counter < stored || numberUsed(conn, userid, m_kind, m_text)) {
        QString number;
        m_counter = firstFreeCounter(conn, userid, m_kind, std::max(stored, m_counter + 1), number,
                                     [this](int c) { return build(c); });
        m_text = number;
    }
    issue(conn, userid, m_kind, m_counter);
    return m_text;
}

QString claimTopUpNumber(db::Connection &conn, qint64 userid, const DocumentKind &kind)
{
    bool created = false;
    int counter = lockCounter(conn, userid, kind, &created);
    // A new account's first top-up carries 002, as it always did.
    if (created)
        ++counter;
    QString number;
    counter = firstFreeCounter(conn, userid, kind, counter, number, [&kind](int c) {
        return formatDocNumber(kind, QString(), platform::today(), c);
    });
    issue(conn, userid, kind, counter);
    return number;
}

} // namespace tavelro::documents
