#pragma once
// The account's employees as the employee dialog and the employees list change them. Each
// function takes the main connection and plain values; refusals the operator must read come back
// as text, database failures are thrown as DbError. Writes that belong together land together.

#include "foundation/db/sql.h"

#include <QString>
#include <optional>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

inline const QString AdminLevel = QStringLiteral("系统管理员");
inline const QString OrdinaryLevel = QStringLiteral("一般用户");
// An employee who is not there (any more).
inline const QString kEmployeeMissing = QStringLiteral("该员工不存在!");

// What the dialog saves.
struct EmployeeFields
{
    // Number and name are saved without blanks around them.
    QString bianhao; // number, the login name; unique within the account
    QString password; // as typed; on an edit an empty one keeps the stored digest
    QString ming; // name, unique within the account
    QString pinyin;
    QString tel;
    QString dizhi;
    QString storeName; // the store, by its name
    bool admin = false;
};

struct Employee
{
    qint64 ygid = 0;
    QString bianhao;
    QString ming;
    QString pinyin;
    QString tel;
    QString dizhi;
    QString jibie;
    QString storeName; // empty when the employee's store is gone
    bool bound = false; // its phone is bound through WeChat
};

// What a save came to: the employee's id, or the text that tells why nothing was saved.
struct EmployeeResult
{
    qint64 ygid = 0;
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// The employees list's statement up to its account filter: ygid, bianhao, ming, tel, dizhi, dian
// (the store's name), jibie, bangding over the aliases a (hy_yuangong) and b (hy_dian) that the
// search conditions use. An employee whose store is gone is not listed.
db::Sql employeeListSelect(qint64 userid);
// The key the list is ordered and read by (see db::Cursor).
QString employeeListKey();

std::optional<Employee> findEmployee(db::Connection &conn, qint64 userid, qint64 ygid);
// The name of the store the workstation serves, or empty.
QString workstationStoreName(db::Connection &conn, qint64 userid, const QString &xuhao);

// Refused: a password that passwordRefusal() refuses, "员工工号或姓名不能重复!", "门店不存在".
EmployeeResult addEmployee(db::Connection &conn, qint64 userid, const EmployeeFields &fields);
// Writes the employee and, when the account's phone was this employee's phone as loaded
// (oldTel), moves the account's phone along. One transaction.
// Refused: a typed password that passwordRefusal() refuses, "修改的员工编号不能与另一个重复!",
// "员工工号或姓名不能重复!",
// "系统至少要保留一个系统管理员", "该员工不存在!", "门店不存在".
EmployeeResult editEmployee(db::Connection &conn, qint64 userid, qint64 ygid,
                            const EmployeeFields &fields, const QString &oldTel);

// What refuses the employee's delete before the operator is asked, as the records stand: a
// journal row, member or timing that names the employee ("无法完成删除,至少有一条信息与其关联!"),
// or the account's last administrator ("系统至少要保留一个系统管理员"); empty when none does.
QString employeeDeleteRefusal(db::Connection &conn, qint64 userid, qint64 ygid);
// Deletes an employee whom no journal row, member or timing refers to, and never the account's
// last administrator. Returns the refusal, or an empty text when the employee is gone.
QString deleteEmployee(db::Connection &conn, qint64 userid, qint64 ygid);

// Why a phone cannot be bound before any QR code is shown, or empty: "绑定的手机号不能为空!",
// "手机号码不合规范,请确认11位号码且半角输入!", "该手机号已被注册!" (another account uses it).
QString phoneBindRefusal(db::Connection &conn, qint64 userid, const QString &phone);
// Once the QR dialog confirmed the scan:
// Marks the phone bound and moves the account's phone along when it was oldTel. One transaction.
void bindEmployeePhone(db::Connection &conn, qint64 userid, qint64 ygid, const QString &phone,
                       const QString &oldTel);
void unbindEmployeePhone(db::Connection &conn, qint64 userid, qint64 ygid);

} // namespace tavelro::accounts
