#pragma once
// Who is working: an operator proves level, employee number and password against the employees
// of the shop account. Passwords are compared as their digests; nothing is written.

#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

struct OperatorRow
{
    qint64 ygid = 0;
    QString bianhao;
    QString jibie;
};

// The account's employee with exactly this level, number and password (conn: the main database).
std::optional<OperatorRow> findOperator(db::Connection &conn, qint64 userid, const QString &level,
                                        const QString &number, const QString &password);

// True while the account has an employee with the built-in administrator's number and default
// password, whatever its level.
bool hasDefaultAdminPassword(db::Connection &conn, qint64 userid);

// The attempts of one showing of the login: after four failures the next try with a number is
// not checked at all, so guessing ends there.
class OperatorLogin
{
public:
    static constexpr int AllowedFailures = 4;

    enum class Outcome { NumberMissing, Failed, TooManyAttempts, LoggedIn };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        OperatorRow op;
    };

    // A database error (DbError) counts neither as a login nor as a failure.
    Result attempt(db::Connection &conn, qint64 userid, const QString &level, const QString &number,
                   const QString &password);
    int failures() const { return m_failures; }

private:
    int m_failures = 0;
};

} // namespace tavelro::accounts
