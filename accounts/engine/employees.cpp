#include "employees.h"
#include "operatorpassword.h"
#include "qualifiedtable.h"
#include "stores.h"
#include "topics.h"

#include "foundation/db/adoconn.h"
#include "foundation/db/dberror.h"
#include "foundation/db/rowlock.h"
#include "foundation/db/transaction.h"
#include "foundation/util/md5.h"

namespace tavelro::accounts {

using db::Database;
using db::Sql;

namespace {

    const QString kDuplicate = QStringLiteral("员工工号或姓名不能重复!");
    const QString kNumberTaken = QStringLiteral("修改的员工编号不能与另一个重复!");
    const QString kLastAdmin = QStringLiteral("系统至少要保留一个系统管理员");
    const QString kReferenced = QStringLiteral("无法完成删除,至少有一条信息与其关联!");

    bool found(db::Connection &conn, const Sql &query)
    {
        return !conn.GetRecordset(query).isEmpty();
    }

    Sql accountsTable(const db::Connection &conn)
    {
        return Sql::identifier(tableOn(conn, Database::Yonghu, "yonghu"));
    }

    // The store the employee is saved in, held against its deletion until the save commits.
    std::optional<qint64> storeForUse(db::Connection &conn, qint64 userid, const QString &name)
    {
        const db::Recordset rs = conn.GetRecordset(
            Sql("select did from hy_dian where ming=? and userid=? order by did", { name, userid })
            + Sql::forUse());
        if (rs.isEmpty())
            return std::nullopt;
        return rs.integer(u"did");
    }

    // Another employee of the account with this number or name (exceptYgid 0: any employee).
    bool numberOrNameTaken(db::Connection &conn, qint64 userid, const EmployeeFields &fields,
                           qint64 exceptYgid)
    {
        return found(conn,
                     Sql("select ygid from hy_yuangong where (bianhao=? or ming=?) and ygid<>? "
                         "and userid=?",
                         { fields.bianhao, fields.ming, exceptYgid, userid }));
    }

    // Whether this employee is the account's only administrator. Runs inside the change's
    // transaction and locks all the administrators' rows until the commit, in one order, so two
    // workstations demoting or deleting the last two administrators at once take turns and the
    // second one sees what the first did. The embedded back end's write lock already serialises.
    bool lastAdmin(db::Connection &conn, qint64 userid, qint64 ygid)
    {
        Q_ASSERT(conn.inTransaction());
        db::Recordset admins = conn.GetRecordset(
            Sql("select ygid from hy_yuangong where jibie=? and userid=? order by ygid",
                { AdminLevel, userid })
            + Sql::forUpdate());
        bool self = false;
        qsizetype count = 0;
        for (; !admins.atEnd(); admins.next(), ++count)
            self = self || admins.integer(u"ygid") == ygid;
        return self && count == 1;
    }

    // Journal rows, members who name the employee as their salesperson, and timings, open or
    // settled, that name the employee as 经手.
    bool referenced(db::Connection &conn, qint64 userid, qint64 ygid)
    {
        const Sql uses[] = {
            Sql("select cwmxid from hy_caiwumx where ygid=? and userid=?", { ygid, userid }),
            Sql("select hyid from hy_hy where ygid=? and userid=?", { ygid, userid }),
            Sql("select jsid from hy_jishi where ygid=? and userid=?", { ygid, userid }),
        };
        for (const Sql &use : uses) {
            if (found(conn, use))
                return true;
        }
        return false;
    }

    // Blanks around a number or name are nobody's intent, and "001 " beside "001" would pass the
    // uniqueness test yet look the same in every list.
    EmployeeFields trimmed(EmployeeFields fields)
    {
        fields.bianhao = fields.bianhao.trimmed();
        fields.ming = fields.ming.trimmed();
        return fields;
    }

