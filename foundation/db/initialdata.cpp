#include "initialdata.h"

namespace tavelro::db {

QList<RightDefault> defaultRights()
{
    // Counter work, everyday goods and stock work and the reports are granted. Refused, until an
    // administrator grants them: 员工用户信息 (the employee dialog sets levels, so an operator could
    // make himself 系统管理员), 门店信息, 会员类别 (card types set discounts and prices), 短信模板 (the
    // system templates are the members' notices), 发送短信 (group messages spend the shop's stock),
    // 备份数据 and 小票配置. 短信服务中心 stays granted: the SMS page opens after every queued
    // notice, and refusing it would put an error box after each sale.
    return {
        // 会员管理
        { QStringLiteral("会员类别"), 0 },
        { QStringLiteral("会员信息"), 1 },
        { QStringLiteral("会员消费"), 1 },
        { QStringLiteral("会员充值"), 1 },
        { QStringLiteral("会员续卡"), 1 },
        { QStringLiteral("积分兑换"), 1 },
        { QStringLiteral("计时消费"), 1 },
        // 基础信息
        { QStringLiteral("商品服务信息"), 1 },
        { QStringLiteral("员工用户信息"), 0 },
        { QStringLiteral("门店信息"), 0 },
        { QStringLiteral("商品进退货"), 1 },
        // 短信平台
        { QStringLiteral("短信服务中心"), 1 },
        { QStringLiteral("短信模板"), 0 },
        { QStringLiteral("通讯录"), 1 },
        { QStringLiteral("发送短信"), 0 },
        // 数据报表
        { QStringLiteral("会员操作流水"), 1 },
        { QStringLiteral("会员财务状况"), 1 },
        { QStringLiteral("会员消费状况"), 1 },
        { QStringLiteral("会员积分状况"), 1 },
        { QStringLiteral("库存状况"), 1 },
        // 其他: switching operator and changing one's own password must stay possible
        { QStringLiteral("更换操作员"), 1 },
        { QStringLiteral("修改密码"), 1 },
        { QStringLiteral("备份数据"), 0 },
        { QStringLiteral("小票配置"), 0 },
    };
}

QList<OptionDefault> defaultOptions()
{
    // Notices are off: a fresh account has only 10 messages, and each notice opens the SMS page,
    // so the shop switches them on once it has bought messages (兑换发送短信 has always been
    // off). Voiding is on so that a wrong posting can be corrected; the other switches depart
    // from the card type's rules or add a verification step, so they start off.
    return {
        { QStringLiteral("chongzhi"), QStringLiteral("充值发送短信"), 0 },
        { QStringLiteral("chongzhi"), QStringLiteral("允许修改卡内金额"), 0 },
        { QStringLiteral("chongzhi"), QStringLiteral("允许作废"), 1 },
        { QStringLiteral("chongzhi"), QStringLiteral("到期不累计"), 0 },

        { QStringLiteral("xuka"), QStringLiteral("续卡发送短信"), 0 },
        { QStringLiteral("xuka"), QStringLiteral("允许修改续卡金额"), 0 },
        { QStringLiteral("xuka"), QStringLiteral("允许作废"), 1 },
        { QStringLiteral("xuka"), QStringLiteral("到期不累计"), 0 },

        { QStringLiteral("xiaofei"), QStringLiteral("结账发送短信"), 0 },
        { QStringLiteral("xiaofei"), QStringLiteral("允许作废"), 1 },
        { QStringLiteral("xiaofei"), QStringLiteral("验证会员"), 0 },

        { QStringLiteral("jsxiaofei"), QStringLiteral("结账发送短信"), 0 },
        { QStringLiteral("jsxiaofei"), QStringLiteral("允许作废"), 1 },
        { QStringLiteral("jsxiaofei"), QStringLiteral("验证会员"), 0 },

        { QStringLiteral("duihuan"), QStringLiteral("兑换发送短信"), 0 },
        { QStringLiteral("duihuan"), QStringLiteral("验证会员"), 0 },

        { QStringLiteral("faka"), QStringLiteral("补录老会员"), 0 },
        { QStringLiteral("faka"), QStringLiteral("允许修改会员卡期限"), 0 },
    };
}

QList<TemplateDefault> defaultTemplates()
{
    // Filled with a three-character name, a 19-character time and short figures, each notice stays
    // within 56 counted characters, i.e. one message. The consumption notices name no currency:
    // for a counted card the amount and the balance are uses, not money.
    const QString luokuan = QStringLiteral("默认");
    return {
        { QStringLiteral("充值"),
          QStringLiteral("尊敬的{客户},您于{时间}在本店充值{充值金额}元,卡内余额{现有金额}元"),
          luokuan },
        { QStringLiteral("续卡"),
          QStringLiteral("尊敬的{客户},您于{时间}在本店续卡{现金}元,还剩{现有次数}次"), luokuan },
        { QStringLiteral("消费"),
          QStringLiteral("尊敬的{客户},您于{时间}在本店消费{消费金额},余额{现有余额},累计积分{累计积分}"),
          luokuan },
        // Two full times would not fit in one message; the end of the timing is the settlement.
        { QStringLiteral("计时消费"),
          QStringLiteral(
                  "尊敬的{客户},您于{时间2}在本店计时消费{消费金额},余额{现有余额},累计积分{累计积分}"),
          luokuan },
        { QStringLiteral("兑换"),
          QStringLiteral("尊敬的{客户},您于{时间}在本店兑换{兑换积分}积分,还剩{剩余积分}积分"),
          luokuan },
    };
}

ReceiptDefault defaultReceipt()
{
    // The same values as the receipt settings dialog's restore button.
    return { QStringLiteral("宋体"), QStringLiteral("宋体"), 96, 96,
             QStringLiteral("谢谢您的惠顾,欢迎您再次光临!") };
}

QStringList defaultUnits()
{
    // 小时 and 天 mark a service that can be sold as a timed consumption.
    return {
        QStringLiteral("个"),   QStringLiteral("件"), QStringLiteral("次"), QStringLiteral("套"),
        QStringLiteral("盒"),   QStringLiteral("瓶"), QStringLiteral("包"), QStringLiteral("袋"),
        QStringLiteral("箱"),   QStringLiteral("张"), QStringLiteral("支"), QStringLiteral("双"),
        QStringLiteral("份"),   QStringLiteral("杯"), QStringLiteral("斤"), QStringLiteral("公斤"),
        QStringLiteral("米"),   QStringLiteral("小时"), QStringLiteral("天"),
    };
}

} // namespace tavelro::db
