#include "chaxunwhere.h"

#include <vector>

namespace tavelro::ui {

namespace {

    using db::Sql;

    enum class Op {
        Contains, // the typed text within any of the columns
        Equals, // the column equals the chosen name
        EqualsUnlessEmpty, // the same, and no condition without a name
        Expired, // cards of a type with a validity period, expired before today
        Voided,
        Running, // timings not settled yet
        Settled,
        NumberQuery, // the address book's whole query, on the column
    };

    struct Rule
    {
        const char *kind;
        const char *condition;
        Op op;
        std::vector<const char *> columns;
    };

    const std::vector<Rule> &rules()
    {
        static const std::vector<Rule> table = {
            { "会员信息查询", "按照卡号(编号)查找", Op::Contains, { "a.bianhao" } },
            { "会员信息查询", "按照会员卡类别查找", Op::Equals, { "b.ming" } },
            { "会员信息查询", "按照持卡人查找", Op::Contains, { "a.ming", "a.pinyin" } },
            { "会员信息查询", "按照联系电话查找", Op::Contains, { "a.dianhua" } },
            { "会员信息查询", "按照地址查找", Op::Contains, { "a.dizhi" } },
            { "会员信息查询", "按照证件号查找", Op::Contains, { "a.zheng" } },
            { "会员信息查询", "按照QQ号查找", Op::Contains, { "a.qq" } },
            { "会员信息查询", "显示到期会员卡", Op::Expired, { "a.daoqi" } },
            { "会员信息查询", "显示作废会员卡", Op::Voided, {} },

            { "计时消费查询", "按照单据编号查找", Op::Contains, { "a.bianhao" } },
            { "计时消费查询", "按照经手人查找", Op::Equals, { "d.ming" } },
            { "计时消费查询",
              "按照会员查找",
              Op::Contains,
              { "b.ming", "b.bianhao", "b.dianhua", "b.pinyin" } },
            { "计时消费查询", "按照商品查找", Op::Contains, { "c.bianma", "c.ming", "c.pinyin" } },
            { "计时消费查询", "按照计时方式查找", Op::Equals, { "a.fangshi" } },
            { "计时消费查询", "显示正在计时消费", Op::Running, {} },
            { "计时消费查询", "显示已结算消费", Op::Settled, {} },

            { "商品查询", "按照商品类别查找", Op::Equals, { "b.lei" } },
            { "商品查询", "按照商品编号查找", Op::Contains, { "a.bianma" } },
            { "商品查询", "按照商品名称查找", Op::Contains, { "a.ming", "a.pinyin" } },

            { "号码查询", "按照姓名查找", Op::NumberQuery, { "ming" } },
            { "号码查询", "按照号码查找", Op::NumberQuery, { "hao" } },

            { "员工查询", "按照姓名查找", Op::Contains, { "a.ming", "a.pinyin" } },
            { "员工查询", "按照工号查找", Op::Contains, { "a.bianhao" } },
            { "员工查询", "按照电话查找", Op::Contains, { "a.tel" } },
            { "员工查询", "按照地址查找", Op::Contains, { "a.dizhi" } },
            { "员工查询", "按照级别查找", Op::Equals, { "a.jibie" } },
            { "员工查询", "按照所属门店查找", Op::EqualsUnlessEmpty, { "b.ming" } },
        };
        return table;
    }

    // The stock list searches its goods as the goods list does.
    QString ruleKind(const QString &kind)
    {
        return kind == u"库存查询" ? QStringLiteral("商品查询") : kind;
    }

    Sql column(const char *name)
    {
        return Sql::identifier(QString::fromLatin1(name));
    }

    // "c1 like ? or c2 like ? ...", bracketed when there is more than one column.
    Sql containedInAny(const std::vector<const char *> &columns, const QString &text)
    {
        Sql any;
        for (const char *name : columns) {
            if (!any.isEmpty())
                any += Sql(" or ");
            any += Sql::contains(column(name), text);
        }
        return columns.size() > 1 ? Sql("(") + any + Sql(")") : any;
    }

    Sql condition(const Rule &rule, const ChaxunInput &in)
    {
        switch (rule.op) {
        case Op::Contains:
            return Sql(" and ") + containedInAny(rule.columns, in.value);
        case Op::EqualsUnlessEmpty:
            if (in.category.isEmpty())
                return {};
            [[fallthrough]];
        case Op::Equals:
            return Sql(" and ") + column(rule.columns.front()) + Sql("=?", { in.category });
        case Op::Expired:
            return Sql(" and ")
                + Sql::daysBetween(column(rule.columns.front()), Sql("?", { in.today }))
                + Sql(">0 and b.daoqi=1");
        case Op::Voided:
            return Sql(" and a.zuofei=1");
        case Op::Running:
            return Sql(" and a.jiesuan=0");
        case Op::Settled:
            return Sql(" and a.jiesuan=1");
        case Op::NumberQuery:
            return Sql("select hmid,ming,hao from hy_dxhaoma where ")
                + Sql::contains(column(rule.columns.front()), in.value)
                + Sql(" and userid=?", { in.userid });
        }
        return {};
    }

    // A timing lies in the range when it started on or after the first day and ended by the end of
    // the last; the times compare as their "yyyy-MM-dd hh:mm:ss" texts.
    Sql timingWithin(const QDate &from, const QDate &to)
    {
        return Sql(" and ") + Sql::text120(Sql("a.shijian1"))
            + Sql(">=?", { from.toString(u"yyyy-MM-dd 00:00:00") }) + Sql(" and ")
            + Sql::text120(Sql("a.shijian2")) + Sql("<=?", { to.toString(u"yyyy-MM-dd 23:59:59") });
    }

} // namespace

QStringList chaxunConditions(const QString &kind)
{
    QStringList names { ChaxunPrompt };
    const QString k = ruleKind(kind);
    for (const Rule &rule : rules())
        if (k == QString::fromUtf8(rule.kind))
            names << QString::fromUtf8(rule.condition);
    return names;
}

std::optional<db::Sql> chaxunWhere(const ChaxunInput &input)
{
    const QString k = ruleKind(input.kind);
    for (const Rule &rule : rules()) {
        if (k != QString::fromUtf8(rule.kind)
            || input.condition != QString::fromUtf8(rule.condition))
            continue;
        Sql where = condition(rule, input);
        if (input.byTime && k == u"计时消费查询")
            where += timingWithin(input.from, input.to);
        return where;
    }
    return std::nullopt;
}

} // namespace tavelro::ui
