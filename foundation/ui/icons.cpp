#include "icons.h"

#include <QHash>
#include <QRegularExpression>

// The pictures live in a library; their resource must be registered by name before first use.
static void registerIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

struct NumberedIcon
{
    int id;
    const char *file;
    int size;
};

// The numbers the dialogs pass, with the size their old icons had: 32 for the pictures beside a
// dialog's text and the larger buttons, 24 on captioned buttons, 16 on the small grid buttons.
constexpr NumberedIcon numberedIcons[] = {
    { 128, "app", 32 },      { 163, "warning", 32 }, { 166, "ok", 24 },  { 167, "settings", 24 },
    { 170, "goods_in", 32 }, { 174, "add", 16 },     { 175, "sum", 16 }, { 176, "delete", 16 },
    { 185, "login", 32 },    { 238, "help", 24 },
};

const NumberedIcon *findNumbered(int id)
{
    for (const NumberedIcon &icon : numberedIcons) {
        if (icon.id == id)
            return &icon;
    }
    return nullptr;
}

QIcon fromResource(const char *file)
{
    static const bool registered = (registerIconResources(), true);
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(file)));
}

// Menu texts, the tool bar's shorter labels and a few plain names of the standard commands.
const QHash<QString, const char *> &commandFiles()
{
    static const QHash<QString, const char *> files = {
        { QStringLiteral("新建"), "new" },
        { QStringLiteral("new"), "new" },
        { QStringLiteral("打开"), "open" },
        { QStringLiteral("open"), "open" },
        { QStringLiteral("保存"), "save" },
        { QStringLiteral("save"), "save" },
        { QStringLiteral("打印"), "print" },
        { QStringLiteral("print"), "print" },
        { QStringLiteral("打印设置"), "print" },
        { QStringLiteral("退出"), "exit" },
        { QStringLiteral("exit"), "exit" },
        { QStringLiteral("退出系统"), "exit" },
        { QStringLiteral("关于 tavelro"), "about" },
        { QStringLiteral("关于"), "about" },
        { QStringLiteral("about"), "about" },
        { QStringLiteral("青禾坊会员云签本2.0"), "about" },
        { QStringLiteral("会员类别"), "cardtype" },
        { QStringLiteral("会员类型"), "cardtype" },
        { QStringLiteral("会员信息"), "member" },
        { QStringLiteral("会员管理"), "member" },
        { QStringLiteral("会员充值"), "recharge" },
        { QStringLiteral("会员续卡"), "renew" },
        { QStringLiteral("会员消费"), "consume" },
        { QStringLiteral("计时消费"), "timer" },
        { QStringLiteral("积分兑换"), "gift" },
        { QStringLiteral("商品服务信息"), "goods" },
        { QStringLiteral("商品信息"), "goods" },
        { QStringLiteral("员工信息"), "staff" },
        { QStringLiteral("门店信息"), "store" },
        { QStringLiteral("进货单"), "purchase" },
        { QStringLiteral("退货单"), "return" },
        { QStringLiteral("服务中心"), "smscenter" },
        { QStringLiteral("短信平台"), "smscenter" },
        { QStringLiteral("短信模板"), "template" },
        { QStringLiteral("通讯录"), "addressbook" },
        { QStringLiteral("发送短信"), "sendsms" },
        { QStringLiteral("微信平台"), "wechat" },
        { QStringLiteral("会员操作流水"), "journal" },
        { QStringLiteral("操作流水"), "journal" },
        { QStringLiteral("会员财务状况"), "finance" },
        { QStringLiteral("会员消费状况"), "consumereport" },
        { QStringLiteral("会员积分状况"), "points" },
        { QStringLiteral("库存状况"), "stock" },
        { QStringLiteral("更换操作员"), "login" },
        { QStringLiteral("权限设置"), "rights" },
        { QStringLiteral("修改密码"), "password" },
        { QStringLiteral("系统初始化"), "warning" },
        { QStringLiteral("恢复默认配置"), "restore" },
        { QStringLiteral("小票配置"), "receipt" },
        { QStringLiteral("导入2.0会员"), "import" },
        { QStringLiteral("版本升级"), "upgrade" },
        { QStringLiteral("访问官网"), "website" },
    };
    return files;
}

// "新建(&N)\tCtrl+N" and "打开(&O)..." name the same commands as "新建" and "打开".
QString plainCommandName(const QString &name)
{
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)"));
    QString plain = name.section(u'\t', 0, 0);
    plain.remove(accelerator);
    plain.remove(u'&');
    if (plain.endsWith(QLatin1String("...")))
        plain.chop(3);
    return plain.trimmed();
}

} // namespace

namespace tavelro::ui {

QIcon iconById(int id)
{
    const NumberedIcon *icon = findNumbered(id);
    return icon ? fromResource(icon->file) : QIcon();
}

QSize iconSizeById(int id)
{
    const NumberedIcon *icon = findNumbered(id);
    return icon ? QSize(icon->size, icon->size) : QSize();
}

QIcon commandIcon(const QString &name)
{
    const char *file = commandFiles().value(plainCommandName(name), nullptr);
    return file ? fromResource(file) : QIcon();
}

QIcon appIcon()
{
    return iconById(128);
}

} // namespace tavelro::ui
