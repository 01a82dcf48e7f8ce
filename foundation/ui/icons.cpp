#include "icons.h"
#include "commands.h"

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

// The standard commands of every window, by caption and plain name. The program's own commands
// and captions come from their registrations (ui::registeredPicture()).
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
        { QStringLiteral("关于 tavelro"), "about" },
        { QStringLiteral("关于"), "about" },
        { QStringLiteral("about"), "about" },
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
    const QString plain = plainCommandName(name);
    if (const char *file = commandFiles().value(plain, nullptr))
        return fromResource(file);
    const QString registered = registeredPicture(plain);
    return registered.isEmpty() ? QIcon() : fromResource(registered.toLatin1().constData());
}

QIcon appIcon()
{
    return iconById(128);
}

} // namespace tavelro::ui
