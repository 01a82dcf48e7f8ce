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
            + (conn.inTransaction() ? db::Sql::forUpdate() : db::Sql()) + db::Sql::byKey());
        return rs.isEmpty() ? -1 : int(rs.integer(u"bianhao"));
    }

    // Claims a counter in one statement, inside the caller's transaction: the account's counter
    // row of the kind moves past the larger of the counter stored and `shown` and stays locked
    // until the transaction ends; a missing row is made standing past the larger of `shown` and
    // `first`. Returns the counter claimed: `shown`, unless the stored one has gone past it (a
    // posting of another workstation took it meanwhile), then the stored one.
    int advanceCounter(db::Connection &conn, qint64 userid, const DocumentKind &kind, int shown,
                       int first)
    {
        db::requireTransaction(conn);
        const db::Recordset rs = conn.GetRecordset(db::Sql(
            "insert into hy_bianhao (userid, lei, bianhao) values (?, ?, ?)"
            " on conflict (userid, lei) do update set bianhao = case when hy_bianhao.bianhao > ?"
            " then hy_bianhao.bianhao + 1 else ? end returning bianhao",
            { userid, kind.lei, std::max(shown, first) + 1, shown, shown + 1 }));
        return int(rs.integer(u"bianhao")) - 1;
    }

    // The first counter from `counter` on whose number no posted document carries; `number`,
    // the number of `counter` on entry, is that counter's number on return.
    template<typename Build>
    int firstFreeCounter(db::Connection &conn, qint64 userid, const DocumentKind &kind, int counter,
                         QString &number, Build build)
    {
        while (numberUsed(conn, userid, kind, number))
            number = build(++counter);
        return counter;
    }

    // Under the lock of advanceCounter(): the counter stands past the one just issued.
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
    return db::runPosting(conn, [&]() -> int {
        const int counter = storedCounter(conn, userid, kind);
        if (counter >= 0)
            return counter;
        db::Transaction t(conn);
        createCounterRow(conn, userid, kind);
        const int created = storedCounter(conn, userid, kind);
        t.commit();
        return created;
    });
}

bool numberUsed(db::Connection &conn, qint64 userid, const DocumentKind &kind,
                const QString &number)
{
    return !conn.GetRecordset(db::Sql("select bianhao from ")
                              + db::Sql::identifier(QString::fromLatin1(kind.postedIn))
                              + db::Sql(" where bianhao=? and userid=?", { number, userid })
                              + db::Sql::byKey())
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
    // Reads only: a missing counter row is made by the first posting, in its transaction.
    const int stored = std::max(storedCounter(conn, userid, m_kind), 1);
    QString number = build(stored);
    const int counter = firstFreeCounter(conn, userid, m_kind, stored, number,
                                         [this](int c) { return build(c); });
    m_counter = counter;
    m_text = number;
}

void DocumentNumber::show(const QString &stored)
{
    m_text = stored;
}

QString DocumentNumber::claim(db::Connection &conn, qint64 userid)
{
    int counter = advanceCounter(conn, userid, m_kind, m_counter, 1);
    restoreOnRollback(conn);
    // The shown number stands unless another posting took its counter meanwhile, perhaps one
    // voided since: only the counter still knows that it was issued.
    QString number = counter == m_counter && !m_text.isEmpty() ? m_text : build(counter);
    const int claimed = counter;
    counter = firstFreeCounter(conn, userid, m_kind, counter, number,
                               [this](int c) { return build(c); });
    if (counter != claimed)
        issue(conn, userid, m_kind, counter);
    m_counter = counter;
    m_text = number;
    return m_text;
}

QString claimTopUpNumber(db::Connection &conn, qint64 userid, const DocumentKind &kind)
{
    // A new account's first top-up carries 002, as it always did.
    const int claimed = advanceCounter(conn, userid, kind, 0, 2);
    const auto build = [&kind](int c) {
        return formatDocNumber(kind, QString(), platform::today(), c);
    };
    QString number = build(claimed);
    const int counter = firstFreeCounter(conn, userid, kind, claimed, number, build);
    if (counter != claimed)
        issue(conn, userid, kind, counter);
    return number;
}

} // namespace tavelro::documents
