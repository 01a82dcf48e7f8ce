#include "initialdata.h"
#include "dberror.h"
#include "rightscatalog.h"

namespace tavelro::db {

QList<RightDefault> defaultRights()
{
    // Each subsystem registers the rights of its windows, with what a new account grants (see
    // the engine's registrations). A database set up without them would lack every right.
    const QList<rights::NamedRight> named = rights::all();
    if (named.isEmpty())
        throw DbError(QStringLiteral("没有登记任何权限,无法建立初始数据"));
    QList<RightDefault> list;
    for (const rights::NamedRight &r : named)
        list.append({ r.name, r.granted ? 1 : 0 });
    return list;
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
