/*
 * Creates a shop account from the sign-up form. checkSignUpForm runs the checks that need no
 * database. signUp repeats those checks, looks for a clash of user name or phone, and then writes
 * the account, its first message stock, the ledger row of that stock and the built-in
 * administrator in one transaction. Both functions work on the trimmed copy of the form. Refusals
 * come back as a message with the field to focus, and database failures leave as exceptions.
 */
#include "signup.h"
#include "builtinadmin.h"
#include "operatorpassword.h"
#include "qualifiedtable.h"

#include "foundation/db/transaction.h"
#include "foundation/util/gbk.h"
#include "foundation/util/md5.h"

namespace tavelro::accounts {

using db::Database;
using db::Sql;

namespace {

    // A new account may send ten messages before it buys any.
    constexpr int FirstMessageStock = 10;

    SignUpRefusal refuse(const char16_t *message, SignUpField field)
    {
        return { QString::fromUtf16(message), field };
    }

    // True when any row of the given accounts table matches the condition; the condition carries
    // its own bound value, so the name or phone is never pasted into the statement text.
    bool taken(db::Connection &conn, const QString &accounts, Sql condition)
    {
        return !conn.GetRecordset(Sql("select yhid from ") + Sql::identifier(accounts)
                                  + Sql(" where ") + condition)
                    .isEmpty();
    }

} // namespace

// Only the two names are trimmed; phone, passwords and the optional fields stay as typed, so a
// blank inside a phone counts towards its eleven bytes.
SignUpForm trimmed(SignUpForm form)
{
    form.userName = form.userName.trimmed();
    form.shopName = form.shopName.trimmed();
    return form;
}

SignUpRefusal checkSignUpForm(const SignUpForm &typed)
{
    const SignUpForm form = trimmed(typed);
    if (form.userName.isEmpty())
        return refuse(u"请填写用户名!", SignUpField::UserName);
    if (form.shopName.isEmpty())
        return refuse(u"请填写姓名!", SignUpField::ShopName);
    if (form.phone.isEmpty())
        return refuse(u"请填写联系电话!", SignUpField::Phone);
    if (form.password.isEmpty())
        return refuse(u"请填写密码!", SignUpField::Password);
    // The repeat is tested for emptiness before the comparison, so an empty second box gets its
    // own message rather than the mismatch one.
    if (form.passwordAgain.isEmpty())
        return refuse(u"请重复填写密码!", SignUpField::PasswordAgain);
    if (form.password != form.passwordAgain)
        return refuse(u"两次输入密码不一致!", SignUpField::PasswordAgain);
    if (const QString refusal = passwordRefusal(form.password); !refusal.isEmpty())
        return { refusal, SignUpField::Password };
    // Counted in GBK bytes: a full-width digit takes two, so a phone typed full-width is refused.
    if (gbk::byteLength(form.phone) != 11)
        return refuse(u"手机号码不合规范,请确认11位号码且半角输入!", SignUpField::Phone);
    return {};
}

SignUpResult signUp(db::Connection &conn, const SignUpForm &typed)
{
    return db::runPosting(conn, [&]() -> SignUpResult {
        const SignUpForm form = trimmed(typed);
        // The form is checked again here because signUp can be called without checkSignUpForm; on
        // a refusal the result's yhid is 0 and nothing is written.
        if (SignUpRefusal refusal = checkSignUpForm(form))
            return { 0, refusal };

        const QString accounts = tableOn(conn, Database::Yonghu, "yonghu");
        // The checks run inside the transaction: the embedded back end then holds its write lock, so
        // a name found free stays free until the commit; the service back end's unique indexes refuse
        // a twin that another workstation saved meanwhile.
        db::Transaction transaction(conn);
        if (taken(conn, accounts, Sql("yonghu=?", { form.userName })))
            return { 0, refuse(u"该用户已存在!", SignUpField::UserName) };
        if (taken(conn, accounts, Sql("dianhua=?", { form.phone })))
            return { 0, refuse(u"预留电话已被注册!", SignUpField::Phone) };

        // The password is stored only as its MD5 hex digest. Insert returns the new row's yhid,
        // which ties the message stock, the ledger row and the administrator to this account.
        const qint64 yhid = conn.Insert(accounts,
                                        { { "yonghu", form.userName },
                                          { "mima", CMd5::HexDigest(form.password) },
                                          { "ming", form.shopName },
                                          { "dianhua", form.phone },
                                          { "dizhi", form.address },
                                          { "qq", form.qq },
                                          { "youjian", form.email },
                                          { "shenhe", 0 },
                                          { "dxzt", 1 },
                                          { "dxgl", 0 } });
        // The stock row and the purchase row carry the same count, 10, so a new account's ledger
        // matches its stock.
        conn.Insert(tableOn(conn, Database::Duanxin, "cangku"),
                    { { "yhid", yhid }, { "shu", FirstMessageStock } });
        conn.Insert(
            tableOn(conn, Database::Duanxin, "mingxi"),
            { { "yhid", yhid }, { "lei", QStringLiteral("购买") }, { "shu", FirstMessageStock } });
        // The administrator is made here before the account has any store; addStore later moves
        // every employee with did 0 to the account's first store.
        addBuiltinAdmin(conn, yhid, form.phone, 0);
        transaction.commit();
        return { yhid, {} };
    });
}

} // namespace tavelro::accounts