    // The number and name are tested before writing; the schema refuses a number or name that
    // another workstation took meanwhile, and that refusal reads as the same message rather than
    // as a database fault.
    template<typename Write>
    EmployeeResult writeUnique(db::Connection &conn, qint64 userid, const EmployeeFields &fields,
                               qint64 exceptYgid, Write write)
    {
        try {
            return write();
        } catch (const db::DbError &) {
            if (!conn.inTransaction() && numberOrNameTaken(conn, userid, fields, exceptYgid))
                return { 0, kDuplicate };
            throw;
        }
    }

} // namespace

std::optional<Employee> findEmployee(db::Connection &conn, qint64 userid, qint64 ygid)
{
    const db::Recordset rs = conn.GetRecordset(
        Sql("select a.ygid,a.bianhao,a.ming,a.pinyin,a.tel,a.dizhi,a.jibie,a.bangding,"
            "b.ming as dian from hy_yuangong a left join hy_dian b on b.did=a.did and "
            "b.userid=a.userid where a.ygid=? and a.userid=?",
            { ygid, userid }));
    if (rs.isEmpty())
        return std::nullopt;
    return Employee { rs.integer(u"ygid"), rs.text(u"bianhao"), rs.text(u"ming"),
                      rs.text(u"pinyin"),  rs.text(u"tel"),     rs.text(u"dizhi"),
                      rs.text(u"jibie"),   rs.text(u"dian"),    rs.integer(u"bangding") != 0 };
}

db::Sql employeeListSelect(qint64 userid)
{
    return db::Sql("select a.ygid,a.bianhao,a.ming,a.tel,a.dizhi,b.ming as dian,a.jibie,"
                   "a.bangding from hy_yuangong a,hy_dian b where a.did=b.did and a.userid=?",
                   { userid });
}

QString employeeListKey()
{
    return QStringLiteral("a.ygid");
}

QString workstationStoreName(db::Connection &conn, qint64 userid, const QString &xuhao)
{
    const std::optional<Store> store = storeOfWorkstation(conn, userid, xuhao);
    return store ? store->fields.ming : QString();
}

EmployeeResult addEmployee(db::Connection &conn, qint64 userid, const EmployeeFields &typed)
{
    return db::runPosting(conn, [&]() -> EmployeeResult {
        const EmployeeFields fields = trimmed(typed);
        if (const QString refusal = passwordRefusal(fields.password); !refusal.isEmpty())
            return { 0, refusal };
        if (numberOrNameTaken(conn, userid, fields, 0))
            return { 0, kDuplicate };
        return writeUnique(conn, userid, fields, 0, [&]() -> EmployeeResult {
            db::Transaction transaction(conn);
            const std::optional<qint64> did = storeForUse(conn, userid, fields.storeName);
            if (!did)
                return { 0, kStoreMissing };
            const qint64 ygid = conn.Insert(QStringLiteral("hy_yuangong"),
                                            { { "userid", userid },
                                              { "bianhao", fields.bianhao },
                                              { "mima", CMd5::HexDigest(fields.password) },
                                              { "pinyin", fields.pinyin },
                                              { "ming", fields.ming },
                                              { "tel", fields.tel },
                                              { "dizhi", fields.dizhi },
                                              { "did", *did },
                                              { "jibie", fields.admin ? AdminLevel : OrdinaryLevel },
                                              { "bangding", 0 } });
            conn.announce(topics::Employees);
            transaction.commit();
            return { ygid, {} };
        });
    });
}

EmployeeResult editEmployee(db::Connection &conn, qint64 userid, qint64 ygid,
                            const EmployeeFields &typed, const QString &oldTel)
{
    return db::runPosting(conn, [&]() -> EmployeeResult {
        const EmployeeFields fields = trimmed(typed);
        // An empty password keeps the stored one.
        if (!fields.password.isEmpty()) {
            if (const QString refusal = passwordRefusal(fields.password); !refusal.isEmpty())
                return { 0, refusal };
        }
        if (found(conn,
                  Sql("select ygid from hy_yuangong where bianhao=? and ygid<>? and userid=?",
                      { fields.bianhao, ygid, userid })))
            return { 0, kNumberTaken };
        // Names must stay unique as well: the schema holds the account to it.
        if (numberOrNameTaken(conn, userid, fields, ygid))
            return { 0, kDuplicate };
        if (!findEmployee(conn, userid, ygid))
            return { 0, kEmployeeMissing };

        return writeUnique(conn, userid, fields, ygid, [&]() -> EmployeeResult {
            db::Transaction transaction(conn);
            if (!fields.admin && lastAdmin(conn, userid, ygid))
                return { 0, kLastAdmin };
            // Held until the commit: a delete of the employee waits, and so does one of the store.
            if (!db::lockForChange(conn, "hy_yuangong", "ygid", ygid, userid))
                return { 0, kEmployeeMissing };
            const std::optional<qint64> did = storeForUse(conn, userid, fields.storeName);
            if (!did)
                return { 0, kStoreMissing };
            Sql update("update hy_yuangong set bianhao=?,pinyin=?,ming=?,tel=?,dizhi=?,did=?,jibie=?",
                       { fields.bianhao, fields.pinyin, fields.ming, fields.tel, fields.dizhi, *did,
                         fields.admin ? AdminLevel : OrdinaryLevel });
            if (!fields.password.isEmpty())
                update += Sql(",mima=?", { CMd5::HexDigest(fields.password) });
            conn.ExecuteSql(update + Sql(" where ygid=? and userid=?", { ygid, userid }));
            // The account's phone belongs to the employee who had it; it follows that employee.
            conn.ExecuteSql(
                Sql("update ") + accountsTable(conn)
                + Sql(" set dianhua=? where yhid=? and dianhua=?", { fields.tel, userid, oldTel }));
            conn.announce(topics::Employees);
            transaction.commit();
            return { ygid, {} };
        });
    });
}

QString employeeDeleteRefusal(db::Connection &conn, qint64 userid, qint64 ygid)
{
    if (referenced(conn, userid, ygid))
        return kReferenced;
    const db::Recordset admins = conn.GetRecordset(
        Sql("select ygid from hy_yuangong where jibie=? and userid=? order by ygid",
            { AdminLevel, userid }));
    if (admins.size() == 1 && admins.integer(u"ygid") == ygid)
        return kLastAdmin;
    return {};
}

QString deleteEmployee(db::Connection &conn, qint64 userid, qint64 ygid)
{
    return db::runPosting(conn, [&]() -> QString {
        db::Transaction transaction(conn);
        // The administrators' rows first, in their order, as a demotion takes them; the employee's
        // own row after them, so that no two changes of employees wait for each other in a circle.
        const bool last = lastAdmin(conn, userid, ygid);
        db::lockForChange(conn, "hy_yuangong", "ygid", ygid, userid);
        // Asked again under the locks: a posting may have named the employee since the question.
        if (referenced(conn, userid, ygid))
            return kReferenced;
        // Without an administrator nobody could set rights or make another one.
        if (last)
            return kLastAdmin;
        conn.ExecuteSql(Sql("delete from hy_yuangong where ygid=? and userid=?", { ygid, userid }));
        conn.announce(topics::Employees);
        transaction.commit();
        return {};
    });
}

QString phoneBindRefusal(db::Connection &conn, qint64 userid, const QString &phone)
{
    if (phone.isEmpty())
        return QStringLiteral("绑定的手机号不能为空!");
    if (phone.size() != 11)
        return QStringLiteral("手机号码不合规范,请确认11位号码且半角输入!");
    if (found(conn,
              Sql("select yhid from ") + accountsTable(conn)
                  + Sql(" where dianhua=? and yhid<>?", { phone, userid })))
        return QStringLiteral("该手机号已被注册!");
    return {};
}

void bindEmployeePhone(db::Connection &conn, qint64 userid, qint64 ygid, const QString &phone,
                       const QString &oldTel)
{
    db::runPosting(conn, [&] {
        db::Transaction transaction(conn);
        conn.ExecuteSql(Sql("update hy_yuangong set bangding=1,tel=? where ygid=? and userid=?",
                            { phone, ygid, userid }));
        conn.ExecuteSql(Sql("update ") + accountsTable(conn)
                        + Sql(" set dianhua=? where dianhua=? and yhid=?", { phone, oldTel, userid }));
        conn.announce(topics::Employees);
        transaction.commit();
    });
}

void unbindEmployeePhone(db::Connection &conn, qint64 userid, qint64 ygid)
{
    conn.ExecuteSql(
        Sql("update hy_yuangong set bangding=0 where ygid=? and userid=?", { ygid, userid }));
    conn.announce(topics::Employees);
}

} // namespace tavelro::accounts
