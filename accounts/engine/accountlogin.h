#pragma once
// A workstation logs in to an existing shop account with the account's user name and password.
// The password is compared as its digest; nothing is written.

#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

// The attempts of one showing of the account login: after four failures the next try with a name
// is not checked at all, so guessing ends there.
class AccountLogin
{
public:
    static constexpr int AllowedFailures = 4;

    enum class Outcome { NameMissing, Failed, TooManyAttempts, LoggedIn };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        qint64 yhid = 0;
    };

    // accounts: the accounts database. A database error (DbError) counts neither as a login nor
    // as a failure.
    Result attempt(db::Connection &accounts, const QString &userName, const QString &password);
    int failures() const { return m_failures; }

private:
    int m_failures = 0;
};

} // namespace tavelro::accounts
