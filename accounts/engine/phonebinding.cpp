#include "phonebinding.h"
#include "qualifiedtable.h"

#include "foundation/db/adoconn.h"
#include "foundation/session/session.h"

namespace tavelro::accounts {

using db::Database;
using db::Sql;

namespace {

    // The kind of the account's prompt switch.
    const QString BindingPrompt = QStringLiteral("用户绑定");

    std::optional<OperatorRow> firstOperator(const db::Recordset &rs)
    {
        if (rs.atEnd())
            return std::nullopt;
        return OperatorRow { rs.integer(u"ygid"), rs.text(u"bianhao"), rs.text(u"jibie") };
    }

} // namespace

bool accountPhoneBound(db::Connection &accounts, qint64 userid)
{
    const db::Recordset rs
        = accounts.GetRecordset(Sql("select bangding from ")
                                + Sql::identifier(tableOn(accounts, Database::Yonghu, "yonghu"))
                                + Sql(" where yhid=?", { userid }));
    return !rs.atEnd() && rs.flag(u"bangding");
}

bool bindingPromptWanted(db::Connection &main, qint64 userid)
{
    const db::Recordset rs = main.GetRecordset(
        Sql("select caozuo from hy_tishi where userid=? and lei=?", { userid, BindingPrompt }));
    return rs.atEnd() || rs.integer(u"caozuo") == 0;
}

void ensureBindingPromptSwitch(db::Connection &main, qint64 userid)
{
    // Read first: the prompt opens at every start, and on the embedded back end a write there
    // waits for the check of the file beside the start, seconds on a large shop's file, before
    // the prompt shows.
    if (!main.GetRecordset(Sql("select tsid from hy_tishi where userid=? and lei=?",
                               { userid, BindingPrompt }))
             .atEnd())
        return;
    main.ExecuteSql(Sql("insert into hy_tishi (userid,lei,caozuo) select ?,?,0 where not exists "
                        "(select tsid from hy_tishi where userid=? and lei=?)",
                        { userid, BindingPrompt, userid, BindingPrompt }));
}

void setBindingPromptOff(db::Connection &main, qint64 userid, bool off)
{
    main.ExecuteSql(Sql("update hy_tishi set caozuo=? where userid=? and lei=?",
                        { off ? 1 : 0, userid, BindingPrompt }));
}

std::optional<OperatorRow> operatorOfConfirmedScan(db::Connection &main, qint64 userid,
                                                   const QString &code)
{
    // A scan without a phone matches no employee, not one whose phone was never filled in.
    return firstOperator(main.GetRecordset(
        Sql("select a.ygid,a.bianhao,a.jibie from hy_yuangong a,wx_smlog b "
            "where a.userid=b.userid and a.userid=? and b.fujiama=? and a.tel=b.dianhua "
            "and b.torf=1 and b.dianhua<>'' order by b.smid desc,a.ygid",
            { userid, code })));
}

std::optional<OperatorRow> operatorWithAccountPhone(db::Connection &accounts, db::Connection &main,
                                                    qint64 userid)
{
    const db::Recordset account = accounts.GetRecordset(
        Sql("select dianhua from ") + Sql::identifier(tableOn(accounts, Database::Yonghu, "yonghu"))
        + Sql(" where yhid=?", { userid }));
    if (account.atEnd() || account.text(u"dianhua").isEmpty())
        return std::nullopt;
    return firstOperator(main.GetRecordset(
        Sql("select ygid,bianhao,jibie from hy_yuangong where userid=? and tel=? order by ygid",
            { userid, account.text(u"dianhua") })));
}

void becomeOperator(Session &session, const OperatorRow &op)
{
    session.setOperator({ op.ygid, op.bianhao, op.jibie });
}

} // namespace tavelro::accounts
