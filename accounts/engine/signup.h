#pragma once
// A shop signs up: its account, a first stock of ten text messages with the ledger row of that
// purchase, and the built-in administrator, written all together or not at all.

#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

struct SignUpForm
{
    QString userName;
    QString shopName;
    QString phone;
    QString password;
    QString passwordAgain;
    QString address;
    QString qq;
    QString email;
};

// The field a refusal is about, where the operator goes to mend it.
enum class SignUpField { None, UserName, ShopName, Phone, Password, PasswordAgain };

struct SignUpRefusal
{
    QString message;
    SignUpField field = SignUpField::None;

    explicit operator bool() const { return !message.isEmpty(); }
};

// The form as it is checked and saved: user name and shop name without blanks around them, so
// "shop " cannot sign up beside "shop".
SignUpForm trimmed(SignUpForm form);

// The checks that need no database, in the order the operator meets them.
SignUpRefusal checkSignUpForm(const SignUpForm &form);

struct SignUpResult
{
    qint64 yhid = 0; // the new account; 0 when refused
    SignUpRefusal refusal;
};

// Checks the form, then that the user name and the phone are free, and creates the account.
// Throws DbError when the database fails; nothing of the account is left then.
SignUpResult signUp(db::Connection &conn, const SignUpForm &form);

} // namespace tavelro::accounts
